#pragma once

// An images layout for the layout's tests: the real list, grid, window and
// frame code, with the viewer's hooks recording their calls, a session of
// proof images, and images placed straight into the grid.

#include <memory>
#include <string>
#include <vector>

#include "DocumentFakes.h"
#include "documents/ImageDocument.h"
#include "documents/ImagesLayout.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"

namespace orvane::test {

class TestLayout : public qvlImagesLayout {
public:
    explicit TestLayout(ViewerInstancePtr instance = makeSharedViewerInstance("Viewer"))
        : qvlImagesLayout(std::move(instance))
    {
    }

    std::vector<std::string> calls;
    std::unique_ptr<ViewerParameters> session = std::make_unique<ViewerParameters>();

    ViewerParameters* getViewerParameters() override { return session.get(); }
    void updateImageControls() override { calls.push_back("updateImageControls"); }
    void updateLinkImagesButton() override { calls.push_back("updateLinkImagesButton"); }
    void attachImageView(const std::shared_ptr<qvlImg>& image) override
    {
        calls.push_back("attachImageView " + std::to_string(image ? image->cellIndex : -1));
    }
    void onLayoutCleared() override { calls.push_back("onLayoutCleared"); }
    void refreshDisplayState() override { calls.push_back("refreshDisplayState"); }
    void updateCalibrateButtonLight() override { calls.push_back("updateCalibrateButtonLight"); }
    void layoutPanels() override { calls.push_back("layoutPanels"); }

    ProofImage& addProofImage(std::int32_t id, bool clone = false)
    {
        auto proof = std::make_unique<ProofImage>();
        proof->proofImageID = id;
        proof->isClone = clone;
        session->images.push_back(std::move(proof));
        return *session->images.back();
    }

    /// An image appended at (row, column), not yet normalised.
    std::shared_ptr<RecordingImage> put(int row, int column, int proofIndex = 0)
    {
        auto image = std::make_shared<RecordingImage>(std::static_pointer_cast<qvlImagesLayout>(LayoutDownloads::shared_from_this()));
        image->row = row;
        image->column = column;
        image->proofIndex = proofIndex;
        image->cacheFolder = "/tmp/opened"; // an opened image, not a placeholder
        images.push_back(image);
        return image;
    }
    /// The cells of a frame of that size, stored in the images.
    void layOut(double height, double width)
    {
        layoutArea = {0, 0, height, width};
        PositionsGuard lock(*this);
        updateCellRects();
    }
    /// "r,c#cell" per entry in list order, "f" after a filler, "d" after a drop target.
    std::string grid() const
    {
        std::string text;
        for (const auto& image : images) {
            if (!text.empty()) text += " ";
            if (!image) {
                text += "-";
                continue;
            }
            text += std::to_string(image->row) + "," + std::to_string(image->column) + "#" +
                    std::to_string(image->cellIndex);
            if (image->filler) text += "f";
            if (image->dropTarget) text += "d";
        }
        return text;
    }
    bool called(const std::string& call) const
    {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
};

inline std::shared_ptr<TestLayout> makeTestLayout() { return std::make_shared<TestLayout>(); }

inline bool wasClosed(const RecordingImage& image)
{
    for (const auto& call : image.calls)
        if (call == "disableOverdraw") return true;
    return false;
}

} // namespace orvane::test
