#pragma once

// The plug-in manager turns a folder of bundle folders into a list of set-up
// plug-ins of one kind. The calibration run owns one for the Monitors folder
// and one for the Instruments folder. A manager owns the proxies it lists
// (at most 128) and is filled and read on the calibrator's thread.

#include <cstdint>
#include <string>
#include <vector>

#include "colour/UUBase.h"
#include "foundation/FolderListing.h"
#include "plugins/framework/UUPluginData.h"

namespace orvane {

class UUPlugin_Common;

inline constexpr int kMaxPlugins = 128;

class UUPluginMgr : public UUBase {
public:
    UUPluginMgr();
    ~UUPluginMgr() override;

    int init(std::int16_t keepBase) override;
    /// close: clear, then the base.
    int reset(std::int16_t keep) override;
    void notify(const char* text) override;

    virtual void setTraceFlag(std::int32_t flag);
    virtual void setAppCode(const char* code);
    virtual int setHostCallback(UUPluginHost_Proc callback);
    virtual std::int32_t count() const;
    /// Every entry of `folder` but "08DDC.bundle" is a candidate bundle; a
    /// proxy is made from `prototype` for each. 0, whatever was loaded.
    virtual int loadBundles(const char* folder, UUPlugin_Common* prototype);
    virtual int sortByName();
    virtual int clear();
    virtual UUPlugin_Common* pluginAt(std::int32_t index) const;
    virtual UUPlugin_Common* findByName(const char* name) const;
    virtual UUPlugin_Common* findByUIName(const char* name) const;

    /// The ".bundle" entries (and entries without an extension) of `folder`,
    /// each made into the instrument class its name asks for; 0, whatever was
    /// loaded. Defined by the instruments area, which knows the classes.
    int loadInstrumentBundles(const char* folder);

    std::int32_t traceFlag = 0;
    UUPluginHost_Proc hostCallback = nullptr;
    std::int32_t pluginCount = 0;
    UUPlugin_Common* plugins[kMaxPlugins] = {};
    char appCode[256] = "*ALL*";

    /// Gives a new proxy the manager's trace flag, host callback and bundle
    /// path, reads its manifest, opens and sets it up; the proxy is deleted
    /// and false returned when any step fails.
    bool prepareProxy(UUPlugin_Common* proxy, const std::string& bundleFolder);
    /// Appends a set-up proxy; false (and the proxy deleted) when the list is full.
    bool append(UUPlugin_Common* proxy, bool setIndex);
    /// "<folder>/<name>" without a doubled separator.
    static std::string entryPath(const char* folder, const std::string& name);
};

/// The bundle candidates of a folder: records with "filename", "isDir" and
/// "isAMatch". With `extensions`, files of another extension are left out;
/// folders stay, marked "false" when theirs does not match.
std::vector<FolderEntry> listFolderEntries(const std::string& folder, const std::vector<std::string>* extensions);

/// Answers of a host callback common to both plug-in kinds: alerts (1: 2),
/// notices (2: 0; 3, 4: nothing) and sounds (5, 6). False for other messages.
bool answerCommonHostMessage(UUPluginData* data, int message, int* status);

} // namespace orvane
