/*
 * Pairs the instrument bundles of a folder with the instrument classes compiled into the program.
 * A bundle's folder name picks its proxy class, and its Name picks the create procedure, so a new
 * instrument needs a match in both tables. loadInstrumentBundles drives the first half: it makes
 * and prepares a proxy, sets its features, puts in the listed name and appends it to the manager.
 * acceptInstrumentPlugin is the second half, the callback that fills in the procedures when the
 * bind message arrives.
 */
#include "devices/instruments/InstrumentPlugins.h"

#include <cstring>

#include "devices/instruments/DiscusPlugin.h"
#include "devices/instruments/EizoSensorPlugin.h"
#include "devices/instruments/EyeOnePlugins.h"
#include "devices/instruments/I1DisplayProPlugin.h"
#include "devices/instruments/I1StudioPlugin.h"
#include "devices/instruments/SpecialSensors.h"
#include "devices/instruments/SpyderPlugins.h"
#include "devices/instruments/UUPluginInstrument.h"
#include "plugins/framework/UUPluginMgr.h"

namespace orvane {

namespace {

// Exact entries must equal the whole Name, so every numbered variant has a row of its own:
// "Spyder4-2" is not caught by "Spyder4" and reaches its own row with the null procedure.
const InstrumentPluginEntry kInstrumentPlugins[] = {
    {"ManualSensor", true, createManualSensor},
    {"VirtualSensor", true, createVirtualSensor},
    {"EyeOnePro3", false, createEyeOne3},
    {"EyeOne", false, createEyeOne},
    {"EyeOnePro", false, createEyeOne},
    {"EyeOnePro1", false, createEyeOne},
    {"EyeOnePro2", false, createEyeOne},
    {"EyeOnePro4", false, createEyeOne},
    {"EyeOneDisplay", false, createEyeOne},
    {"Spyder3", false, createSpyder3},
    {"Spyder4", false, createSpyder3},
    {"Spyder5", false, createSpyder3},
    {"SpyderX", false, createSpyderX},
    {"EizoSwingSensor", false, createEizoSwingSensor},
    {"Discus", false, createDiscus},
    {"Discus1", false, createDiscus},
    {"Discus2", false, createDiscus},
    {"Discus3", false, createDiscus},
    {"Discus4", false, createDiscus},
    {"Discus5", false, createDiscus},
    {"Discus6", false, createDiscus},
    {"i1DisplayPro", false, createI1DisplayPro},
    {"i1DisplayProPlus", false, createI1DisplayPro},
    {"i1DisplayPro2", false, createI1DisplayPro},
    {"i1DisplayPro3", false, createI1DisplayPro},
    {"i1DisplayPro4", false, createI1DisplayPro},
    {"i1Studio", false, createI1Studio},
    {"ColorMunki", false, createI1Studio},
    {"Spyder4-2", false, nullptr},
    {"Spyder4-3", false, nullptr},
    {"Spyder4-4", false, nullptr},
};

// Gives each proxy class a plain function of one common type, so that the table below can hold it
// as a pointer.
template <class Proxy>
UUPlugin_Common* proxyOf()
{
    return new Proxy;
}

// Order matters: "i1Display Pro" also covers "i1Display Pro Plus".
const InstrumentBundleKind kBundleKinds[] = {
    {"Optix", nullptr},
    {"i1Display 2", nullptr},
    {"EyeOneDisplay", nullptr},
    {"Spyder5", proxyOf<UUPluginInstrument_Spyder3>},
    {"Spyder4", proxyOf<UUPluginInstrument_Spyder3>},
    {"SpyderX", proxyOf<UUPluginInstrument_SpyderX>},
    {"Discus", proxyOf<UUPluginInstrument_Discus>},
    {"EizoSwingSensor", proxyOf<UUPluginInstrument_EizoSwingSensor>},
    {"i1Display Pro", proxyOf<UUPluginInstrument_i1DisplayPro>},
    {"i1Pro 3", proxyOf<UUPluginInstrument_EyeOne3>},
    {"i1Pro 2", proxyOf<UUPluginInstrument_EyeOne>},
    {"i1Photo", proxyOf<UUPluginInstrument_EyeOne>},
    {"i1Studio", proxyOf<UUPluginInstrument_i1Studio>},
    {"ColorMunki", proxyOf<UUPluginInstrument_i1Studio>},
    // The two sensors without a device ship as bundles of their own.
    {"ManualSensor", proxyOf<UUPluginInstrument_Manual>},
    {"VirtualSensor", proxyOf<UUPluginInstrument_Virtual>},
};

// uiName is compared as a whole, so "i1Display Pro" does not also rename "i1Display Pro Plus".
struct ListedName {
    const char* uiName;
    const char* listed;
};
const ListedName kListedNames[] = {
    {"i1Display Pro", "X-rite i1 Display Pro / Calibrite ColorChecker Display Pro"},
    {"i1Display Pro Plus", "X-rite i1 Display Pro Plus / Calibrite ColorChecker Display Plus"},
    {"i1Studio", "X-rite i1 Studio / Calibrite ColorChecker Studio"},
};

// The first matching row wins. The name must not be null, as strstr and strcmp read it unchecked.
const InstrumentPluginEntry* entryFor(const char* name)
{
    for (const InstrumentPluginEntry& e : kInstrumentPlugins)
        if (e.bySubstring ? std::strstr(name, e.name) != nullptr : std::strcmp(name, e.name) == 0) return &e;
    return nullptr;
}

} // namespace

std::span<const InstrumentPluginEntry> instrumentPluginEntries() { return kInstrumentPlugins; }

std::span<const InstrumentBundleKind> instrumentBundleKinds() { return kBundleKinds; }

UUPlugin_Common* makeInstrumentProxy(const std::string& folderName)
{
    // The first text found ends the search, even when its maker is null: "EyeOneDisplay.bundle"
    // stops at its row and gives null, just as an unknown folder does. Case counts in the
    // comparison.
    for (const InstrumentBundleKind& kind : kBundleKinds)
        if (folderName.find(kind.folderText) != std::string::npos) return kind.makeProxy ? kind.makeProxy() : nullptr;
    return nullptr;
}

std::string listedInstrumentName(const std::string& uiName)
{
    for (const ListedName& n : kListedNames)
        if (uiName == n.uiName) return n.listed;
    return uiName;
}

int acceptInstrumentPlugin(UUPluginData* data, int message)
{
    if (!data) return 0;
    switch (message) {
    case hostMessage::bind: {
        UUPlugin_Common* proxy = data->hostObject;
        // Only a proxy of the instrument type is bound. A refusal also returns 0, so it shows only
        // in the procedures being left as they were.
        if (!proxy || proxy->typeCode != kTypeCodeInstrument) return 0;
        if (const InstrumentPluginEntry* entry = entryFor(data->name)) {
            // Links both directions: the proxy gets the caller it reaches the plug-in through, and
            // the data block gets the plug-in's entry point and create procedure. createProc may
            // be null here, for Names accepted without a plug-in.
            proxy->mainCaller = callPluginMainProc;
            data->mainProc = instrumentPluginMainProc;
            data->createProc = entry->create;
        }
        return 0;
    }
    case hostMessage::instrumentProgress:
        data->hostAnswer = kHostAnswerOk;
        return 0;
    case hostMessage::instrumentDone:
        return 0;
    default: {
        int status = 0;
        // The shared handler says by its result whether it knew the message; only then does status
        // hold the answer.
        if (answerCommonHostMessage(data, message, &status)) return status;
        return kUUERR_notImplemented;
    }
    }
}

// The instrument loader of the plug-in manager: only this area knows the
// instrument classes.
int UUPluginMgr::loadInstrumentBundles(const char* folder)
{
    if (!folder) return 0;
    const std::vector<std::string> bundle{"bundle"};
    for (const FolderEntry& entry : listFolder(folder, &bundle, false)) {
        // Checked before a proxy is made, so a full manager ends the walk without creating one
        // more.
        if (pluginCount >= kMaxPlugins) break;
        const std::string& name = entry.at("filename");
        UUPlugin_Common* proxy = makeInstrumentProxy(name);
        if (!proxy) continue;
        if (!prepareProxy(proxy, entryPath(folder, name))) continue;
        proxy->mInitFeatures();
        // Renamed before the proxy is appended; the folder and Name matching is not affected,
        // since neither looks at uiName.
        if (proxy->data) copyText(proxy->data->uiName, listedInstrumentName(proxy->data->uiName).c_str());
        append(proxy, false);
    }
    // The result is 0 however many bundles were skipped or appended.
    return 0;
}

} // namespace orvane
