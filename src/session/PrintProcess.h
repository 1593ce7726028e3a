#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CallPlace.h"
#include "session/RecordCheck.h"

namespace orvane {

/// One point of a tone curve, both values in percent (0 to 100).
struct CurvePoint {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const CurvePoint&) const = default;
};

/// How a printing method distorts tone values: a curve and an opacity per
/// channel ("All" is the curve every channel falls back to). A plain value.
class PrintProcess {
public:
    void copyFrom(const PrintProcess& other);
    /// Selecting another process by name drops the per-channel copies.
    void setNameAndFlags(const std::string& newName, bool newIsDefault, bool newIsReserved);
    std::vector<std::string> getChannelNames() const;
    /// The channel's points; an absent channel is added with an empty curve.
    std::vector<CurvePoint> getChannelCurve(const std::string& channel);
    /// The channel's 256-entry table (empty when the channel has no curve).
    std::vector<float> getChannelLut(const std::string& channel);
    float getChannelOpacity(const std::string& channel) const;
    bool hasChannelCurve(const std::string& channel);
    bool hasAnyCurve() const;
    std::string getDescription(bool decorated) const;

    bool isDefault = false;
    bool isReserved = false;
    std::string name;
    std::string previousName;
    std::map<std::string, float> opacities;
    std::map<std::string, std::string> curves;
};

/// The identity curve (18 points) and the built-in "Flexo/InkJet" curve.
std::vector<CurvePoint> defaultCurvePoints();
std::vector<CurvePoint> flexoCurvePoints();
/// Each point as x, "|", y, "|".
std::string curvePointsToText(const std::vector<CurvePoint>& points);
/// A point counts only when its y is followed by "|".
std::vector<CurvePoint> curveTextToPoints(const std::string& text);
/// The 256-entry lookup table of a curve (0 to 255 where the curve runs
/// 0 to 100); empty for no points. Computed on every call.
std::vector<float> computeProcessLuts(const std::vector<CurvePoint>& points);

/// "Linear", "Offset/Gravure", "Flexo/InkJet", "_ServerDefault_", "_ProjectDefault_".
bool isReservedProcessName(const std::string& name);

/// An ordered list that owns its processes.
///
/// Threads: a server preferences' list is its record's (RecordCheck.h): the
/// mutators, and the look-ups that give a way in (a PrintProcess* stays the
/// owner's too), check that owner. A list of no record (one just parsed)
/// checks nothing.
class PrintProcessList {
public:
    std::size_t size() const { return myEntries.size(); }
    bool empty() const { return myEntries.empty(); }
    const PrintProcess& operator[](std::size_t i) const { return *myEntries[i]; }
    /// The entry to change.
    PrintProcess& at(std::size_t i, orvane::CallPlace where = orvane::CallPlace::current())
    {
        myCheck(where);
        return *myEntries[i];
    }
    void append(std::unique_ptr<PrintProcess> process, orvane::CallPlace where = orvane::CallPlace::current());
    void clear(orvane::CallPlace where = orvane::CallPlace::current())
    {
        myCheck(where);
        myEntries.clear();
    }
    /// The entries change places; each list keeps its owner.
    void swap(PrintProcessList& other, orvane::CallPlace where = orvane::CallPlace::current())
    {
        myCheck(where);
        other.myCheck(where);
        myEntries.swap(other.myEntries);
    }
    /// Becomes `fresh`'s list, in its order, keeping the object of every
    /// name both hold: the first entry of that name takes the fresh values
    /// in place, so a PrintProcess* held into the list (the curve editor's)
    /// stays valid and sees them. Entries of names `fresh` lacks go.
    void replaceKeepingEntries(PrintProcessList&& fresh, orvane::CallPlace where = orvane::CallPlace::current());

    /// Appends a copy of `process` named `newName` (no previous name).
    PrintProcess& addCopy(const PrintProcess& process, const std::string& newName,
                          orvane::CallPlace where = orvane::CallPlace::current());
    /// No entry other than those named `exceptedName` bears `candidate`.
    bool isNameFree(const std::string& candidate, const std::string& exceptedName) const;
    /// "Process #n" for the first free n from 1 to 199, else "Process #201".
    std::string makeUniqueName() const;
    void remove(const std::string& name, orvane::CallPlace where = orvane::CallPlace::current());
    /// Copies `process` into the entry of its name, else into the entry of its
    /// previous name (whose previous name is then cleared); else nothing.
    void update(PrintProcess& process, orvane::CallPlace where = orvane::CallPlace::current());
    PrintProcess* find(const std::string& name, orvane::CallPlace where = orvane::CallPlace::current()) const;
    std::vector<const PrintProcess*> entries() const;

    /// Checks against `owner` (none: nothing).
    void followOwner(std::shared_ptr<const ThreadOwner> owner) { myCheck.follow(std::move(owner)); }

private:
    std::vector<std::unique_ptr<PrintProcess>> myEntries;
    RecordCheck myCheck;
};

/// Reads Base64 print-process XML; "_ProjectDefault_" becomes
/// `defaultProcessName` with isDefault set; later processes of a name already
/// read are dropped. Undecodable or unparsable text gives an empty list.
PrintProcessList parsePrintProcesses(const std::string& base64Xml, const std::string& defaultProcessName);
/// The Base64 print-process XML of the processes (a repeated name once).
std::string writePrintProcessesXml(const std::vector<const PrintProcess*>& processes);
std::string writePrintProcessesXml(const PrintProcessList& processes);

} // namespace orvane
