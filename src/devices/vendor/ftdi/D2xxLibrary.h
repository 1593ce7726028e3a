#pragma once

// Our FTDI D2XX layer: the calls the viewing booths make of the maker's
// library, with its names, arguments and status codes. Behind it sits one
// backend, chosen in "OV/devices.json" (booths.ftdi.backend):
//   "libftdi"  FTDI adapters on the USB buses through libftdi1 (the default);
//   "tty"      the tty paths listed there, each with the description the
//              listing gives (an adapter bound to ftdi_sio, a pty in tests);
//   "sim"      one SmartLightning System booth simulated in-process
//              (devices/sim/SimSlsBooth.h);
//   "none"     no device.
// Unlike the maker's library, every read and write has a deadline (2 s
// each until FT_SetTimeouts changes them): a silent device gives a short
// read, never a hang.
//
// Handles are numbers into our table (0 is none); a closed or unknown
// handle gives FT_INVALID_HANDLE, never a stale device.
//
// Threads: calls may come from any thread; the table is locked, and a
// device's own calls are serialised by its caller (one booth at a time).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Result.h"

namespace orvane {

using FT_HANDLE = std::uintptr_t;
using FT_STATUS = std::uint32_t;

inline constexpr FT_STATUS FT_OK = 0;
inline constexpr FT_STATUS FT_INVALID_HANDLE = 1;
inline constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
inline constexpr FT_STATUS FT_IO_ERROR = 4;
inline constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
inline constexpr FT_STATUS FT_INVALID_BAUD_RATE = 7;
inline constexpr FT_STATUS FT_EEPROM_READ_FAILED = 11;
inline constexpr FT_STATUS FT_OTHER_ERROR = 18;

/// FT_Purge masks.
inline constexpr std::uint32_t FT_PURGE_RX = 1;
inline constexpr std::uint32_t FT_PURGE_TX = 2;

/// FT_ListDevices flags: every device, one description text each.
inline constexpr std::uint32_t FT_LIST_ALL = 0x20000000;
inline constexpr std::uint32_t FT_OPEN_BY_DESCRIPTION = 2;
/// The room of each description buffer and the most that are listed.
inline constexpr int kFtDescriptionSize = 64;
inline constexpr int kFtMaxListed = 12;

inline constexpr std::uint8_t FT_BITS_8 = 8;
inline constexpr std::uint8_t FT_BITS_7 = 7;
inline constexpr std::uint8_t FT_STOP_BITS_1 = 0;
inline constexpr std::uint8_t FT_STOP_BITS_2 = 2;
inline constexpr std::uint8_t FT_PARITY_NONE = 0;
inline constexpr std::uint8_t FT_PARITY_ODD = 1;
inline constexpr std::uint8_t FT_PARITY_EVEN = 2;

/// The configuration record FT_EE_Read fills: four text buffers of the caller.
struct FT_PROGRAM_DATA {
    char* Manufacturer = nullptr;
    char* ManufacturerId = nullptr;
    char* Description = nullptr;
    char* SerialNumber = nullptr;
};

/// `buffers` is a null-ended array of kFtDescriptionSize-byte buffers (at
/// most kFtMaxListed are filled); `count` receives the number of devices.
/// Only FT_LIST_ALL | FT_OPEN_BY_DESCRIPTION is known.
FT_STATUS FT_ListDevices(char** buffers, std::uint32_t* count, std::uint32_t flags);
FT_STATUS FT_Open(int index, FT_HANDLE* handle);
FT_STATUS FT_SetBaudRate(FT_HANDLE handle, std::uint32_t bitsPerSecond);
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                    std::uint8_t parity);
/// Read and write deadlines in milliseconds for the calls that follow.
FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readMilliseconds, std::uint32_t writeMilliseconds);
FT_STATUS FT_Write(FT_HANDLE handle, const void* bytes, std::uint32_t length, std::uint32_t* written);
/// FT_OK with *read below `length` when the read deadline passed first.
FT_STATUS FT_Read(FT_HANDLE handle, void* bytes, std::uint32_t length, std::uint32_t* read);
/// Drops what was received and not yet read (FT_PURGE_RX); nothing is
/// ever queued for sending here, so FT_PURGE_TX has nothing to drop.
FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask);
FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data);
FT_STATUS FT_Close(FT_HANDLE handle);

// --- backends ---------------------------------------------------------------

/// One open device behind the layer.
class D2xxPort {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~D2xxPort() = default;
    virtual bool setBaudRate(int bitsPerSecond) = 0;
    virtual bool setFormat(int dataBits, int stopBits, char parity) = 0;
    virtual bool write(std::string_view bytes, Clock::time_point deadline) = 0;
    /// Bytes read before the deadline, -1 on an error.
    virtual int read(char* out, int size, Clock::time_point deadline) = 0;
    virtual bool readConfiguration() = 0;
    virtual bool discardReceived() = 0;
};

class D2xxBackend {
public:
    virtual ~D2xxBackend() = default;
    /// The devices' descriptions in index order; an error when the devices
    /// cannot be listed at all.
    virtual Result<std::vector<std::string>> listDescriptions() = 0;
    virtual Result<std::unique_ptr<D2xxPort>> open(int index) = 0;
};

/// One tty the "tty" backend lists.
struct D2xxTtyDevice {
    std::string path;
    std::string description;
};

std::shared_ptr<D2xxBackend> makeLibftdiBackend();
std::shared_ptr<D2xxBackend> makeTtyBackend(std::vector<D2xxTtyDevice> devices);
std::shared_ptr<D2xxBackend> makeNoD2xxBackend();

/// Installs the backend (tests); null goes back to the set-up's, which
/// FT_ListDevices reads again whenever no device is open.
void setD2xxBackend(std::shared_ptr<D2xxBackend> backend);

} // namespace orvane
