#pragma once

// The exported viewer, widget and web-service functions of the client's
// native library. Texts are zero-terminated UTF-8, copied on entry; a null
// text reads as "". Each export first checks that what it needs exists (a
// current viewer instance, a viewer, an open proof, an active upload) and
// otherwise returns at once. Main thread, except viewVersion (any thread):
// what an export changes of the viewer's UI or record it hands to the
// viewer's UI thread (onViewer), which owns them (LayerMaster.h).

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Export.h"

namespace orvane {

class NativeExports;
class ShellViewer;

/// Runs the task with the current viewer on the viewer's UI thread: at once
/// when called there, else queued for its next pass (the instance's
/// onViewerUIThread). Nothing without a current viewer. Any thread.
void onViewer(std::function<void(ShellViewer&)> task);
/// Runs the task where the viewer's UI and record belong: handed to the
/// current viewer's UI thread as onViewer does; without a viewer at once on
/// the calling thread, since the main loop then owns what the task reaches
/// (the default records, the widgets). Any thread.
void runOnViewerUIThread(std::function<void()> task);

/// The facade's exports in this process: the viewer family goes to the
/// functions below, the calibrator, booth and report family to the exports
/// installed with setCalibratorFamilyExports (their answers are empty until then).
void installViewerExports();
/// Not owned; nullptr removes them.
void setCalibratorFamilyExports(NativeExports* exports);

/// The viewer's version text.
inline constexpr const char* kViewerVersionText = "1.6.0 (1G255)";

/// The widget request that openWidget remembers until the page is ready.
struct PendingWidget {
    std::string name;
    int x = 0;
    int y = 0;
};
PendingWidget pendingWidget();
void clearPendingWidget();

/// The name under which the colours widget is reached ("colors" at start).
std::string colorsWidgetName();
void setColorsWidgetName(const std::string& name);

/// The folder setCurrentDirectory stored.
std::string workingFolderSetting();

/// Where getProofFoldersXMLReturn writes the decoded folder list.
std::string proofFoldersXmlPath();

} // namespace orvane

ORVANE_EXPORTS_BEGIN
// -- the viewer's life
ORVANE_EXPORT void startDesktopViewer(const char* url, int proofImageId, const char* viewerXml,
                                      const char* permissionsXml, const char* versionsXml);
ORVANE_EXPORT void terminateDesktopViewer();
ORVANE_EXPORT void activateViewer();
ORVANE_EXPORT void killIt();
ORVANE_EXPORT void showSplash(const char* folder);
/// The version text cut to length - 1 characters (at most 13) and a zero;
/// "" without a viewer; nothing at all for a length below 1.
ORVANE_EXPORT void viewVersion(char* buffer, int length);
ORVANE_EXPORT void createWindowTest();

// -- downloads
/// An empty path means the download failed. The file is the caller's again
/// when this returns.
ORVANE_EXPORT void streamAsFile(const char* key, const char* url, const char* path);
ORVANE_EXPORT void urlNotify(const char* key, const char* url);
ORVANE_EXPORT void download4PrintURLReady(const char* url);
namespace orvane {
/// streamAsFile's routing with the answer's HTTP status (0: none came), as
/// the client's own downloads deliver; the export passes 200 for a file.
void streamAsFileWithStatus(const std::string& key, const std::string& url, const std::string& path, int status);
} // namespace orvane

// -- the page's answers to the viewer
/// `list` is an array of texts ended by a null entry (null: no texts).
ORVANE_EXPORT void calculateSignoffCallback(const char* const* list);
ORVANE_EXPORT void loginStatusCallback(const char* status);
ORVANE_EXPORT void notifyCloseProof();
ORVANE_EXPORT void spotsUpdatedCallback();
ORVANE_EXPORT void colorLibUpdatedReturn();
ORVANE_EXPORT void setImageLockedCallback(bool locked);
ORVANE_EXPORT void newNoteAddedCallback(int noteId);

// -- uploads
ORVANE_EXPORT void profileIDCreated(int profileId);
ORVANE_EXPORT void profileIDReturned(int profileId);
ORVANE_EXPORT void profileChunkUploaded(int chunk);
ORVANE_EXPORT void colorFileChunkUploaded(int chunk);
ORVANE_EXPORT void substrateFileChunkUploaded(int chunk);
/// The completion callback's result, 0 without one.
ORVANE_EXPORT int colorFileUploadCompleted();
ORVANE_EXPORT int substrateFileUploadCompleted();

// -- web-service results
ORVANE_EXPORT void webservice_serverPrefsReceived(const char* text);
ORVANE_EXPORT void webservice_companyPrintProcessesReceived(const char* text);
ORVANE_EXPORT void webservice_companiesReceived(const char* data, const char* widgetName);
ORVANE_EXPORT void webservice_colorLABValueReceived(const char* value, const char* widgetName);
ORVANE_EXPORT void getProofFoldersXMLReturn(const char* base64Text);

// -- widgets
ORVANE_EXPORT void openWidget(const char* name, int x, int y);
ORVANE_EXPORT void profilesListWidget_getAsyncDataReturn(const char* data);
ORVANE_EXPORT void profilesListWidget_getAsyncServerPrefsDataReturn(const char* data);
ORVANE_EXPORT void profilesListWidget_assignSelectedProfilesToCompanyReturn();
ORVANE_EXPORT void profilesListWidget_unAssignSelectedProfilesFromCompanyReturn();
ORVANE_EXPORT void profilesListWidget_removeSelectedProfilesFromServerReturn();
ORVANE_EXPORT void colorsWidget_getAsyncDataReturn(const char* data);
ORVANE_EXPORT void colorsWidget_getAsyncServerPrefsDataReturn(const char* data);
ORVANE_EXPORT void colorsWidget_colorLibUpdatedReturn();
ORVANE_EXPORT void colorsWidget_paperLibUpdatedReturn();
ORVANE_EXPORT void papersWidget_getAsyncDataReturn(const char* data);
ORVANE_EXPORT void papersWidget_getAsyncServerPrefsDataReturn(const char* data);
ORVANE_EXPORT void whitePointWidget_getAsyncDataReturn(const char* data);
ORVANE_EXPORT void displaysWidget_getAsyncServerPrefsDataReturn(const char* data);
ORVANE_EXPORT void updateProofCallback(const char* text);
ORVANE_EXPORT void updateNotesCallback(const char* text);
ORVANE_EXPORT void updateReadOnlyProofCallback(const char* text);

// -- settings
/// Both values pass through to the calibrator unchanged (pointer-sized here).
ORVANE_EXPORT void setAlertCallback(std::intptr_t callback, std::intptr_t context);
ORVANE_EXPORT void setBoldFontAsNormal(bool flag);
ORVANE_EXPORT void setCurrentDirectory(const char* folder);
ORVANE_EXPORTS_END

// These two keep the compiler's decorated names (C++ linkage): nothing in the
// client calls them, outside hosts find them by those names.
__attribute__((visibility("default"))) void whitePointWidget_getAsyncServerPrefsDataReturn(const char* data);
__attribute__((visibility("default"))) void whitePointWidget_paperLibUpdatedReturn();
