#pragma once

// The Spyder library layers: dcxmtr (DCX_, the SpyderX), dccmtr (DC_,
// the Spyder4 and Spyder5) and dc24mtr (DC24_, the Spyder4 and Spyder5 of
// the spyderPro driver, with the SpyderX's calls), with the calls the Spyder
// plug-ins and drivers make,
// answered by a backend: a simulated instrument or argyll's spotread
// (InstrumentBackends.h).
//
// Results: 1 success, 0 failure; DCX_GetDetailedError and DC_GetDetailedError
// give the detailed code of the last failure. Readings are thousandths.
//
// Threads: the calibration run's sensor lock serialises every call.

#include <cstdint>
#include <memory>

namespace orvane {

/// Detailed error codes.
namespace spyderError {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t notInitialized = 0x10001;
inline constexpr std::uint32_t transmission = 0x10004;
inline constexpr std::uint32_t timeout = 0x10006;
inline constexpr std::uint32_t openUSB = 0x10012;
inline constexpr std::uint32_t lastFatal = 0x1FFFF;
} // namespace spyderError

/// Both libraries' calls; the SpyderX has no ambient control register, LED
/// or measurement parameter (its backends ignore them).
class SpyderBackend {
public:
    virtual ~SpyderBackend() = default;
    virtual int startup(unsigned char* buffer, int size) = 0;
    virtual int writeAmbientLightControlRegVal(int value) = 0;
    virtual int readAmbientLightLevel(std::uint16_t* level) = 0;
    virtual int setLED(int mode, int level) = 0;
    virtual int useCalibration(int index) = 0;
    virtual int getXYZ(int parameter, std::int32_t* X, std::int32_t* Y, std::int32_t* Z) = 0;
    virtual std::uint32_t detailedError(std::uint8_t* systemError) = 0;
    virtual int shutdown() = 0;
};

std::shared_ptr<SpyderBackend> spyderXBackend();
void setSpyderXBackend(std::shared_ptr<SpyderBackend> backend);
std::shared_ptr<SpyderBackend> spyderBackend();
void setSpyderBackend(std::shared_ptr<SpyderBackend> backend);
std::shared_ptr<SpyderBackend> spyder24Backend();
void setSpyder24Backend(std::shared_ptr<SpyderBackend> backend);

int DCX_Startup(unsigned char* buffer, int size);
int DCX_ReadAmbientLightLevel(std::uint16_t* level);
int DCX_UseCalibration(int index);
int DCX_GetXYZ(std::int32_t* X, std::int32_t* Y, std::int32_t* Z);
std::uint32_t DCX_GetDetailedError(std::uint8_t* systemError);
int DCX_Shutdown();

int DC24_Startup(unsigned char* buffer, int size);
int DC24_ReadAmbientLightLevel(std::uint16_t* level);
int DC24_UseCalibration(int index);
int DC24_GetXYZ(std::int32_t* X, std::int32_t* Y, std::int32_t* Z);
std::uint32_t DC24_GetDetailedError(std::uint8_t* systemError);
int DC24_Shutdown();

int DC_Startup(unsigned char* buffer, int size);
int DC_WriteAmbientLightControlRegVal(int value);
int DC_ReadAmbientLightLevel(std::uint16_t* level);
int DC_SetLED(int mode, int level);
int DC_UseCalibration(int index);
int DC_GetXYZ(std::int16_t parameter, std::int32_t* X, std::int32_t* Y, std::int32_t* Z);
std::uint32_t DC_GetDetailedError(std::uint8_t* systemError);
int DC_Shutdown();

/// The display-type corrections by index, as the Spyder plug-ins name them.
struct SpyderCorrection {
    int index;
    const char* name;        ///< "NG_CCFL2", ...
    const char* displayType; ///< what the correction is for: "CCFL", "Wide Gamut CCFL", ...
};
/// Every index the plug-ins use; an unknown index gives null.
const SpyderCorrection* spyderCorrection(int index);

} // namespace orvane
