/*
 * Routes the calls that reach the client's native library to the part that answers them: the
 * viewer, the download queue, the session's upload records, the widgets or the calibrator.
 * ClientExports offers the same entry points as an object; its viewer family calls the global
 * functions further down, its calibrator family goes through a pointer that another layer
 * installs. Viewer work passes through onViewer, so it may run after the export has returned and
 * therefore carries its own copies of the texts. Services are fetched per call, and their slots
 * are tested before use because they can be unset. installViewerExports must run before the facade
 * can reach anything here.
 */
#include "shell/ViewerExports.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/Folders.h"
#include "session/ServerOperations.h"
#include "shell/Facade.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"
#include "shell/StartupExport.h"
#include "shell/ViewerInstance.h"

namespace orvane {

namespace {

// Guards the widget name, the working folder and the alert pair below. It is not recursive, so no
// function here may call another that locks it while holding it. The calibrator pointer is atomic
// and stays outside the lock.
std::mutex theStateMutex;
std::string theColorsWidgetName = "colors";
std::string theWorkingFolder;
std::intptr_t theAlertCallback = 0;
std::intptr_t theAlertContext = 0;
// Null until setCalibratorFamilyExports stores an object. The atomic protects the pointer alone:
// the object behind it is not owned here and has to outlive the calls that may still be running in
// it.
std::atomic<NativeExports*> theCalibratorFamily{nullptr};

// Building a std::string from a null pointer is undefined behaviour, so null is turned into ""
// first. The copy also lets a queued task use the text after the caller's buffer is gone.
std::string owned(const char* text) { return text ? std::string(text) : std::string(); }

ShellViewerRef currentViewer()
{
    // Null means either that there is no instance or that the instance has no viewer at the
    // moment; callers cannot tell the two apart.
    const ViewerInstancePtr instance = getCurrentViewerInstance();
    return instance ? instance->getViewer() : nullptr;
}

void onCurrentImage(std::function<void(ShellProofImage&)> task)
{
    // The image is looked up when the task runs on the UI thread, not when it is queued. If the
    // proof has changed by then, the task works on the image that is current at that time, and
    // with none open it is dropped.
    onViewer([task = std::move(task)](ShellViewer& viewer) {
        if (const std::shared_ptr<ShellProofImage> image = viewer.currentImage()) task(*image);
    });
}

// The instance hands an action for the viewer to the viewer's UI thread.
void deliverToWidget(const std::string& action, const std::string& widgetName)
{
    // Without an instance the action is dropped, not kept for a later viewer.
    if (const ViewerInstancePtr instance = getCurrentViewerInstance()) instance->sendToWidget(action, widgetName);
}

// The upload record of a kind, while a viewer instance exists and the upload runs.
UploadRecord* activeUpload(UploadKind kind)
{
    if (!getCurrentViewerInstance()) return nullptr;
    const SessionModelServices session = sessionModelServices();
    // Both the service slot and the record it returns can be null, and either one counts as no
    // active upload. The record is only borrowed from the session.
    UploadRecord* upload = session.uploadRecord ? session.uploadRecord(kind) : nullptr;
    return upload && upload->active ? upload : nullptr;
}

// Shared end of the colour and substrate uploads. The result is 0 both when no upload is active
// and when the record has no completion, so 0 alone does not tell a caller that a completion ran.
int completeUpload(UploadKind kind)
{
    UploadRecord* upload = activeUpload(kind);
    if (!upload) return 0;
    int result = 0;
    // Must come before the two resets below, because the completion still needs the context and
    // the owner. The file name is passed as a separate string.
    if (upload->completion) result = upload->completion(upload->context, upload->owner, std::string(upload->fileName));
    // Context and owner are released even when no completion was set. The active flag and the
    // completion itself are left as they are, so ending the upload's active state is not done
    // here.
    upload->context = 0;
    upload->owner.reset();
    return result;
}

// The facade's exports: the viewer family here, the rest in the calibrator layer.
class ClientExports : public NativeExports {
    // Each override calls this once and keeps the result in a local, so the null test and the call
    // use the same pointer even if setCalibratorFamilyExports replaces it in between.
    static NativeExports* cal() { return theCalibratorFamily.load(); }

public:
    // The leading :: is essential in all these forwards: inside the class the plain name finds the
    // member itself, and the method would call itself without end.
    void calculateSignoffCallback(const char* const* list) override { ::calculateSignoffCallback(list); }
    void calibrationPluginVersionCallback(const char* text) override
    {
        if (NativeExports* c = cal()) c->calibrationPluginVersionCallback(text);
    }
    void calibrationProcessStatusCallback() override
    {
        if (NativeExports* c = cal()) c->calibrationProcessStatusCallback();
    }
    bool calibrateViewBoothToLuminance(float luminance, int kelvin) override
    {
        NativeExports* c = cal();
        // With no calibrator family installed the && stops at the null pointer and the answer is
        // false, the same as a refusal by the calibrator.
        return c && c->calibrateViewBoothToLuminance(luminance, kelvin);
    }
    void cancelMeasurements(bool flag) override
    {
        if (NativeExports* c = cal()) c->cancelMeasurements(flag);
    }
    void colorFileChunkUploaded(int chunk) override { ::colorFileChunkUploaded(chunk); }
    // The global function returns the completion's result; the facade's version is void, so that
    // number is lost on this path.
    void colorFileUploadCompleted() override { ::colorFileUploadCompleted(); }
    void colorLibUpdatedReturn() override { ::colorLibUpdatedReturn(); }
    std::vector<std::string> displayPlugins() override
    {
        NativeExports* c = cal();
        return c ? c->displayPlugins() : std::vector<std::string>();
    }
    void download4PrintURLReady(const char* url) override { ::download4PrintURLReady(url); }
    bool enableUIOnPatch() override
    {
        NativeExports* c = cal();
        return c && c->enableUIOnPatch();
    }
    void enableViewBoothUVMode(bool on) override
    {
        if (NativeExports* c = cal()) c->enableViewBoothUVMode(on);
    }
    const char* exportReport(bool a, bool b, const char* name) override
    {
        NativeExports* c = cal();
        // The text getters answer null, not "", while no calibrator family is installed, so their
        // callers must be ready for a null pointer.
        return c ? c->exportReport(a, b, name) : nullptr;
    }
    const char* getLoadedProfileStatusText() override
    {
        NativeExports* c = cal();
        return c ? c->getLoadedProfileStatusText() : nullptr;
    }
    const char* getMeasurementStatusText() override
    {
        NativeExports* c = cal();
        return c ? c->getMeasurementStatusText() : nullptr;
    }
    const char* getSetupMeasurementStatusText() override
    {
        NativeExports* c = cal();
        return c ? c->getSetupMeasurementStatusText() : nullptr;
    }
    bool isDisplayConnectionValidAsync() override
    {
        NativeExports* c = cal();
        return c && c->isDisplayConnectionValidAsync();
    }
    bool isSelectedViewboothSameAs(const char* model) override
    {
        NativeExports* c = cal();
        return c && c->isSelectedViewboothSameAs(model);
    }
    void loginStatusCallback(const char* text) override { ::loginStatusCallback(text); }
    void notifyCloseProof() override { ::notifyCloseProof(); }
    void pauseMeasurements() override
    {
        if (NativeExports* c = cal()) c->pauseMeasurements();
    }
    void profileChunkUploaded(int chunk) override { ::profileChunkUploaded(chunk); }
    void profileIDCreated(int id) override { ::profileIDCreated(id); }
    void profileIDReturned(int id) override { ::profileIDReturned(id); }
    bool reloadAllDisplayProfiles(bool flag) override
    {
        NativeExports* c = cal();
        return c && c->reloadAllDisplayProfiles(flag);
    }
    bool reloadDisplayProfile(bool flag) override
    {
        NativeExports* c = cal();
        return c && c->reloadDisplayProfile(flag);
    }
    void resetCalibrationConnections() override
    {
        if (NativeExports* c = cal()) c->resetCalibrationConnections();
    }
    void selectViewBoothHardcopyMode(bool on) override
    {
        if (NativeExports* c = cal()) c->selectViewBoothHardcopyMode(on);
    }
    void selectViewBoothIlluminant(const char* name) override
    {
        if (NativeExports* c = cal()) c->selectViewBoothIlluminant(name);
    }
    void setViewBoothLED(bool on) override
    {
        if (NativeExports* c = cal()) c->setViewBoothLED(on);
    }
    bool selectViewBoothModel(const char* model, bool initialize) override
    {
        NativeExports* c = cal();
        return c && c->selectViewBoothModel(model, initialize);
    }
    std::vector<std::string> sensorPlugins() override
    {
        NativeExports* c = cal();
        return c ? c->sensorPlugins() : std::vector<std::string>();
    }
    bool setCalibrationParameters(const char* white, double luminance, double gamma, bool absoluteBlack, int option,
                                  bool optionFlag, const char* primaries, double contrastLuminance) override
    {
        NativeExports* c = cal();
        return c && c->setCalibrationParameters(white, luminance, gamma, absoluteBlack, option, optionFlag, primaries,
                                                contrastLuminance);
    }
    bool setCurrentDisplayByIndex(int index) override
    {
        NativeExports* c = cal();
        return c && c->setCurrentDisplayByIndex(index);
    }
    bool setDisplayParameters(const char* text, bool flag) override
    {
        NativeExports* c = cal();
        return c && c->setDisplayParameters(text, flag);
    }
    void setDisplayPlugins(const char* const* list) override
    {
        if (NativeExports* c = cal()) c->setDisplayPlugins(list);
    }
    void setImageLockedCallback(bool locked) override { ::setImageLockedCallback(locked); }
    bool setMeasurementProcessGeneric(const char* kind, bool flag) override
    {
        NativeExports* c = cal();
        return c && c->setMeasurementProcessGeneric(kind, flag);
    }
    void setSDKAlertsUIEnabled(bool on) override
    {
        if (NativeExports* c = cal()) c->setSDKAlertsUIEnabled(on);
    }
    void setSDKColorPatchUIEnabled() override
    {
        if (NativeExports* c = cal()) c->setSDKColorPatchUIEnabled();
    }
    bool setSensorParameters(const char* text, bool flag) override
    {
        NativeExports* c = cal();
        return c && c->setSensorParameters(text, flag);
    }
    void setSensorPlugins(const char* const* list) override
    {
        if (NativeExports* c = cal()) c->setSensorPlugins(list);
    }
    void setViewBoothCurrentCode(int code) override
    {
        if (NativeExports* c = cal()) c->setViewBoothCurrentCode(code);
    }
    void setViewBoothEnvironmentalOffset(int offset) override
    {
        if (NativeExports* c = cal()) c->setViewBoothEnvironmentalOffset(offset);
    }
    const char* setupMeasurementProcessEasy() override
    {
        NativeExports* c = cal();
        return c ? c->setupMeasurementProcessEasy() : nullptr;
    }
    void showSplash(const char* path) override { ::showSplash(path); }
    void spotsUpdatedCallback() override { ::spotsUpdatedCallback(); }
    void startDesktopViewer(const char* url, int proofImageId, const char* viewerXml, const char* permissionsXml,
                            const char* versionsXml) override
    {
        ::startDesktopViewer(url, proofImageId, viewerXml, permissionsXml, versionsXml);
    }
    void streamAsFile(const char* key, const char* url, const char* path) override { ::streamAsFile(key, url, path); }
    void streamAsFileWithStatus(const char* key, const char* url, const char* path, int status) override
    {
        // Unlike streamAsFile, which derives a status from the path, this passes the caller's
        // status on unchanged. The namespace is spelled out because the plain name would find this
        // member.
        orvane::streamAsFileWithStatus(owned(key), owned(url), owned(path), status);
    }
    void substrateFileChunkUploaded(int chunk) override { ::substrateFileChunkUploaded(chunk); }
    void substrateFileUploadCompleted() override { ::substrateFileUploadCompleted(); }
    void terminateDesktopViewer() override { ::terminateDesktopViewer(); }
    void turnViewBoothOff() override
    {
        if (NativeExports* c = cal()) c->turnViewBoothOff();
    }
    void turnViewBoothOn() override
    {
        if (NativeExports* c = cal()) c->turnViewBoothOn();
    }
    void urlNotify(const char* key, const char* url) override { ::urlNotify(key, url); }
    void viewboothSelectedCallback(bool selected) override
    {
        if (NativeExports* c = cal()) c->viewboothSelectedCallback(selected);
    }
    void viewVersion(char* buffer, int size) override { ::viewVersion(buffer, size); }
};

} // namespace

// The page's answers arrive on the main loop; what they change is the
// viewer's UI, whose thread runs them.
void onViewer(std::function<void(ShellViewer&)> task)
{
    if (const ViewerInstancePtr instance = getCurrentViewerInstance()) instance->onViewerUIThread(std::move(task));
}

void runOnViewerUIThread(std::function<void()> task)
{
    // Calling an empty std::function throws std::bad_function_call, so an empty task is turned
    // away before either path can reach it.
    if (!task) return;
    const ViewerInstancePtr instance = getCurrentViewerInstance();
    // The viewer is tested as well as the instance, since a task handed to onViewer without a
    // viewer would be lost, whereas here it must still run.
    if (!instance || !instance->getViewer()) {
        task();
        return;
    }
    // The outer lambda only fits the task to the signature that takes a viewer; the viewer
    // argument is ignored.
    instance->onViewerUIThread([task = std::move(task)](ShellViewer&) { task(); });
}

void installViewerExports()
{
    // The function-local static is built on the first call and lives until the process ends, so
    // the pointer given to setNativeExports stays valid. Calling this again installs the same
    // object.
    static ClientExports exports;
    setNativeExports(&exports);
}

// Passing null puts the calibrator family back to its defaults: false, null, an empty list or no
// action.
void setCalibratorFamilyExports(NativeExports* exports) { theCalibratorFamily = exports; }

PendingWidget pendingWidget()
{
    const PendingWidgetRequest request = getPendingWidgetRequest();
    // The generic request fields map by position: kind becomes the name, a becomes x and b becomes
    // y. Reordering PendingWidget's members would silently swap the coordinates.
    return {request.kind, request.a, request.b};
}

void clearPendingWidget() { setPendingWidgetRequest({}, 0, 0); }

std::string colorsWidgetName()
{
    // The text is copied into the return value while the lock is held, so a setColorsWidgetName on
    // another thread cannot change it halfway through the read.
    std::lock_guard lock(theStateMutex);
    return theColorsWidgetName;
}

void setColorsWidgetName(const std::string& name)
{
    std::lock_guard lock(theStateMutex);
    theColorsWidgetName = name;
}

std::string workingFolderSetting()
{
    std::lock_guard lock(theStateMutex);
    return theWorkingFolder;
}

std::string proofFoldersXmlPath() { return getProgramDataPath("test.xml", true); }

} // namespace orvane

using namespace orvane;

void startDesktopViewer(const char* url, int proofImageId, const char* viewerXml, const char* permissionsXml,
                        const char* versionsXml)
{
    if (!getCurrentViewerInstance()) return;
    queueDesktopViewerStart(url, proofImageId, viewerXml, permissionsXml, versionsXml);
}

void terminateDesktopViewer()
{
    const ViewerInstancePtr instance = getCurrentViewerInstance();
    // The wait is bounded by the viewerThread limit. If it succeeds there is nothing to report; if
    // not, the message below is the only difference. In neither case does this function destroy
    // the instance, which is what killIt does.
    if (!instance || instance->waitForRenderIdle(teardownBounds().viewerThread)) return;
    // The main loop goes on: the thread asks for the teardown as it leaves.
    std::fprintf(stderr, "orvane-client: the proof's close goes on without the viewer thread, still in a step that "
                         "sees no cancel: the viewer goes once the step has ended\n");
}

void activateViewer() { (void)currentViewer(); }

void killIt()
{
    if (const ViewerInstancePtr instance = getCurrentViewerInstance()) {
        // The instance is still registered as the current one when its destruction begins, and the
        // registration is cleared afterwards. The calibrator is dealt with separately below, even
        // when there was no viewer instance.
        destroyViewerInstance(instance);
        setCurrentViewerInstance(nullptr);
    }
    const CalibratorServices calibrator = calibratorServices();
    // The order of the tests matters: the exists slot must be set before it can be called, and
    // destroy is called only for a calibrator that exists.
    if (calibrator.exists && calibrator.exists() && calibrator.destroy) calibrator.destroy();
}

void showSplash(const char* folder)
{
    const std::string base = owned(folder);
    ::create(base.c_str());
    const ViewerServices services = viewerServices();
    // A folder of "/opt/app" gives "/opt/app/Splash.png"; the slash is added here, so the folder
    // comes without one at its end. The splash thread below is started even when no splashShow
    // service is set.
    if (services.splashShow) services.splashShow(base + "/Splash.png", 0);
    startSplashThread();
}

void viewVersion(char* buffer, int length)
{
    // A length below 1 leaves no room even for the ending zero.
    if (!buffer || length < 1) return;
    // The ending zero is written before the viewer is looked up, so a caller without a viewer
    // reads "" and not whatever the buffer held before.
    buffer[0] = '\0';
    if (!currentViewer()) return;
    // 13 is the length of kViewerVersionText and must change with it, since a shorter text would
    // make memcpy read past its end. A length of 14 or more copies all 13 characters, a length of
    // 6 copies 5 and gives "1.6.0", and a length of 1 copies none.
    const std::size_t copied = length >= 14 ? 13 : std::size_t(length - 1);
    std::memcpy(buffer, kViewerVersionText, copied);
    // The copied count is at most length - 1, so this index is still inside the caller's buffer.
    buffer[copied] = '\0';
}

void createWindowTest()
{
    const CalibratorServices calibrator = calibratorServices();
    if (calibrator.exists && calibrator.exists() && calibrator.createWindowTest) calibrator.createWindowTest();
}

void streamAsFile(const char* key, const char* url, const char* path)
{
    const std::string pathText = owned(path);
    // The export has no status parameter, so one is derived from the path: a null or empty path
    // gives 0, the value for no answer, and "/tmp/a.png" gives 200.
    orvane::streamAsFileWithStatus(owned(key), owned(url), pathText, pathText.empty() ? 0 : 200);
}

namespace orvane {

void streamAsFileWithStatus(const std::string& wanted, const std::string& urlText, const std::string& pathText,
                            int status)
{
    ShellDownloadQueue* queue = getDownloadQueue();
    // While the queue is missing or suspended the result is dropped without a message, and the
    // requester hears nothing of it.
    if (!queue || queue->suspended()) return;
    const ShellDownloadObjectRef object = queue->findObjectById(wanted);
    if (!object) {
        debugPrint(stderr, "NOT found:%s\n", wanted.c_str());
        return;
    }
    // The object's kind selects who gets the file. Any kind other than "renderer" and "widget"
    // falls to the downloader, so a new kind goes there unless it gets its own branch.
    const std::string kind = object->requesterKind();
    std::shared_ptr<DownloadReceiver> receiver;
    if (kind == "renderer")
        receiver = object->lockDocument();
    else if (kind == "widget")
        receiver = object->lockWidget();
    else
        receiver = object->lockDownloader();
    // The lock can yield null when the requester no longer exists. The shared pointer keeps the
    // receiver alive until fileArrived returns, and the receiver must finish with the file by
    // then, because the caller may delete it next. An empty path is delivered too, so that
    // receivers learn of failures.
    if (receiver) receiver->fileArrived(*object, urlText, pathText, status);
    // Reached whether or not a receiver took the file, and only after fileArrived has returned.
    queue->findObjectId(object);
}

} // namespace orvane

void urlNotify(const char* key, const char* url)
{
    ShellDownloadQueue* queue = getDownloadQueue();
    if (!queue || queue->suspended()) return;
    const ShellDownloadObjectRef object = queue->findObjectById(owned(key));
    if (!object) return;
    // The notice goes to the downloader whatever the object's kind, unlike the file itself, which
    // streamAsFileWithStatus routes by kind.
    if (const std::shared_ptr<DownloadReceiver> downloader = object->lockDownloader())
        downloader->urlNotified(*object, owned(url));
}

void download4PrintURLReady(const char* url)
{
    onViewer([url = owned(url)](ShellViewer& viewer) { viewer.download4PrintURLReady(url); });
}

void calculateSignoffCallback(const char* const* list)
{
    std::vector<std::string> texts;
    // The test on list comes first, so a null array gives no texts. For "a", "", null the result
    // is two texts: an empty text is an entry, only a null pointer ends the list. The texts are
    // copied because the task may run after the caller has freed them.
    for (; list && *list; ++list) texts.emplace_back(*list);
    onViewer([texts = std::move(texts)](ShellViewer& viewer) { viewer.onSignoffCalculated(texts); });
}

void loginStatusCallback(const char* status)
{
    onViewer([status = owned(status)](ShellViewer& viewer) { viewer.onLoginStatus(status); });
}

void notifyCloseProof()
{
    onViewer([](ShellViewer& viewer) { viewer.onNotifyCloseProof(); });
}

void spotsUpdatedCallback()
{
    onViewer([](ShellViewer& viewer) { viewer.onSpotsUpdated(); });
}

void colorLibUpdatedReturn()
{
    // Not to be confused with colorsWidget_colorLibUpdatedReturn, which sends an action to a
    // widget; this one calls the viewer directly.
    onViewer([](ShellViewer& viewer) { viewer.addAdaptedColorToLibrary(); });
}

void setImageLockedCallback(bool locked)
{
    onCurrentImage([locked](ShellProofImage& image) { image.setImageLocked(locked); });
}

void newNoteAddedCallback(int noteId)
{
    onCurrentImage([noteId](ShellProofImage& image) { image.onNewNoteAdded(noteId); });
}

void profileIDCreated(int profileId)
{
    if (!activeUpload(UploadKind::profile)) return;
    const SessionModelServices session = sessionModelServices();
    if (session.reportProfileUploadFailure) session.reportProfileUploadFailure(profileId);
}

void profileIDReturned(int profileId)
{
    // An answer that arrives when no profile upload is active is ignored, so a late one cannot add
    // a profile record.
    if (!activeUpload(UploadKind::profile)) return;
    const SessionModelServices session = sessionModelServices();
    if (session.callS_APIAddProfileRecordV6) session.callS_APIAddProfileRecordV6(profileId);
}

// The chunk number is not read. The session side has to know by itself how far the upload has come
// when continueProfileUpload is called.
void profileChunkUploaded(int)
{
    if (!activeUpload(UploadKind::profile)) return;
    const SessionModelServices session = sessionModelServices();
    if (session.continueProfileUpload) session.continueProfileUpload();
}

void colorFileChunkUploaded(int)
{
    if (!activeUpload(UploadKind::colourFile)) return;
    const SessionModelServices session = sessionModelServices();
    // Called again for each chunk answered while the upload is active; the final answer goes
    // through colorFileUploadCompleted instead.
    if (session.callS_APIImportColorLibrary) session.callS_APIImportColorLibrary();
}

void substrateFileChunkUploaded(int)
{
    if (!activeUpload(UploadKind::substrateFile)) return;
    const SessionModelServices session = sessionModelServices();
    if (session.callS_APIImportSubstrate) session.callS_APIImportSubstrate();
}

int colorFileUploadCompleted() { return completeUpload(UploadKind::colourFile); }
int substrateFileUploadCompleted() { return completeUpload(UploadKind::substrateFile); }

void webservice_serverPrefsReceived(const char* text)
{
    if (!getCurrentViewerInstance()) return;
    const SessionModelServices session = sessionModelServices();
    if (session.sendServerPrefsUpdate) session.sendServerPrefsUpdate(owned(text), true);
}

void webservice_companyPrintProcessesReceived(const char* text)
{
    // Needs no viewer instance, in contrast to webservice_serverPrefsReceived, which drops its
    // text without one.
    const SessionModelServices session = sessionModelServices();
    if (session.receiveCompanyPrintProcesses) session.receiveCompanyPrintProcesses(owned(text));
}

void webservice_companiesReceived(const char* data, const char* widgetName)
{
    deliverCompanies(owned(data), owned(widgetName));
}

void webservice_colorLABValueReceived(const char* value, const char* widgetName)
{
    deliverColorLabValue(owned(value), owned(widgetName));
}

void getProofFoldersXMLReturn(const char* base64Text)
{
    writeTextFile(proofFoldersXmlPath(), base64Decode(owned(base64Text)));
}

void openWidget(const char* name, int x, int y)
{
    // Stored before the load is requested, so that code run by the load can already find it
    // through pendingWidget. A second openWidget overwrites the first request, and without a load
    // service the request simply stays until it is cleared.
    setPendingWidgetRequest(owned(name), x, y);
    const SessionModelServices session = sessionModelServices();
    if (session.requestWSDLLoad) session.requestWSDLLoad();
}

void profilesListWidget_getAsyncDataReturn(const char* data)
{
    // Widget actions are plain text in the form of a call: the data "42" is sent as
    // "getAsyncDataReturn(42)". The data is put in as received, without quoting or encoding.
    deliverToWidget("getAsyncDataReturn(" + owned(data) + ")", "profiles");
}
void profilesListWidget_getAsyncServerPrefsDataReturn(const char* data)
{
    deliverToWidget("getAsyncServerPrefsDataReturn(" + owned(data) + ")", "profiles");
}
void profilesListWidget_assignSelectedProfilesToCompanyReturn()
{
    deliverToWidget("assignSelectedProfilesToCompanyReturn()", "profiles");
}
void profilesListWidget_unAssignSelectedProfilesFromCompanyReturn()
{
    deliverToWidget("unAssignSelectedProfilesFromCompanyReturn()", "profiles");
}
void profilesListWidget_removeSelectedProfilesFromServerReturn()
{
    deliverToWidget("removeSelectedProfilesFromServerReturn()", "profiles");
}
void colorsWidget_getAsyncDataReturn(const char* data)
{
    // The name is read for each answer, so a change through setColorsWidgetName applies from the
    // next one on.
    deliverToWidget("getAsyncDataReturn(" + owned(data) + ")", colorsWidgetName());
}
void colorsWidget_getAsyncServerPrefsDataReturn(const char* data)
{
    deliverToWidget("getAsyncServerPrefsDataReturn(" + owned(data) + ")", colorsWidgetName());
}
// Uses the fixed name "colors", so setColorsWidgetName has no effect on this action.
void colorsWidget_colorLibUpdatedReturn() { deliverToWidget("colorLibUpdatedReturn()", "colors"); }
// Goes to the "papers" widget although the export is named after the colours widget.
void colorsWidget_paperLibUpdatedReturn() { deliverToWidget("paperLibUpdatedReturn()", "papers"); }
void papersWidget_getAsyncDataReturn(const char* data)
{
    deliverToWidget("getAsyncDataReturn(" + owned(data) + ")", "papers");
}
void papersWidget_getAsyncServerPrefsDataReturn(const char* data)
{
    deliverToWidget("getAsyncServerPrefsDataReturn(" + owned(data) + ")", "papers");
}
void whitePointWidget_getAsyncDataReturn(const char* data)
{
    deliverToWidget("getAsyncDataReturn(" + owned(data) + ")", "whitePoint");
}
void whitePointWidget_getAsyncServerPrefsDataReturn(const char* data)
{
    deliverToWidget("getAsyncServerPrefsDataReturn(" + owned(data) + ")", "whitePoint");
}
void whitePointWidget_paperLibUpdatedReturn() { deliverToWidget("paperLibUpdatedReturn()", "whitePoint"); }
void displaysWidget_getAsyncServerPrefsDataReturn(const char* data)
{
    deliverToWidget("getAsyncServerPrefsDataReturn(" + owned(data) + ")", "displays");
}
void updateProofCallback(const char* text)
{
    // The text is Base64 encoded because it may hold brackets, quotes or line breaks, none of
    // which occur in the encoded form: "ok" becomes "updateProofCallback(b2s=)". The receiving
    // side has to decode it. The two callbacks below work the same way.
    deliverToWidget("updateProofCallback(" + base64Encode(owned(text)) + ")", "");
}
void updateNotesCallback(const char* text)
{
    deliverToWidget("updateNotesCallback(" + base64Encode(owned(text)) + ")", "");
}
void updateReadOnlyProofCallback(const char* text)
{
    deliverToWidget("updateReadOnlyProofCallback(" + base64Encode(owned(text)) + ")", "");
}

void setAlertCallback(std::intptr_t callback, std::intptr_t context)
{
    const CalibratorServices calibrator = calibratorServices();
    // Without a calibrator the pair is neither stored here nor remembered for one created later,
    // so the call has to be made again then.
    if (!(calibrator.exists && calibrator.exists())) return;
    {
        // Callback and context are written under one lock so that they stay a matching pair. The
        // block ends before the calibrator is called, since code reached from there could call a
        // function here that takes the same mutex and would deadlock.
        std::lock_guard lock(theStateMutex);
        theAlertCallback = callback;
        theAlertContext = context;
    }
    if (calibrator.setAlertCallback) calibrator.setAlertCallback(callback, context);
}

void setBoldFontAsNormal(bool flag)
{
    const CalibratorServices calibrator = calibratorServices();
    if (calibrator.exists && calibrator.exists() && calibrator.setBoldFontAsNormal) calibrator.setBoldFontAsNormal(flag);
}

void setCurrentDirectory(const char* folder)
{
    std::lock_guard lock(theStateMutex);
    // Only stores the text for workingFolderSetting; the process's own working directory is not
    // changed. A null folder resets the setting to "".
    theWorkingFolder = owned(folder);
}
