/*
 * Implements two plain LCD monitor plug-ins whose only calibration output is a table for the video
 * card. Both share one template, and its flag decides whether the monitor reports itself as
 * connected or refuses. mCalcSetLUTs has calcCalibratedVideoLut combine the channel curves with
 * the calibration curve, then hands the table to mSetVideoLUT. The leaf classes add their class
 * name and a create of their own, so a prototype produces its own kind.
 */
#include "plugins/monitors/GenericMonitors.h"

#include <algorithm>
#include <cmath>

#include "colour/ToneCurve.h"

namespace orvane {

namespace {

constexpr double kImplementationVersion = 1.1;

} // namespace

// Builds the table by running each index through its channel curve and then the shared calibration
// curve. All arguments are checked before the old table is freed, so a nil curve leaves the
// caller's table as it was. *videoLut must therefore hold a valid record or null on entry.
int calcCalibratedVideoLut(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** videoLut)
{
    if (!channels || !channels[0]) return monitorError::redLutIsNil;
    if (!channels[1]) return monitorError::greenLutIsNil;
    if (!channels[2]) return monitorError::blueLutIsNil;
    if (!calibration) return monitorError::calibrationLutIsNil;
    if (!videoLut) return kUUERR_nilPtr;
    freeLUTRecord(*videoLut);
    *videoLut = allocLUTRecord(3, 256, 2, 65535);
    if (!*videoLut) return kUUERR_memFull;
    std::uint16_t* words = (*videoLut)->words();
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            // The argument order matters: with 0.0f first, std::max also returns 0 when the curve
            // yields NaN, so the calibration curve gets neither NaN nor a negative input.
            const float x = std::max(0.0f, channels[c]->evaluate(float(i)));
            // 257 stretches 0-255 to the full 16 bits: 255 gives 65535 and 128 gives 32896. A
            // result of 300 would give 77100 and is clamped to 65535.
            const double v = double(calibration->evaluate(x)) * 257.0;
            // NaN from a broken curve loads as black rather than as anything.
            words[c * 256 + i] = std::isfinite(v) ? std::uint16_t(std::lround(std::clamp(v, 0.0, 65535.0))) : 0;
        }
    return 0;
}

// ---- the common part ----------------------------------------------------------------

template <bool NeverConnects>
VideoLutMonitor_Common<NeverConnects>::VideoLutMonitor_Common()
{
    // During construction this reaches the template's own init, not a leaf's; each leaf
    // constructor therefore calls init again to put its own class name in place.
    init(1);
}

template <bool NeverConnects>
int VideoLutMonitor_Common<NeverConnects>::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUPluginMonitor::init(0) : 0;
    setClassName(NeverConnects ? "UUPluginMonitor_AppleLCD_Common" : "UUPluginMonitor_GenericLCD_Common");
    implementationVersion = kImplementationVersion;
    probing = 0;
    std::fill(std::begin(privateWords), std::end(privateWords), 0);
    return r;
}

template <bool NeverConnects>
UUPlugin_Common* VideoLutMonitor_Common<NeverConnects>::create()
{
    return new VideoLutMonitor_Common<NeverConnects>;
}

template <bool NeverConnects>
int VideoLutMonitor_Common<NeverConnects>::mInitFeatures()
{
    setFeature(monitorFeature::lcd);
    setFeature(monitorFeature::threeVideoLuts);
    if (tracing()) dumpFeatures(1);
    return 0;
}

template <bool NeverConnects>
bool VideoLutMonitor_Common<NeverConnects>::isConnected()
{
    if (!NeverConnects) return true;
    // probing is 1 just for the duration of this mConnect call, which marks it as a test and not a
    // real connection.
    probing = 1;
    const int status = mConnect();
    probing = 0;
    return status == 0;
}

template <bool NeverConnects>
int VideoLutMonitor_Common<NeverConnects>::mConnect()
{
    return NeverConnects ? kUUERR_invalidObject : 0;
}

template <bool NeverConnects>
void VideoLutMonitor_Common<NeverConnects>::initErrorText(std::string* text, std::int16_t* code)
{
    if (text) *text = "Monitor initialization failed.\n Select another plug-in";
    if (code) *code = -1;
}

template <bool NeverConnects>
int VideoLutMonitor_Common<NeverConnects>::getInfo()
{
    return fillInfoFromExecutable();
}

template <bool NeverConnects>
int VideoLutMonitor_Common<NeverConnects>::mSetLUTs(LUTRecord* videoLut, LUTRecord*)
{
    // The result of the load is dropped, so the caller gets 0 even if the card took no table. The
    // second record is not read.
    mSetVideoLUT(videoLut);
    return 0;
}

template <bool NeverConnects>
int VideoLutMonitor_Common<NeverConnects>::mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* calibration,
                                                        LUTRecord** videoLut, LUTRecord**, std::int16_t)
{
    // On an error nothing is sent to the card, which keeps the table it has.
    if (const int status = calcCalibratedVideoLut(channels, calibration, videoLut); status != 0) return status;
    // What the card did with the table does not change the curves the engine keeps.
    mSetVideoLUT(*videoLut);
    return 0;
}

template <bool NeverConnects>
int VideoLutMonitor_Common<NeverConnects>::getBrightness(float* brightness)
{
    // A fixed middle value; nothing is asked of the display.
    if (brightness) *brightness = 0.5f;
    return 0;
}

template <bool NeverConnects>
int VideoLutMonitor_Common<NeverConnects>::hardwareRequest(int argument)
{
    // Only 0 is accepted; any other argument is reported as a device error.
    return argument ? reportError(monitorError::deviceError) : 0;
}

// The member definitions are in this source file, so both variants are instantiated here for other
// sources to link against.
template class VideoLutMonitor_Common<false>;
template class VideoLutMonitor_Common<true>;

// ---- the leaves -----------------------------------------------------------------------

UUPluginMonitor_GenericLCD::UUPluginMonitor_GenericLCD() { init(1); }

int UUPluginMonitor_GenericLCD::init(std::int16_t keepBase)
{
    // With keepBase 0 the whole chain of inits runs first, and the class name is set last because
    // each level overwrites it.
    const int r = keepBase == 0 ? UUPluginMonitor_GenericLCD_Common::init(0) : 0;
    setClassName("UUPluginMonitor_GenericLCD");
    return r;
}

// Overridden so that loadBundles, which calls create on its prototype, gets the leaf and not the
// common class. The caller owns the new object.
UUPlugin_Common* UUPluginMonitor_GenericLCD::create() { return new UUPluginMonitor_GenericLCD; }

UUPluginMonitor_AppleLCD::UUPluginMonitor_AppleLCD() { init(1); }

int UUPluginMonitor_AppleLCD::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUPluginMonitor_AppleLCD_Common::init(0) : 0;
    setClassName("UUPluginMonitor_AppleLCD");
    return r;
}

UUPlugin_Common* UUPluginMonitor_AppleLCD::create() { return new UUPluginMonitor_AppleLCD; }

int createGenericLCD(UUPluginData* data) { return createPluginImplementation<UUPluginMonitor_GenericLCD>(data); }

int createAppleLCD(UUPluginData* data) { return createPluginImplementation<UUPluginMonitor_AppleLCD>(data); }

} // namespace orvane
