#pragma once

// Instrument definition folders and the drivers made from them. The
// instruments folder holds one folder per driver, named without extension
// or with ".def" ("09SpyderX.def"), with a "manifest.txt" of key=value lines
// (`name`, `uiname`, `hotspot` "x,y") and the sensor picture "sensor.tif".
//
// The global driver list belongs to the calibrator's viewer-driver mode: it
// lists, selects and finally ends the drivers from its own thread. The
// measurement panel makes its driver by sensor name and holds it itself.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/drivers/Instrument.h"

namespace orvane {

/// The definition a manifest's values give; `name` stays empty when the
/// manifest has none. `definitionFolder` places the sensor picture.
instrumentDefinition definitionFromManifest(const std::map<std::string, std::string>& values,
                                            const std::string& definitionFolder);

/// The definitions of every definition folder in `folder`, in listing order.
/// A manifest that cannot be read, or that names nothing, is logged on `log`
/// and left out.
std::vector<instrumentDefinition> readInstrumentDefinitions(const std::string& folder, const myLogger& log);

/// A new driver for a definition name ("SpyderX", "SpyderPro", "i1Pro",
/// "i1Pro 2", "i1Pro 3", "i1Display Pro"); null for any other name.
std::shared_ptr<instrument> makeInstrumentDriver(const std::string& name);

/// Fills the global list with a driver per definition folder whose name
/// makes one, each given its definition, and returns the list. Drivers of an
/// earlier list stay alive while someone else holds them.
std::vector<std::shared_ptr<instrument>> enumerateSupportedInstruments(const std::string& folder);
/// The first driver of the global list whose uiName is `name` (byte for
/// byte), or null.
std::shared_ptr<instrument> findInstrumentByName(const std::string& name);
/// Releases every driver of the global list and empties it.
void deleteAllInstruments();

/// The measurement panel's sensors: the driver each sensor name makes and
/// the folder of its picture under the resources' "Instruments" folder.
struct panelSensor {
    const char* sensorName;
    const char* folder;
};
const std::vector<panelSensor>& panelSensors();

/// The measurement panel's driver for a sensor name, set up with the
/// sensor name as name and uiName, hotspot (250, 250) and the picture in
/// its folder under `resourcesFolder` + "/Instruments"; null for a name the
/// panel has no driver for.
std::shared_ptr<instrument> makePanelInstrument(const std::string& sensorName, const std::string& resourcesFolder);

} // namespace orvane
