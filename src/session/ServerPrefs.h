#pragma once

#include <functional>
#include <map>
#include "foundation/CallPlace.h"
#include <string>
#include <vector>

#include "session/PrintProcess.h"
#include "session/RecordCheck.h"

namespace orvane {

/// The proof server's company-wide preferences. Owned by a session record
/// (or the process-wide default, or a floating widget as its own copy), a
/// plain value of the thread that owns that record (see getServerPrefs).
///
/// Threads: the mutators, and findPrintProcess, which gives a way into the
/// list, check the owner (RecordCheck.h): a session record's (setOwner
/// there), else the main loop's, which owns the default record and the
/// widgets' copies. Its print processes check the same owner.
class ServerPrefs {
public:
    ServerPrefs();
    ServerPrefs(const ServerPrefs&) = delete;
    ServerPrefs& operator=(const ServerPrefs&) = delete;

    /// Checks against `owner` (none: nothing), with the print processes.
    void followOwner(std::shared_ptr<const ThreadOwner> owner);
    /// Reports a call from a thread other than the owner.
    void checkOwner(orvane::CallPlace where = orvane::CallPlace::current()) const { myCheck(where); }

    void clearPrintProcesses(orvane::CallPlace where = orvane::CallPlace::current())
    {
        printProcesses.clear(where);
    }
    /// Rebuilds the company's processes from Base64 print-process XML; the
    /// two built-in processes always end up in the list.
    void receiveCompanyPrintProcesses(const std::string& base64Xml,
                                      orvane::CallPlace where = orvane::CallPlace::current());
    PrintProcess* findPrintProcess(const std::string& name,
                                   orvane::CallPlace where = orvane::CallPlace::current()) const
    {
        return printProcesses.find(name, where);
    }
    static bool isReservedProcessName(const std::string& name) { return orvane::isReservedProcessName(name); }
    /// The named process (else, with a list, the default process) channel's points.
    std::vector<CurvePoint> getProcessCurves(const std::string& processName, const std::string& channel,
                                             orvane::CallPlace where = orvane::CallPlace::current());
    std::vector<float> getProcessLuts(const std::string& processName, const std::string& channel,
                                      orvane::CallPlace where = orvane::CallPlace::current());

    /// key:value joined by "|", in key order.
    std::string colorSortMapText() const;
    /// Adds or replaces the key:value items of a map text.
    void mergeColorSortMapText(const std::string& text, orvane::CallPlace where = orvane::CallPlace::current());

    /// The values change places; each side keeps its owner.
    void swap(ServerPrefs& other, orvane::CallPlace where = orvane::CallPlace::current());

    std::string defaultProfileName = "SWOP2006_Coated3v2";
    std::string defaultProfileFingerprint = kDefaultCmykFingerprint;
    std::string defaultRGBProfileName = "QVL RGB (Default)";
    std::string defaultRGBProfileFingerprint = kDefaultRgbFingerprint;
    int defaultRenderingIntent = 3;
    std::string revisionLabel;
    bool spotChannelWarnings = true;
    std::string workflowStatusLabel;
    int inkWarning = 280;
    int calibrationIntervalInDays = 7;
    std::string signoffModel = "5.x";
    std::string defaultPrintProcess = "Offset/Gravure";
    PrintProcessList printProcesses;
    std::map<std::string, std::string> colorSortMap;

    /// The fingerprints by which the built-in default profiles are known.
    static constexpr const char* kDefaultCmykFingerprint = "636f15f581a1220780725ad829a6a599";
    static constexpr const char* kDefaultRgbFingerprint = "9c1ad24e48d3204bc7fc87dc18d4d536";

private:
    RecordCheck myCheck;
};

/// Reads a preference document into `prefs`; an unparsable text leaves the
/// fields alone, and the company processes are rebuilt in every case. True.
/// On the owner of `prefs`.
bool parseServerPrefs(ServerPrefs& prefs, const std::string& text,
                      orvane::CallPlace where = orvane::CallPlace::current());

/// The current viewer's preferences, else a process-wide default record.
///
/// Threads: the viewer's record (its preferences, print processes and colour
/// sort map) belongs to the viewer's UI thread (LayerMaster.h), the default
/// record, which stands in while no viewer has one, to the main loop; only
/// the owner calls getServerPrefs and getColorSortMap, and a PrintProcess*
/// into the list is the owner's too. A floating widget on the main loop
/// keeps its own copy of what the server answered it; what any other thread
/// changes in the record goes through changeServerPrefs.
/// A call from another thread than the owner of the record it gives (the
/// viewer's record's, or the main loop for the default) is reported at
/// `where`.
ServerPrefs& getServerPrefs(orvane::CallPlace where = orvane::CallPlace::current());
/// Runs `change` on the current record on the thread that owns it: handed
/// over by the installed owner (at once when called there), at once without
/// one. Any thread.
void changeServerPrefs(std::function<void(ServerPrefs&)> change);
/// What hands a task to the current record's owner: the start-up installs
/// the viewer's UI thread (shell's runOnViewerUIThread); empty: run at once.
void setServerPrefsOwner(std::function<void(std::function<void()>)> handOver);
/// Puts the process-wide default record back to the defaults, so that a new
/// viewer does not inherit what an earlier one received. The record itself
/// stays: callers may still hold it.
void forgetDefaultServerPrefs();
std::map<std::string, std::string>& getColorSortMap(orvane::CallPlace where = orvane::CallPlace::current());

/// Stores a list's order and sends the whole map to the server, unless the
/// record holds that order already. On the record's owner thread. Any thread.
void setColorSortMapPref(const std::string& listName, const std::string& order);
/// Sends the current preferences' print processes to the server, read on
/// the record's owner thread. Any thread.
void setDefaultProcessesPref();
/// Patches the pending changes into the server's document and sends the
/// result when it changed; returns the document as patched.
std::string sendServerPrefsUpdate(const std::string& xml);

} // namespace orvane
