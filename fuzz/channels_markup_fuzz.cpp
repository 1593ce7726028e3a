// Channel names and colours from the proof, a process name in the curve
// editor's title and the colour text a pick posts, through the markup the
// channels panel and the curve editor write and the picked colour's reader,
// with no view, layer or GL (effects_actions and curve_router take the whole
// path through the panels). Whatever the names hold, every row and document
// parses as it is, each name comes back as its own text, and a name adds no
// action: each channel row posts its own index's actions and no others, and
// the editor posts what it posts with plain names.
//
// Input: parts split at NUL bytes: a flags byte (1: FX mode, 2: a real CMYK
// image, 4: even channels hidden, 8: odd channels with FX), the picked
// colour's text, the editor's title, then a name and an "R,G,B" text for
// each channel.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FuzzInputFile.h"
#include "MarkupWalk.h"
#include "channels/ChannelsPanel.h"
#include "channels/EditColorArea.h"
#include "channels/curves/SplineEditorMarkup.h"
#include "documents/ImageDocument.h"
#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"
#include "ui/UiStartup.h"
#include "viewer/Viewer.h"

using namespace orvane;

namespace {

/// The row's text of that id and its actions; false when the row does not parse as it is.
bool readRow(const std::string& row, std::string& name, std::multiset<std::string>& actions)
{
    for (const std::string& action : fuzz::markupActions(row, true)) actions.insert(action);
    return fuzz::walkMarkup(
        row,
        [&](xmlNodePtr node) {
            if (readTextAttribute(node, "id", "") == "name") name = readTextAttribute(node, "text", "");
        },
        true);
}

void checkChannelRows(qvlViewer& viewer, const std::vector<std::string>& names)
{
    std::string markup = "<root>";
    markup += channelItemsMarkup(viewer, 40);
    markup += "</root>";
    myXmlDoc rows;
    if (!rows.parse(markup, false) || !rows.document || rows.isRecovered()) __builtin_trap();
    std::size_t i = 0;
    for (xmlNodePtr node = xmlDocGetRootElement(rows.document)->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (i >= names.size() || readTextAttribute(node, "type", "") != "channelItem") __builtin_trap();
        std::string name;
        std::multiset<std::string> actions;
        if (!readRow(base64Decode(readTextAttribute(node, "content", "")), name, actions)) __builtin_trap();
        if (name != fuzz::asWritten(names[i])) __builtin_trap();
        std::string n = "(";
        n += std::to_string(i);
        n += ")";
        const std::set<std::string> own{"toggleChannelVisibility" + n, "toggleChannelFx" + n, "showChannelInfo" + n,
                                        "showEditColor" + n};
        for (const std::string& action : actions)
            if (!action.empty() && !own.count(action)) __builtin_trap();
        for (const char* always : {"toggleChannelVisibility", "showChannelInfo", "showEditColor"})
            if (!actions.count(always + n)) __builtin_trap();
        ++i;
    }
    if (i != names.size()) __builtin_trap();
}

void checkCurveEditor(qvlViewer& viewer, const std::string& title)
{
    const std::vector<std::string> labels = splineEditorChannelLabels(viewer);
    if (labels.empty() || labels.size() > viewer.getSelected()->channelNames.size() + 2) __builtin_trap();
    if (channelItemIds(labels).size() != labels.size()) __builtin_trap();
    std::vector<std::string> actions = fuzz::markupActions(splineEditorMarkup(labels, title, "10", "20", 600, 400), true);
    std::sort(actions.begin(), actions.end());
    // The editor's actions with as many plain labels, made once for each count.
    static std::map<std::size_t, std::vector<std::string>> plainActions;
    std::vector<std::string>& plain = plainActions[labels.size()];
    if (plain.empty()) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            std::string name = "Channel ";
            name += std::to_string(i);
            names.push_back(name);
        }
        plain = fuzz::markupActions(splineEditorMarkup(names, "T", "10", "20", 600, 400), true);
        std::sort(plain.begin(), plain.end());
    }
    if (actions != plain) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    installUiArea();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return -1;
    static const std::shared_ptr<qvlViewer> viewer = makeSharedViewer(makeSharedViewerInstance("fuzz"));
    const std::vector<std::string> parts = fuzz::inputParts(data, size);
    const auto at = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    const char flags = at(0).empty() ? 0 : at(0)[0];

    const std::array<float, 4> picked = parsePickedColour(at(1));
    for (const float c : picked)
        if (!std::isfinite(c)) __builtin_trap();

    viewer->setParameters(std::make_shared<ViewerParameters>());
    viewer->fxMode = flags & 1;
    auto proof = std::make_unique<ProofImage>();
    proof->proofImageID = 5;
    ProofImage& shown = *proof;
    viewer->proofParameters()->images.push_back(std::move(proof));
    viewer->currentProofImage = &shown;
    const std::shared_ptr<qvlImg> image = makeSharedImg(viewer);
    image->setProofImageId(5);
    image->isRealCMYK = flags & 2;
    for (std::size_t i = 3; i < parts.size() && image->channelNames.size() < 10; i += 2) {
        const std::string& name = parts[i];
        const std::vector<std::string> rgb = fuzz::inputParts(at(i + 1), 3);
        std::map<std::string, std::string> colour;
        for (std::size_t c = 0; c < 3 && c < rgb.size(); ++c) colour[std::string(1, "RGB"[c])] = rgb[c];
        const bool even = image->channelNames.size() % 2 == 0;
        if (even && (flags & 4)) shown.setHiddenChannel(name, true);
        if (!even && (flags & 8)) shown.setFxChannel(name, true);
        image->channelNames.push_back(name);
        image->channelColorsRGB.push_back(std::move(colour));
    }
    viewer->images.push_back(image);
    viewer->selected = image;

    checkChannelRows(*viewer, image->channelNames);
    checkCurveEditor(*viewer, at(2));

    viewer->images.clear();
    image->detach();
    viewer->selected.reset();
    viewer->currentProofImage = nullptr;
    viewer->setParameters(nullptr);
    return 0;
}
