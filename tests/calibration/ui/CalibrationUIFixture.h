/*
 * Lets a test script what the calibration dialogs are told and then read back what they showed and
 * asked for. The fixture puts its fakes into the process-wide service slots, makes the dialogs'
 * ports and adds them to the viewer. A test fills the fakes' public fields, works through ui(),
 * then looks up objects by group and id or checks the recorded calls. The display backend and the
 * name recognizer are process-wide too, and NamedDisplays replaces them for as long as it lives.
 * The free functions stand apart from that state: they decode group documents and make profiles
 * and calibration records as test input.
 */
#pragma once

// What the calibration dialogs' tests share: a viewer as the shell makes it
// over a real layer master (ViewerFixture) with the dialogs' parts
// installed, a scripted calibrator, a recording EIZO read-out, named fake
// displays, and the decoding of a dialog's group document.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ViewerObjectSupport.h"
#include "calibration/ui/CalibrationParts.h"
#include "calibration/ui/CalibrationServices.h"
#include "calibration/ui/CalibrationUI.h"
#include "colour/DisplayList.h"
#include "colour/SystemProfile.h"
#include "foundation/Base64.h"
#include "foundation/TimeText.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "platform/FakeDisplays.h"
#include "shell/ViewerPorts.h"
#include "support/TempRoot.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"

namespace orvane::test {

/// A calibrator whose lists and answers the test sets.
class FakeCalibrator : public CalibrationCalibrator {
public:
    bool exists() override { return present; }
    std::vector<std::string> displayPlugins() override { return monitorPlugins; }
    std::vector<std::string> sensorPlugins() override { return instruments; }
    // Built from entries on each call, so the names and displayEntries() cannot disagree.
    std::vector<std::string> displayNames() override
    {
        std::vector<std::string> names;
        for (const CalibratorDisplay& d : entries) names.push_back(d.sessionName);
        return names;
    }
    std::vector<CalibratorDisplay> displayEntries() override { return entries; }
    std::optional<CalibratorReportFigures> currentReport() override { return report; }
    std::string displayModelPattern(const std::string& name) override
    {
        // A lookup with find leaves models unchanged; an unknown name gives an empty string.
        const auto at = models.find(name);
        return at == models.end() ? std::string() : at->second;
    }
    bool reselectSensorPlugin() override
    {
        calls.push_back("reselectSensorPlugin");
        return true;
    }
    // The log line ends in the checkPlugin flag, for example "setSystemProfile 0 /tmp/a.icc 1". It
    // is written before the installs hook runs, so anything the hook causes to be logged comes
    // after it.
    bool setSystemProfile(std::size_t position, const std::string& path, bool checkPlugin) override
    {
        calls.push_back("setSystemProfile " + std::to_string(position) + " " + path + (checkPlugin ? " 1" : " 0"));
        // Calling an empty std::function throws, so the hook stays optional.
        if (installs) installs(position, path);
        return true;
    }

    void applyRunSettings(const RunSettings& s) override { settings.push_back(s); }
    void setMaskOver(bool on) override { calls.push_back(std::string("setMaskOver ") + (on ? "1" : "0")); }
    void startDisplayConnectionCheck() override { calls.push_back("connectionCheck"); }
    // Each call uses up one text. An empty queue gives nullopt, which differs from a queued empty
    // string.
    std::optional<std::string> setupStatusText() override
    {
        if (connection.empty()) return std::nullopt;
        const std::string text = connection.front();
        connection.pop_front();
        return text;
    }
    SetupStep setupMeasurementProcess(ovThreadedTask&) override
    {
        calls.push_back("setup");
        // With no step scripted the same fixed answer comes back every time, so a test queues only
        // the steps that matter to it.
        if (steps.empty()) return {1, -1, ""};
        const SetupStep step = steps.front();
        steps.pop_front();
        return step;
    }
    // Unlike setupStatusText(), an empty queue here gives an optional that holds an empty string,
    // not nullopt. A test that wants something else must queue it.
    std::optional<std::string> measurementError() override
    {
        if (measurement.empty()) return std::string();
        const std::string text = measurement.front();
        measurement.pop_front();
        return text;
    }
    // Runs the hook on the caller's thread, so a test can change the script or act on the dialog
    // in the middle of a run.
    void pumpPatch(int) override
    {
        if (onPump) onPump();
    }

    // One element per applyRunSettings() call, oldest first; these calls do not appear in the
    // calls log.
    std::vector<RunSettings> settings;
    /// The set-up status texts, set-up steps and measurement words, in turn.
    std::deque<std::string> connection, measurement;
    std::deque<SetupStep> steps;
    /// Runs in every wait of the run.
    std::function<void()> onPump;
    /// Does what installing a system profile does on the test's displays.
    std::function<void(std::size_t position, const std::string& path)> installs;
    bool present = true;
    std::vector<std::string> monitorPlugins{"Eizo", "BenQ", "Other"};
    std::vector<std::string> instruments{"i1Display Pro", "SpyderX"};
    std::vector<CalibratorDisplay> entries;
    std::optional<CalibratorReportFigures> report;
    std::map<std::string, std::string> models;
    // One log shared by several methods, so a test can check their order relative to each other.
    std::vector<std::string> calls;
};

// Answers every read with the one state the test set, whatever display is asked for; the index and
// name are only logged.
class RecordingSelfCalibration : public SelfCalibrationReader {
public:
    SelfCalibrationState read(std::int32_t index, const std::string& name) override
    {
        // One read makes one entry, suffix included, such as "read 0 Left; removeWidget", so
        // comparisons need the whole text.
        calls.push_back("read " + std::to_string(index) + " " + name + "; removeWidget");
        return state;
    }
    SelfCalibrationState state;
    std::vector<std::string> calls;
};

/// Displays of these names side by side, 1920 x 1080 each (or the sizes given).
class NamedDisplays {
public:
    explicit NamedDisplays(std::vector<std::string> names, std::vector<std::array<int, 2>> sizes = {})
        : myNames(std::move(names))
    {
        std::vector<platform::DisplayHead> heads;
        int x = 0;
        // Each head starts where the one before it ends. Two names with the single size 2560 x
        // 1440 give a first head at x 0 and a second at x 2560 with the default 1920 x 1080.
        for (std::size_t i = 0; i < myNames.size(); ++i) {
            const std::array<int, 2> size = i < sizes.size() ? sizes[i] : std::array<int, 2>{1920, 1080};
            heads.push_back(platform::FakeDisplayBackend::head(int(i) + 1, x, 0, size[0], size[1], i == 0));
            x += size[0];
        }
        platform::setDisplayBackend(std::make_shared<platform::FakeDisplayBackend>(heads));
        // The recognizer reads myNames through this, so the object must stay where it is while
        // installed; hence the deleted copies. Its index counts from 0, while the heads' first
        // argument counts from 1. An index out of range leaves the name as it was.
        setDisplayNameRecognizer([this](int index, std::string& name, bool) -> const displayParamsEntry* {
            if (index >= 0 && index < int(myNames.size())) name = myNames[std::size_t(index)];
            return nullptr;
        });
        // Comes last, so that the list is rebuilt with both the new heads and their names in
        // place.
        getDisplayList().refresh(true);
    }
    // Clears the recognizer first because it points into this object. The earlier backend is not
    // put back, so two of these must not overlap: the end of one takes away the other's displays.
    ~NamedDisplays()
    {
        setDisplayNameRecognizer({});
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    NamedDisplays(const NamedDisplays&) = delete;
    NamedDisplays& operator=(const NamedDisplays&) = delete;

private:
    std::vector<std::string> myNames;
};

/// The pieces of a group document: id -> decoded content, with the type and
/// the visible attribute of each.
struct DecodedGroup {
    struct Piece {
        std::string type, content;
        bool visible = true;
    };
    std::string groupId, groupType, backdrop;
    std::map<std::string, Piece> pieces;
    // The ids in document order, which the map, sorted by id, does not keep.
    std::vector<std::string> order;
};
inline DecodedGroup decodeGroup(const std::string& document)
{
    DecodedGroup out;
    myXmlDoc doc;
    EXPECT_TRUE(doc.parse(document, false));
    for (xmlNodePtr node = xmlDocGetRootElement(doc.document)->children; node; node = node->next) {
        // Skips the text nodes that white space between elements produces.
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::string name = reinterpret_cast<const char*>(node->name);
        const auto attribute = [&](const char* key) {
            // xmlGetProp hands over an allocated string, so it is copied and then freed. A missing
            // attribute reads as empty text.
            xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(key));
            std::string text = value ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
            return text;
        };
        if (name == "groupBox") {
            out.groupId = attribute("id");
            out.groupType = attribute("type");
            out.backdrop = base64Decode(attribute("content"));
        } else if (name == "object64") {
            const std::string id = attribute("id");
            // Only the exact word "false" hides a piece; without the attribute it counts as
            // visible.
            out.pieces[id] = {attribute("type"), base64Decode(attribute("content")), attribute("visible") != "false"};
            out.order.push_back(id);
        }
    }
    return out;
}

/// A profile whose 'pQVL' tag holds these "key = value" pairs.
inline std::string writeRecordProfile(const std::filesystem::path& path, const std::map<std::string, std::string>& pairs)
{
    std::string text;
    for (const auto& [key, value] : pairs) text += key + " = " + value + "\n";
    // The tag is written raw, so it must carry its own ICC text header: the type signature and
    // four zero bytes. The explicit length 8 keeps those zeros, since a plain C string would end
    // after "text". A closing zero follows the pairs, so "a = 1" with its newline makes 8 + 6 + 1
    // = 15 bytes.
    std::string tag = std::string("text\0\0\0\0", 8) + text + std::string(1, '\0');
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsWriteRawTag(profile, cmsTagSignature(0x7051564C), tag.data(), cmsUInt32Number(tag.size()));
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.string().c_str()));
    cmsCloseProfile(profile);
    return path.string();
}

/// The UTC stamp of `hours` hours (and a minute) ago.
inline std::string utcHoursAgo(int hours)
{
    // The extra minute puts the age just past the full hour: 1 gives 3660 seconds, over one hour
    // but well under two.
    std::time_t t = std::time(nullptr) - std::time_t(hours) * 3600 - 60;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return isoTimeStamp(tm);
}

/// A calibration record of a D50 calibration to 160 cd/m2 that passes the
/// status check of a D50, 160 proof, validated `hoursAgo` hours ago.
inline std::map<std::string, std::string> passingRecord(int hoursAgo = 1)
{
    // The measured white agrees with the target: 154.3 + 160 + 132.0 = 446.3, so x = 154.3 / 446.3
    // = 0.3457 and y = 160 / 446.3 = 0.3585. When changing one of these values for a failing case,
    // keep the others consistent.
    return {{"dateTimeUTC", utcHoursAgo(hoursAgo)},
            {"whiteColTempCode", "1"},
            {"whiteTargetx", "0.3457"},
            {"whiteTargety", "0.3585"},
            {"whiteTargetY", "160"},
            {"whiteAfterCalibX", "154.3"},
            {"whiteAfterCalibY", "160"},
            {"whiteAfterCalibZ", "132.0"},
            {"whiteTargetBooth", ""},
            {"lastValidationDateTimeUTC", utcHoursAgo(hoursAgo)},
            {"averageDeltaE", "0.5"},
            {"maximumDeltaE", "1.5"}};
}

/// The viewer with the calibration parts, the fake calibrator and read-out.
struct CalibrationUIFixture : ViewerFixture {
    // The fakes are in place before the ports are made, so parts that look up a service while
    // being built find them.
    CalibrationUIFixture()
    {
        CalibrationUIServices services;
        services.calibrator = calibrator;
        services.selfCalibration = selfCalibration;
        services.shellCommand = [this](const std::string& command) {
            shellCommands.push_back(command);
            return 0;
        };
        setCalibrationUIServices(services);
        // Takes the current services and replaces only displays, leaving the rest as they were.
        // The lambda asks the calibrator at each call, so entries set later are seen.
        CalibratorServices names = calibratorServices();
        names.displays = [this] { return calibrator->displayNames(); };
        setCalibratorServices(names);
        ports = makeCalibrationPorts(*viewer);
        viewer->addFeaturePart({ports.features, ports.panels});
        viewer->config.loaded = true;
    }
    // Lets the ports go while the services are still set, then removes the callbacks that capture
    // this, which would otherwise outlive the fixture.
    ~CalibrationUIFixture()
    {
        ports = {};
        setCalibrationUIServices({});
        CalibratorServices names = calibratorServices();
        names.displays = nullptr;
        setCalibratorServices(names);
    }
    CalibrationUI& ui() { return *ports.ui; }
    std::shared_ptr<qvlUIGroup> group(const std::string& id) { return uiLayer()->getGroup(id); }
    std::shared_ptr<qvlUIObject> object(const std::string& groupId, const std::string& id)
    {
        // A missing group gives null, so the helpers built on this can be used before a dialog has
        // opened.
        const auto g = group(groupId);
        return g ? g->getObject(id) : nullptr;
    }
    bool shown(const std::string& groupId, const std::string& id)
    {
        // False for a missing object as well as a hidden one; use object() to tell them apart.
        const auto o = object(groupId, id);
        return o && o->isVisible();
    }
    /// A text field of a rect object of the group.
    std::shared_ptr<qvlUITextField> field(const std::string& groupId, const std::string& box, const std::string& id)
    {
        const auto rect = std::dynamic_pointer_cast<qvlUIObjectRect>(object(groupId, box));
        return rect ? std::dynamic_pointer_cast<qvlUITextField>(rect->findRenderById(id)) : nullptr;
    }
    std::shared_ptr<qvlUIObjectComboBox> combo(const std::string& groupId, const std::string& id)
    {
        return std::dynamic_pointer_cast<qvlUIObjectComboBox>(object(groupId, id));
    }
    /// The data of the combo's rows, in order.
    std::vector<std::string> rows(const std::string& groupId, const std::string& id)
    {
        // Null rows are skipped, so positions here can differ from those in mRows. A missing combo
        // looks the same as an empty one.
        std::vector<std::string> out;
        if (const auto c = combo(groupId, id))
            for (const auto& row : c->mRows)
                if (row) out.push_back(row->getData());
        return out;
    }
    /// The calibrator lists one managed display per name, sessions numbered.
    void listDisplays(const std::vector<std::string>& names)
    {
        // Replaces any earlier list; two names get sessions 0 and 1. This changes only what the
        // calibrator reports, while NamedDisplays changes the display list.
        calibrator->entries.clear();
        for (std::size_t i = 0; i < names.size(); ++i)
            calibrator->entries.push_back({true, names[i], "", std::int32_t(i), "Other"});
    }

    std::shared_ptr<FakeCalibrator> calibrator = std::make_shared<FakeCalibrator>();
    std::shared_ptr<RecordingSelfCalibration> selfCalibration = std::make_shared<RecordingSelfCalibration>();
    std::vector<std::string> shellCommands;
    CalibrationPorts ports;
};

} // namespace orvane::test
