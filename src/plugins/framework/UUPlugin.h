#pragma once

// Plug-in objects. Every plug-in exists twice: a host-side object (the proxy)
// that the plug-in manager makes for each accepted bundle folder, and an
// implementation object of the concrete class, made by the create procedure
// bound to the bundle's Name. After set-up both use one data block and one
// parameter block, which the implementation owns.
//
// Ownership: the manager owns its proxies. Implementation objects live until
// a "ShutDown" message reaches them, which in this program never happens:
// the calibration run and the engine keep pointers to them for the whole
// run. They are kept in a process-wide list (so they stay reachable).
//
// Threads: a plug-in is made and called on the calibrator's thread; nothing
// here locks.

#include <cstdint>
#include <new>
#include <string>

#include "colour/UUBase.h"
#include "plugins/framework/UUPluginData.h"

namespace orvane {

/// A plug-in type code: four characters, the first in the highest byte.
constexpr std::uint32_t pluginTypeCode(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}
inline constexpr std::uint32_t kTypeCodeUnknown = pluginTypeCode("CHK*");
inline constexpr std::uint32_t kTypeCodeMonitor = pluginTypeCode("MNTR");
inline constexpr std::uint32_t kTypeCodeInstrument = pluginTypeCode("INST");

/// The framework codes besides UUBase's list.
inline constexpr int kPluginRefused = kUUERR_invalid; ///< 7050: refused by the application-code filter

class UUPlugin_Common : public UUBase {
public:
    UUPlugin_Common();
    ~UUPlugin_Common() override;

    int init(std::int16_t keepBase) override;
    /// close: frees the blocks this object owns.
    int reset(std::int16_t keep) override;
    /// setError: the code is not propagated (0 for every code).
    int reportError(int code) override;
    /// trace and traceCall: to UUError's print (trace levels 2 and 3).
    void notify(const char* text) override;
    void notifyError(const char* text) override;

    /// The UUError name of a code: 1 when named.
    virtual int errorName(int code, std::string& text);
    virtual void requestUnbind();
    virtual int unbind();
    virtual void setTraceFlag(std::int32_t flag);
    virtual void setHostCallback(UUPluginHost_Proc callback);
    virtual int playNamedSound(const char* name, void* out, double value, double duration);
    virtual int soundControl(int first, int second);
    virtual int sendSoundValues(std::int64_t first, std::int64_t second);
    virtual int setBundlePath(const char* path);
    /// Reads "Manifest.txt" of the bundle folder into the data block; 7050
    /// when its AppCodes refuse `appCode`.
    virtual int readManifest(const char* appCode);
    /// Makes the implementation and takes over its blocks.
    virtual int setup();
    virtual int mInitFeatures();
    /// Points the class's typed parameter block at the parameter block.
    virtual int adoptParams();
    /// On an implementation: takes the host's data block over (see the .cpp).
    virtual int attachData(UUPluginData* host);
    virtual int sendHostMessage(int code);
    /// A new object of the most derived class (0 here: nothing to make).
    virtual UUPlugin_Common* create();
    virtual int main(int code);
    virtual int messageName(int code, std::string& text);
    virtual void muteAlerts(std::uint8_t mute);
    virtual void muteProgress(std::uint8_t mute);

    /// An alert through host message 1 (kind 1 an error with one button, 3 a
    /// question with two): both alert fields -1, the request area cleared and
    /// filled, style 2. The host's answer (kHostAnswerOk, kHostAnswerCancel).
    std::int32_t alertHost(int kind, const char* title, const char* message, const char* first,
                           const char* second = nullptr);
    /// errorMessage of the class layers: 0 and 7006 at once; else an error
    /// alert "Sorry, an error occurred." with the code's name; the code.
    int showErrorAlert(int code);

    /// printf-style trace and traceCall.
    void traceLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void traceCallLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool tracing() const { return data && data->traceFlag != 0; }

    std::int32_t index = -1;
    double implementationVersion = 0.0;
    std::int32_t isImplementation = 0;
    UUPluginImplementation_Main_Proc mainCaller = nullptr;
    double dataVersion = 1.0;
    std::int32_t dataBorrowed = 0;
    std::int32_t dataSize = kPluginDataSize;
    UUPluginData* data = nullptr;
    double paramsVersion = 0.0;
    std::int32_t paramsBorrowed = 0;
    std::int32_t paramsSize = 0;
    void* params = nullptr;
    std::uint32_t typeCode = kTypeCodeUnknown;

protected:
    /// A fresh zero-filled parameter block of `size` (the class's struct of
    /// `structSize` bytes); the old owned one is freed. False when out of memory.
    bool allocateParams(std::int32_t size, std::size_t structSize, double version);
    void freeOwnedBlocks();
    /// setError of a class layer: its codes `first` to `last` are traced as
    /// "ERROR: <name>" and returned, 0 and 7006 returned, every other code
    /// given to the common layer (0).
    int passClassErrors(int code, int first, int last);
    friend int callPluginMainProc(UUPluginData* data, int code);

private:
    std::int32_t myParamsNominal = 0;  // the size word the parameter struct stands for
    std::size_t myParamsStruct = 0;    // its size in memory
};

class UUPlugin : public UUPlugin_Common {
public:
    UUPlugin();
    ~UUPlugin() override;

    int init(std::int16_t keepBase) override;
    int reset(std::int16_t keep) override;
    void requestUnbind() override;
    int unbind() override;
    UUPlugin_Common* create() override;
    int main(int code) override;
    virtual int bind();
    virtual int open();

    std::int32_t unbindRequested = 0;
    std::int32_t bound = 0;
    /// "UUPlugin_Main": nothing in this program binds it.
    UUPluginImplementation_Main_Proc entryProc = nullptr;
};

/// The only main caller: runs a message through the block's procedures (code
/// 0 makes the implementation first; code 1 destroys it afterwards).
int callPluginMainProc(UUPluginData* data, int code);

/// Puts a new implementation object into the process-wide list; create
/// procedures call it, so the object stays reachable until it is shut down.
void keepImplementation(UUPlugin_Common* implementation);
/// Removes it again (its ShutDown).
void forgetImplementation(UUPlugin_Common* implementation);

/// Makes the implementation object of a class for a data block and lets it
/// take the block over: 7004 without a block, 7005 when the object cannot
/// be made, else the object's attachData.
template <class Plugin>
int createPluginImplementation(UUPluginData* data)
{
    if (!data) return kUUERR_nilPtr;
    Plugin* plugin = new (std::nothrow) Plugin;
    if (!plugin) return kUUERR_invalidObject;
    keepImplementation(plugin);
    return plugin->attachData(data);
}

/// A class layer's name of a code from `first` (named by its number) up to
/// `first` + `count` - 1 (`names`, null for a number); 0 outside the range.
int classErrorName(int code, int first, const char* const* names, int count, std::string& text);

/// A number and its name, for the feature tables of the class layers.
struct NamedNumber {
    int number;
    const char* name;
};
/// The table's name, 1; else "Feature <n>" and 0.
template <std::size_t N>
int tableFeatureName(const NamedNumber (&table)[N], int n, std::string& text)
{
    for (const NamedNumber& entry : table)
        if (entry.number == n) {
            text = entry.name;
            return 1;
        }
    text = "Feature " + std::to_string(n);
    return 0;
}

/// Traces "<Name> Features:", then per feature number 0-255: mode 1 each
/// named feature with 0 or 1, mode 2 every number, else each present one.
template <class Plugin>
void dumpPluginFeatures(Plugin& plugin, int mode)
{
    plugin.traceLine("%s Features:", plugin.data ? plugin.data->name : "");
    for (int n = 0; n < 256; ++n) {
        std::string text;
        const bool named = plugin.featureName(n, text) != 0;
        const bool present = plugin.hasFeature(n);
        if (mode == 1) {
            if (named) plugin.traceLine("%s: %ld", text.c_str(), long(present));
        } else if (mode == 2) {
            plugin.traceLine("%s: %ld", text.c_str(), long(present));
        } else if (present) {
            plugin.traceLine("%s: 1", text.c_str());
        }
    }
}

/// Copies `text` into a fixed text field, cut to fit and zero-terminated.
template <std::size_t N>
void copyText(char (&field)[N], const char* text)
{
    std::size_t i = 0;
    if (text)
        for (; i + 1 < N && text[i]; ++i) field[i] = text[i];
    field[i] = '\0';
}

} // namespace orvane
