/*
 * Places each display's rectangle in a picture of the desktop, and loads the display-parameters
 * file at most once unless forced. The arrangement is a fresh snapshot from the display list, and
 * the fitting is pure arithmetic on it. The load picks a folder, remembers it, and hands the
 * file's path to a reader installed from elsewhere, so this code needs no knowledge of the file's
 * format.
 */
#include "viewer/DisplayArrangement.h"

#include <mutex>

#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "shell/ClientStore.h"
#include "shell/PageChannel.h"

namespace orvane {

namespace {

bool theDisplayParamsLoaded = false;
std::string theDisplayParamsFolder;

// Guards theReader only; the loaded flag and the folder are used without it.
std::mutex theReaderMutex;
DisplayParamsReader theReader;

DisplayParamsReader installedReader()
{
    // The copy lets the reader run after the lock is released, so a slow read does not block
    // setDisplayParamsReader.
    std::lock_guard lock(theReaderMutex);
    return theReader;
}

} // namespace

displayArrangement getDisplayArrangement()
{
    displayArrangement arrangement;
    registerDisplay(arrangement);
    return arrangement;
}

std::vector<DisplayRect> displayRectsToView(const displayArrangement& arrangement, int viewWidth, int viewHeight)
{
    std::vector<DisplayRect> rects;
    if (viewHeight == 0) return rects;
    const DisplayRect& b = arrangement.bounds;
    const double H = b.bottom - b.top;
    const double W = b.right - b.left;
    if (H == 0) return rects;

    // The precision of each step is kept as the dialog has always drawn it.
    const float a = float(viewWidth) / float(viewHeight);
    const float c = float(W / H);
    // Only one of the two margins becomes non-zero: m pads the sides of a picture wider than the
    // desktop, n the top and bottom otherwise. A 3840 x 1080 desktop in a 400 x 300 picture gives
    // n = 900, so paddedH is 2880 and a full-height display spans 0.3125 to 0.6875.
    float m = 0, n = 0;
    if (a > c)
        m = float(double(a / c - 1) * W * 0.5);
    else
        n = float(double(c / a - 1) * H * 0.5);
    const double paddedW = W + 2.0 * m, paddedH = H + 2.0 * n;
    for (const displayArrangementEntry& entry : arrangement.entries) {
        const DisplayRect& r = entry.rect;
        rects.push_back({(r.top - b.top + n) / paddedH, (r.left - b.left + m) / paddedW,
                         (r.bottom - b.top + n) / paddedH, (r.right - b.left + m) / paddedW});
    }
    return rects;
}

bool loadDisplayParams(const std::string& resourcesFolder, bool force)
{
    if (theDisplayParamsLoaded && !force) return true;
    std::string folder = resourcesFolder;
    if (folder.empty()) folder = appResourcesFolder();
    if (folder.empty()) folder = viewerResourcesFolder();
    // Stored before the file is looked for, so displayParamsResourcesFolder names the folder of
    // the last attempt even if that attempt fails.
    theDisplayParamsFolder = folder;

    myPath path;
    path.setFolder(folder + "/Support");
    path.setBaseName("DisplayParams.xml");
    if (path.exists()) {
        const DisplayParamsReader reader = installedReader();
        if (!reader) {
            debugPrint(stderr, "DisplayParams.xml: no reader installed for %s\n", path.fullPath().c_str());
            return false;
        }
        reader(path.fullPath());
        theDisplayParamsLoaded = true;
        return true;
    }
    debugPrint(stderr, "DisplayParams.xml not found in resources folder: %s\n", path.fullPath().c_str());
    return false;
}

std::string displayParamsResourcesFolder() { return theDisplayParamsFolder; }

void setDisplayParamsReader(DisplayParamsReader reader)
{
    std::lock_guard lock(theReaderMutex);
    theReader = std::move(reader);
}

void resetDisplayParamsForTest()
{
    theDisplayParamsLoaded = false;
    theDisplayParamsFolder.clear();
}

} // namespace orvane
