#include "devices/instruments/InstrumentPlugins.h"

#include <cstring>

#include "devices/instruments/SpecialSensors.h"
#include "devices/instruments/UUPluginInstrument.h"
#include "plugins/framework/UUPluginMgr.h"

namespace orvane {

namespace {

// The device plug-ins (i1Display Pro, Spyder, i1Pro, EIZO sensor, Discus,
// i1Studio) get their procedures and proxy classes with their own code;
// until then their bundles drop out as the unsupported names do.
const InstrumentPluginEntry kInstrumentPlugins[] = {
    {"ManualSensor", true, createManualSensor},
    {"VirtualSensor", true, createVirtualSensor},
    {"EyeOnePro3", false, nullptr},
    {"EyeOne", false, nullptr},
    {"EyeOnePro", false, nullptr},
    {"EyeOnePro1", false, nullptr},
    {"EyeOnePro2", false, nullptr},
    {"EyeOnePro4", false, nullptr},
    {"EyeOneDisplay", false, nullptr},
    {"Spyder3", false, nullptr},
    {"Spyder4", false, nullptr},
    {"Spyder5", false, nullptr},
    {"SpyderX", false, nullptr},
    {"EizoSwingSensor", false, nullptr},
    {"Discus", false, nullptr},
    {"Discus1", false, nullptr},
    {"Discus2", false, nullptr},
    {"Discus3", false, nullptr},
    {"Discus4", false, nullptr},
    {"Discus5", false, nullptr},
    {"Discus6", false, nullptr},
    {"i1DisplayPro", false, nullptr},
    {"i1DisplayProPlus", false, nullptr},
    {"i1DisplayPro2", false, nullptr},
    {"i1DisplayPro3", false, nullptr},
    {"i1DisplayPro4", false, nullptr},
    {"i1Studio", false, nullptr},
    {"ColorMunki", false, nullptr},
    {"Spyder4-2", false, nullptr},
    {"Spyder4-3", false, nullptr},
    {"Spyder4-4", false, nullptr},
};

UUPlugin_Common* plainProxy() { return new UUPluginInstrument; }

// Order matters: "i1Display Pro" also covers "i1Display Pro Plus".
const InstrumentBundleKind kBundleKinds[] = {
    {"Optix", nullptr},
    {"i1Display 2", nullptr},
    {"EyeOneDisplay", nullptr},
    {"Spyder5", plainProxy},
    {"Spyder4", plainProxy},
    {"SpyderX", plainProxy},
    {"Discus", plainProxy},
    {"EizoSwingSensor", plainProxy},
    {"i1Display Pro", plainProxy},
    {"i1Pro 3", plainProxy},
    {"i1Pro 2", plainProxy},
    {"i1Photo", plainProxy},
    {"i1Studio", plainProxy},
    {"ColorMunki", plainProxy},
};

struct ListedName {
    const char* uiName;
    const char* listed;
};
const ListedName kListedNames[] = {
    {"i1Display Pro", "X-rite i1 Display Pro / Calibrite ColorChecker Display Pro"},
    {"i1Display Pro Plus", "X-rite i1 Display Pro Plus / Calibrite ColorChecker Display Plus"},
    {"i1Studio", "X-rite i1 Studio / Calibrite ColorChecker Studio"},
};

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
        if (!proxy || proxy->typeCode != kTypeCodeInstrument) return 0;
        if (const InstrumentPluginEntry* entry = entryFor(data->name)) {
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
        if (pluginCount >= kMaxPlugins) break;
        const std::string& name = entry.at("filename");
        UUPlugin_Common* proxy = makeInstrumentProxy(name);
        if (!proxy) continue;
        if (!prepareProxy(proxy, entryPath(folder, name))) continue;
        proxy->mInitFeatures();
        if (proxy->data) copyText(proxy->data->uiName, listedInstrumentName(proxy->data->uiName).c_str());
        append(proxy, false);
    }
    return 0;
}

} // namespace orvane
