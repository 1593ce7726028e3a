/*
 * Forwards the NECDTINTF_ calls to one process-wide simulator, built from the set-up file on first
 * use unless setNecSimulator has installed one. Each call takes its own shared_ptr under the lock
 * and uses the simulator after releasing it, so a simulator replaced meanwhile lives until the
 * calls using it return. Without a simulator, initialising and enumerating still succeed, the
 * interface count is 0, and calls on a handle give kNecBadHandle.
 */
#include "devices/vendor/nec/NecLibrary.h"

#include <mutex>

#include "devices/sim/DevicesConfig.h"
#include "devices/sim/SimNEC.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"

namespace orvane {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<SimNEC> sim;
    // Tells "not looked yet" from "looked and found none", so a missing set-up is not read again
    // on every call.
    bool read = false;
};

Installed& installed()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* i = new Installed;
    return *i;
}

std::shared_ptr<SimNEC> fromSetUp()
{
    const std::string path = getProgramDataPath("OV/devices.json", true);
    std::string content;
    // A set-up problem, a missing file and an unreadable one all end in null, which necSimulator
    // then keeps as its answer.
    if (!devicesSetUpProblem().empty() || !fileExists(path) || !readTextFile(path, content)) return nullptr;
    int build = 1000;
    auto displays = parseNecConfig(content, &build);
    if (!displays || displays->empty()) return nullptr;
    return std::make_shared<SimNEC>(std::move(*displays), build);
}

} // namespace

void setNecSimulator(std::shared_ptr<SimNEC> sim)
{
    Installed& i = installed();
    std::lock_guard lock(i.mutex);
    // If this was the last reference to the previous simulator, its destructor runs here, with the
    // lock held.
    i.sim = std::move(sim);
    // Tests i.sim, not the parameter, which is null after the move.
    i.read = i.sim != nullptr;
}

std::shared_ptr<SimNEC> necSimulator()
{
    Installed& i = installed();
    std::lock_guard lock(i.mutex);
    // The file is read with the lock held, so threads arriving together wait and share one
    // simulator instead of building one each.
    if (!i.read) {
        i.sim = fromSetUp();
        i.read = true;
    }
    return i.sim;
}

int NECDTINTF_Initialize(std::uint32_t code)
{
    const auto sim = necSimulator();
    return sim ? sim->initialize(code) : kNecOk;
}

int NECDTINTF_GetBuild()
{
    const auto sim = necSimulator();
    return sim ? sim->build() : 0;
}

int NECDTINTF_EnumerateInterfaces(int, int)
{
    const auto sim = necSimulator();
    return sim ? sim->enumerate() : kNecOk;
}

int NECDTINTF_GetNumDisplayInterfaces()
{
    const auto sim = necSimulator();
    return sim ? sim->interfaceCount() : 0;
}

int NECDTINTF_GetDisplayInterfaceInfo(int index, void* record)
{
    // Checked before the simulator is asked, because the record is dereferenced below.
    if (!record) return kNecBadArgument;
    const auto sim = necSimulator();
    if (!sim) return kNecNoInterface;
    return sim->interfaceInfo(index, *static_cast<NecInterfaceRecord*>(record));
}

int NECDTINTF_CreateMonitorInstance(int index, std::uint32_t* handle)
{
    const auto sim = necSimulator();
    if (!sim) {
        // Cleared to 0, the number for no handle, so the caller is not left with an old one.
        if (handle) *handle = 0;
        return kNecNoInterface;
    }
    return sim->create(index, handle);
}

int NECDTINTF_DestroyMonitorInstance(std::uint32_t handle)
{
    const auto sim = necSimulator();
    return sim ? sim->destroy(handle) : kNecBadHandle;
}

int NECDTINTF_Get1DTargetLUTDimensions(std::uint32_t handle, std::int32_t* maximum, std::int32_t* count)
{
    const auto sim = necSimulator();
    return sim ? sim->lutDimensions(handle, maximum, count) : kNecBadHandle;
}

int NECDTINTF_GetVCP(std::uint32_t handle, int code, std::int32_t* current, std::int32_t* maximum)
{
    const auto sim = necSimulator();
    return sim ? sim->getVcp(handle, code, current, maximum) : kNecBadHandle;
}

int NECDTINTF_SetVCP(std::uint32_t handle, int code, std::int32_t value, std::int32_t* result)
{
    const auto sim = necSimulator();
    return sim ? sim->setVcp(handle, code, value, result) : kNecBadHandle;
}

int NECDTINTF_SetGetVCPList(std::uint32_t handle, NecVcpEntry* entries, int count)
{
    const auto sim = necSimulator();
    return sim ? sim->setVcpList(handle, entries, count) : kNecBadHandle;
}

int NECDTINTF_GetNativePrimaries(std::uint32_t handle, std::int32_t values[7])
{
    const auto sim = necSimulator();
    return sim ? sim->nativePrimaries(handle, values) : kNecBadHandle;
}

int NECDTINTF_Set1DTargetGammaTablePortionByColor(std::uint32_t handle, const std::int32_t* values, int count, int colour,
                                                  int first, int last)
{
    const auto sim = necSimulator();
    return sim ? sim->writePortion(handle, values, count, colour, first, last) : kNecBadHandle;
}

} // namespace orvane
