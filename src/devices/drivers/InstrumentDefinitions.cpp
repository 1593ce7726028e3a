/*
 * Turns definition folders into ready drivers: a manifest is parsed into a definition, its name
 * picks a maker from a table, and the new driver receives the definition.
 * enumerateSupportedInstruments runs that chain and stores the drivers in one process-wide list,
 * which the lookup by name and the final release also use. The list has no lock, so calls that
 * touch it must not overlap. The measurement panel takes a separate path with its own table and
 * leaves the list alone.
 */
#include "devices/drivers/InstrumentDefinitions.h"

#include "devices/drivers/EizoSensorDriver.h"
#include "devices/drivers/I1DisplayProDriver.h"
#include "devices/drivers/I1ProDrivers.h"
#include "devices/drivers/SpyderDrivers.h"
#include "foundation/ApplicationServices.h"
#include "foundation/FolderListing.h"
#include "foundation/TextConv.h"

namespace orvane {

namespace {

// A hotspot coordinate as atoi reads it; one beyond int's range ends at
// its nearest end.
int coordinate(const std::string& text) { return truncToInt(leadingNumber(text, true)); }

// A missing key and a key with an empty value look the same to the caller.
std::string valueOf(const std::map<std::string, std::string>& values, const char* key)
{
    const auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

// Drivers are shared with whoever selected one, so a new list or the end of
// the list never leaves a holder with a dangling driver.
std::vector<std::shared_ptr<instrument>>& driverList()
{
    // Allocated once and not freed, so no driver is destroyed by the list during static
    // destruction; deleteAllInstruments is what ends them.
    static auto* list = new std::vector<std::shared_ptr<instrument>>();
    return *list;
}

using DriverMaker = std::shared_ptr<instrument> (*)();

// Gives every driver class a maker of the same plain function type, so the tables below can hold
// them side by side.
template <class Driver> std::shared_ptr<instrument> make() { return std::make_shared<Driver>(); }

// The drivers a definition folder's name makes.
struct DriverRow {
    const char* name;
    DriverMaker make;
};
// Compared with the manifest's `name` exactly, including case and spaces. Two names may share a
// class, as "i1Pro" and "i1Pro 2" do.
const DriverRow kDrivers[] = {
    {"SpyderX", make<spyderX>},
    {"SpyderPro", make<spyderPro>},
    {"i1Pro", make<i1Pro>},
    {"i1Pro 2", make<i1Pro>},
    {"i1Pro 3", make<i1Pro3>},
    {"i1Display Pro", make<i1DisplayPro>},
};

// The measurement panel's sensors by name; a row without a maker has no
// driver in this build.
struct PanelRow {
    panelSensor sensor;
    DriverMaker make;
};
// Independent of kDrivers: a driver meant for both the definition folders and the panel needs a
// row in each table. The row order is the order panelSensors returns.
const PanelRow kPanelRows[] = {
    {{"SpyderX", "09SpyderX.def"}, make<spyderX>},
    {{"SpyderPro", "09SpyderPro.def"}, make<spyderPro>},
    {{"i1Pro", "06i1Photo Pro.def"}, make<i1Pro>},
    {{"i1Pro 3", "07i1Pro 3.def"}, make<i1Pro3>},
    {{"i1Display Pro", "04i1Display Pro.def"}, make<i1DisplayPro>},
    {{"Eizo Sensor", "02EizoSensor.def"}, make<eizoSensor>},
};

} // namespace

instrumentDefinition definitionFromManifest(const std::map<std::string, std::string>& values,
                                            const std::string& definitionFolder)
{
    instrumentDefinition definition;
    definition.name = valueOf(values, "name");
    definition.uiName = valueOf(values, "uiname");
    // findInstrumentByName compares uiName, so without this fallback a manifest lacking `uiname`
    // would give a driver that cannot be found by its name.
    if (definition.uiName.empty()) definition.uiName = definition.name;
    const std::vector<std::string> point = splitString(valueOf(values, "hotspot"), ',');
    // "120,80" gives the point (120, 80). Text that does not split into exactly two parts leaves
    // the hotspot at (0, 0).
    if (point.size() == 2) {
        definition.hotspotX = float(coordinate(point[0]));
        definition.hotspotY = float(coordinate(point[1]));
    }
    definition.sensorImagePath = definitionFolder + "/sensor.tif";
    return definition;
}

std::vector<instrumentDefinition> readInstrumentDefinitions(const std::string& folder, const myLogger& log)
{
    std::vector<instrumentDefinition> definitions;
    const std::vector<std::string> extensions{"def"};
    for (const FolderEntry& entry : listFolder(folder, &extensions, false)) {
        const std::string definitionFolder = folder + "/" + entry.at("filename");
        const std::string manifest = definitionFolder + "/manifest.txt";
        std::map<std::string, std::string> values;
        // A bad manifest costs just its own folder; the remaining folders are still read.
        if (!readKeyValueFile(manifest, values)) {
            log.printRed("unable to parse manifest: %s\n", manifest.c_str());
            continue;
        }
        instrumentDefinition definition = definitionFromManifest(values, definitionFolder);
        if (definition.name.empty()) {
            log.printRed("unable to find 'name' manifest: %s\n", manifest.c_str());
            continue;
        }
        definitions.push_back(std::move(definition));
    }
    return definitions;
}

std::vector<std::shared_ptr<instrument>> enumerateSupportedInstruments(const std::string& folder)
{
    const myLogger log(myLoggerSettings{"enumerateSupportedInstruments", {}, true, {}, 0});
    std::vector<std::shared_ptr<instrument>>& list = driverList();
    // Drops the list's references without calling release on the drivers; deleteAllInstruments is
    // the call that does so.
    list.clear();
    for (instrumentDefinition& definition : readInstrumentDefinitions(folder, log)) {
        // The name has to be read before the definition is moved into the driver below. A name
        // without a maker is skipped without a log line.
        std::shared_ptr<instrument> driver = makeInstrumentDriver(definition.name);
        if (!driver) continue;
        driver->setDefinition(std::move(definition));
        list.push_back(std::move(driver));
    }
    // Returns a copy of the list: the caller shares ownership of the drivers, and later changes to
    // the global list do not alter its vector.
    return list;
}

std::shared_ptr<instrument> findInstrumentByName(const std::string& name)
{
    // Where two definitions share a uiName, the one listed earlier wins.
    for (const std::shared_ptr<instrument>& driver : driverList())
        if (driver->uiName() == name) return driver;
    return nullptr;
}

void deleteAllInstruments()
{
    std::vector<std::shared_ptr<instrument>> ended;
    // The list is emptied before any release runs, so code reached from a release sees an empty
    // list and cannot disturb this loop. Someone still holding a driver keeps the object, but in
    // its released state.
    ended.swap(driverList());
    for (const std::shared_ptr<instrument>& driver : ended) driver->release();
}

std::shared_ptr<instrument> makeInstrumentDriver(const std::string& name)
{
    for (const DriverRow& row : kDrivers)
        if (name == row.name) return row.make();
    return nullptr;
}

const std::vector<panelSensor>& panelSensors()
{
    // Built on the first call and kept, so the returned reference stays valid; the language makes
    // this initialisation safe against simultaneous first calls.
    static const std::vector<panelSensor> sensors = [] {
        std::vector<panelSensor> all;
        for (const PanelRow& row : kPanelRows) all.push_back(row.sensor);
        return all;
    }();
    return sensors;
}

std::shared_ptr<instrument> makePanelInstrument(const std::string& sensorName, const std::string& resourcesFolder)
{
    for (const PanelRow& row : kPanelRows) {
        if (sensorName != row.sensor.sensorName) continue;
        if (!row.make) return nullptr;
        std::shared_ptr<instrument> driver = row.make();
        instrumentDefinition definition;
        definition.name = definition.uiName = sensorName;
        definition.hotspotX = definition.hotspotY = 250;
        // For "SpyderX" the path is resourcesFolder + "/Instruments/09SpyderX.def/sensor.tif".
        definition.sensorImagePath = resourcesFolder + "/Instruments/" + row.sensor.folder + "/sensor.tif";
        // Done before the driver is handed out, since this opens its log and sets its retry limit.
        driver->setDefinition(std::move(definition));
        return driver;
    }
    return nullptr;
}

} // namespace orvane
