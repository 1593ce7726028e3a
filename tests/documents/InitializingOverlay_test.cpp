// The "Initializing..." overlay of an image document: built in the layout's
// UI-objects layer, one per image, its step text, its font that follows the
// cell, and what it draws over the cell.

#include "documents/InitializingOverlay.h"

#include <gtest/gtest.h>

#include "../tiles/gpu/GLTestSupport.h"
#include "MasterLayout.h"
#include "documents/ImageDocument.h"
#include "markup/MarkupWriter.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"

namespace orvane {
namespace {

using test::MasterLayout;

std::shared_ptr<initializeObject> objectOf(const qvlImg& image)
{
    return image.initOverlay ? initializingObjectOf(*image.initOverlay) : nullptr;
}

TEST(InitializingOverlay, eachImageKeepsItsOwnOverlayInTheLayerUntilItIsReleased)
{
    const auto layout = std::make_shared<MasterLayout>();
    const auto first = makeSharedImg(layout), second = makeSharedImg(layout);
    layout->images = {first, second};
    first->showInitializingOverlay();
    second->showInitializingOverlay();
    EXPECT_FALSE(forceNoTexture()) << "raised only while the markup is written";

    const auto a = objectOf(*first), b = objectOf(*second);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->mId, b->mId) << "one id would have the layer release the first image's overlay";
    EXPECT_EQ(layout->layer()->objects().size(), 2u);
    for (const auto& object : {a, b}) {
        const auto field = object->getObjectAt(0);
        ASSERT_TRUE(field) << object->mId;
        EXPECT_EQ(field->mId, "infoText");
        EXPECT_EQ(field->getText(), "Initializing...");
        EXPECT_EQ(field->mAlign, "center");
        EXPECT_EQ(field->mWeight, "normal");
        EXPECT_EQ(field->mMaximumCount, 1000);
        EXPECT_EQ(field->mFontSize, ui::uiScaleInt(22));
        EXPECT_TRUE(object->cellRect == qvlRect{});
    }
    EXPECT_NE(initializingOverlayMarkup("x").find("notexture='true'"), std::string::npos);

    first->setStatusText("Loading Profiles...");
    EXPECT_EQ(first->initOverlay->getStatusText(), "Loading Profiles...");
    EXPECT_EQ(a->getObjectAt(0)->getText(), "Loading Profiles...");
    EXPECT_TRUE(second->initOverlay->getStatusText().empty());

    // Showing it again replaces the image's own; releasing takes it out.
    first->showInitializingOverlay();
    EXPECT_NE(objectOf(*first), a);
    EXPECT_TRUE(a->mTextFields.empty()) << "the previous one is released";
    EXPECT_EQ(layout->layer()->objects().size(), 2u);
    first->releaseInitOverlay();
    second->releaseInitOverlay();
    EXPECT_TRUE(layout->layer()->objects().empty());
    EXPECT_FALSE(first->initOverlay || second->initOverlay);
}

TEST(InitializingOverlay, withoutALayerMasterOrALayoutThereIsNone)
{
    const auto layout = std::make_shared<MasterLayout>();
    const auto image = makeSharedImg(layout);
    layout->layerMaster.reset();
    image->showInitializingOverlay();
    EXPECT_FALSE(image->initOverlay);
    image->setStatusText("Loading Profiles..."); // nothing to change

    const auto orphan = makeSharedImg(nullptr);
    orphan->showInitializingOverlay();
    EXPECT_FALSE(orphan->initOverlay);
}

class OverlayDrawing : public test::GLTest {};

TEST_F(OverlayDrawing, theFontFollowsTheCellWidthAndTheStepIsDrawnOverTheCell)
{
    constexpr int kSize = 400;
    test::Framebuffer frame(kSize, kSize);
    const auto layout = std::make_shared<MasterLayout>();
    qvlViewportRect* record = layout->layerMaster->getViewportRect();
    record->windowRect = record->rect = {0, 0, kSize, kSize};
    const auto image = makeSharedImg(layout);
    layout->images = {image};
    image->viewport.windowRect = {0, 0, kSize, kSize};
    image->showInitializingOverlay();
    const auto object = objectOf(*image);
    ASSERT_TRUE(object);
    const auto field = object->getObjectAt(0);

    struct Case {
        double width;
        int fontSize;
    };
    for (const Case c : {Case{0, ui::uiScaleInt(22)}, Case{350, ui::uiScaleInt(10)},
                         Case{1000, ui::uiScaleInt(18)}, Case{120, ui::uiScaleInt(3)}}) {
        image->initOverlay->drawInCell({0, 0, 100, c.width});
        EXPECT_EQ(field->mFontSize, c.fontSize) << c.width;
    }
    EXPECT_TRUE(object->mNoFrame);
    EXPECT_FALSE(object->mInArrangement);

    // No step yet: the cell is only white. With one, its text is black in
    // the middle of the cell.
    const auto dark = [&](int top, int bottom) {
        const auto pixels = frame.read();
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < kSize; ++x)
                if (pixels[(std::size_t(kSize - 1 - y) * kSize + std::size_t(x)) * 4] < 100) ++count;
        return count;
    };
    image->drawInitialising(50, 0, 350, kSize);
    EXPECT_EQ(dark(50, 350), 0);
    image->setStatusText("Loading Profiles...");
    image->drawInitialising(50, 0, 350, kSize);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_GT(dark(190, 240), 20) << "the step's text";
    EXPECT_EQ(dark(50, 170) + dark(260, 350), 0) << "nothing else in the cell";
    EXPECT_TRUE(object->cellRect == (qvlRect{50, 0, 350, kSize}));
    image->releaseInitOverlay();
}

} // namespace
} // namespace orvane
