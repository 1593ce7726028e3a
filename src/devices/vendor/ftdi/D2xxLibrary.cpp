/*
 * Implements the D2XX-style calls on top of a replaceable backend. FT_Open asks the current
 * backend for a port and files it under a new handle in one mutex-guarded, process-wide table;
 * later calls find the port by that handle until FT_Close removes it. Calls that talk to a device
 * copy its entry under the lock and do the transfer after releasing it, so a slow device does not
 * block the table. Errors from ports and backends are reduced to FT_ status codes at this level.
 */
#include "devices/vendor/ftdi/D2xxLibrary.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "devices/booths/BoothsConfig.h"
#include "devices/sim/SimSlsBooth.h"
#include "foundation/Logger.h"
#include "platform/FtdiUsb.h"
#include "platform/SerialLink.h"

namespace orvane {

namespace {

const LogChannel kLog{"devices"};

constexpr std::uint32_t kDefaultDeadlineMs = 2000;

// A table entry, copied whole by lookUp. The port is shared so that such a copy keeps it alive
// after the entry is erased.
struct OpenDevice {
    std::shared_ptr<D2xxPort> port;
    std::uint32_t readMs = kDefaultDeadlineMs;
    std::uint32_t writeMs = kDefaultDeadlineMs;
};

struct Library {
    std::mutex mutex;
    std::shared_ptr<D2xxBackend> backend;
    bool installed = false; ///< by setD2xxBackend, not read from the set-up
    std::map<FT_HANDLE, OpenDevice> open;
    // Starts at 1 because 0 means no handle, and only counts up, so the number of a closed device
    // is not handed to the next one opened.
    FT_HANDLE next = 1;
};

// The first call creates the table; initialising a local static is thread-safe, so threads may
// race to be first.
Library& library()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* l = new Library;
    return *l;
}

std::shared_ptr<D2xxBackend> backendFromSetUp()
{
    const BoothsConfig config = boothsConfig();
    // The libftdi case leaves the switch for the return below, which also catches a value matching
    // none of the cases.
    switch (config.ftdi) {
    case D2xxBackendKind::tty: return makeTtyBackend(config.ftdiDevices);
    case D2xxBackendKind::sim: return makeSimD2xxBackend();
    case D2xxBackendKind::none: return makeNoD2xxBackend();
    case D2xxBackendKind::libftdi: break;
    }
    return makeLibftdiBackend();
}

// The backend of the set-up. A listing reads the set-up again while no
// device is open, as the serial ports are read at each booth selection: an
// edited devices.json counts from the next selection on.
std::shared_ptr<D2xxBackend> currentBackend(bool listing = false)
{
    Library& l = library();
    std::lock_guard lock(l.mutex);
    // With a device open the backend is kept, as is one installed by setD2xxBackend. FT_Open does
    // not ask for a fresh set-up, so its index is resolved by the backend that the last listing
    // used, unless that was replaced in between.
    if (listing && !l.installed && l.open.empty()) l.backend.reset();
    // Runs with the lock held, and std::mutex is not recursive, so nothing called from
    // backendFromSetUp may come back into this table.
    if (!l.backend) l.backend = backendFromSetUp();
    // Returned as a shared pointer, so the caller can go on using this backend after the lock is
    // released even if another thread replaces it.
    return l.backend;
}

// The device of a handle with its deadlines, or none; the port stays alive
// while a call uses it, even if another thread closes the handle.
bool lookUp(FT_HANDLE handle, OpenDevice& out)
{
    Library& l = library();
    std::lock_guard lock(l.mutex);
    const auto it = l.open.find(handle);
    if (it == l.open.end()) return false;
    // The deadlines are copied too: a transfer under way keeps the values it started with when
    // FT_SetTimeouts changes the entry.
    out = it->second;
    return true;
}

// Turns a duration into a fixed point on the steady clock, so one limit covers a whole transfer
// however many steps the port takes, and changes to the system time do not move it.
D2xxPort::Clock::time_point after(std::uint32_t milliseconds)
{
    return D2xxPort::Clock::now() + std::chrono::milliseconds(milliseconds);
}

void copyText(char* buffer, const std::string& text)
{
    // One byte is kept for the terminator: a 70-byte description is cut to 63 bytes plus the null,
    // filling the 64-byte buffer exactly.
    const std::size_t n = std::min(text.size(), std::size_t(kFtDescriptionSize - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// --- libftdi ----------------------------------------------------------------

class LibftdiPort final : public D2xxPort {
public:
    explicit LibftdiPort(std::unique_ptr<platform::FtdiUsbDevice> device) : myDevice(std::move(device)) {}
    // The conversion to bool drops the error's details; the FT_ function that made the call
    // chooses the status code.
    bool setBaudRate(int bitsPerSecond) override { return bool(myDevice->setBaudRate(bitsPerSecond)); }
    bool setFormat(int dataBits, int stopBits, char parity) override
    {
        return bool(myDevice->setFormat(dataBits, stopBits, parity));
    }
    bool write(std::string_view bytes, Clock::time_point deadline) override { return myDevice->write(bytes, deadline); }
    int read(char* out, int size, Clock::time_point deadline) override { return myDevice->read(out, size, deadline); }
    bool readConfiguration() override { return bool(myDevice->readConfiguration()); }
    bool discardReceived() override { return bool(myDevice->discardReceived()); }

private:
    std::unique_ptr<platform::FtdiUsbDevice> myDevice;
};

class LibftdiBackend final : public D2xxBackend {
public:
    Result<std::vector<std::string>> listDescriptions() override
    {
        auto list = platform::FtdiUsbDevice::listDescriptions();
        // Keeps the error code while prefixing the message. The code matters when opening, where
        // FT_Open tells notFound from the rest.
        if (!list) return kLog.fail(list.error().code, "FTDI: " + list.error().message);
        return list;
    }
    Result<std::unique_ptr<D2xxPort>> open(int index) override
    {
        auto device = platform::FtdiUsbDevice::open(index);
        if (!device) return kLog.fail(device.error().code, "FTDI: " + device.error().message);
        return std::unique_ptr<D2xxPort>(new LibftdiPort(std::move(*device)));
    }
};

// --- tty ----------------------------------------------------------------------

class TtyPort final : public D2xxPort {
public:
    explicit TtyPort(std::unique_ptr<platform::SerialLink> link) : myLink(std::move(link)) {}
    bool setBaudRate(int bitsPerSecond) override { return bool(myLink->setSpeed(bitsPerSecond)); }
    bool setFormat(int dataBits, int stopBits, char parity) override
    {
        return bool(myLink->setFormat(dataBits, stopBits, parity));
    }
    bool write(std::string_view bytes, Clock::time_point deadline) override { return myLink->write(bytes, deadline); }
    int read(char* out, int size, Clock::time_point deadline) override { return myLink->read(out, size, deadline); }
    // A tty shows no adapter memory; there is nothing to read and nothing fails.
    bool readConfiguration() override { return true; }
    bool discardReceived() override { return bool(myLink->discardReceived()); }

private:
    std::unique_ptr<platform::SerialLink> myLink;
};

// Serves a fixed list taken at construction. An index is a position in that list, for listing and
// opening alike, so with two devices only 0 and 1 can be opened.
class TtyBackend final : public D2xxBackend {
public:
    explicit TtyBackend(std::vector<D2xxTtyDevice> devices) : myDevices(std::move(devices)) {}
    Result<std::vector<std::string>> listDescriptions() override
    {
        std::vector<std::string> list;
        for (const D2xxTtyDevice& d : myDevices) list.push_back(d.description);
        return list;
    }
    Result<std::unique_ptr<D2xxPort>> open(int index) override
    {
        if (index < 0 || std::size_t(index) >= myDevices.size())
            return kLog.fail(Errc::notFound, "FTDI tty: no device " + std::to_string(index));
        // The maker's open leaves the line at 9600 8N1 until it is set.
        auto link = platform::SerialLink::open(myDevices[std::size_t(index)].path, 9600);
        if (!link) return kLog.fail(link.error().code, "FTDI tty: " + link.error().message);
        return std::unique_ptr<D2xxPort>(new TtyPort(std::move(*link)));
    }

private:
    std::vector<D2xxTtyDevice> myDevices;
};

// Listing succeeds with an empty list, so FT_ListDevices answers FT_OK with a count of 0 instead
// of an I/O error.
class NoBackend final : public D2xxBackend {
public:
    Result<std::vector<std::string>> listDescriptions() override { return std::vector<std::string>{}; }
    Result<std::unique_ptr<D2xxPort>> open(int index) override
    {
        return Error{Errc::notFound, "no FTDI device " + std::to_string(index)};
    }
};

} // namespace

std::shared_ptr<D2xxBackend> makeLibftdiBackend() { return std::make_shared<LibftdiBackend>(); }
std::shared_ptr<D2xxBackend> makeTtyBackend(std::vector<D2xxTtyDevice> devices)
{
    return std::make_shared<TtyBackend>(std::move(devices));
}
std::shared_ptr<D2xxBackend> makeNoD2xxBackend() { return std::make_shared<NoBackend>(); }

// Leaves the table of open devices alone: existing handles keep their ports, and only later
// listings and opens use the new backend.
void setD2xxBackend(std::shared_ptr<D2xxBackend> backend)
{
    Library& l = library();
    std::lock_guard lock(l.mutex);
    // Has to come before the move below, which leaves the parameter null.
    l.installed = backend != nullptr;
    l.backend = std::move(backend);
}

FT_STATUS FT_ListDevices(char** buffers, std::uint32_t* count, std::uint32_t flags)
{
    // The flags must match exactly; a further bit, or either flag alone, is refused.
    if (!buffers || !count || flags != (FT_LIST_ALL | FT_OPEN_BY_DESCRIPTION)) return FT_INVALID_PARAMETER;
    auto list = currentBackend(true)->listDescriptions();
    if (!list) return FT_IO_ERROR;
    *count = std::uint32_t(list->size());
    // Stops at the end of the list, after 12 entries or at the null ending the array. The count is
    // not cut to match: with 15 devices it says 15 while at most 12 buffers are filled, so callers
    // must bound their own loop.
    for (std::size_t i = 0; i < list->size() && i < std::size_t(kFtMaxListed) && buffers[i]; ++i)
        copyText(buffers[i], (*list)[i]);
    return FT_OK;
}

FT_STATUS FT_Open(int index, FT_HANDLE* handle)
{
    if (!handle) return FT_INVALID_PARAMETER;
    *handle = 0;
    // Done before taking the lock: currentBackend locks the same mutex itself, and opening a
    // device may be slow.
    auto port = currentBackend()->open(index);
    if (!port) return port.error().code == Errc::notFound ? FT_DEVICE_NOT_FOUND : FT_DEVICE_NOT_OPENED;
    Library& l = library();
    std::lock_guard lock(l.mutex);
    const FT_HANDLE h = l.next++;
    // The port passes from sole to shared ownership here; both deadlines start at 2000 ms.
    l.open[h] = OpenDevice{std::shared_ptr<D2xxPort>(std::move(*port))};
    *handle = h;
    return FT_OK;
}

FT_STATUS FT_SetBaudRate(FT_HANDLE handle, std::uint32_t bitsPerSecond)
{
    OpenDevice d;
    if (!lookUp(handle, d)) return FT_INVALID_HANDLE;
    // Whatever made the port refuse, the caller sees an invalid baud rate.
    return d.port->setBaudRate(int(bitsPerSecond)) ? FT_OK : FT_INVALID_BAUD_RATE;
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits, std::uint8_t parity)
{
    OpenDevice d;
    if (!lookUp(handle, d)) return FT_INVALID_HANDLE;
    // Checked first because the mapping below takes whatever is neither none nor odd as even.
    if ((wordLength != FT_BITS_7 && wordLength != FT_BITS_8) || (stopBits != FT_STOP_BITS_1 && stopBits != FT_STOP_BITS_2) ||
        parity > FT_PARITY_EVEN)
        return FT_INVALID_PARAMETER;
    // The stop-bit constants are codes, not counts: FT_STOP_BITS_1 is 0. Word length 7,
    // FT_STOP_BITS_2 and parity 2 become setFormat(7, 2, 'E').
    const char p = parity == FT_PARITY_NONE ? 'N' : parity == FT_PARITY_ODD ? 'O' : 'E';
    return d.port->setFormat(wordLength, stopBits == FT_STOP_BITS_1 ? 1 : 2, p) ? FT_OK : FT_IO_ERROR;
}

FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readMilliseconds, std::uint32_t writeMilliseconds)
{
    Library& l = library();
    std::lock_guard lock(l.mutex);
    const auto it = l.open.find(handle);
    if (it == l.open.end()) return FT_INVALID_HANDLE;
    // Changes the table's entry itself, which is why this function does not use lookUp: that would
    // alter only a copy.
    it->second.readMs = readMilliseconds;
    it->second.writeMs = writeMilliseconds;
    return FT_OK;
}

FT_STATUS FT_Write(FT_HANDLE handle, const void* bytes, std::uint32_t length, std::uint32_t* written)
{
    // A null buffer is accepted when the length is 0.
    if (!written || (!bytes && length)) return FT_INVALID_PARAMETER;
    *written = 0;
    OpenDevice d;
    if (!lookUp(handle, d)) return FT_INVALID_HANDLE;
    // The port reports only success or failure, so on an error the written count stays 0 even if
    // some bytes went out.
    if (!d.port->write({static_cast<const char*>(bytes), length}, after(d.writeMs))) return FT_IO_ERROR;
    *written = length;
    return FT_OK;
}

FT_STATUS FT_Read(FT_HANDLE handle, void* bytes, std::uint32_t length, std::uint32_t* read)
{
    if (!read || (!bytes && length)) return FT_INVALID_PARAMETER;
    *read = 0;
    OpenDevice d;
    if (!lookUp(handle, d)) return FT_INVALID_HANDLE;
    // The cap keeps the length within int and limits one call to 1,048,576 bytes. A request for
    // 3,000,000 therefore needs several calls, each advancing by the count received.
    const int n = d.port->read(static_cast<char*>(bytes), int(std::min<std::uint32_t>(length, 1u << 20)), after(d.readMs));
    // Tested before the conversion to unsigned, which would turn -1 into a huge count. A result of
    // 0 is no error: the deadline passed with nothing received.
    if (n < 0) return FT_IO_ERROR;
    *read = std::uint32_t(n);
    return FT_OK;
}

FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask)
{
    // Refuses unknown bits, such as mask 4. A mask of 0 passes and only checks the handle.
    if (mask & ~(FT_PURGE_RX | FT_PURGE_TX)) return FT_INVALID_PARAMETER;
    OpenDevice d;
    if (!lookUp(handle, d)) return FT_INVALID_HANDLE;
    if ((mask & FT_PURGE_RX) && !d.port->discardReceived()) return FT_IO_ERROR;
    return FT_OK;
}

FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    if (!data) return FT_INVALID_PARAMETER;
    OpenDevice d;
    if (!lookUp(handle, d)) return FT_INVALID_HANDLE;
    return d.port->readConfiguration() ? FT_OK : FT_EEPROM_READ_FAILED;
}

FT_STATUS FT_Close(FT_HANDLE handle)
{
    // Declared outside the locked block so that the port is released after the mutex, and closing
    // a device does not hold up other threads. If another call still holds a copy, the port lives
    // until that call ends.
    std::shared_ptr<D2xxPort> port;
    {
        Library& l = library();
        std::lock_guard lock(l.mutex);
        const auto it = l.open.find(handle);
        if (it == l.open.end()) return FT_INVALID_HANDLE;
        port = std::move(it->second.port);
        l.open.erase(it);
    }
    return FT_OK;
}

} // namespace orvane
