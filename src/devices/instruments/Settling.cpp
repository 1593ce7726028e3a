#include "devices/instruments/Settling.h"

#include "colour/Colorimetry.h"

namespace orvane {

float readingDifference(const float previous[3], const float next[3])
{
    // Unclamped Lab: display readings in cd/m2 reach far past L* 100, where
    // a clamped L* would hide every difference in luminance.
    float a[3], b[3];
    XYZValues2Lab_D50(previous[0], previous[1], previous[2], &a[0], &a[1], &a[2]);
    XYZValues2Lab_D50(next[0], next[1], next[2], &b[0], &b[1], &b[2]);
    return deltaE76(a[0], a[1], a[2], b[0], b[1], b[2]);
}

} // namespace orvane
