// The notes panel as the proof server's notes fill it: any authors, names,
// texts and thread shapes are listed; every item built shows the note's text
// as the note holds it; then the notes and note-tool actions run with any
// names and arguments. (notes_listing checks the listing and the items'
// markup without building the panel, many times faster.)
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CloseStderr.h"
#include "NotesSession.h"
#include "annotations/ImageAnnotationsLayer.h"
#include "annotations/notes/Notes.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"
#include "ui/UiStartup.h"
#include "ui/layers/LayerMaster.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerStartup.h"

using namespace orvane;

namespace {

// Answers the viewer's layout questions with one fixed image: the same layer master serves as the
// window's and as the current image's. Both pointers stay empty until World's constructor fills
// them, so the port is handed to a viewer only after that.
class Layout : public ViewerLayoutPort {
public:
    std::shared_ptr<qvlLayerMaster> layerMaster() override { return master; }
    bool hasCurrentImage() override { return true; }
    std::shared_ptr<qvlLayerMaster> currentImageLayerMaster() override { return master; }
    std::shared_ptr<ViewerAnnotations> currentImageAnnotations() override { return annotations; }
    std::shared_ptr<qvlLayerMaster> master;
    std::shared_ptr<ImageAnnotationsLayer> annotations;
};

struct World {
    // The member initialisers below run first, so the instance, view and layout already exist
    // here, while master stays empty until addImageView returns it. The layers are created on that
    // master, and the layout gets its pointers last.
    World()
    {
        installUiArea();
        installViewerArea();
        installAnnotations();
        const qvlRect rect{0, 0, 600, 800};
        instance->viewport.rect = instance->viewport.windowRect = rect;
        view->instance = instance;
        master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, "fuzz", 0));
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        master->setFrameGeometry(rect, 1, {0, 0}, {0, 0}, identity, 1);
        master->createUIObjectsLayer(0);
        layout->master = master;
        layout->annotations = std::static_pointer_cast<ImageAnnotationsLayer>(master->createAnnotationsLayer(0));
    }
    std::shared_ptr<qvlViewerInstance> instance = makeSharedViewerInstance("fuzz");
    std::shared_ptr<ShellView> view = std::make_shared<ShellView>();
    std::shared_ptr<qvlLayerMaster> master;
    std::shared_ptr<Layout> layout = std::make_shared<Layout>();
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    orvane::fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return -1;
    // Built on the first input that passes the size limit and then shared by all later ones. It is
    // never deleted, so no destructor of it runs at exit.
    static World* const world = new World;
    const std::vector<std::string> f = fuzz::inputParts(data, size);
    // An index past the end reads as an empty string, so inputs with few or no parts need no
    // special case.
    const auto at = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };

    const auto viewer = std::dynamic_pointer_cast<qvlViewer>(viewerServices().makeSharedViewer(world->instance));
    if (!viewer) return 0;
    viewer->setLayoutPort(world->layout);
    (void)fuzz::loadNotesSession(*viewer, data, size, 11);
    // The annotations layer outlives this input's viewer, so nodes left by an earlier input are
    // cleared before the notes are built.
    world->layout->annotations->clearNodes();
    auto notes = std::make_shared<qvlNotes>(viewer->weakViewer());
    viewer->addFeaturePart({notes, notes});

    notes->createNotesPanel();
    if (const auto panel = notes->getNotesPanel())
        for (const auto& item : panel->items()) {
            const qvlProofNote* note = item->note();
            const auto text = item->getTextObject();
            if (!note || !text) __builtin_trap();
            if (text->getText() != note->getMarkupText()) __builtin_trap();
        }

    // The actions with any name and arguments.
    const std::string name = at(f.size() > 1 ? f.size() - 2 : 0);
    std::vector<std::string> args;
    // The second-to-last part is the name and the last the argument: parts a, b, c give name b and
    // args {c}. A single part is the name alone, and the loop does not run.
    for (std::size_t i = f.size() > 1 ? f.size() - 1 : f.size(); i < f.size(); ++i) args.push_back(f[i]);
    // A last part with commas becomes several arguments, empty ones included: "x,,y" gives x, an
    // empty string and y.
    if (!args.empty() && args.front().find(',') != std::string::npos) {
        // Copied, because clear() destroys the string that front() refers to.
        const std::string joined = args.front();
        args.clear();
        std::size_t from = 0;
        for (std::size_t comma; (comma = joined.find(',', from)) != std::string::npos; from = comma + 1)
            args.push_back(joined.substr(from, comma - from));
        args.push_back(joined.substr(from));
    }
    (void)notes->handleNotesAction(name, args);
    (void)notes->handleNoteToolAction(name, args);
    // The viewer ends with this input but World stays, so the timer and both groups are removed
    // first.
    viewer->deletePendingTimer();
    viewer->removeGroup("notes");
    viewer->removeGroup("panelHeader");
    return 0;
}
