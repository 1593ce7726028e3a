/*
 * Turns the entries of a bundle folder into an array of ready proxies and finds them again by slot
 * or name. loadBundles asks the prototype for a new proxy per entry, prepareProxy configures and
 * opens it, and append stores it. The trace flag, host callback and appCode reach a proxy only
 * during prepareProxy, so they have to be set after init, which resets them, and before loading.
 * Stored proxies belong to the manager until clear unbinds and deletes them.
 * answerCommonHostMessage uses no manager state and works only on the plug-in data it is given.
 */
#include "plugins/framework/UUPluginMgr.h"

#include <algorithm>
#include <cstring>

#include "plugins/framework/UUError.h"
#include "plugins/framework/UUPlugin.h"
#include "plugins/framework/UUSound.h"

namespace orvane {

// The base is already constructed at this point, so 1 skips UUBase::init and sets only this
// class's own fields.
UUPluginMgr::UUPluginMgr() { init(1); }

UUPluginMgr::~UUPluginMgr() { clear(); }

int UUPluginMgr::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUBase::init(0) : 0;
    setClassName("UUPluginMgr");
    // In the constructor the in-class initialisers have already made the count 0, so nothing is
    // deleted; a later init drops the proxies loaded before it.
    clear();
    traceFlag = 0;
    hostCallback = nullptr;
    copyText(appCode, "*ALL*");
    return r;
}

int UUPluginMgr::reset(std::int16_t keep)
{
    clear();
    return UUBase::reset(keep);
}

void UUPluginMgr::notify(const char* text) { plugins::traceText(text); }

void UUPluginMgr::setTraceFlag(std::int32_t flag) { traceFlag = flag; }

void UUPluginMgr::setAppCode(const char* code) { copyText(appCode, code); }

int UUPluginMgr::setHostCallback(UUPluginHost_Proc callback)
{
    hostCallback = callback;
    return 0;
}

std::int32_t UUPluginMgr::count() const { return pluginCount; }

std::string UUPluginMgr::entryPath(const char* folder, const std::string& name)
{
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

bool UUPluginMgr::prepareProxy(UUPlugin_Common* proxy, const std::string& bundleFolder)
{
    proxy->setTraceFlag(traceFlag);
    proxy->setHostCallback(hostCallback);
    // The && chain fixes the order: the manifest is read only after the bundle path is set, and
    // open and setup run only after a good manifest.
    bool ok = proxy->setBundlePath((bundleFolder + "/").c_str()) == 0 && proxy->readManifest(appCode) == 0;
    if (ok) {
        // A proxy that is no UUPlugin has no open step and goes straight to setup.
        auto* plugin = dynamic_cast<UUPlugin*>(proxy);
        ok = (!plugin || plugin->open() == 0) && proxy->setup() == 0;
    }
    if (!ok) delete proxy;
    return ok;
}

bool UUPluginMgr::append(UUPlugin_Common* proxy, bool setIndex)
{
    // The list holds 128; a full one takes no more.
    if (pluginCount >= kMaxPlugins) {
        delete proxy;
        return false;
    }
    if (setIndex) proxy->index = pluginCount;
    plugins[pluginCount++] = proxy;
    return true;
}

int UUPluginMgr::loadBundles(const char* folder, UUPlugin_Common* prototype)
{
    if (!folder || !prototype) return 0;
    for (const FolderEntry& entry : listFolderEntries(folder, nullptr)) {
        // Tested before create, so a full list ends the scan instead of opening bundles that
        // append would delete again.
        if (pluginCount >= kMaxPlugins) break;
        const std::string& name = entry.at("filename");
        if (name == "08DDC.bundle") continue;
        UUPlugin_Common* proxy = prototype->create();
        if (!proxy) continue;
        // Both calls delete the proxy when they fail, so nothing is left to release here and one
        // bad bundle does not stop the others.
        if (prepareProxy(proxy, entryPath(folder, name))) append(proxy, true);
    }
    return 0;
}

int UUPluginMgr::sortByName()
{
    // strcmp compares bytes, so "Zeta" comes before "alpha". A proxy without data counts as an
    // empty name, and equal names keep their load order.
    std::stable_sort(plugins, plugins + pluginCount, [](const UUPlugin_Common* a, const UUPlugin_Common* b) {
        const char* an = a->data ? a->data->name : "";
        const char* bn = b->data ? b->data->name : "";
        return std::strcmp(an, bn) < 0;
    });
    // Sorting moved the pointers, so each index is rewritten to be the slot that pluginAt takes.
    for (std::int32_t i = 0; i < pluginCount; ++i) plugins[i]->index = i;
    if (traceFlag) {
        if (pluginCount == 1) notify("Found 1 Plugin:");
        else notify(("Found " + std::to_string(pluginCount) + " Plugins:").c_str());
        for (std::int32_t i = 0; i < pluginCount; ++i) {
            const UUPluginData* d = plugins[i]->data;
            notify((std::to_string(i) + ") " + (d ? d->name : "") + " (" + (d ? d->executablePath : "") + ")").c_str());
        }
    }
    return 0;
}

int UUPluginMgr::clear()
{
    for (std::int32_t i = 0; i < pluginCount; ++i) {
        if (!plugins[i]) continue;
        plugins[i]->unbind();
        delete plugins[i];
        plugins[i] = nullptr;
    }
    // With the count at 0, a second clear, such as the destructor's after reset, deletes nothing
    // twice.
    pluginCount = 0;
    return 0;
}

UUPlugin_Common* UUPluginMgr::pluginAt(std::int32_t index) const
{
    return index >= 0 && index < pluginCount ? plugins[index] : nullptr;
}

UUPlugin_Common* UUPluginMgr::findByName(const char* name) const
{
    // Without this test an empty name would match a plug-in whose own name is empty.
    if (!name || !*name) return nullptr;
    for (std::int32_t i = 0; i < pluginCount; ++i)
        if (plugins[i]->data && std::strcmp(plugins[i]->data->name, name) == 0) return plugins[i];
    return nullptr;
}

UUPlugin_Common* UUPluginMgr::findByUIName(const char* name) const
{
    if (!name || !*name) return nullptr;
    for (std::int32_t i = 0; i < pluginCount; ++i)
        if (plugins[i]->data && std::strcmp(plugins[i]->data->uiName, name) == 0) return plugins[i];
    return nullptr;
}

std::vector<FolderEntry> listFolderEntries(const std::string& folder, const std::vector<std::string>* extensions)
{
    // The common lister keeps the same entries and marks them the same way.
    return listFolder(folder, extensions, true);
}

// The status becomes 0 even when false is returned, so a callback must write its own status after
// this call, not before.
bool answerCommonHostMessage(UUPluginData* data, int message, int* status)
{
    *status = 0;
    switch (message) {
    case hostMessage::alert:
        data->hostAnswer = kHostAnswerOk;
        return true;
    case hostMessage::notice:
        data->hostAnswer = 0;
        return true;
    case hostMessage::notice3:
    case hostMessage::notice4:
        return true;
    case hostMessage::playSound: {
        UUSound sound;
        // The extra zero byte ends the path even when the text fills the whole request field
        // without a terminator.
        char path[sizeof data->request.soundPath + 1] = {};
        std::memcpy(path, data->request.soundPath, sizeof data->request.soundPath);
        sound.play(path, data->request.soundOption);
        return true;
    }
    case hostMessage::soundValues: {
        UUSound sound;
        // Each value packs two 32-bit numbers, low half first: 0x0000000200000001 is passed as 1,
        // then 2.
        sound.values(std::int32_t(data->soundValues[0]), std::int32_t(data->soundValues[0] >> 32),
                     std::int32_t(data->soundValues[1]), std::int32_t(data->soundValues[1] >> 32));
        return true;
    }
    default:
        return false;
    }
}

} // namespace orvane
