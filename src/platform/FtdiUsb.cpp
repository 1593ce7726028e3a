/*
 * Drives FTDI adapters through libftdi, turning its negative return codes into errors that carry
 * its message text. Listing and opening each start a fresh context and search the buses again; a
 * successful open hands its context to the device object, which uses it for every later call.
 * Transfers loop over partial results, setting the context's USB timeout anew before each one from
 * the time left.
 */
#include "platform/FtdiUsb.h"

#include <ftdi.h>

#include <algorithm>
#include <thread>

#include "foundation/Cancellation.h"

namespace orvane::platform {

namespace {

Error failure(Errc code, std::string text) { return Error{code, std::move(text)}; }

struct ContextRelease {
    void operator()(ftdi_context* c) const noexcept { ftdi_free(c); }
};
using Context = std::unique_ptr<ftdi_context, ContextRelease>;

struct ListRelease {
    void operator()(ftdi_device_list* l) const noexcept { ftdi_list_free2(l); }
};
using DeviceList = std::unique_ptr<ftdi_device_list, ListRelease>;

// libftdi's defaults: vendor 0x0403 with the FT232, FT2232, FT4232, FT232H and FT230X products.
Result<DeviceList> findAll(ftdi_context* context, int& count)
{
    // The list is wrapped before the count is checked, so whatever the search returned is freed on
    // the error path too.
    ftdi_device_list* list = nullptr;
    count = ftdi_usb_find_all(context, &list, 0, 0);
    DeviceList owned(list);
    if (count < 0) return failure(Errc::ioFailed, std::string("no USB device list: ") + ftdi_get_error_string(context));
    return owned;
}

Result<Context> newContext()
{
    // ftdi_new gives none when libusb cannot start (no USB support at all).
    Context context(ftdi_new());
    if (!context) return failure(Errc::ioFailed, "libusb cannot start: no USB buses");
    return context;
}

int millisecondsUntil(FtdiUsbDevice::Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - FtdiUsbDevice::Clock::now()).count();
    // At least 1, because libusb takes a timeout of 0 as no limit at all; at most a minute, which
    // also keeps the value within int. A deadline 90 s away gives 60000, one already passed gives
    // 1, and the write loop asks again for its next transfer.
    return int(std::clamp<long long>(left, 1, 60000));
}

} // namespace

Result<std::vector<std::string>> FtdiUsbDevice::listDescriptions()
{
    auto context = newContext();
    if (!context) return context.error();
    int count = 0;
    // Declared after the context so that it is destroyed first: the list holds references to
    // libusb devices, which must be dropped before their context closes.
    auto list = findAll(context->get(), count);
    if (!list) return list.error();
    std::vector<std::string> descriptions;
    for (ftdi_device_list* at = list->get(); at; at = at->next) {
        char description[128] = {};
        // An adapter we may not open still counts; it only has no description.
        if (ftdi_usb_get_strings(context->get(), at->dev, nullptr, 0, description, sizeof description, nullptr, 0) < 0)
            description[0] = '\0';
        description[sizeof description - 1] = '\0';
        descriptions.emplace_back(description);
    }
    return descriptions;
}

Result<std::unique_ptr<FtdiUsbDevice>> FtdiUsbDevice::open(int index)
{
    auto context = newContext();
    if (!context) return context.error();
    int count = 0;
    auto list = findAll(context->get(), count);
    if (!list) return list.error();
    ftdi_device_list* at = list->get();
    for (int i = 0; at && i < index; ++i) at = at->next;
    // The walk ends on null when the index is past the end: index 2 with two adapters steps twice
    // and finds nothing. A negative index never enters the loop and would leave the first adapter
    // selected, hence its own test.
    if (index < 0 || !at) return failure(Errc::notFound, "no FTDI device " + std::to_string(index));
    if (ftdi_usb_open_dev(context->get(), at->dev) < 0)
        return failure(Errc::ioFailed, std::string("cannot open the FTDI device: ") + ftdi_get_error_string(context->get()));
    // From here the device owns the context. The list is freed on return; the opened handle does
    // not depend on it.
    return std::unique_ptr<FtdiUsbDevice>(new FtdiUsbDevice(context->release()));
}

FtdiUsbDevice::~FtdiUsbDevice()
{
    if (!myContext) return;
    ftdi_usb_close(myContext);
    ftdi_free(myContext);
}

std::string FtdiUsbDevice::lastError() const { return ftdi_get_error_string(myContext); }

Result<void> FtdiUsbDevice::setBaudRate(int bitsPerSecond)
{
    if (ftdi_set_baudrate(myContext, bitsPerSecond) < 0) return failure(Errc::ioFailed, "line speed: " + lastError());
    return {};
}

Result<void> FtdiUsbDevice::setFormat(int dataBits, int stopBits, char parity)
{
    // Checked up front because the conversions below treat whatever is not 8, 1, 'N' or 'E' as 7
    // data bits, 2 stop bits or odd parity.
    if ((dataBits != 7 && dataBits != 8) || (stopBits != 1 && stopBits != 2) ||
        (parity != 'N' && parity != 'E' && parity != 'O'))
        return failure(Errc::unsupported, "no such character format");
    const ftdi_parity_type p = parity == 'N' ? NONE : parity == 'E' ? EVEN : ODD;
    if (ftdi_set_line_property(myContext, dataBits == 8 ? BITS_8 : BITS_7, stopBits == 1 ? STOP_BIT_1 : STOP_BIT_2, p) < 0)
        return failure(Errc::ioFailed, "character format: " + lastError());
    return {};
}

// True only when all bytes were handed over; after a false, some of them may already have gone
// out, and the caller is not told how many. Empty input succeeds even past the deadline.
bool FtdiUsbDevice::write(std::string_view bytes, Clock::time_point deadline)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (Clock::now() >= deadline || cancelRequested()) return false;
        myContext->usb_write_timeout = millisecondsUntil(deadline);
        const int n = ftdi_write_data(myContext, reinterpret_cast<const unsigned char*>(bytes.data() + done),
                                      int(bytes.size() - done));
        if (n < 0) return false;
        // A transfer may take less than it was offered: if 40 of 100 bytes went, the next pass
        // offers the remaining 60 from offset 40.
        done += std::size_t(n);
    }
    return true;
}

int FtdiUsbDevice::read(char* out, int size, Clock::time_point deadline)
{
    int done = 0;
    // A cancel ends the loop like a deadline, returning the count so far, which can be 0 and is
    // not an error.
    while (done < size && !cancelRequested()) {
        // The chip answers a bulk read within its latency timer (16 ms), so a
        // slice bounds the transfer without cutting a working one short.
        myContext->usb_read_timeout = std::max(1, cancelSliceUntil(deadline));
        const int n = ftdi_read_data(myContext, reinterpret_cast<unsigned char*>(out + done), size - done);
        // Bytes already received win over the error, so -1 means that nothing was read; 5 bytes
        // followed by a failure return 5.
        if (n < 0) return done > 0 ? done : -1;
        done += n;
        // Tested after the transfer, so a call whose deadline has already passed still makes one
        // attempt and collects what is buffered.
        if (done >= size || Clock::now() >= deadline) break;
        // ftdi_read_data answers at once with what the chip has buffered:
        // poll it, a little apart, until the deadline.
        if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done;
}

Result<void> FtdiUsbDevice::discardReceived()
{
    if (ftdi_tciflush(myContext) < 0) return failure(Errc::ioFailed, "receive buffer: " + lastError());
    return {};
}

Result<void> FtdiUsbDevice::readConfiguration()
{
    // The contents stay in the libftdi context, undecoded; the caller learns only whether the read
    // worked.
    if (ftdi_read_eeprom(myContext) < 0) return failure(Errc::ioFailed, "configuration memory: " + lastError());
    return {};
}

} // namespace orvane::platform
