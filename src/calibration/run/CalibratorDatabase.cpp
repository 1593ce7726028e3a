// The page's amendments of the display-parameter database: merges into the
// update file (and the main file when asked), removals, re-reading, booths.

#include "calibration/run/Calibrator.h"
#include "calibration/run/DisplayParams.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"

namespace orvane {
namespace {

std::string supportFolder(const std::string& resources)
{
    return (resources.empty() ? std::string() : resources + "/") + "Support/";
}

} // namespace

bool QVLCalibratorPrivate::updateDisplayParams(const std::string& definition, bool alsoMain)
{
    const std::string support = supportFolder(myResourcesFolder);
    if (!updateDisplayParamsXml(support + "update4DisplayParams.xml", definition, false, true)) {
        logToFile("calibrator.log", "updateDisplayParams failed\n");
        return false;
    }
    if (alsoMain) {
        // The file the reader loads, whatever case its name was written in.
        std::string main = findFileIgnoringCase(support + "displayParams.xml");
        if (main.empty()) main = support + "DisplayParams.xml";
        if (!updateDisplayParamsXml(main, definition, false, true)) {
            logToFile("calibrator.log", "updateDisplayParams merge failed\n");
            return false;
        }
    }
    return true;
}

bool QVLCalibratorPrivate::reloadDDCParams()
{
    resetDisplayParams();
    return readDisplayParamsAt(supportFolder(myResourcesFolder) + "DDCParams.txt");
}

bool QVLCalibratorPrivate::resetDisplayParamsEntry(const std::string& definition)
{
    if (!updateDisplayParamsXml(supportFolder(myResourcesFolder) + "update4DisplayParams.xml", definition, true, true)) {
        logToFile("calibrator.log", "resetDisplayParamsEntry failed\n");
        return false;
    }
    (void)reloadDDCParams();
    return true;
}

std::vector<std::string> QVLCalibratorPrivate::viewBoothLamps(const std::string& boothName)
{
    return boothName.empty() ? std::vector<std::string>{} : lampNamesOfViewbooth(boothName.c_str());
}

} // namespace orvane
