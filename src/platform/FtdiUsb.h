#pragma once

// FTDI USB serial adapters through libftdi1, for devices that the program
// drives as a maker's D2XX library would (viewing booths). Devices are found
// on the USB buses by libftdi's own FTDI vendor and product ids, in the order
// libusb lists them; index i of a listing opens the i-th of a new listing.
// Opening detaches the kernel's ftdi_sio driver from the adapter and needs
// write access to its USB node (a udev rule).
//
// Every write and read has a deadline: a write through libusb's timeout, a
// read polled until the bytes are in or the deadline passes. The calling
// thread's cancel (foundation/Cancellation.h) ends a read within a slice, as
// its deadline would, and stops a write before its next transfer.
//
// Ownership: a device owns its libftdi context and closes the adapter when
// destroyed. Threads: one caller at a time per device.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Result.h"

struct ftdi_context;

namespace orvane::platform {

class FtdiUsbDevice {
public:
    using Clock = std::chrono::steady_clock;

    /// The product description of every FTDI adapter present (empty where an
    /// adapter does not give it). An error when libusb cannot look at the buses.
    static Result<std::vector<std::string>> listDescriptions();
    static Result<std::unique_ptr<FtdiUsbDevice>> open(int index);

    ~FtdiUsbDevice();
    FtdiUsbDevice(const FtdiUsbDevice&) = delete;
    FtdiUsbDevice& operator=(const FtdiUsbDevice&) = delete;

    Result<void> setBaudRate(int bitsPerSecond);
    /// Data bits 7 or 8, stop bits 1 or 2, parity 'N', 'E' or 'O'.
    Result<void> setFormat(int dataBits, int stopBits, char parity);
    bool write(std::string_view bytes, Clock::time_point deadline);
    /// The number of bytes read before the deadline (fewer than `size` when it
    /// passed), -1 on an error.
    int read(char* out, int size, Clock::time_point deadline);
    /// Drops what the adapter received and was not read.
    Result<void> discardReceived();
    /// Reads the adapter's configuration memory; nothing is kept of it.
    Result<void> readConfiguration();

private:
    explicit FtdiUsbDevice(ftdi_context* context) : myContext(context) {}
    std::string lastError() const;

    ftdi_context* myContext = nullptr;
};

} // namespace orvane::platform
