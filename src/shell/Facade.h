#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "shell/ShellBrowser.h"

namespace orvane {

/// The exported viewer, calibrator, booth and report functions that the facade
/// calls, in their plain forms: texts as zero-terminated UTF-8, text lists as
/// null-ended arrays, a null text result meaning "no text". The library that
/// holds the exports installs one with setNativeExports(); until then the
/// facade gives every member its empty answer. Called on the caller's thread.
class NativeExports {
public:
    virtual ~NativeExports() = default;
    virtual void calculateSignoffCallback(const char* const* list) = 0;
    virtual void calibrationPluginVersionCallback(const char* text) = 0;
    virtual void calibrationProcessStatusCallback() = 0;
    /// The booth's self-calibration; false when it cannot start.
    virtual bool calibrateViewBoothToLuminance(float, int) { return false; }
    virtual void cancelMeasurements(bool flag) = 0;
    virtual void colorFileChunkUploaded(int chunk) = 0;
    virtual void colorFileUploadCompleted() = 0;
    virtual void colorLibUpdatedReturn() = 0;
    virtual std::vector<std::string> displayPlugins() = 0;
    virtual void download4PrintURLReady(const char* url) = 0;
    virtual bool enableUIOnPatch() = 0;
    virtual void enableViewBoothUVMode(bool on) = 0;
    virtual const char* exportReport(bool a, bool b, const char* name) = 0;
    virtual const char* getLoadedProfileStatusText() = 0;
    virtual const char* getMeasurementStatusText() = 0;
    virtual const char* getSetupMeasurementStatusText() = 0;
    virtual bool isDisplayConnectionValidAsync() = 0;
    virtual bool isSelectedViewboothSameAs(const char* model) = 0;
    virtual void loginStatusCallback(const char* text) = 0;
    virtual void notifyCloseProof() = 0;
    virtual void pauseMeasurements() = 0;
    virtual void profileChunkUploaded(int chunk) = 0;
    virtual void profileIDCreated(int id) = 0;
    virtual void profileIDReturned(int id) = 0;
    virtual bool reloadAllDisplayProfiles(bool flag) = 0;
    virtual bool reloadDisplayProfile(bool flag) = 0;
    virtual void resetCalibrationConnections() = 0;
    virtual void selectViewBoothHardcopyMode(bool on) = 0;
    virtual void selectViewBoothIlluminant(const char* name) = 0;
    virtual void setViewBoothLED(bool on) = 0;
    virtual bool selectViewBoothModel(const char* model, bool initialize) = 0;
    virtual std::vector<std::string> sensorPlugins() = 0;
    virtual bool setCalibrationParameters(const char* white, double luminance, double gamma, bool absoluteBlack,
                                          int option, bool optionFlag, const char* primaries,
                                          double contrastLuminance) = 0;
    virtual bool setCurrentDisplayByIndex(int index) = 0;
    virtual bool setDisplayParameters(const char* text, bool flag) = 0;
    virtual void setDisplayPlugins(const char* const* list) = 0;
    virtual void setImageLockedCallback(bool locked) = 0;
    virtual bool setMeasurementProcessGeneric(const char* kind, bool flag) = 0;
    virtual void setSDKAlertsUIEnabled(bool on) = 0;
    virtual void setSDKColorPatchUIEnabled() = 0;
    virtual bool setSensorParameters(const char* text, bool flag) = 0;
    virtual void setSensorPlugins(const char* const* list) = 0;
    virtual void setViewBoothCurrentCode(int code) = 0;
    virtual void setViewBoothEnvironmentalOffset(int offset) = 0;
    virtual const char* setupMeasurementProcessEasy() = 0;
    virtual void showSplash(const char* path) = 0;
    virtual void spotsUpdatedCallback() = 0;
    virtual void startDesktopViewer(const char* url, int proofImageId, const char* viewerXml,
                                    const char* permissionsXml, const char* versionsXml) = 0;
    virtual void streamAsFile(const char* key, const char* url, const char* path) = 0;
    /// The client's own downloads: streamAsFile with the answer's HTTP status.
    virtual void streamAsFileWithStatus(const char* key, const char* url, const char* path, int)
    {
        streamAsFile(key, url, path);
    }
    virtual void substrateFileChunkUploaded(int chunk) = 0;
    virtual void substrateFileUploadCompleted() = 0;
    virtual void terminateDesktopViewer() = 0;
    virtual void turnViewBoothOff() = 0;
    virtual void turnViewBoothOn() = 0;
    virtual void urlNotify(const char* key, const char* url) = 0;
    virtual void viewboothSelectedCallback(bool selected) = 0;
    /// Copies the viewer's version text into `buffer` ("" without a viewer).
    virtual void viewVersion(char* buffer, int size) = 0;
};

/// Installs the exports (nullptr removes them). Not owned.
void setNativeExports(NativeExports* exports);
NativeExports* nativeExports();

class ovPlugin {
public:
    ovPlugin();
    virtual ~ovPlugin() = default;
    virtual void releaseBrowser() = 0;
    virtual std::string version() = 0;
    /// Stores the path with "/" separators and no trailing "/". Always true.
    virtual bool setModulePath(const std::string& path);
    virtual void releaseModule();

    bool isModuleLoaded() const { return myLoaded; }
    const std::string& modulePath() const { return myModulePath; }

protected:
    void print(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    bool myLoaded = false;
    int myProcessId = 0;
    std::string myModulePath;
};

/// The process's one facade: every member prints its name on the "ovPlugin"
/// channel, then calls the export of the same name. It also holds the current
/// browser and the two session flags. Main thread, except where noted.
class ovViewer : public ovPlugin {
public:
    ovViewer() = default;
    ~ovViewer() override;

    void releaseBrowser() override;
    std::string version() override;
    void releaseModule() override;

    void setBrowser(ShellBrowserRef browser);
    ShellBrowserRef browser() const;

    bool isSession = false;
    bool desktopViewerStarted = false;
    bool ledSelection() const { return myLedSelection; }

    void calculateSignoffCallback(const std::vector<std::string>& list);
    void calibrationPluginVersionCallback(const std::string& text);
    void calibrationProcessStatusCallback(const std::string& text);
    /// Starts the viewing booth's self-calibration; its end reaches the page later.
    bool calibrateViewBoothToLuminance(double luminance, int kelvin);
    void cancelMeasurements(bool flag);
    void colorFileChunkUploaded(int chunk);
    void colorFileUploadCompleted();
    void colorLibUpdatedReturn();
    std::vector<std::string> displayPlugins();
    void download4PrintURLReady(const std::string& url);
    bool enableUIOnPatch();
    void enableViewBoothUVMode(bool on);
    std::string exportReport(bool a, bool b, const std::string& name);
    std::string getLoadedProfileStatusText();
    /// Safe from several threads at once: each caller gets a whole text.
    std::string getMeasurementStatusText();
    std::string getSetupMeasurementStatusText();
    bool isDisplayConnectionValidAsync();
    bool isSelectedViewboothSameAs(const std::string& model);
    void loginStatusCallback(const std::string& text);
    void notifyCloseProof();
    void pauseMeasurements();
    void profileChunkUploaded(int chunk);
    void profileIDCreated(int id);
    void profileIDReturned(int id);
    bool reloadAllDisplayProfiles(bool flag);
    bool reloadDisplayProfile(bool flag);
    void resetCalibrationConnections();
    void selectViewBoothHardcopyMode(bool on);
    void selectViewBoothIlluminant(const std::string& name);
    void selectViewBoothLED(bool on);
    bool selectViewBoothModel(const std::string& model, bool initialize);
    std::vector<std::string> sensorPlugins();
    bool setCalibrationParameters(const std::string& white, double luminance, double gamma, bool absoluteBlack,
                                  int option, bool optionFlag, const std::string& primaries);
    bool setCurrentDisplayByIndex(int index);
    bool setDisplayParameters(const std::string& text, bool flag);
    void setDisplayPlugins(const std::vector<std::string>& list);
    void setImageLockedCallback(bool locked);
    bool setMeasurementProcessGeneric(const std::string& kind, bool flag);
    void setSDKAlertsUIEnabled(bool on);
    void setSDKColorPatchUIEnabled();
    bool setSensorParameters(const std::string& text, bool flag);
    void setSensorPlugins(const std::vector<std::string>& list);
    void setViewBoothCurrentCode(int code);
    void setViewBoothEnvironmentalOffset(int offset);
    std::string setupMeasurementProcessEasy();
    void showSplash();
    void spotsUpdatedCallback();
    void startDesktopViewer(const std::string& url, int proofImageId, const std::string& viewerXml,
                            const std::string& permissionsXml, const std::string& versionsXml);
    /// `status`: the answer's HTTP status, 0 when none came.
    void streamAsFile(const std::string& key, const std::string& url, const std::string& path, int status = 0);
    void substrateFileChunkUploaded(int chunk);
    void substrateFileUploadCompleted();
    void terminateDesktopViewer();
    void turnViewBoothOff();
    void turnViewBoothOn();
    void urlNotify(const std::string& key, const std::string& url, int code);
    void viewboothSelectedCallback(bool selected);

private:
    mutable std::mutex myBrowserMutex;
    ShellBrowserRef myBrowser;
    bool myLedSelection = false;
    std::mutex myStatusMutex;
    std::string myMeasurementStatus;
};

/// The process's facade object.
ovViewer& theFacade();

} // namespace orvane
