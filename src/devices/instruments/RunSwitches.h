#pragma once

// Process-wide cells the calibration run sets and the instruments read:
// the colour of the measurement patch on show (simulated instruments and
// the EIZO sensor read it), whether the instrument is on the viewing booth
// instead, the LED-family switch of the i1Display Pro and the display-type
// indices of the Spyder plug-ins.
//
// Threads: the patch window writes the colour on its thread while the
// calibration thread measures, so the cells are atomic.

#include <array>
#include <cstdint>
#include <optional>

namespace orvane {

/// The patch colour, red, green, blue in 0-255; 255, 255, 255 until a patch is drawn.
std::array<float, 3> currentPatchColour();
void setCurrentPatchColour(float red, float green, float blue);

/// Where on the desktop (pixels, top-down) the run has the user place the
/// sensor: a simulated sensor that looks at the screen reads there. None:
/// the display's centre, where the calibration patch shows.
std::optional<std::array<int, 2>> sensorSpot();
void setSensorSpot(std::optional<std::array<int, 2>> spot);

/// Whether the instrument is on the viewing booth, not on the display: set
/// while the booth calibrates itself. A simulated instrument then reads the
/// simulated booth's light (devices/sim/SimSlsBooth.h). Off until set.
bool instrumentOnBooth();
void setInstrumentOnBooth(bool on);

/// The i1Display Pro plug-in's LED-family switch (off until set); the client
/// turns it on whenever a viewer starts.
bool ledFamilySwitch();
void setLEDFamilySwitch(bool on);

/// The run's display-type choice t: the SpyderX index becomes (t & 255) + 2
/// and the Spyder's (t & 255) x 2 + 5. They start at 2 and 7.
void setSpyderDisplayType(std::int32_t type);
std::int32_t spyderXDisplayTypeIndex();
std::int32_t spyderDisplayTypeIndex();

} // namespace orvane
