// The facade's calibrator family: the shell cannot link the calibrator, so
// this library hands the shell its exports while statics start. The viewer
// family's members stay empty here: the shell answers those itself.
//
// Booth and report members call the exports of BoothExports.h and
// ReportExports.h, which live beside this file.

#include <vector>

#include "calibration/run/exports/BoothExports.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/run/exports/ReportExports.h"
#include "shell/Facade.h"
#include "shell/ViewerExports.h"

namespace orvane {
namespace {

// Lets the shell reach the global exports through the NativeExports interface, without linking to
// them. The leading :: in each forwarding body is essential: the members share the exports' names,
// so an unqualified call would find the member itself and recurse without end. The class adds no
// state, and null or missing-calibrator handling stays in the exports.
class CalibratorFamily final : public NativeExports {
public:
    // -- the calibrator and its displays
    void calibrationPluginVersionCallback(const char* text) override { ::calibrationPluginVersionCallback(text); }
    // The export behind this has an empty body, as has the one behind pauseMeasurements, so
    // calling either changes nothing.
    void calibrationProcessStatusCallback() override { ::calibrationProcessStatusCallback(); }
    void cancelMeasurements(bool flag) override { ::cancelMeasurements(flag); }
    std::vector<std::string> displayPlugins() override { return ::displayPlugins(); }
    bool enableUIOnPatch() override { return ::enableUIOnPatch(); }
    // The pointer is passed through uncopied. It belongs to the export's buffer for the calling
    // thread and lasts until that thread asks for the same text again; the other const char*
    // status members follow the same rule, and null may come back.
    const char* getLoadedProfileStatusText() override { return ::getLoadedProfileStatusText(); }
    const char* getMeasurementStatusText() override { return ::getMeasurementStatusText(); }
    const char* getSetupMeasurementStatusText() override { return ::getSetupMeasurementStatusText(); }
    bool isDisplayConnectionValidAsync() override { return ::isDisplayConnectionValidAsync(); }
    void pauseMeasurements() override { ::pauseMeasurements(); }
    bool reloadAllDisplayProfiles(bool flag) override { return ::reloadAllDisplayProfiles(flag); }
    bool reloadDisplayProfile(bool flag) override { return ::reloadDisplayProfile(flag); }
    void resetCalibrationConnections() override { ::resetCalibrationConnections(); }
    std::vector<std::string> sensorPlugins() override { return ::sensorPlugins(); }
    bool setCalibrationParameters(const char* white, double luminance, double gamma, bool absoluteBlack, int option,
                                  bool optionFlag, const char* primaries, double contrastLuminance) override
    {
        // The two bools widen to the integers 0 and 1, whose low byte the export tests, so they
        // arrive with their value unchanged.
        return ::setCalibrationParameters(white, luminance, gamma, absoluteBlack, option, optionFlag, primaries,
                                          contrastLuminance);
    }
    bool setCurrentDisplayByIndex(int index) override { return ::setCurrentDisplayByIndex(index); }
    bool setDisplayParameters(const char* text, bool flag) override { return ::setDisplayParameters(text, flag); }
    void setDisplayPlugins(const char* const* list) override { ::setDisplayPlugins(list); }
    bool setMeasurementProcessGeneric(const char* kind, bool flag) override
    {
        // Only this generic form is offered here. A caller that comes through the family can
        // therefore set neither the process option nor the BenQ panel's native mode, which
        // setMeasurementProcess would do.
        return ::setMeasurementProcessGeneric(kind, flag);
    }
    void setSDKAlertsUIEnabled(bool on) override { ::setSDKAlertsUIEnabled(on); }
    void setSDKColorPatchUIEnabled() override { ::setSDKColorPatchUIEnabled(); }
    bool setSensorParameters(const char* text, bool flag) override { return ::setSensorParameters(text, flag); }
    void setSensorPlugins(const char* const* list) override { ::setSensorPlugins(list); }
    // Unlike the status getters, this one runs the setup each time it is called, so it should not
    // be used to poll for a text.
    const char* setupMeasurementProcessEasy() override { return ::setupMeasurementProcessEasy(); }

    // -- the viewing booth (BoothExports)
    bool calibrateViewBoothToLuminance(float luminance, int kelvin) override
    {
        // The result tells only whether the run started. Its outcome arrives later through the
        // page's own callback.
        return ::calibrateViewBoothToLuminance(luminance, kelvin);
    }
    void enableViewBoothUVMode(bool on) override { ::enableViewBoothUVMode(on); }
    bool isSelectedViewboothSameAs(const char* model) override { return ::isSelectedViewboothSameAs(model); }
    void selectViewBoothHardcopyMode(bool on) override { ::selectViewBoothHardcopyMode(on); }
    void selectViewBoothIlluminant(const char* name) override { ::selectViewBoothIlluminant(name); }
    void setViewBoothLED(bool on) override { ::setViewBoothLED(on); }
    bool selectViewBoothModel(const char* model, bool initialize) override
    {
        return ::selectViewBoothModel(model, initialize);
    }
    void setViewBoothCurrentCode(int code) override { ::setViewBoothCurrentCode(code); }
    void setViewBoothEnvironmentalOffset(int offset) override { ::setViewBoothEnvironmentalOffset(offset); }
    void turnViewBoothOff() override { ::turnViewBoothOff(); }
    void turnViewBoothOn() override { ::turnViewBoothOn(); }
    void viewboothSelectedCallback(bool selected) override { ::viewboothSelectedCallback(selected); }

    // -- reports (ReportExports)
    const char* exportReport(bool first, bool validation, const char* name) override
    {
        return ::exportReport(first, validation, name);
    }

    // -- the viewer family: answered by the shell
    void calculateSignoffCallback(const char* const*) override {}
    // A call that lands on one of these empty members is dropped without a trace, so a new viewer
    // function has to be answered in the shell before it comes this far.
    void colorFileChunkUploaded(int) override {}
    void colorFileUploadCompleted() override {}
    void colorLibUpdatedReturn() override {}
    void download4PrintURLReady(const char*) override {}
    void loginStatusCallback(const char*) override {}
    void notifyCloseProof() override {}
    void profileChunkUploaded(int) override {}
    void profileIDCreated(int) override {}
    void profileIDReturned(int) override {}
    void setImageLockedCallback(bool) override {}
    void showSplash(const char*) override {}
    void spotsUpdatedCallback() override {}
    void startDesktopViewer(const char*, int, const char*, const char*, const char*) override {}
    void streamAsFile(const char*, const char*, const char*) override {}
    void substrateFileChunkUploaded(int) override {}
    void substrateFileUploadCompleted() override {}
    void terminateDesktopViewer() override {}
    void urlNotify(const char*, const char*) override {}
    void viewVersion(char* buffer, int size) override
    {
        // Leaves an empty, terminated text, so a caller that prints the buffer does not read
        // uninitialised bytes. A null buffer or a size of 0 or less is left alone, as there is no
        // room even for the terminator.
        if (buffer && size > 0) buffer[0] = '\0';
    }
};

// Has static storage, so the address that the shell is given stays valid until the program's
// statics are destroyed.
CalibratorFamily theFamily;

} // namespace

// Hands out the same object on each call. installCalibrationExportsArea passes its address to the
// shell, which does not own it and must not delete it.
NativeExports& calibratorFamilyExports() { return theFamily; }

} // namespace orvane
