// The measurement patch's overlay shows the page's translations. Built with
// any texts, its elements must read back through the markup reader as
// written: the same ids in the same order, the buttons' actions untouched,
// every text field where it belongs and each label the translation itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CloseStderr.h"
#include "calibration/run/patch/PatchOverlay.h"
#include "colour/DisplayList.h"
#include "foundation/ApplicationServices.h"
#include "markup/UIObjectsLayer.h"
#include "platform/Displays.h"
#include "platform/FakeDisplays.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"

using namespace orvane;

namespace {

// The position decides which input line translates a key, so reordering or inserting keys changes
// what saved inputs exercise.
const char* const kKeys[] = {"Click Continue",
                             "Writing LUT",
                             "CANCEL",
                             "PAUSE",
                             "CONTINUE",
                             "...",
                             "Measuring...",
                             "Make sure the sensor is in the correct position",
                             "Connection Error",
                             "Make sure the display USB cable is properly connected to the computer"};

// Compared whole with elementIds(), so an element added, dropped or moved in the overlay needs the
// same change here.
const std::vector<std::string> kIds{"dialogBody",     "borderHighButton", "lutProgress", "borderLowButton",
                                    "cancelButton",   "continueButton",   "measLEDOff",  "measLEDRed",
                                    "measLED",        "measLEDWhite",     "alertMessage", "usbErrorBox"};

// Made once in the initializer and shared by all inputs, so each input has to leave its objects
// layer empty, as the last check demands.
std::shared_ptr<qvlLayerMaster> theMaster;

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

// The element's markup read by a fresh box of the reader.
std::shared_ptr<qvlUIObjectRect> reread(const std::shared_ptr<qvlUIObjectsLayer>& layer, const std::string& markup)
{
    auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(layer->createObject("rect"));
    check(box != nullptr);
    box->mId = "reread";
    box->loadFromMarkup(markup);
    // The root box is tested because loadFromMarkup answers true even for a failed parse.
    check(box->findRootBox() != nullptr);
    return box;
}

// Traps when the box has no field of that id, so a missing label cannot pass for an empty one.
std::string fieldText(const std::shared_ptr<qvlUIObjectRect>& box, const std::string& id)
{
    const auto field = box->getObjectById(id);
    check(field != nullptr);
    return field->getText();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::closeTargetStderr(argc, argv);
    // The fake backend has to be in place before the refresh, which then lists its single 1280 by
    // 900 head instead of the machine's displays.
    platform::setDisplayBackend(std::make_shared<platform::FakeDisplayBackend>(
        std::vector{platform::FakeDisplayBackend::head(1, 0, 0, 1280, 900, true)}));
    getDisplayList().refresh(true);
    theMaster = makeSharedLayerMaster(nullptr, nullptr);
    theMaster->createUIObjectsLayer(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 14)) return -1;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Line n translates key n (modulo the keys); a line may hold any byte but a line break.
    std::vector<std::string> lines;
    std::size_t start = 0, key = 0;
    // "A\nB" gives "Click Continue=A" and "Writing LUT=B"; an eleventh line goes to the first key
    // again. With <=, empty input still gives one line with an empty translation, and so does the
    // end of a text that closes with a line break. Without a further break, end is the text's size
    // and start passes it, which ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(std::string(kKeys[key++ % std::size(kKeys)]) + "=" + text.substr(start, end - start));
        start = end + 1;
    }
    // The checks below take their expected labels from translateString, not from these lines, so
    // they hold however the parser treats repeated keys or odd bytes.
    parseTranslationSet(lines, "fuzz");

    PatchOverlay overlay;
    overlay.setLayerMaster(theMaster);
    PatchOverlayParams params;
    params.width = 600;
    params.height = 400;
    params.lutProgress = true;
    // Even and odd input sizes select types 0 and 1; the expected ids are the same for both.
    params.bottomProgressType = size % 2;
    overlay.setParams(params);
    // Replaces the overlay's wait with nothing, so that no input spends time sleeping.
    overlay.setSleep([](int) {});
    check(overlay.buildOverlay());
    check(overlay.elementIds() == kIds);

    const auto layer = theMaster->getUIObjectsLayer();
    for (const std::string& id : kIds) {
        const auto element = overlay.findOverlayElement(id);
        // The overlay and the layer must both find the very same object under the id, not merely
        // equal ones.
        check(element && element->mId == id && layer->findObject(id) == element);
    }
    const auto cancel = reread(layer, overlay.elementMarkup("cancelButton"));
    check(cancel->mOnClick == "cancel" && fieldText(cancel, "label") == translateString("CANCEL"));
    const auto next = reread(layer, overlay.elementMarkup("continueButton"));
    check(next->mOnClick == "continue" && fieldText(next, "label") == translateString("CONTINUE"));
    const auto status = reread(layer, overlay.elementMarkup("borderHighButton"));
    check(fieldText(status, "progressText") == translateString("..."));
    const auto lut = reread(layer, overlay.elementMarkup("lutProgress"));
    check(fieldText(lut, "lutProgressText") == translateString("Writing LUT"));
    const auto usb = reread(layer, overlay.elementMarkup("usbErrorBox"));
    // The error box and the alert below are built hidden, yet their markup already carries their
    // texts.
    check(!usb->isVisible() && fieldText(usb, "usbTitle") == translateString("Connection Error"));
    const auto alert = reread(layer, overlay.elementMarkup("alertMessage"));
    check(!alert->isVisible() && alert->mOnClick.empty() && alert->mTextFields.size() == 1);
    // The reread boxes were created in the shared layer, so they are released before it is checked
    // for being empty.
    for (const auto& box : {cancel, next, status, lut, usb, alert}) box->release();

    // The texts the buttons change stay what they are too.
    overlay.onAction("pause");
    // The button names the next possible action: after a pause it offers continue, and after
    // continuing it offers pause again.
    check(overlay.findOverlayElement("continueButton")->mOnClick == "continue");
    overlay.onAction("continue");
    check(overlay.findOverlayElement("continueButton")->mOnClick == "pause");
    // The label set by this change has a leading space, unlike the "CONTINUE" label of the freshly
    // built button.
    check(fieldText(overlay.findOverlayElement("continueButton"), "label") == " " + translateString("PAUSE"));
    overlay.setMeasureProgress(3, 10);
    overlay.setLutProgress(9, 10);
    overlay.release();
    // Anything still listed here would carry over into the next input's overlay and its lookups by
    // id.
    check(layer->objects().empty());
    return 0;
}
