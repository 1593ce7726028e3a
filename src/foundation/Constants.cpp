/*
 * Supplies the theme's colour texts and three fixed measurement samples, which are handed out in
 * rotation by a counter the caller owns.
 */
#include "foundation/Constants.h"

namespace orvane {

namespace ui {

std::string darkThemeColors::colorText(int index) const
{
    // An index outside 0 to 3 falls back to black instead of failing.
    switch (index) {
    case 0: return "rgb(80%,80%,80%)";
    case 1: return "rgba(50%,50%,50%,60%)";
    case 2:
    case 3: return "rgba(100%,100%,100%,100%)";
    default: return "black";
    }
}

} // namespace ui

ui::colors* themeColors()
{
    // Never destroyed: panels may ask for a colour while statics are torn down.
    static ui::colors* const theme = new ui::darkThemeColors;
    return theme;
}

// The colour parts are scaled to 0..1, so 166 becomes about 0.651. Each text holds 31
// blank-separated numbers.
const std::array<MeasureSample, 3> kMeasureSamples = {{
    {166 / 255.0f, 1 / 255.0f, 16 / 255.0f, 1.0f,
     "3.0000 3.3400 3.5800 3.3400 3.0800 2.8400 2.6400 2.3400 2.0300 1.9200 1.8400 1.6100 1.4700 1.4400 "
     "1.4400 1.4500 1.7000 2.7000 6.6300 19.6600 38.8300 53.2300 60.4600 63.6600 65.4100 66.7800 67.8800 "
     "68.3700 68.2900 68.0900 68.0700"},
    {88 / 255.0f, 50 / 255.0f, 145 / 255.0f, 1.0f,
     "11.9600 20.8800 30.0400 35.0000 36.2100 33.6000 29.5100 24.4800 18.8500 14.8200 11.8000 7.6000 4.4100 "
     "3.9400 4.2600 3.3800 3.1400 5.4800 9.8200 12.8600 13.5500 13.3200 13.3500 13.7100 14.4400 15.6400 "
     "17.0100 17.6900 17.3400 16.5100 15.5200"},
    {1 / 255.0f, 124 / 255.0f, 190 / 255.0f, 1.0f,
     "17.0200 25.8000 34.4900 42.2700 51.1600 57.6900 59.6400 59.7200 58.1100 54.7700 50.0100 43.1600 34.7600 "
     "26.0200 17.7900 10.4700 5.1400 2.5300 1.5300 1.1500 0.9400 0.8300 0.8200 0.8600 0.9300 1.1600 1.4600 "
     "1.6200 1.5200 1.3300 1.0500"},
}};

const MeasureSample& nextMeasureSample(int& counter)
{
    // The counter moves before the read: starting from 0 gives sample 1, then 2, then 0. Start at
    // -1 to get sample 0 first.
    counter = (counter + 1) % 3;
    // The remainder keeps a negative sign: -5 becomes -1, which would index out of bounds.
    if (counter < 0) counter = 0;
    return kMeasureSamples[static_cast<std::size_t>(counter)];
}

} // namespace orvane
