#include "shell/Facade.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>

#include "foundation/Path.h"
#include "shell/PageChannel.h"
#include "shell/detail/ShellFolders.h"

namespace orvane {

namespace {

std::atomic<NativeExports*> theExports{nullptr};

// Keeps the texts alive for the call and ends the array with a null entry.
class PlainList {
public:
    explicit PlainList(const std::vector<std::string>& list)
    {
        myPointers.reserve(list.size() + 1);
        for (const std::string& s : list) myPointers.push_back(s.c_str());
        myPointers.push_back(nullptr);
    }
    const char* const* get() const { return myPointers.data(); }

private:
    std::vector<const char*> myPointers;
};

std::string owned(const char* text) { return text ? std::string(text) : std::string(); }

} // namespace

void setNativeExports(NativeExports* exports) { theExports = exports; }
NativeExports* nativeExports() { return theExports.load(); }

ovPlugin::ovPlugin() : myProcessId(int(::getpid())) {}

bool ovPlugin::setModulePath(const std::string& path)
{
    myModulePath = path;
    replaceSeparators(myModulePath, '/');
    if (!myModulePath.empty() && myModulePath.back() == '/') myModulePath.pop_back();
    return true;
}

void ovPlugin::releaseModule() { myLoaded = false; }

void ovPlugin::print(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    facadeTraceV(format, args);
    va_end(args);
}

ovViewer::~ovViewer()
{
    releaseBrowser();
    print("releaseModule\n");
    myLoaded = false;
}

void ovViewer::releaseBrowser()
{
    std::lock_guard lock(myBrowserMutex);
    myBrowser.reset();
}

void ovViewer::releaseModule()
{
    print("releaseModule\n");
    myLoaded = false;
}

void ovViewer::setBrowser(ShellBrowserRef browser)
{
    std::lock_guard lock(myBrowserMutex);
    if (browser != myBrowser) myBrowser = std::move(browser);
}

ShellBrowserRef ovViewer::browser() const
{
    std::lock_guard lock(myBrowserMutex);
    return myBrowser;
}

std::string ovViewer::version()
{
    print("version\n");
    char buffer[64] = {};
    if (NativeExports* e = nativeExports()) e->viewVersion(buffer, int(sizeof buffer));
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

// Each member prints its name first, then calls the export when one is
// installed; without exports it gives its empty answer.
#define OV_CALL(name, fallback, ...)                                   \
    do {                                                               \
        print(#name "\n");                                             \
        NativeExports* e = nativeExports();                            \
        if (!e) return fallback;                                       \
        return e->name(__VA_ARGS__);                                   \
    } while (0)

void ovViewer::calculateSignoffCallback(const std::vector<std::string>& list)
{
    PlainList plain(list);
    OV_CALL(calculateSignoffCallback, , plain.get());
}
void ovViewer::calibrationPluginVersionCallback(const std::string& text)
{
    OV_CALL(calibrationPluginVersionCallback, , text.c_str());
}
void ovViewer::calibrationProcessStatusCallback(const std::string&)
{
    // The export takes no argument: the text goes no further.
    OV_CALL(calibrationProcessStatusCallback, );
}
void ovViewer::cancelMeasurements(bool flag) { OV_CALL(cancelMeasurements, , flag); }
void ovViewer::colorFileChunkUploaded(int chunk) { OV_CALL(colorFileChunkUploaded, , chunk); }
void ovViewer::colorFileUploadCompleted() { OV_CALL(colorFileUploadCompleted, ); }
void ovViewer::colorLibUpdatedReturn() { OV_CALL(colorLibUpdatedReturn, ); }
std::vector<std::string> ovViewer::displayPlugins() { OV_CALL(displayPlugins, {}); }
void ovViewer::download4PrintURLReady(const std::string& url) { OV_CALL(download4PrintURLReady, , url.c_str()); }
bool ovViewer::enableUIOnPatch() { OV_CALL(enableUIOnPatch, false); }

void ovViewer::enableViewBoothUVMode(bool on)
{
    print("enableViewBoothUVMode %s\n", on ? "On" : "Off");
    if (NativeExports* e = nativeExports()) e->enableViewBoothUVMode(on);
}

std::string ovViewer::exportReport(bool a, bool b, const std::string& name)
{
    print("exportReport\n");
    NativeExports* e = nativeExports();
    return e ? owned(e->exportReport(a, b, name.c_str())) : std::string();
}

std::string ovViewer::getLoadedProfileStatusText()
{
    print("getLoadedProfileStatusText\n");
    NativeExports* e = nativeExports();
    return e ? owned(e->getLoadedProfileStatusText()) : std::string();
}

std::string ovViewer::getMeasurementStatusText()
{
    print("getMeasurementStatusText\n");
    NativeExports* e = nativeExports();
    std::lock_guard lock(myStatusMutex);
    myMeasurementStatus = e ? owned(e->getMeasurementStatusText()) : std::string();
    print("%s\n", myMeasurementStatus.c_str());
    return myMeasurementStatus;
}

std::string ovViewer::getSetupMeasurementStatusText()
{
    print("getSetupMeasurementStatusText\n");
    NativeExports* e = nativeExports();
    return e ? owned(e->getSetupMeasurementStatusText()) : std::string();
}

bool ovViewer::isDisplayConnectionValidAsync() { OV_CALL(isDisplayConnectionValidAsync, false); }

bool ovViewer::isSelectedViewboothSameAs(const std::string& model)
{
    NativeExports* e = nativeExports();
    return e && e->isSelectedViewboothSameAs(model.c_str());
}

void ovViewer::loginStatusCallback(const std::string& text) { OV_CALL(loginStatusCallback, , text.c_str()); }
void ovViewer::notifyCloseProof() { OV_CALL(notifyCloseProof, ); }
void ovViewer::pauseMeasurements() { OV_CALL(pauseMeasurements, ); }
void ovViewer::profileChunkUploaded(int chunk) { OV_CALL(profileChunkUploaded, , chunk); }
void ovViewer::profileIDCreated(int id) { OV_CALL(profileIDCreated, , id); }
void ovViewer::profileIDReturned(int id) { OV_CALL(profileIDReturned, , id); }
bool ovViewer::reloadAllDisplayProfiles(bool flag) { OV_CALL(reloadAllDisplayProfiles, false, flag); }
bool ovViewer::reloadDisplayProfile(bool flag) { OV_CALL(reloadDisplayProfile, false, flag); }
void ovViewer::resetCalibrationConnections() { OV_CALL(resetCalibrationConnections, ); }

void ovViewer::selectViewBoothHardcopyMode(bool on)
{
    print("selectViewBoothHardcopyMode %s\n", on ? "On" : "Off");
    if (NativeExports* e = nativeExports()) e->selectViewBoothHardcopyMode(on);
}

void ovViewer::selectViewBoothIlluminant(const std::string& name)
{
    print("selectViewBoothIlluminant %s\n", name.c_str());
    if (NativeExports* e = nativeExports()) e->selectViewBoothIlluminant(name.c_str());
}

void ovViewer::selectViewBoothLED(bool on)
{
    myLedSelection = on;
    print("selectViewBoothLED\n");
    if (NativeExports* e = nativeExports()) e->setViewBoothLED(on);
}

bool ovViewer::selectViewBoothModel(const std::string& model, bool initialize)
{
    OV_CALL(selectViewBoothModel, false, model.c_str(), initialize);
}
std::vector<std::string> ovViewer::sensorPlugins() { OV_CALL(sensorPlugins, {}); }

bool ovViewer::setCalibrationParameters(const std::string& white, double luminance, double gamma, bool absoluteBlack,
                                        int option, bool optionFlag, const std::string& primaries)
{
    OV_CALL(setCalibrationParameters, false, white.c_str(), luminance, gamma, absoluteBlack, option, optionFlag,
            primaries.c_str(), -1.0);
}
bool ovViewer::setCurrentDisplayByIndex(int index) { OV_CALL(setCurrentDisplayByIndex, false, index); }
bool ovViewer::setDisplayParameters(const std::string& text, bool flag)
{
    OV_CALL(setDisplayParameters, false, text.c_str(), flag);
}
void ovViewer::setDisplayPlugins(const std::vector<std::string>& list)
{
    PlainList plain(list);
    OV_CALL(setDisplayPlugins, , plain.get());
}
void ovViewer::setImageLockedCallback(bool locked) { OV_CALL(setImageLockedCallback, , locked); }
bool ovViewer::setMeasurementProcessGeneric(const std::string& kind, bool flag)
{
    OV_CALL(setMeasurementProcessGeneric, false, kind.c_str(), flag);
}
void ovViewer::setSDKAlertsUIEnabled(bool on) { OV_CALL(setSDKAlertsUIEnabled, , on); }
void ovViewer::setSDKColorPatchUIEnabled() { OV_CALL(setSDKColorPatchUIEnabled, ); }
bool ovViewer::setSensorParameters(const std::string& text, bool flag)
{
    OV_CALL(setSensorParameters, false, text.c_str(), flag);
}
void ovViewer::setSensorPlugins(const std::vector<std::string>& list)
{
    PlainList plain(list);
    OV_CALL(setSensorPlugins, , plain.get());
}
void ovViewer::setViewBoothCurrentCode(int code) { OV_CALL(setViewBoothCurrentCode, , code); }
void ovViewer::setViewBoothEnvironmentalOffset(int offset) { OV_CALL(setViewBoothEnvironmentalOffset, , offset); }

std::string ovViewer::setupMeasurementProcessEasy()
{
    print("setupMeasurementProcessEasy\n");
    NativeExports* e = nativeExports();
    return e ? owned(e->setupMeasurementProcessEasy()) : std::string();
}

void ovViewer::showSplash()
{
    print("showSplash\n");
    // Splash.png ships in the resources folder; the folder is handed on whole.
    const std::string path = resourcesFolder();
    if (NativeExports* e = nativeExports()) e->showSplash(path.c_str());
}

void ovViewer::spotsUpdatedCallback() { OV_CALL(spotsUpdatedCallback, ); }

void ovViewer::startDesktopViewer(const std::string& url, int proofImageId, const std::string& viewerXml,
                                  const std::string& permissionsXml, const std::string& versionsXml)
{
    print("VIEWER startDesktopViewer selectedProofImageID=%d\n", proofImageId);
    if (NativeExports* e = nativeExports())
        e->startDesktopViewer(url.c_str(), proofImageId, viewerXml.c_str(), permissionsXml.c_str(),
                              versionsXml.c_str());
}

void ovViewer::streamAsFile(const std::string& key, const std::string& url, const std::string& path, int status)
{
    if (NativeExports* e = nativeExports()) e->streamAsFileWithStatus(key.c_str(), url.c_str(), path.c_str(), status);
}

void ovViewer::substrateFileChunkUploaded(int chunk) { OV_CALL(substrateFileChunkUploaded, , chunk); }
void ovViewer::substrateFileUploadCompleted() { OV_CALL(substrateFileUploadCompleted, ); }
void ovViewer::terminateDesktopViewer() { OV_CALL(terminateDesktopViewer, ); }
bool ovViewer::calibrateViewBoothToLuminance(double luminance, int kelvin)
{
    OV_CALL(calibrateViewBoothToLuminance, false, float(luminance), kelvin);
}
void ovViewer::turnViewBoothOff() { OV_CALL(turnViewBoothOff, ); }
void ovViewer::turnViewBoothOn() { OV_CALL(turnViewBoothOn, ); }

void ovViewer::urlNotify(const std::string& key, const std::string& url, int)
{
    // The export takes key and URL only.
    OV_CALL(urlNotify, , key.c_str(), url.c_str());
}

void ovViewer::viewboothSelectedCallback(bool selected) { OV_CALL(viewboothSelectedCallback, , selected); }

#undef OV_CALL

ovViewer& theFacade()
{
    static ovViewer facade;
    return facade;
}

} // namespace orvane
