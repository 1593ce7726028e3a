// The plug-in folders (Monitors, Instruments) are folders anyone can put
// bundles into: the managers list them, read each manifest and set up what
// they accept. The input is up to six entries, each after the previous
// one's NUL: a bundle's folder name, a line feed, its Manifest.txt.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInputFile.h"
#include "devices/instruments/InstrumentPlugins.h"
#include "foundation/Logger.h"
#include "plugins/framework/UUPlugin.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/MonitorPlugins.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace fs = std::filesystem;

namespace {

// The entry name as one folder inside ours: no separators, no parent step.
std::string folderName(std::string_view name)
{
    std::string out(name.substr(0, 64));
    for (char& c : out)
        if (c == '/' || c == '\0') c = '_';
    return out == "." || out == ".." ? std::string() : out;
}

template <std::size_t N>
void mustBeTerminated(const char (&field)[N])
{
    if (!std::memchr(field, '\0', N)) __builtin_trap();
}

// Every listed plug-in is whole. Their implementations are collected: the
// program keeps them to its end, here each input's would pile up.
void checkListed(const orvane::UUPluginMgr& manager, std::set<orvane::UUPlugin_Common*>& implementations)
{
    if (manager.count() < 0 || manager.count() > orvane::kMaxPlugins) __builtin_trap();
    for (std::int32_t i = 0; i < manager.count(); ++i) {
        const orvane::UUPlugin_Common* plugin = manager.pluginAt(i);
        if (!plugin || !plugin->data) __builtin_trap();
        mustBeTerminated(plugin->data->name);
        mustBeTerminated(plugin->data->uiName);
        mustBeTerminated(plugin->data->executablePath);
        if (plugin->data->implementationObject) implementations.insert(plugin->data->implementationObject);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::useRunDataRoot("plugin-bundles");
    orvane::setDebugOutput([](std::string_view) {});
    orvane::logLevel = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 14)) return -1; // a few manifests of a few lines
    const fs::path folder = orvane::fuzz::runFolder("plugin-bundles") + "/bundles";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);

    const std::vector<std::string> entries = orvane::fuzz::inputParts(data, size, 6);
    for (const std::string& piece : entries) {
        const std::size_t line = piece.find('\n');
        const std::string name = folderName(std::string_view(piece).substr(0, line));
        if (name.empty()) continue;
        fs::create_directories(folder / name, ignored);
        if (line != std::string_view::npos)
            orvane::fuzz::writeInputFile((folder / name / "Manifest.txt").string(),
                                         reinterpret_cast<const std::uint8_t*>(piece.data()) + line + 1,
                                         piece.size() - line - 1);
    }

    std::set<orvane::UUPlugin_Common*> implementations;
    {
        orvane::UUPluginMgr monitors;
        orvane::UUPluginMonitor prototype;
        monitors.setHostCallback(orvane::acceptMonitorPlugin);
        monitors.setAppCode("*CEYD*");
        if (monitors.loadBundles(folder.c_str(), &prototype) != 0) __builtin_trap();
        monitors.sortByName();
        checkListed(monitors, implementations);
    }
    {
        orvane::UUPluginMgr instruments;
        instruments.setHostCallback(orvane::acceptInstrumentPlugin);
        instruments.setAppCode("*CEYD*");
        if (instruments.loadInstrumentBundles(folder.c_str()) != 0) __builtin_trap();
        checkListed(instruments, implementations);
    }
    // The managers are gone with their proxies; the one-a-display
    // implementations forget themselves when deleted.
    for (orvane::UUPlugin_Common* implementation : implementations) {
        orvane::forgetImplementation(implementation);
        delete implementation;
    }
    return 0;
}
