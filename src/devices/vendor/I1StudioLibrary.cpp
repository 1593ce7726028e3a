/*
 * Passes each i1Studio call on to the backend held in one process-wide slot, which is either a
 * simulated instrument or one driven through spotread. Results and option texts come back
 * unchanged, and no call state is kept here.
 */
#include "devices/vendor/I1StudioLibrary.h"

#include "devices/sim/SimBackends.h"
#include "devices/vendor/InstrumentBackends.h"
#include "devices/vendor/spotread/SpotreadBackends.h"

namespace orvane {

namespace {

// Only the spotread kind is tested for; whatever other kind the set-up names gets the simulated
// instrument with the choice's sim settings.
std::shared_ptr<I1StudioBackend> makeBackend(const InstrumentBackendChoice& choice,
                                             const spotread::SpotreadSettings& spotread)
{
    if (choice.kind == InstrumentBackendKind::spotread) return makeSpotreadI1Studio(spotread);
    return std::make_shared<SimI1Studio>(choice.sim);
}

BackendSlot<I1StudioBackend>& slot()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* s = new BackendSlot<I1StudioBackend>(instrumentLibrary::i1Studio, makeBackend);
    return *s;
}

std::shared_ptr<I1StudioBackend> backend() { return slot().get(); }

} // namespace

std::shared_ptr<I1StudioBackend> i1StudioBackend() { return slot().get(); }
void setI1StudioBackend(std::shared_ptr<I1StudioBackend> b) { slot().set(std::move(b)); }

std::string I1STUDIO_GetOption(const char* key) { return backend()->option(key); }
int I1STUDIO_SetOption(const char* key, const char* value) { return backend()->setOption(key, value); }
int I1STUDIO_IsConnected() { return backend()->isConnected(); }
int I1STUDIO_GetButtonStatus() { return backend()->buttonStatus(); }
int I1STUDIO_Calibrate() { return backend()->calibrate(); }
int I1STUDIO_TriggerMeasurement() { return backend()->triggerMeasurement(); }
int I1STUDIO_GetTriStimulus(float xyz[3], int index) { return backend()->triStimulus(xyz, index); }
// The handler goes to the backend in use at this moment. This layer keeps no copy, so after
// setI1StudioBackend() it has to be registered again.
void I1STUDIO_RegisterErrorHandler(I1StudioErrorHandler handler, void* context)
{
    backend()->registerErrorHandler(handler, context);
}

} // namespace orvane
