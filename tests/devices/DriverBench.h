#pragma once

// A bench for one instrument driver: the driver, a simulated instrument
// behind its library layer, the engine's clock virtual (waits are counted,
// not slept) and no cancel raised. The layer gets its own backend back when
// the bench goes.

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VirtualClock.h"
#include "calibration/engine/MeasuringPath.h"
#include "devices/drivers/Instrument.h"
#include "devices/sim/SimInstrument.h"

namespace orvane::test {

using SimReading = std::array<double, 3>;

/// A simulated instrument that reads these first and answers these calls so.
inline SimInstrumentSettings simulatedWith(std::deque<SimReading> readings,
                                           std::map<std::string, std::deque<int>> results = {})
{
    SimInstrumentSettings s;
    s.readings = std::move(readings);
    s.results = std::move(results);
    return s;
}

template <class Driver, class Sim, class Backend>
class DriverBench {
public:
    using Install = void (*)(std::shared_ptr<Backend>);

    DriverBench(std::shared_ptr<Sim> simulated, Install install, std::unique_ptr<Driver> made, const std::string& name)
        : sim(std::move(simulated)), clock(std::make_shared<VirtualClock>()), driver(std::move(made)), myInstall(install)
    {
        myInstall(sim);
        setEngineClock(clock);
        driver->setDefinition({name, name, 0, 0, "/defs/" + name + ".def/sensor.tif"});
    }
    ~DriverBench()
    {
        myInstall(nullptr);
        setEngineClock(nullptr);
    }
    DriverBench(const DriverBench&) = delete;
    DriverBench& operator=(const DriverBench&) = delete;

    /// How often the instrument was called so.
    int calls(const std::string& name) const { return sim->instrument().count(name); }
    /// The calls from the `first`th on.
    std::vector<std::string> callsFrom(std::size_t first) const
    {
        const std::vector<std::string> all = sim->instrument().calls();
        return {all.begin() + long(std::min(first, all.size())), all.end()};
    }
    std::size_t callCount() const { return sim->instrument().calls().size(); }

    std::shared_ptr<Sim> sim;
    std::shared_ptr<VirtualClock> clock;
    std::unique_ptr<Driver> driver;

private:
    Install myInstall;
};

} // namespace orvane::test
