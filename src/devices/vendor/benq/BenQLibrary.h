#pragma once

// The BenQ display-control library layer: the calls of BenQ's library
// (BenQVCPDNA) that the BenQ monitor plug-in makes to find BenQ displays on
// their USB-to-I2C (FTDI) link and to read and write their settings and
// scaler tables, answered by a backend. The library's protocol to the
// display is not known here: libftdi1 could open the bridge but nothing says
// what to send, and DDC/CI brightness reaches no table of the scaler. So the
// backend is a simulated BenQ from devices.json ("benq"), or none, which
// finds no display (BenQLoadFTDIInfo lists nothing).
//
// Results: 0 success, else one of the codes of benqError. Buffers are the
// caller's, zeroed before the call. Only one display is open at a time; the
// calls that read or write a display address the open one.
//
// Threads: one BenQ operation at a time (the calibration run's thread or
// the shell's exports on the main thread); the backend is swapped between
// runs only, and a call holds the backend it started on.

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

namespace benqError {
inline constexpr int initialUsbToI2cFail = 3585;
inline constexpr int usbToI2cOpenFail = 3586;
inline constexpr int setVidPidFail = 3587;
inline constexpr int commandNoResponse = 3588;
inline constexpr int commandDataError = 3589;
inline constexpr int commandThrowException = 3590;
inline constexpr int memoryAllocFail = 3838;
inline constexpr int interrupt = 3839;
} // namespace benqError

inline constexpr int kBenQVersionSize = 16;
inline constexpr int kBenQTextSize = 64;     ///< name, serial, scaler id, firmware, preset-mode name
inline constexpr int kBenQLutInfoBuffer = 38; ///< GetLUTInfo's buffer, of which 19 bytes are the geometry
inline constexpr int kBenQLutInfoBytes = 19;
inline constexpr int kBenQMatrixBytes = 18;  ///< nine 16-bit values, high byte first
inline constexpr int kBenQBrightnessItem = 16; ///< the picture adjustment that is the brightness

/// The library's list of found devices: their handles, then their count.
/// The layer owns it; it stays valid until the next BenQLoadFTDIInfo.
struct ArrayULong {
    const std::uint32_t* handles = nullptr;
    std::uint32_t count = 0;
};

/// One page of a table write.
struct ArrayByte {
    const std::uint8_t* bytes = nullptr;
    std::int32_t length = 0;
};

class BenQBackend {
public:
    virtual ~BenQBackend() = default;

    virtual int dnaVersion(char* buffer) = 0;
    virtual int setVidPid() = 0;
    /// The handles of the devices found now (empty: none).
    virtual int loadDeviceHandles(std::vector<std::uint32_t>& handles) = 0;
    virtual int openPort(std::uint32_t handle) = 0;
    virtual int closePort() = 0;

    enum class Text { name, serial, scalerId, firmware };
    virtual int text(Text which, char* buffer) = 0;
    virtual int inputSourceIndex(int argument, int* index) = 0;
    virtual int lutInfo(std::uint8_t* buffer) = 0;
    virtual int pictureAdjustment(int item, int* value) = 0;
    virtual int setPictureAdjustment(int item, int value) = 0;
    virtual int presetMode(int* mode, int preset) = 0;
    virtual int presetModeName(int mode, char* buffer) = 0;

    virtual int setCalibModeIndex(int modeIndex) = 0;
    virtual int setCalibSettingInfo(int modeIndex, int value) = 0;
    virtual int setUniformitySetting(int value) = 0;
    enum class Table { preGamma, postGamma, matrix, gamma3D };
    /// The SetLinear... calls: that table of the mode back to identity.
    virtual int setLinear(Table table, int modeIndex) = 0;
    /// SetCalibModePreGammaLUT and SetCalibModePostGammaLUT.
    virtual int setCalibModePage(Table table, int page, int channel, ArrayByte bytes) = 0;
    virtual int setCalibModeMatrix(const std::uint8_t* bytes) = 0;
    virtual int setCalibModeToEEPROM() = 0;
};

/// The backend the layer speaks through: made from the set-up at first use,
/// replaced by tests; set(nullptr) makes the next use read the set-up again.
std::shared_ptr<BenQBackend> benqBackend();
void setBenQBackend(std::shared_ptr<BenQBackend> backend);

// The library's calls, by their names.
int GetDNAVersion(char* buffer);
int BenQSetVIDPID();
/// `info` receives the layer's list record (never null after a call).
int BenQLoadFTDIInfo(ArrayULong** info);
int BenQOpenFTDI(std::uint32_t handle);
int BenQCloseFTDI();
int GetDisplayName(char* buffer);
int GetDisplaySerialNumber(char* buffer);
int GetDisplayScalarID(char* buffer);
int GetDisplayFWVersion(char* buffer);
int GetInputSourceIndex(int argument, int* index);
int GetLUTInfo(std::uint8_t* buffer);
int GetPictureAdjustment(int item, int* value);
int SetPictureAdjustment(int item, int value);
int GetPresetMode(int* mode, int preset);
int GetPresetModeName(int mode, char* buffer);
int SetCalibModeIndex(int modeIndex);
int SetCalibSettingInfo(int modeIndex, int value);
int SetUniformitySetting(int value);
int SetLinearPreGammaLUT(int modeIndex);
int SetLinearPostGammaLUT(int modeIndex);
int SetLinearCalibModeMatrix(int modeIndex);
int SetLinear3DGammaLUT(int modeIndex);
int SetCalibModePreGammaLUT(int page, int channel, ArrayByte bytes);
int SetCalibModePostGammaLUT(int page, int channel, ArrayByte bytes);
int SetCalibModeMatrix(const std::uint8_t* bytes);
int SetCalibModeToEEPROM();

} // namespace orvane
