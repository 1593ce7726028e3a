#pragma once

// The channels area's tests share: a viewer made as the shell makes it over
// a real layer master with its UI layer (ViewerObjectSupport.h), the
// channels parts installed on it, server processes, and real image
// documents whose views record the tone curves they are given.

#include <memory>
#include <string>
#include <vector>

#include "DrawingFakes.h"
#include "ViewerObjectSupport.h"
#include "channels/ChannelsFeatures.h"
#include "channels/curves/PrintProcessEditor.h"
#include "channels/curves/SplineEditorDialog.h"
#include "documents/ImageDocument.h"
#include "panels/InfoPanel.h"
#include "session/PrintProcess.h"
#include "shell/SessionWiring.h"
#include "shell/ViewerInstance.h"
#include "viewer/ActionRouter.h"

namespace orvane::test {

/// A process of that name whose keys have these texts.
inline std::unique_ptr<PrintProcess> processOf(const std::string& name,
                                               const std::vector<std::pair<std::string, std::string>>& curves = {})
{
    auto process = std::make_unique<PrintProcess>();
    process->name = name;
    for (const auto& [key, text] : curves) process->curves[key] = text;
    return process;
}

/// A curve text of (x, y) pairs.
inline std::string curveText(const std::vector<CurvePoint>& points) { return curvePointsToText(points); }

struct ChannelsFixture : ViewerFixture {
    ChannelsFixture()
    {
        installSessionModel();
        setCurrentViewerInstance(instance);
        parts = makeChannelsParts(viewer);
        viewer->addFeaturePart({parts.features, parts.panels});
        viewer->proofParameters()->permissions.CanEditSourceProfile = true;
        viewer->proofParameters()->defaultPrintProcess = "Offset/Gravure";
        viewer->proofParameters()->serverURL = "http://server";
    }
    ~ChannelsFixture()
    {
        for (const auto& image : images) image->detach();
        viewer->images.clear();
        setCurrentViewerInstance(nullptr);
        uninstallSessionModel();
    }

    PrintProcessEditor& editor() { return *parts.editor; }
    std::shared_ptr<qvlSplineEditorDialog> dialog() { return parts.editor->getSplineEditorDialog(); }
    ServerPrefs& prefs() { return viewer->proofParameters()->serverPrefs; }
    void addStored(std::unique_ptr<PrintProcess> process) { prefs().printProcesses.append(std::move(process)); }

    /// A proof image and its document with these channels, in the layout.
    std::shared_ptr<qvlImg> addImage(int id, const std::vector<std::string>& channels, bool realCMYK = true,
                                     const std::string& process = "")
    {
        ProofImage& proof = addProofImage(id, 100, 100);
        proof.printProcess.name = process;
        auto image = makeSharedImg(viewer);
        image->setProofImageId(id);
        image->channelNames = channels;
        image->isRealCMYK = realCMYK;
        auto view = std::make_shared<DrawingView>();
        sources.push_back(std::make_unique<PatternProvider>(64, 64, 64, 1, int(std::max<std::size_t>(4, channels.size())), 8));
        view->holdImage(*sources.back(), channels.size() > 4 ? 4 : 2);
        image->imageView = view;
        views.push_back(view);
        images.push_back(image);
        viewer->images.push_back(image);
        return image;
    }
    /// The image becomes the selected one and its proof image the current one.
    void select(const std::shared_ptr<qvlImg>& image)
    {
        viewer->selected = image;
        viewer->currentProofImage = findProofImageById(viewer->proofParameters(), image->proofImageId);
    }
    ProofImage& proof(int id) { return *findProofImageById(viewer->proofParameters(), id); }
    void route(const std::string& action) { viewerActionRouter(viewer, action, 0, 0); }
    /// The info panel, built.
    std::shared_ptr<qvlInfoPanel> buildInfoPanel()
    {
        parts.info->createInfoPanel();
        return parts.info->getInfoPanel();
    }
    /// Image 41, CMYK, of the stored process "Demo", whose "All" curve has
    /// five points (the middle one 15 -> 30), selected, with the info panel
    /// built and the curve editor open on it.
    std::shared_ptr<qvlImg> openFivePointCurveEditor()
    {
        addStored(test::processOf("Demo", {{"All", test::curveText({{0, 0}, {10, 10}, {15, 30}, {20, 20}, {100, 100}})}}));
        const std::shared_ptr<qvlImg> image = addImage(41, {"Cyan", "Magenta", "Yellow", "Black"}, true, "Demo");
        select(image);
        buildInfoPanel();
        editor().openCurveEditor(false);
        return image;
    }
    int scriptsHolding(const std::string& text) const
    {
        int n = 0;
        for (const std::string& s : scripts) n += s.find(text) != std::string::npos;
        return n;
    }

    ChannelsParts parts;
    std::vector<std::unique_ptr<PatternProvider>> sources;
    std::vector<std::shared_ptr<DrawingView>> views;
    std::vector<std::shared_ptr<qvlImg>> images;
};

} // namespace orvane::test
