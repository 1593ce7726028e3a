/*
 * Moves messages between a host-side object and its implementation and manages the blocks they
 * share. On set-up the proxy sends kMessageSetup through main(); the main caller runs the create
 * procedure, attachData() copies the host's block and publishes the implementation's pointers, and
 * setup() swaps the proxy's own blocks for those. From then on the borrowed flags decide who frees
 * memory. Messages to the host go through sendHostMessage() and the block's callback, and a
 * ShutDown detaches the proxy before deleting the implementation.
 */
#include "plugins/framework/UUPlugin.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "plugins/framework/UUError.h"

namespace orvane {

namespace {

std::mutex& implementationsMutex()
{
    // Allocated and never deleted, so the lock still works for objects destroyed during program
    // exit.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::vector<UUPlugin_Common*>& implementations()
{
    // Never destroyed: the objects in it live until the program ends.
    static auto* list = new std::vector<UUPlugin_Common*>;
    return *list;
}

UUPluginData* newDataBlock(std::int32_t sizeWord)
{
    // Zero filling makes every text empty and every procedure pointer null, which the null checks
    // before calls depend on. The result is null when memory runs out.
    return static_cast<UUPluginData*>(std::calloc(1, blockBytes(sizeWord, kPluginDataSize, sizeof(UUPluginData))));
}

} // namespace

std::size_t blockBytes(std::int32_t sizeWord, std::int32_t nominalSize, std::size_t structSize)
{
    // With a nominal size of 10440, a size word of 10500 gives structSize + 60, and 10440 or less
    // gives structSize itself. Subtracting in 64 bits keeps extreme size words from overflowing.
    return structSize + std::size_t(std::max<std::int64_t>(0, std::int64_t(sizeWord) - nominalSize));
}

void clearAlertArea(UUPluginData& data)
{
    auto* bytes = reinterpret_cast<unsigned char*>(&data);
    // The range follows the member order, so a field moved between these two offsets is wiped as
    // well. alertKind and alertStyle lie before it and keep their values; soundValues and
    // answerArea lie inside it.
    const std::size_t from = offsetof(UUPluginData, request) + offsetof(UUHostRequest, textLine1);
    const std::size_t to = offsetof(UUPluginData, topViewImagePath);
    std::memset(bytes + from, 0, to - from);
}

void keepImplementation(UUPlugin_Common* implementation)
{
    if (!implementation) return;
    std::lock_guard lock(implementationsMutex());
    implementations().push_back(implementation);
}

void forgetImplementation(UUPlugin_Common* implementation)
{
    std::lock_guard lock(implementationsMutex());
    auto& list = implementations();
    // Only the list entry goes; the caller still has to delete the object. An object that is not
    // in the list changes nothing.
    list.erase(std::remove(list.begin(), list.end(), implementation), list.end());
}

// ---- UUPlugin_Common --------------------------------------------------------------

UUPlugin_Common::UUPlugin_Common() { init(1); }

UUPlugin_Common::~UUPlugin_Common()
{
    // A proxy that goes first must not be reached through the block it borrowed.
    if (data && dataBorrowed && data->hostObject == this) data->hostObject = nullptr;
    freeOwnedBlocks();
}

void UUPlugin_Common::freeOwnedBlocks()
{
    // Borrowed blocks are only let go, because the implementation frees them. Clearing the
    // pointers and flags afterwards makes a second call harmless.
    if (data && !dataBorrowed) std::free(data);
    if (params && !paramsBorrowed) std::free(params);
    data = nullptr;
    params = nullptr;
    dataBorrowed = paramsBorrowed = 0;
}

int UUPlugin_Common::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUBase::init(0) : 0;
    setClassName("UUPlugin_Common");
    typeCode = kTypeCodeUnknown;
    index = -1;
    implementationVersion = 0.0;
    isImplementation = 0;
    mainCaller = nullptr;
    dataVersion = 1.0;
    // During construction the null member initialisers make this a no-op; on a later init() it
    // drops the old blocks before new ones are made.
    freeOwnedBlocks();
    dataSize = kPluginDataSize;
    data = newDataBlock(dataSize);
    paramsVersion = 0.0;
    paramsSize = 0;
    myParamsNominal = 0;
    myParamsStruct = 0;
    return r;
}

int UUPlugin_Common::reset(std::int16_t)
{
    freeOwnedBlocks();
    return UUBase::reset(0);
}

int UUPlugin_Common::reportError(int code)
{
    plugins::UUError().report(code);
    return 0;
}

void UUPlugin_Common::notify(const char* text) { plugins::traceText(text); }

void UUPlugin_Common::notifyError(const char* text) { plugins::traceText(text); }

void UUPlugin_Common::traceLine(const char* format, ...)
{
    char line[8192];
    va_list args;
    va_start(args, format);
    // Output longer than 8191 characters is cut, and the line stays terminated.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    notify(line);
}

void UUPlugin_Common::traceCallLine(const char* format, ...)
{
    char line[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    notifyError(line);
}

int UUPlugin_Common::passClassErrors(int code, int first, int last)
{
    if (code >= first && code <= last) {
        std::string name;
        if (!errorName(code, name)) name = std::to_string(code);
        traceLine("ERROR: %s", name.c_str());
        return code;
    }
    if (code == 0 || code == kUUERR_userCanceled) return code;
    // Named explicitly to bypass virtual dispatch: a class whose reportError() calls this helper
    // would otherwise recurse without end.
    UUPlugin_Common::reportError(code);
    return 0;
}

int classErrorName(int code, int first, const char* const* names, int count, std::string& text)
{
    if (code < first || code >= first + count) return 0;
    // With first = 7100 and count = 3, code 7102 reads names[2], while 7103 has already returned 0
    // with text untouched.
    const char* name = names[code - first];
    text = name ? name : std::to_string(code);
    return 1;
}

std::int32_t UUPlugin_Common::alertHost(int kind, const char* title, const char* message, const char* first,
                                        const char* second)
{
    if (!data) return 0;
    data->alertField1 = data->alertField2 = -1;
    // Must come before the fields are filled. It also zeroes hostAnswer, so an alert that is muted
    // or has no callback returns 0 and not the answer to an earlier one.
    clearAlertArea(*data);
    data->request.alertKind = kind;
    data->request.alertStyle = 2;
    copyText(data->request.title, title);
    copyText(data->request.message, message);
    copyText(data->request.firstButton, first);
    copyText(data->request.secondButton, second);
    sendHostMessage(hostMessage::alert);
    // Tested again because the host's callback ran in between and may have taken the block away
    // from this object.
    return data ? data->hostAnswer : 0;
}

int UUPlugin_Common::showErrorAlert(int code)
{
    if (code == 0 || code == kUUERR_userCanceled) return code;
    std::string text;
    if (!errorName(code, text)) text = std::to_string(code);
    alertHost(1, "Sorry, an error occurred.", text.c_str(), "OK");
    return code;
}

int UUPlugin_Common::errorName(int code, std::string& text) { return plugins::UUError().errorName(code, text); }

void UUPlugin_Common::requestUnbind() {}

int UUPlugin_Common::unbind() { return reportError(kUUERR_notImplemented); }

void UUPlugin_Common::setTraceFlag(std::int32_t flag)
{
    if (data) data->traceFlag = flag;
}

void UUPlugin_Common::setHostCallback(UUPluginHost_Proc callback)
{
    if (data) data->hostCallback = callback;
}

int UUPlugin_Common::playNamedSound(const char*, void*, double, double) { return 0; }

int UUPlugin_Common::soundControl(int, int) { return 0; }

int UUPlugin_Common::sendSoundValues(std::int64_t first, std::int64_t second)
{
    if (!data) return reportError(kUUERR_nilPtr);
    // Unlike clearAlertArea(), this clears the kind and style too. The host's status is not passed
    // on to the caller.
    std::memset(&data->request, 0, sizeof data->request);
    data->hostAnswer = 0;
    std::memset(data->answerArea, 0, sizeof data->answerArea);
    data->soundValues[0] = first;
    data->soundValues[1] = second;
    sendHostMessage(hostMessage::soundValues);
    return 0;
}

int UUPlugin_Common::setBundlePath(const char* path)
{
    if (!data) return reportError(kUUERR_nilPtr);
    copyText(data->bundlePath, path);
    return 0;
}

int UUPlugin_Common::setup()
{
    if (!data) return kUUERR_nilPtr;
    // The sizes and versions go into the block first, since attachData() compares them with the
    // implementation's own to decide whether larger blocks are needed.
    data->dataSize = dataSize;
    data->dataVersion = dataVersion;
    data->paramsSize = paramsSize;
    data->paramsVersion = paramsVersion;
    // On failure the proxy keeps its own blocks, because the swap below has not started.
    if (const int status = main(kMessageSetup); status != 0) return status;
    // A name without a create procedure leaves no implementation behind.
    auto* shared = static_cast<UUPluginData*>(data->implementationData);
    if (!shared) return kUUERR_nilPtr;
    // Both pointers are read from the proxy's own block, so they must be fetched before
    // freeOwnedBlocks() releases it.
    void* sharedParams = data->implementationParams;
    freeOwnedBlocks();
    data = shared;
    params = sharedParams;
    dataBorrowed = paramsBorrowed = 1;
    dataSize = shared->dataSize;
    paramsSize = shared->paramsSize;
    // Lets the proxy's destructor and the ShutDown handling recognise which proxy borrows this
    // block.
    shared->hostObject = this;
    // Comes last because a typed pointer kept by the class would still refer to the parameter
    // block just freed.
    adoptParams();
    return 0;
}

int UUPlugin_Common::mInitFeatures() { return 0; }

int UUPlugin_Common::adoptParams() { return reportError(kUUERR_notImplemented); }

bool UUPlugin_Common::allocateParams(std::int32_t size, std::size_t structSize, double version)
{
    if (params && !paramsBorrowed) std::free(params);
    params = nullptr;
    paramsBorrowed = 0;
    paramsVersion = version;
    paramsSize = size;
    // Kept with the struct size so that attachData() can work out how many bytes the present block
    // holds. A struct size of 0 means no block and still counts as success.
    myParamsNominal = size;
    myParamsStruct = structSize;
    if (structSize == 0) return true;
    params = std::calloc(1, blockBytes(size, size, structSize));
    return params != nullptr;
}

int UUPlugin_Common::attachData(UUPluginData* host)
{
    if (!host) return kUUERR_nilPtr;
    const std::int32_t hostSize = host->dataSize;
    if (hostSize != dataSize || !data) {
        // Taking the larger size keeps the tail of either side: a host size of 10500 against an
        // own size of 10440 gives a fresh block of 10500.
        const std::int32_t larger = std::max(hostSize, dataSize);
        UUPluginData* fresh = newDataBlock(larger);
        if (data && !dataBorrowed) std::free(data);
        data = fresh;
        dataBorrowed = 0;
        if (!fresh) return kUUERR_memFull;
        dataSize = larger;
    }
    // Overwrites whatever the implementation had put in its data block with the host's names,
    // procedures, flags and callback. It fits because dataSize is at least hostSize by now.
    std::memcpy(static_cast<void*>(data), host, blockBytes(hostSize, kPluginDataSize, sizeof(UUPluginData)));
    host->dataSize = data->dataSize = dataSize;

    const std::int32_t hostParams = host->paramsSize;
    if (hostParams != paramsSize) {
        // The allocation below asks for at least one byte, since calloc may return null for zero
        // bytes and that would be taken for lack of memory. Parameter values in the host's block
        // are not copied.
        const std::int32_t larger = std::max(hostParams, paramsSize);
        // The class's own parameter values move into the larger block.
        void* fresh = std::calloc(1, std::max<std::size_t>(blockBytes(larger, myParamsNominal, myParamsStruct), 1));
        if (fresh && params) std::memcpy(fresh, params, blockBytes(paramsSize, myParamsNominal, myParamsStruct));
        if (params && !paramsBorrowed) std::free(params);
        params = fresh;
        paramsBorrowed = 0;
        if (!fresh) return kUUERR_memFull;
        paramsSize = larger;
    }
    host->paramsSize = data->paramsSize = paramsSize;

    // Both blocks need these entries: setup() and the main caller read them from the host's block
    // at first, and later messages carry the implementation's. The member data is used for both,
    // so each points to the implementation's block.
    for (UUPluginData* block : {host, data}) {
        copyText(block->implementationClassName, className);
        block->dataVersion = dataVersion;
        block->implementationData = data;
        block->paramsVersion = paramsVersion;
        block->implementationParams = params;
        block->implementationVersion = implementationVersion;
        block->implementationObject = this;
    }
    return 0;
}

int UUPlugin_Common::sendHostMessage(int code)
{
    if (!data) return reportError(kUUERR_nilPtr);
    if (!data->hostCallback) return 0;
    // A muted message returns 0, just as a missing callback does, and leaves hostAnswer as it was.
    if (code == hostMessage::alert && data->muteAlerts) return 0;
    if ((code == hostMessage::notice || code == hostMessage::notice3) && data->muteProgress) return 0;
    return data->hostCallback(data, code);
}

UUPlugin_Common* UUPlugin_Common::create() { return nullptr; }

int UUPlugin_Common::main(int) { return reportError(kUUERR_notImplemented); }

int UUPlugin_Common::messageName(int code, std::string& text)
{
    text = code == kMessageSetup ? "Setup" : code == kMessageShutDown ? "ShutDown" : "";
    return 0;
}

void UUPlugin_Common::muteAlerts(std::uint8_t mute)
{
    if (data) data->muteAlerts = mute;
}

void UUPlugin_Common::muteProgress(std::uint8_t mute)
{
    if (data) data->muteProgress = mute;
}

// ---- UUPlugin -----------------------------------------------------------------

UUPlugin::UUPlugin() { init(1); }

// Runs while the base part still holds its blocks, so a ShutDown sent from here has a block to
// pass.
UUPlugin::~UUPlugin() { unbind(); }

int UUPlugin::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUPlugin_Common::init(0) : 0;
    setClassName("UUPlugin");
    unbindRequested = 0;
    bound = 0;
    entryProc = nullptr;
    return r;
}

int UUPlugin::reset(std::int16_t keep)
{
    // Has to precede the base reset, which frees the block that a ShutDown message would carry.
    unbind();
    return UUPlugin_Common::reset(keep);
}

void UUPlugin::requestUnbind() { unbindRequested = 1; }

int UUPlugin::unbind()
{
    if (isImplementation) return kUUERR_notImplemented;
    // Only a bound entryProc triggers a ShutDown here. main() prefers mainCaller, so with both set
    // the message goes there.
    if (entryProc) main(kMessageShutDown);
    bound = 0;
    entryProc = nullptr;
    return 0;
}

UUPlugin_Common* UUPlugin::create() { return new UUPlugin; }

int UUPlugin::main(int code)
{
    if (isImplementation) return kUUERR_notImplemented;
    // A main caller takes every message, and binding is tried only without one. The bind message
    // gives the host a chance to fill in entryProc, hence the second test after bind().
    if (mainCaller) return mainCaller(data, code);
    if (!entryProc) bind();
    if (entryProc) return entryProc(data, code);
    return reportError(kUUERR_nilPtr);
}

int UUPlugin::bind()
{
    if (isImplementation) return kUUERR_notImplemented;
    if (bound) return 0;
    const int status = open();
    if (status == 0) bound = 1;
    // Only traces, and is silent for 0. The status is returned separately because this layer's
    // reportError() turns every code into 0.
    reportError(status);
    return status;
}

int UUPlugin::open()
{
    if (isImplementation) return kUUERR_notImplemented;
    if (!data) return kUUERR_nilPtr;
    // The callback receives just the block and a message code, so the proxy must be recorded in
    // the block before the message is sent.
    data->hostObject = this;
    sendHostMessage(hostMessage::bind);
    return 0;
}

// ---- the main caller ----------------------------------------------------------

int callPluginMainProc(UUPluginData* data, int code)
{
    if (!data) return kUUERR_nilPtr;
    // Puts the previous name back on every return path, so a plug-in that calls another one gets
    // its own name in the trace again.
    struct NameScope {
        std::string saved;
        ~NameScope() { plugins::setCurrentPluginName(saved); }
    } scope{plugins::setCurrentPluginName(data->name)};
    // Read now: a ShutDown may free the block with its implementation.
    const bool trace = data->traceFlag != 0;
    const std::string name = data->name;

    if (code == kMessageSetup) {
        if (!data->createProc) {
            plugins::traceFormat("%s: UUPluginImplementation_CreateObject_Proc is nil!", name.c_str());
            return kUUERR_nilPtr;
        }
        if (const int status = data->createProc(data); status != 0) {
            plugins::UUError().report(status);
            return status;
        }
    }
    // Read after the create procedure, which is what fills this field during Setup.
    UUPlugin_Common* implementation = data->implementationObject;
    if (!implementation) return kUUERR_invalidObject;
    // From here on UUPlugin's main(), bind(), open() and unbind() refuse to work on this object,
    // so its destructor sends no ShutDown of its own.
    implementation->isImplementation = 1;
    std::string message;
    implementation->messageName(code, message);
    if (trace) implementation->traceCallLine(">> %s (%ld)", message.c_str(), long(code));
    if (!data->mainProc) {
        plugins::traceFormat("%s: UUPluginImplementation_Main_Proc is nil!", name.c_str());
        return kUUERR_nilPtr;
    }
    const int status = data->mainProc(data, code);

    if (code == kMessageShutDown) {
        // The proxy borrowed the implementation's blocks: it loses them with it.
        if (UUPlugin_Common* host = implementation->data ? implementation->data->hostObject : nullptr;
            host && host != implementation && host->data == implementation->data) {
            // Only a proxy that uses this very block gets here; one with its own block is left
            // alone. The pointers are cleared before the delete so that the proxy neither uses nor
            // frees the memory, and adoptParams() lets its class update its typed pointer.
            host->data = nullptr;
            host->params = nullptr;
            host->dataBorrowed = host->paramsBorrowed = 0;
            host->adoptParams();
        }
        // Removed before the delete so that the list holds no dangling pointer.
        forgetImplementation(implementation);
        delete implementation;
        // The data argument may point to freed memory from here on, so the closing trace uses the
        // saved copies, and the null pointer sends it to the plain trace functions.
        implementation = nullptr;
    }
    if (trace) {
        std::string line;
        if (status == 0) {
            // A ShutDown that succeeds gives "<< ShutDown (1)".
            line = "<< " + message + " (" + std::to_string(code) + ")";
        } else {
            std::string error;
            const int named = implementation ? implementation->errorName(status, error)
                                             : plugins::UUError().errorName(status, error);
            if (!named) error = std::to_string(status);
            line = "<< " + message + " (" + std::to_string(code) + ") ERROR: " + error;
        }
        if (implementation) implementation->notify(line.c_str());
        else plugins::traceText(line.c_str());
    }
    return status;
}

} // namespace orvane
