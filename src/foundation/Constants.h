#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace orvane {

/// The standard base64 alphabet (RFC 4648); "=" pads.
inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace ui {

/// Colours of the user-interface theme as markup colour text, by index.
class colors {
public:
    virtual ~colors() = default;
    virtual std::string colorText(int index) const = 0;
};

/// The dark theme: 0 the layout background, 1 the side panels, 2 and 3 white,
/// 4 to 14 (and anything else) "black".
class darkThemeColors : public colors {
public:
    std::string colorText(int index) const override;
};

} // namespace ui

/// The program's one theme object, made on first use and never freed.
ui::colors* themeColors();

/// Markup of an image view's navigation thumbnail.
inline constexpr char16_t kNavigationThumbnailMarkup[] =
    u"<root><HBox x='50%-90' y='50%-90' width='180' height='180' align='top' spacing='4' cornerSize='0' "
    u"shadow='on' shadowSize='10' color='rgba(20%,20%,20%,80%)' keepInsideImage='true' "
    u"marqueeNavigation='true' fadeEffect='true'></HBox><titleBar hideButton='true' text='100%' "
    u"updateType='magnification' x='0' y='0' width='180' height='28' align='left' spacing='4' "
    u"background='rgba(10%,10%,10%,80%)' color='rgba(90%,90%,90%,100%)'></titleBar><image x='0' y='28' "
    u"width='178' height='150' source='navigationThumbnail.tif' preserveRatio='true' origin='renderPreview' "
    u"align='center' margin='2'/></root>";

/// A fixed reading for the channels panel's measure action: a display colour
/// (RGBA, 0 to 1) and a reflectance spectrum of 31 blank-separated percents.
struct MeasureSample {
    float red, green, blue, alpha;
    const char* spectrum;
};

extern const std::array<MeasureSample, 3> kMeasureSamples;

/// Advances `counter` (0, 1, 2, wrapping) and gives the sample it selects, so
/// successive calls from 0 take samples 2, 3, 1, 2, ...
const MeasureSample& nextMeasureSample(int& counter);

/// Constants of the spherical-harmonics code; kPi equals acos(-1).
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kSqrt2 = std::numbers::sqrt2;
// sqrt of the double pi, which is one ulp off the rounded true root.
inline const double kSqrtPi = std::sqrt(kPi);

} // namespace orvane
