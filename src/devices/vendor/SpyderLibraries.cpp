/*
 * Forwards each Spyder library call to the backend held by its family's slot. DCX_, DC_ and DC24_
 * calls have a slot each, filled on first use by a maker that picks spotread or a simulated
 * instrument from the set-up. The calls keep no state of their own: what a startup or a chosen
 * calibration leaves behind is the backend's affair, and after a swap the next call goes to the
 * new backend. spyderCorrection stands apart and only looks up a constant table.
 */
#include "devices/vendor/SpyderLibraries.h"

#include "devices/sim/SimBackends.h"
#include "devices/vendor/InstrumentBackends.h"
#include "devices/vendor/spotread/SpotreadBackends.h"

namespace orvane {

namespace {

// Any kind but spotread gives a simulated instrument. For none it is one with zero devices, as
// parseInstrumentsConfig sets that count to 0.
std::shared_ptr<SpyderBackend> makeSpyderX(const InstrumentBackendChoice& choice,
                                           const spotread::SpotreadSettings& spotread)
{
    if (choice.kind == InstrumentBackendKind::spotread) return makeSpotreadSpyder(spotread, true);
    return std::make_shared<SimSpyder>(choice.sim, true);
}

std::shared_ptr<SpyderBackend> makeSpyder(const InstrumentBackendChoice& choice,
                                          const spotread::SpotreadSettings& spotread)
{
    if (choice.kind == InstrumentBackendKind::spotread) return makeSpotreadSpyder(spotread, false);
    return std::make_shared<SimSpyder>(choice.sim, false);
}

// The spotread backend gets the same false as in makeSpyder; only the simulated instrument is told
// that it stands for the DC24 library.
std::shared_ptr<SpyderBackend> makeSpyder24(const InstrumentBackendChoice& choice,
                                            const spotread::SpotreadSettings& spotread)
{
    if (choice.kind == InstrumentBackendKind::spotread) return makeSpotreadSpyder(spotread, false);
    return std::make_shared<SimSpyder>(choice.sim, SimSpyder::SpyderLibrary::dc24);
}

// The maker runs at the first get() and not when the slot is created, so a backend set before any
// call keeps devices.json from being read for this slot.
BackendSlot<SpyderBackend>& xSlot()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* s = new BackendSlot<SpyderBackend>(instrumentLibrary::spyderX, makeSpyderX);
    return *s;
}

BackendSlot<SpyderBackend>& slot()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* s = new BackendSlot<SpyderBackend>(instrumentLibrary::spyder, makeSpyder);
    return *s;
}

BackendSlot<SpyderBackend>& slot24()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* s = new BackendSlot<SpyderBackend>(instrumentLibrary::spyder24, makeSpyder24);
    return *s;
}

// The returned shared_ptr is a temporary that lives to the end of the calling statement, so in
// x()->startup(...) the backend outlasts the call even if the slot is swapped meanwhile. Keeping
// only a raw pointer would lose that.
std::shared_ptr<SpyderBackend> x() { return xSlot().get(); }
std::shared_ptr<SpyderBackend> dc24() { return slot24().get(); }
std::shared_ptr<SpyderBackend> dc() { return slot().get(); }

// 14.104's corrections; the display types are what argyll's spotread lists
// them as (its descriptions say "CCFL", "Wide Gamut", "White LED", "RGB LED").
const SpyderCorrection kCorrections[] = {
    {1, "TOKYOBLUE", "LCD"},
    {2, "Standard", "LCD"},
    {3, "NG_CCFL", "CCFL"},
    {4, "WG_CCFL", "Wide Gamut CCFL"},
    {5, "NG_WLED", "White LED"},
    {6, "WG_RGBLED", "RGB LED"},
    {7, "NG_CCFL2", "CCFL"},
};

} // namespace

std::shared_ptr<SpyderBackend> spyderXBackend() { return xSlot().get(); }
// Only the pointer is swapped: the slot makes no shutdown call on the backend it lets go.
void setSpyderXBackend(std::shared_ptr<SpyderBackend> b) { xSlot().set(std::move(b)); }
std::shared_ptr<SpyderBackend> spyderBackend() { return slot().get(); }
void setSpyderBackend(std::shared_ptr<SpyderBackend> b) { slot().set(std::move(b)); }

int DCX_Startup(unsigned char* buffer, int size) { return x()->startup(buffer, size); }
int DCX_ReadAmbientLightLevel(std::uint16_t* level) { return x()->readAmbientLightLevel(level); }
int DCX_UseCalibration(int index) { return x()->useCalibration(index); }
// The shared interface takes a measurement parameter that this call does not have, so 0 is passed
// in its place.
int DCX_GetXYZ(std::int32_t* X, std::int32_t* Y, std::int32_t* Z) { return x()->getXYZ(0, X, Y, Z); }
std::uint32_t DCX_GetDetailedError(std::uint8_t* systemError) { return x()->detailedError(systemError); }
int DCX_Shutdown() { return x()->shutdown(); }

std::shared_ptr<SpyderBackend> spyder24Backend() { return slot24().get(); }
void setSpyder24Backend(std::shared_ptr<SpyderBackend> b) { slot24().set(std::move(b)); }

int DC24_Startup(unsigned char* buffer, int size) { return dc24()->startup(buffer, size); }
int DC24_ReadAmbientLightLevel(std::uint16_t* level) { return dc24()->readAmbientLightLevel(level); }
int DC24_UseCalibration(int index) { return dc24()->useCalibration(index); }
int DC24_GetXYZ(std::int32_t* X, std::int32_t* Y, std::int32_t* Z) { return dc24()->getXYZ(0, X, Y, Z); }
// Has to be asked in the same family as the call that failed, since the DCX_ and DC_ versions go
// to other slots.
std::uint32_t DC24_GetDetailedError(std::uint8_t* systemError) { return dc24()->detailedError(systemError); }
int DC24_Shutdown() { return dc24()->shutdown(); }

int DC_Startup(unsigned char* buffer, int size) { return dc()->startup(buffer, size); }
int DC_WriteAmbientLightControlRegVal(int value) { return dc()->writeAmbientLightControlRegVal(value); }
int DC_ReadAmbientLightLevel(std::uint16_t* level) { return dc()->readAmbientLightLevel(level); }
int DC_SetLED(int mode, int level) { return dc()->setLED(mode, level); }
int DC_UseCalibration(int index) { return dc()->useCalibration(index); }
int DC_GetXYZ(std::int16_t parameter, std::int32_t* X, std::int32_t* Y, std::int32_t* Z)
{
    return dc()->getXYZ(parameter, X, Y, Z);
}
std::uint32_t DC_GetDetailedError(std::uint8_t* systemError) { return dc()->detailedError(systemError); }
int DC_Shutdown() { return dc()->shutdown(); }

// Searches by the index field, not by array position: index 3 gives "NG_CCFL", which is element 2,
// while 0 and 8 give null. The result points into a constant table, so it stays valid and must not
// be freed.
const SpyderCorrection* spyderCorrection(int index)
{
    for (const SpyderCorrection& c : kCorrections)
        if (c.index == index) return &c;
    return nullptr;
}

} // namespace orvane
