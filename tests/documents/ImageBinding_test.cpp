// An image's binding into its layer master, its channels, FX state, print
// process, tone curves and second source.

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "DrawingFakes.h"
#include "markup/UIObjectsLayer.h"
#include "platform/GLContext.h"
#include "ui/objects/UIObject.h"
#include "../tiles/RendererFixtures.h"
#include "ui/layers/AnnotationsLayer.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {
namespace {

using test::DrawnImage;

bool has(const test::DebugCapture& debug, const std::string& text) { return debug.has(text); }

TEST(ImageBinding, bindsItsMasterAndUnbindingKeepsOnlyTheDownloadSlot)
{
    DrawnImage drawn;
    test::DebugCapture debug;
    // Set before the binding, which passes the folder on to the master.
    drawn.image->resourcesFolder = "/res/folder";
    drawn.image->enableOverdraw();

    // The image holds its master weakly. This strong reference keeps it in existence to the end of
    // the test, so that its slots can still be read after unbinding.
    const auto master = drawn.image->layerMaster.lock();
    ASSERT_TRUE(master);
    EXPECT_EQ(master->name, "viewerLayout");
    EXPECT_EQ(master->view.lock(), drawn.view->shellView());
    EXPECT_EQ(drawn.view->attached, master);
    // The number is stored as text with six decimals, and the log line is compared with the same
    // text.
    EXPECT_EQ(master->getGlobalProperty("imageDPI", ""), "72.000000") << "no provider: 72 dpi";
    EXPECT_TRUE(has(debug, "SAVING DPI=72.000000\n"));
    EXPECT_TRUE(has(debug, "in new Img enableOverdraw\n"));
    EXPECT_TRUE(has(debug, "out of Img enableOverdraw\n"));
    EXPECT_EQ(master->resourcesFolder(), "/res/folder");
    EXPECT_TRUE(drawn.layout->called("addImageNote"));

    const auto annotations = master->getAnnotationsLayer();
    ASSERT_TRUE(annotations);
    ASSERT_TRUE(master->getUIObjectsLayer());
    EXPECT_TRUE(annotations->pixelInfoCallback().function);
    // Each slot pairs a function with a weak owner. The owners differ: the view answers for
    // pixels, the image for notes, preview and visible area, and the layout for fetching.
    EXPECT_EQ(annotations->pixelInfoCallback().owner.lock(), drawn.view);
    EXPECT_EQ(annotations->noteToolCallback().owner.lock(), drawn.image);
    EXPECT_TRUE(annotations->clipboardCallback().function);
    EXPECT_TRUE(master->hasActionReceiver());
    EXPECT_EQ(master->imageFetchProvider().owner.lock(), drawn.layout);
    EXPECT_EQ(master->previewProvider().owner.lock(), drawn.image);
    EXPECT_EQ(master->visibleAreaProvider().owner.lock(), drawn.image);
    // Asserted rather than expected, because the slot is called next and an empty function would
    // throw.
    ASSERT_TRUE(master->fourthViewCallback().function);

    // The image-rectangle slot links the other images; the event slot pokes the layout.
    master->fourthViewCallback().function(drawn.image);
    ASSERT_EQ(drawn.layout->synced.size(), 1u);
    EXPECT_EQ(drawn.layout->synced[0], drawn.image);
    master->setNeedsDisplay();
    master->sendRedraw();
    // setNeedsDisplay() followed by sendRedraw() goes through the event slot into the layout,
    // which the fake notes as "isUIBusy".
    EXPECT_TRUE(drawn.layout->called("isUIBusy"));

    // The second binding reuses the master.
    debug.clear();
    drawn.image->enableOverdraw();
    EXPECT_EQ(drawn.image->layerMaster.lock(), master);
    // The first binding logs "in new Img enableOverdraw", this one "in Img enableOverdraw".
    // Neither text contains the other, so together with the cleared log this shows which way was
    // taken.
    EXPECT_TRUE(has(debug, "in Img enableOverdraw\n"));

    drawn.image->disableOverdraw();
    EXPECT_TRUE(has(debug, "clear setMainThreadEventCallback in qvlImg::disableOverdraw()\n"));
    EXPECT_FALSE(annotations->pixelInfoCallback().function);
    EXPECT_FALSE(annotations->clipboardCallback().function);
    EXPECT_FALSE(annotations->noteToolCallback().function);
    EXPECT_FALSE(master->hasActionReceiver());
    EXPECT_FALSE(master->previewProvider().function);
    EXPECT_FALSE(master->visibleAreaProvider().function);
    EXPECT_FALSE(master->fourthViewCallback().function);
    EXPECT_TRUE(master->imageFetchProvider().function) << "the download slot stays";
    // The redraw before the unbinding already left an "isUIBusy" entry; without clearing the list
    // the last check would find that one.
    drawn.layout->calls.clear();
    master->setNeedsDisplay();
    master->sendRedraw();
    // The event slot was emptied too, so the same two calls that reached the layout before now end
    // in the master.
    EXPECT_FALSE(drawn.layout->called("isUIBusy"));
}

// The viewer thread binds its image again (each set-up that finishes does)
// while the main loop's pass goes over the instance's masters: it sends their
// redraw requests through the event slot, and a widget window's frame looks
// its master up among them by its view.
TEST(ImageBinding, bindingAgainWhileTheMainLoopPassesOverTheMasters)
{
    DrawnImage drawn;
    drawn.image->enableOverdraw();
    const auto master = drawn.image->layerMaster.lock();
    ASSERT_TRUE(master);
    const ViewerInstancePtr instance = drawn.layout->instance;
    // Belongs to no master, so looking it up has to give null at any moment, also while the other
    // thread is binding.
    const auto widgetView = std::make_shared<ShellView>();
    std::atomic<bool> bound{false};
    std::thread viewer([&] {
        master->takeUIThread();
        // Repeated to give the two threads many chances to meet; a single binding could be over
        // before the first pass begins.
        for (int i = 0; i < 300; ++i) drawn.image->enableOverdraw();
        master->giveUIThreadBack();
        // Set last, after the master's UI thread has been given back, so the loop below goes on
        // for as long as binding is under way.
        bound = true;
    });
    while (!bound) {
        for (const ShellLayerMasterRef& listed : instance->layerMasters()) {
            // Used without a check for null: the one master listed here is the image's own, which
            // is a qvlLayerMaster.
            const auto each = std::dynamic_pointer_cast<qvlLayerMaster>(listed);
            each->setNeedsDisplay();
            each->flushDisplayRequest();
        }
        EXPECT_EQ(instance->getLayerMaster(widgetView), nullptr);
    }
    viewer.join();
    EXPECT_EQ(instance->getLayerMaster(drawn.view->shellView()), master) << "still the image view's master";
    // After 301 bindings there is still one entry. A binding that added its master again would
    // make each pass longer.
    EXPECT_EQ(instance->layerMasters().size(), 1u);
    master->setNeedsDisplay();
    master->flushDisplayRequest();
    EXPECT_TRUE(drawn.layout->called("isUIBusy")) << "the redraw reaches the layout";
}

TEST(ImageBinding, withoutAViewOrViewerInstanceNothingIsBound)
{
    DrawnImage drawn;
    drawn.layout->instance = nullptr;
    drawn.image->enableOverdraw();
    EXPECT_TRUE(drawn.image->layerMaster.expired());
    // Now the view is missing as well; binding has to return quietly in this state too.
    drawn.image->imageView = nullptr;
    drawn.image->enableOverdraw();
    EXPECT_TRUE(drawn.image->layerMaster.expired());
    // Must cope with a master that was never there: the weak reference locks to null.
    drawn.image->disableOverdraw(); // nothing to clear
}

TEST(ImageBinding, theNavigationFollowsTheSettingForTheSelectedImage)
{
    DrawnImage drawn;
    drawn.layout->navigation = true;
    drawn.image->serverFolder = "http://server/Images/5.tiles";
    drawn.image->enableOverdraw();
    const auto objects = drawn.image->layerMaster.lock()->getUIObjectsLayer();
    // The objects layer comes with the master, so a type can be registered only after a first
    // binding. A plain object will do, because the test only asks whether one is there.
    objects->registerObjectType("navigation", [](const std::shared_ptr<qvlLayerMaster>& master) {
        return std::make_shared<qvlUIObject>(master, nullptr);
    });
    EXPECT_FALSE(objects->findObject("navigation")) << "not the selected image";

    drawn.layout->selected = drawn.image;
    // The selection changed after the first binding; binding again picks it up and makes the
    // object.
    drawn.image->enableOverdraw();
    EXPECT_TRUE(objects->findObject("navigation"));
    // Takes effect at once, without another binding.
    drawn.image->setNavigationVisible(false);
    EXPECT_FALSE(objects->findObject("navigation"));
}

TEST(ImageBinding, fxIsRefusedForImagesWithoutSpotsAndForClones)
{
    struct Case {
        bool fxView, spots, clone;
        const char* alert; // none: the state is taken
    };
    // The last case shows that the two refusals apply only in the FX view: an image without spots
    // that is also a clone is accepted when that view is off.
    for (const Case& c : {Case{true, false, false, "Image requires spot"},
                          Case{true, true, true, "Select original image instead of clone"},
                          Case{true, true, false, nullptr}, Case{false, false, true, nullptr}}) {
        SCOPED_TRACE(std::string(c.fxView ? "fx view" : "image view") + (c.spots ? " spots" : "") +
                     (c.clone ? " clone" : ""));
        DrawnImage drawn;
        // Id 7 is the one DrawnImage gives its image, which is how the image finds this entry and
        // its clone mark.
        drawn.layout->addProofImage(7).isClone = c.clone;
        drawn.layout->fxView = c.fxView;
        drawn.image->hasSpotChannels = c.spots;
        drawn.image->setFXState(true);
        if (c.alert) {
            EXPECT_FALSE(drawn.image->fxOn);
            ASSERT_EQ(drawn.layout->alerts.size(), 1u);
            EXPECT_EQ(drawn.layout->alerts[0], c.alert);
            EXPECT_TRUE(drawn.layout->called("setShowPanel 0 1"));
            // A refusal also sets the toggle back. Otherwise it would look switched on while fxOn
            // is still false.
            EXPECT_TRUE(drawn.layout->called("setObjectAttribute fxtoggle selected false"));
        } else {
            EXPECT_TRUE(drawn.image->fxOn);
            EXPECT_TRUE(drawn.layout->alerts.empty());
        }
    }
}

TEST(ImageBinding, onlyAChangedPrintProcessClearsTheOptimisedCache)
{
    DrawnImage drawn;
    drawn.layout->addProofImage(7).imageLocation = "Images/5.tiles";
    test::DebugCapture debug;
    // There is no earlier process to differ from, so the first call only stores the name. The
    // second brings the same name and the third, "Gravure", is the first real change.
    drawn.image->onPrintProcessChanged("Offset");
    drawn.image->onPrintProcessChanged("Offset");
    EXPECT_FALSE(drawn.layout->called("clearImageOptimizedCache Images/5.tiles")) << "first call and same name";
    drawn.image->onPrintProcessChanged("Gravure");
    EXPECT_TRUE(drawn.layout->called("clearImageOptimizedCache Images/5.tiles"));
    EXPECT_TRUE(has(debug, "clearing image optimized cache after print process change\n"));
    EXPECT_EQ(drawn.image->printProcessName, "Gravure");
}

TEST(ImageBinding, channelVisibilityIgnoresIndicesOutOfRange)
{
    DrawnImage drawn;
    drawn.image->channelVisible = {true, true, true, true};
    // With four channels the valid indices are 0 to 3, so -1 and 4 are the nearest ones outside on
    // either side.
    drawn.image->setChannelVisible(-1, false);
    drawn.image->setChannelVisible(4, false);
    EXPECT_EQ(drawn.image->channelVisible, (std::vector<bool>{true, true, true, true}));
    // An ignored index does not reach the view either, which spares it needless colour work.
    EXPECT_TRUE(drawn.view->shownChannels.empty());
    EXPECT_FALSE(drawn.image->isChannelVisible(-1));
    EXPECT_FALSE(drawn.image->isChannelVisible(4));

    drawn.image->setChannelVisible(1, false);
    ASSERT_EQ(drawn.view->shownChannels.size(), 1u);
    // The view is given the full list of visible channels, not the change: hiding 1 out of 0 to 3
    // leaves 0, 2 and 3.
    EXPECT_EQ(drawn.view->shownChannels[0], (std::vector<int>{0, 2, 3}));
    EXPECT_FALSE(drawn.image->isChannelVisible(1));
}

TEST(ImageBinding, channelNamesAnswerRgbAndUnused)
{
    struct Case {
        std::vector<std::string> names;
        bool rgb;
    };
    // It takes exactly these three names in this order; the same names reversed, a fourth name or
    // a lacking one all answer false.
    for (const Case& c : {Case{{"Red", "Green", "Blue"}, true}, Case{{"Blue", "Green", "Red"}, false},
                          Case{{"Red", "Green", "Blue", "Black"}, false}, Case{{"Red", "Green"}, false}}) {
        DrawnImage drawn;
        drawn.image->channelNames = c.names;
        EXPECT_EQ(drawn.image->isRGBChannelSet(), c.rgb) << c.names.size() << " " << c.names[0];
    }
    DrawnImage drawn;
    // The name only has to begin with "unused", whatever follows it.
    drawn.image->channelNames = {"Cyan", "unused 2", "unusedX"};
    EXPECT_FALSE(drawn.image->isChannelUnused(0));
    EXPECT_TRUE(drawn.image->isChannelUnused(1));
    EXPECT_TRUE(drawn.image->isChannelUnused(2));
    // There are three names, so 3 is just past the end. Such an index answers false instead of
    // reading outside the list.
    EXPECT_FALSE(drawn.image->isChannelUnused(3));
    EXPECT_FALSE(drawn.image->isChannelUnused(-1));
}

TEST(ImageBinding, swappingChannelsMovesTheirLettersAndNames)
{
    struct Case {
        unsigned p, q;
        const char* order;
        std::vector<std::string> names;
    };
    const std::vector<std::string> cmyk{"Cyan", "Magenta", "Yellow", "Black"};
    // Positions count from 0: swapping 0 and 2 turns "abcd" into "cbad". In the second case 4 lies
    // past the last of four channels, so the whole swap is dropped, although 1 alone would be
    // valid.
    for (const Case& c : {Case{0, 2, "cbad", {"Yellow", "Magenta", "Cyan", "Black"}}, Case{1, 4, "abcd", cmyk}}) {
        SCOPED_TRACE(std::to_string(c.p) + "," + std::to_string(c.q));
        DrawnImage drawn;
        test::PatternProvider source(64, 64, 64, 1);
        auto& renderer = drawn.view->holdImage(source);
        drawn.layout->addProofImage(7).imageLocation = "Images/5.tiles";
        drawn.image->channelNames = cmyk;
        drawn.image->swapChannels(c.p, c.q);
        EXPECT_EQ(drawn.image->channelOrderText, c.order);
        EXPECT_EQ(drawn.image->channelNames, c.names);
        const bool swapped = c.names != cmyk;
        // Rendered tiles are thrown away and the spot channels marked as pending only when
        // something moved; a refused swap must not cost a new rendering.
        EXPECT_EQ(drawn.layout->called("invalidateRenderedTiles Images/5.tiles"), swapped);
        EXPECT_EQ(drawn.image->spotChannelsPending, swapped);
        if (swapped) {
            // The order and the names are held in three places, the document, the tiled image and
            // its renderer, and they have to agree after a swap, or channels would be drawn under
            // the wrong names.
            EXPECT_EQ(renderer.channelOrder, c.order);
            EXPECT_EQ(renderer.channelNames, c.names);
            EXPECT_EQ(drawn.view->image->channelOrder, c.order);
            EXPECT_EQ(drawn.view->image->channelNames, c.names);
        }
    }
}

/// Sample `sample` of column x, row `row` of a recorded table.
std::uint16_t at(const test::DrawingView::Curves& table, int x, int row, int sample)
{
    // Four samples lie side by side for each column. In a table 256 wide, column 200 of row 0 with
    // sample 1 is entry 200 * 4 + 1 = 801.
    return table.samples[(std::size_t(row) * table.width + std::size_t(x)) * 4 + std::size_t(sample)];
}

TEST(ImageBinding, transferCurvesFillTheSelectedSamplesAndLeaveTheRestIdentity)
{
    DrawnImage drawn;
    test::PatternProvider source(64, 64, 64, 1, 6, 8);
    // Kind 4 accepts curves and, with the provider's 6 samples, needs a second table for samples 5
    // and 6.
    drawn.view->holdImage(source, 4);

    qvlImg::TransferCurve half, fifth, sixth;
    for (int x = 0; x < 256; ++x) {
        // Halves its input, so column 200 holds 100.
        half.curve[std::size_t(x)] = float(x) / 2;
        fifth.curve[std::size_t(x)] = 10;
        sixth.curve[std::size_t(x)] = 20;
    }
    // Selectors count from 1: primary 2 is sample 1 of the first table. Extra 5 and 6 are samples
    // 0 and 1 of the second.
    half.primary = 2;
    fifth.extra = 5;
    sixth.extra = 6;
    drawn.image->setTransferCurves({half, fifth, sixth});

    ASSERT_EQ(drawn.view->curves.size(), 2u);
    const auto& primary = drawn.view->curves[0];
    const auto& extra = drawn.view->curves[1];
    EXPECT_EQ(primary.table, 0);
    EXPECT_EQ(primary.width, 256);
    EXPECT_EQ(primary.height, 8);
    EXPECT_EQ(extra.table, 1);
    EXPECT_EQ(extra.height, 1) << "6 samples of kind 4: one extra row";
    // Curve values are scaled by 256, so 100 becomes 25600. Identity is scaled by 257, so that 255
    // reaches the full 65535; column 200 then holds 51400.
    EXPECT_EQ(at(primary, 200, 0, 1), 100 * 256) << "sample 1 is channel 2";
    for (int sample : {0, 2, 3}) EXPECT_EQ(at(primary, 200, 0, sample), 200 * 257) << sample;
    // Column 255 of the last row, 255 * 257 = 65535. The curve for this sample would have given
    // 127.5 * 256 = 32640.
    EXPECT_EQ(at(primary, 255, 7, 1), 65535) << "rows below the first stay identity";
    EXPECT_EQ(at(extra, 30, 0, 0), 10 * 256);
    EXPECT_EQ(at(extra, 30, 0, 1), 20 * 256);
    // No curve selects samples 2 and 3, so they hold the identity of column 30 instead of being
    // left at zero.
    EXPECT_EQ(at(extra, 30, 0, 2), 30 * 257);
    EXPECT_EQ(at(extra, 30, 0, 3), 30 * 257);
}

TEST(ImageBinding, transferCurveValuesOutsideTheirRangeAreClamped)
{
    DrawnImage drawn;
    test::PatternProvider source(64, 64, 64, 1);
    drawn.view->holdImage(source, 2);
    qvlImg::TransferCurve all;
    // Selector 0 stands for all four samples, which is why the loop below expects the same value
    // in each.
    all.primary = 0;
    all.curve[0] = -5;
    all.curve[1] = 300;
    // NaN compares false with everything, so a clamp made of plain comparisons can let it through,
    // and converting it to an integer is undefined. It has to come out as 0.
    all.curve[2] = std::numeric_limits<float>::quiet_NaN();
    all.curve[3] = std::numeric_limits<float>::infinity();
    all.curve[4] = 255;
    drawn.image->setTransferCurves({all});
    ASSERT_EQ(drawn.view->curves.size(), 1u) << "no extra table without an extra selector";
    const auto& table = drawn.view->curves[0];
    for (int sample = 0; sample < 4; ++sample) {
        EXPECT_EQ(at(table, 0, 0, sample), 0);
        // 300 * 256 = 76800 does not fit into 16 bits. Clamping to 255 first gives 65280, the
        // highest value a curve can reach.
        EXPECT_EQ(at(table, 1, 0, sample), 255 * 256) << "300 would wrap to 11264";
        EXPECT_EQ(at(table, 2, 0, sample), 0) << "NaN";
        EXPECT_EQ(at(table, 3, 0, sample), 255 * 256);
        EXPECT_EQ(at(table, 4, 0, sample), 255 * 256);
    }
}

TEST(ImageBinding, transferCurvesNeedARendererOfAColourMapKind)
{
    // The tests above use kinds 2 and 4, which take curves. For these four no table may reach the
    // view at all, not even one of plain identity.
    for (int kind : {0, 1, 3, 9}) {
        DrawnImage drawn;
        test::PatternProvider source(64, 64, 64, 1);
        drawn.view->holdImage(source, kind);
        qvlImg::TransferCurve all;
        all.primary = 0;
        drawn.image->setTransferCurves({all});
        EXPECT_TRUE(drawn.view->curves.empty()) << kind;
    }
}

TEST(ImageBinding, theCompareCallbackAnswersZeroOnceTheSecondImageHasGone)
{
    DrawnImage first;
    test::PatternProvider source(64, 64, 64, 1);
    auto& renderer = first.view->holdImage(source);
    // On the heap, so that it can be destroyed in the middle of the test while the first image
    // still has its callback.
    auto second = std::make_unique<DrawnImage>();
    test::PatternProvider secondSource(64, 64, 64, 1);
    struct TexturedRenderer : test::RecordingRenderer {
        // An answer of 42 can only have come from this renderer, and an empty tile name is
        // answered with 0.
        std::uint32_t getOutputTextureID(const std::string& tile) override { return tile.empty() ? 0 : 42; }
    };
    second->view->image = std::make_unique<QVLImage>();
    second->view->image->provider = &secondSource;
    second->view->image->setRenderer(std::make_unique<TexturedRenderer>());

    first.image->setSecondSource(second->image);
    // The callback was put into the first image's renderer. It is asserted because calling an
    // empty function would throw.
    ASSERT_TRUE(renderer.secondSourceCallback);
    EXPECT_EQ(renderer.secondSourceCallback("(0,0)_0"), 42u);
    EXPECT_EQ(renderer.secondSourceCallback(""), 0u);
    EXPECT_FALSE(renderer.secondSourceImage) << "the renderer holds no image of its own view";
    // Detaches and destroys the second image and its view. The callback stays installed, so it
    // must neither have kept them alive nor reach for them now.
    second.reset();
    EXPECT_EQ(renderer.secondSourceCallback("(0,0)_0"), 0u);
}

TEST(ImageBinding, aLibrarySubstrateIsFetchedFromTheServer)
{
    DrawnImage drawn;
    test::PatternProvider source(64, 64, 64, 1);
    drawn.view->holdImage(source);
    drawn.layout->session->serverURL = "http://host/ProofServer";
    // The last argument decides whether the substrate is applied; with false the path stays as it
    // was, here empty.
    drawn.image->setSubstrateFromLibrary("Kraft", "kraft.tiles", false);
    EXPECT_EQ(drawn.view->image->substratePath, "") << "not applied";
    drawn.image->setSubstrateFromLibrary("Kraft", "kraft.tiles", true);
    // Made of the server URL, "/substrates/" and the file name; the display name "Kraft" is not
    // part of it.
    EXPECT_EQ(drawn.view->image->substratePath, "http://host/ProofServer/substrates/kraft.tiles");
    // An empty file name takes the substrate away. Joining it like any other would leave a path
    // that ends in "substrates/".
    drawn.image->setSubstrateFromLibrary("", "", true);
    EXPECT_EQ(drawn.view->image->substratePath, "") << "no substrate";
}

TEST(ImageBinding, deselectingClearsTheAnnotationSelection)
{
    DrawnImage drawn;
    drawn.image->enableOverdraw();
    const auto annotations = drawn.image->layerMaster.lock()->getAnnotationsLayer();
    auto node = std::make_shared<qvlAnnotationNode>();
    node->mReadOnly = true;
    auto item = std::make_shared<qvlAnnotationBase>(drawn.image->layerMaster.lock(), "rect");
    node->mItems.push_back(item);
    // The node becomes the current one before its item is selected, the way a user would open a
    // note and then pick a shape in it.
    annotations->mCurrentNode = node;
    annotations->setSelected(item);
    // Confirms that the node with its item is in place before the selection is cleared.
    EXPECT_TRUE(annotations->hasCurrentNodeItems());
    drawn.image->deselectAnnotations();
    EXPECT_FALSE(annotations->getSelected());
}

// A view's colour changes are GL work: the real view takes the frame turn for
// them, under the document lock of the change that asks. A frame takes the
// turn first and the document's lock inside it, so the document's lock must
// never be held while the turn is asked for: one frame and one change on two
// threads would wait on each other.
class TurnTakingView : public test::DrawingView {
public:
    void setViewChannels(const std::vector<int>& channels) override
    {
        // A named object, so the turn is held until the end of the call; an unnamed temporary
        // would give it back before the channels are set.
        const platform::GLFrameTurn turn;
        DrawingView::setViewChannels(channels);
    }
};

TEST(ImageBinding, aChannelChangeAndAFrameTakeTheTurnAndTheDocumentLockInOneOrder)
{
    DrawnImage drawn;
    // Takes the place of the view DrawnImage put in, and is kept under its own type so that its
    // records can be read below.
    const auto view = std::make_shared<TurnTakingView>();
    drawn.image->imageView = view;
    drawn.image->channelVisible = {true, true, true, true};

    std::thread frame([&] {
        // The order of a frame: the turn first, then the image's state, which isChannelVisible()
        // reads while the turn is held.
        const platform::GLFrameTurn turn;
        EXPECT_TRUE(drawn.image->isChannelVisible(0));
    });
    // The threads run one after the other, so the test cannot hang on a real deadlock. What it
    // exercises is the order in which each takes the turn and the lock, which a tool such as
    // ThreadSanitizer can compare without any overlap.
    frame.join();
    // The opposite direction: the change starts in the document and then reaches the view, which
    // asks for the turn. The document's lock has to be released by then.
    std::thread change([&] { drawn.image->setChannelVisible(1, false); });
    change.join();
    ASSERT_EQ(view->shownChannels.size(), 1u);
    EXPECT_EQ(view->shownChannels[0], (std::vector<int>{0, 2, 3}));
}

} // namespace
} // namespace orvane
