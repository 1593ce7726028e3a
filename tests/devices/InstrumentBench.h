#pragma once

// A bench for one instrument plug-in: the object with a bundle folder of its
// own, a host that answers its prompts from a script and keeps them, a
// simulated instrument behind its library layer and the engine's clock
// virtual, so waits are counted instead of slept.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "VirtualClock.h"
#include "colour/Colorimetry.h"
#include "devices/instruments/UUPluginInstrument.h"
#include "devices/sim/SimBackends.h"
#include "plugins/framework/EngineClock.h"
#include "plugins/framework/UUPlugin.h"
#include "support/TempRoot.h"

namespace orvane::test {

/// What the host was shown, and what it answers (2 once the script runs out).
struct HostPrompt {
    int kind;
    std::string title, message, first, second;
};
struct ScriptedHost {
    static ScriptedHost& instance()
    {
        static ScriptedHost host;
        return host;
    }
    static int callback(UUPluginData* data, int message)
    {
        ScriptedHost& h = instance();
        if (message == hostMessage::alert) {
            const UUHostRequest& r = data->request;
            h.prompts.push_back({r.alertKind, r.title, r.message, r.firstButton, r.secondButton});
            data->hostAnswer = h.answers.empty() ? kHostAnswerOk : h.answers.front();
            if (!h.answers.empty()) h.answers.pop_front();
        }
        if (message == hostMessage::instrumentProgress) data->hostAnswer = kHostAnswerOk;
        return 0;
    }
    int count(const std::string& title) const
    {
        return int(std::count_if(prompts.begin(), prompts.end(), [&](const HostPrompt& p) { return p.title == title; }));
    }
    std::deque<std::int32_t> answers;
    std::vector<HostPrompt> prompts;
};

/// XYZ of a Lab colour (D50), for readings a given difference apart.
inline std::array<double, 3> xyzOfLab(float L, float a, float b)
{
    const float lab[3] = {L, a, b};
    float xyz[3];
    Lab2XYZ_D50(lab, xyz);
    return {xyz[0], xyz[1], xyz[2]};
}

/// XYZ of an x, y and Y.
inline std::array<double, 3> xyzOf(float x, float y, float Y)
{
    float X, Yo, Z;
    xyY2XYZ(x, y, Y, &X, &Yo, &Z);
    return {X, Yo, Z};
}

template <class Plugin>
struct InstrumentBench {
    explicit InstrumentBench(const char* bundleName = "Bench", const std::string& folderName = "bundle")
        : clock(std::make_shared<VirtualClock>()), folder(freshDir(folderName))
    {
        setEngineClock(clock);
        // A steady display: D65 white of 100 cd/m2, linear in each channel.
        setSimulatedDisplayReading([](int, const float rgb[3], float xyz[3]) {
            const float white[3] = {95.047f, 100.0f, 108.883f};
            const float level = (rgb[0] + rgb[1] + rgb[2]) / (3 * 255.0f);
            for (int i = 0; i < 3; ++i) xyz[i] = white[i] * level;
        });
        plugin = std::make_unique<Plugin>();
        copyText(plugin->data->name, bundleName);
        copyText(plugin->data->bundlePath, (folder.string() + "/").c_str());
        plugin->setHostCallback(ScriptedHost::callback);
        ScriptedHost::instance() = ScriptedHost{};
        plugin->mInitFeatures();
    }
    ~InstrumentBench()
    {
        plugin->disconnect();
        plugin.reset();
        setSimulatedDisplayReading(nullptr);
        setEngineClock(nullptr);
    }
    InstrumentBench(const InstrumentBench&) = delete;
    InstrumentBench& operator=(const InstrumentBench&) = delete;

    UUInstrumentParams& params() { return *plugin->instrumentParams; }
    ScriptedHost& host() { return ScriptedHost::instance(); }
    /// One reading as the measuring path takes it.
    std::int16_t read(float xyz[3])
    {
        const std::int16_t started = plugin->startMeasurement();
        if (started != 0) return started;
        std::int16_t measured = 0;
        do
            measured = plugin->measure();
        while (measured == instrumentError::measurementNotReady);
        const std::int16_t got = plugin->getMeasurement(xyz, nullptr);
        return measured != 0 ? measured : got;
    }

    std::shared_ptr<VirtualClock> clock;
    std::filesystem::path folder;
    std::unique_ptr<Plugin> plugin;
};

/// The number of calls a simulated instrument logged by this name.
inline int calls(const SimInstrument& sim, const char* name) { return sim.count(name); }
inline bool logged(const SimInstrument& sim, const std::string& entry)
{
    const std::vector<std::string> all = sim.calls();
    return std::find(all.begin(), all.end(), entry) != all.end();
}

} // namespace orvane::test
