/*
 * Gives the BenQ code its log channels, turns library status codes into log lines, and sends waits
 * and timings through the engine clock. Callers wrap a library call in dnaSucceeded, which takes
 * the reason from dnaErrorText, writes the line to the channel and to BenQ.log, and hands back a
 * bool to branch on.
 */
#include "plugins/monitors/benq/BenQLog.h"

#include <cstdio>
#include <mutex>

#include "devices/vendor/benq/BenQLibrary.h"
#include "plugins/framework/EngineClock.h"

namespace orvane {

const myLogger& benqLog()
{
    static const myLogger log(myLoggerSettings{"BenQ", "", true, "", 0});
    return log;
}

const myLogger& benqErrorsLog()
{
    static const myLogger log(myLoggerSettings{"BenQErrors", "", true, "red", 1});
    return log;
}

std::string dnaErrorText(int status)
{
    switch (status) {
    case 0: return "";
    case benqError::initialUsbToI2cFail: return "Initial USBtoI2C fail";
    case benqError::usbToI2cOpenFail: return "USBtoI2C Open fail";
    case benqError::setVidPidFail: return "Set VID PID fail";
    case benqError::commandNoResponse: return "Command No Response";
    case benqError::commandDataError: return "Command Data Error";
    case benqError::commandThrowException: return "Command Throw Exception";
    case benqError::memoryAllocFail: return "memory alloc fail";
    case benqError::interrupt: return "interrupt";
    default: return "unknown error";
    }
}

// Only status 0 is success. The label is the caller's own text and may name the step as well as
// the function, as in "BenQCloseFTDI in enumerate".
bool dnaSucceeded(const char* label, int status)
{
    if (status != 0) {
        const std::string reason = dnaErrorText(status);
        benqLog().printRed("[%s] DNA function failed, reason='%s'\n", label, reason.c_str());
        logToFile("BenQ.log", "[%s]DNA function failed, reason='%s'\n", label, reason.c_str());
        return false;
    }
    benqLog().printBlue("[%s] DNA function succeeded\n", label);
    logToFile("BenQ.log", "[%s]DNA function succeeded\n", label);
    return true;
}

void benqMeasLog(const char* format, ...)
{
    // call_once keeps the deletion to one per process even when two threads log for the first time
    // at the same moment.
    static std::once_flag first;
    std::call_once(first, [] { deleteOldLogFile("BenQMeas.log", 0); });
    va_list args;
    va_start(args, format);
    vlogToFile("BenQ.log", format, args);
    va_end(args);
}

void benqWait(int milliseconds) { engineClock().sleepMilliseconds(milliseconds); }

double benqSeconds() { return engineClock().steadySeconds(); }

void benqProfile(const char* label, double startSeconds)
{
    std::fprintf(stderr, "[Profiling] %s=%f seconds\n", label, benqSeconds() - startSeconds);
}

} // namespace orvane
