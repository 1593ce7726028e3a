// The object view: construction, the start-up phases, the frame with its
// background and label step, the two render passes, and the label images'
// level and completeness checks.

#include "view3d/ObjectView.h"

#include <GL/glew.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "documents/ImageDocument.h"
#include "documents/ImagesLayout.h"
#include "foundation/Path.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "tiles/Bitmap.h"
#include "tiles/TIFFOutput.h"
#include "tiles/TileRenderer.h"
#include "tiles/TileRenderer_GPU.h"
#include "tiles/TilesCaching.h"
#include "view3d/LightingBuild.h"
#include "view3d/OBJModel.h"
#include "view3d/SHRMManager.h"
#include "view3d/Shaders.h"

namespace orvane {

using view3d::Matrix4;
using view3d::MouseInteractor;

namespace {

std::uint64_t theMemoryBudget = 0; // 0: the system's free memory

// Available physical pages times the page size; 250,000 pages of 4096 bytes give 1,024,000,000.
// The figure is asked of the system at each call, so it moves while an export runs.
std::uint64_t freeMemory()
{
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 when it has no value, and the unsigned cast would turn that into a huge
    // budget. With 0 instead, fitImageLevelToMemory finds no level with any bytes in it that fits.
    if (pages <= 0 || size <= 0) return 0;
    return std::uint64_t(pages) * std::uint64_t(size);
}

/// A whole level of the export above this never fits (500 MiB).
constexpr std::uint64_t kLevelByteLimit = 524288000;

// The constructor and resetInteractors both build the scene interactor here, so a reset view
// starts from the same distance as a new one.
std::unique_ptr<MouseInteractor> makeSceneInteractor()
{
    auto scene = std::make_unique<MouseInteractor>(view3d::kLeftButton, view3d::kMiddleButton, view3d::kRightButton);
    // The GL eye looks down negative z, so an offset of -6 on z places the scene in front of it.
    scene->dolly.offset = {0, 0, -6};
    return scene;
}

// One button with shift stands for all three motions, where the scene and object interactors have
// a button for each.
std::unique_ptr<MouseInteractor> makeDecalInteractor()
{
    return std::make_unique<MouseInteractor>(view3d::kLeftButton, view3d::kLeftButton, view3d::kLeftButton,
                                             view3d::kShift);
}

// Goes from the image through its weak owner to the layout's viewer parameters. A null image, a
// layout already gone or an unknown id ends in null, so callers must test the result. The pointer
// is borrowed, for use at once.
const ProofImage* proofOf(const std::shared_ptr<qvlImg>& image)
{
    const std::shared_ptr<qvlImagesLayout> layout = image ? image->owner.lock() : nullptr;
    return layout ? findProofImageById(layout->getViewerParameters(), image->proofImageId) : nullptr;
}

} // namespace

// A budget set by hand wins over the system's figure; setting 0 returns to asking the system at
// each call.
std::uint64_t labelExportMemoryBudget() { return theMemoryBudget ? theMemoryBudget : freeMemory(); }
void setLabelExportMemoryBudget(std::uint64_t bytes) { theMemoryBudget = bytes; }

// ---- construction ------------------------------------------------------------------

qvlObjectView::qvlObjectView(std::shared_ptr<qvlViewerInstance> owner, std::string base)
    : OVDesktopView(std::move(owner)), baseFolder(std::move(base))
{
    reshaper = std::make_unique<view3d::PerspectiveReshaper>(60.0f, 0.1f, 10.0f, 1.0f);
    sceneInteractor = makeSceneInteractor();
    objectInteractor = std::make_unique<MouseInteractor>(view3d::kLeftButton, view3d::kMiddleButton, view3d::kRightButton);
    // The object's trackball refers to the scene's by address, so whoever replaces the scene
    // interactor must set this parent again, as resetInteractors does.
    objectInteractor->trackball.parent = &sceneInteractor->trackball;
    decalInteractor = makeDecalInteractor();
    activeInteractor = objectInteractor.get();
    view3d::registerInteractor(reshaper.get());
    // Only the reshaper and the active interactor are registered. handleMouse passes events only
    // to an active interactor that isRegistered finds.
    view3d::registerInteractor(activeInteractor);
    buildMaterialPresets();
    clearColour[0] = clearColour[1] = clearColour[2] = 0.2f;
    clearColour[3] = 1.0f;
    // A pass without a provider until the label export makes its own.
    caching = makeTilesCaching(tilesCachingSettings{});
}

qvlObjectView::~qvlObjectView()
{
    // The registry is handed raw pointers, so all four are taken out before the members that own
    // them are destroyed. Not all of them need be registered at this point.
    for (view3d::Interactor* interactor :
         {static_cast<view3d::Interactor*>(reshaper.get()), static_cast<view3d::Interactor*>(sceneInteractor.get()),
          static_cast<view3d::Interactor*>(objectInteractor.get()), static_cast<view3d::Interactor*>(decalInteractor.get())})
        view3d::unregisterInteractor(interactor);
    linkedView.reset();
    // A view gone before its environment's lighting: the build stops with the
    // last view's hold, without waiting it out (LightingBuild.h).
    if (lightingBuild)
        if (const auto layout = ownerLayout.lock()) layout->hideProgressPercent();
}

bool qvlObjectView::isChannelVisible(int id) const
{
    // An empty list means no filter, so every id is visible. With {0, 3} in the list, 3 is visible
    // and 1 is not; setFlags asks for -1 in the same way.
    return visibleChannels.empty() || std::find(visibleChannels.begin(), visibleChannels.end(), id) != visibleChannels.end();
}

Matrix4 qvlObjectView::objectMatrix() const
{
    // The x axis is mirrored along with the object's turn. bindProgramsAndMatrices sends the upper
    // 3x3 part of this matrix to the vertex program.
    return view3d::multiply(view3d::scaling(-1, 1, 1), objectInteractor->trackball.transform());
}

Matrix4 qvlObjectView::sceneMatrix() const
{
    // The inverse turn, since directions are taken back into the environment's frame;
    // drawBackground turns its cube lookup by the same inverse, without the mirrored x.
    return view3d::multiply(view3d::scaling(-1, 1, 1), sceneInteractor->trackball.inverseTransform());
}

void qvlObjectView::resetInteractors()
{
    // Each interactor is unregistered before its owner is assigned a new one, because the
    // assignment frees the old object and the registry would keep its address.
    view3d::unregisterInteractor(reshaper.get());
    reshaper = std::make_unique<view3d::PerspectiveReshaper>(60.0f, 0.1f, 10.0f, 1.0f);
    view3d::unregisterInteractor(sceneInteractor.get());
    view3d::unregisterInteractor(objectInteractor.get());
    sceneInteractor = makeSceneInteractor();
    objectInteractor = std::make_unique<MouseInteractor>(view3d::kLeftButton, view3d::kMiddleButton, view3d::kRightButton);
    // The old parent went with the old scene interactor, so the link is made anew before anything
    // reads the object's transform.
    objectInteractor->trackball.parent = &sceneInteractor->trackball;
    const int w = int(viewWidth), h = int(viewHeight);
    // A cell without height gives ratio 0 instead of a division by zero, which then means no
    // shift.
    const float ratio = h != 0 ? float(w) / float(h) : 0.0f;
    // Cells wider than 1.25 to 1 move the object down by the excess: 1600 x 800 has ratio 2 and
    // shifts by -0.75, while 1000 x 1000 stays at 0.
    objectInteractor->dolly.offset = {0, -std::max(0.0f, ratio - 1.25f), 0};
    view3d::unregisterInteractor(decalInteractor.get());
    decalInteractor = makeDecalInteractor();
    // The new interactors have not been told the view's size yet; setViewSize would only do so at
    // the next resize.
    for (MouseInteractor* interactor : {sceneInteractor.get(), objectInteractor.get(), decalInteractor.get()})
        interactor->reshape(w, h);
    // activeInteractor is a plain pointer and still names the freed object until this line, so it
    // must be set before it is registered.
    activeInteractor = objectInteractor.get();
    view3d::registerInteractor(reshaper.get());
    view3d::registerInteractor(activeInteractor);
}

// ---- the base's slots ----------------------------------------------------------------

bool qvlObjectView::handleMouse(int type, int x, int y, int screenX, int screenY)
{
    bool turned = false;
    // Type 0 is passed on as a press and type 1 as a release of the left button, while type 2, the
    // drag, goes to dragDecal. Other types reach only the base class.
    if (shrmManager && (type == 0 || type == 1 || type == 2)) {
        // One event reaches the active interactor of every view of the chain
        // once (the back view turns with the front one).
        if (type == 2) {
            dragDecal(x, y);
        } else {
            alongChain([&](qvlObjectView& view) {
                if (view3d::isRegistered(view.activeInteractor))
                    view.activeInteractor->mouse(view3d::kLeftButton, type == 0, view3d::kNoModifier, x, y);
            });
        }
        turned = true;
        requestRedraw();
    }
    // The base class gets the event even when the object has already taken it, and the caller
    // hears true if either of them did.
    const bool layers = QVLImageViewGL::handleMouse(type, x, y, screenX, screenY);
    return layers || turned;
}

void qvlObjectView::setViewSize(double width, double height)
{
    QVLImageViewGL::setViewSize(width, height);
    // All three are told the size, active or not, so that a later change of the active one needs
    // no reshape.
    for (MouseInteractor* interactor : {sceneInteractor.get(), objectInteractor.get(), decalInteractor.get()})
        interactor->reshape(int(width), int(height));
    // The linked view fills the same cell; the call runs down the chain, as each view passes the
    // size to its own linked view.
    if (linkedView) linkedView->setViewSize(width, height);
}

void qvlObjectView::requestRedraw()
{
    // Without a living layout there is nobody to ask for a frame, and the request is dropped.
    if (const std::shared_ptr<qvlImagesLayout> layout = ownerLayout.lock()) layout->setNeedsDisplay();
}

bool qvlObjectView::setProfileAndSimulationProfile(const std::string& path, const std::string&, int)
{
    profilePath = path;
    return true;
}

int qvlObjectView::getMonitorIndex() { return 0; }

void qvlObjectView::setLayout(std::shared_ptr<DesktopViewLayout> newLayout, bool external)
{
    layout = std::move(newLayout);
    // A null layout is stored and ends the call, so the context flag and window handle keep their
    // former values.
    if (!layout) return;
    externalContext = external;
    drawWindow = layout->windowHandle();
}

void qvlObjectView::setLayerMaster(const std::shared_ptr<qvlImagesLayout>& owner)
{
    ownerLayout = owner;
    // The database lies under the session's temporary folder.
    const ViewerParameters* session = owner ? owner->getViewerParameters() : nullptr;
    // Without a session or a temporary folder, the base folder given to the constructor stays in
    // use.
    if (session && !session->tempFolder.empty()) {
        // Trailing slashes are cut so that names can be joined with one: "/tmp/a//" becomes
        // "/tmp/a". The length test keeps a lone "/" whole.
        baseFolder = session->tempFolder;
        while (baseFolder.size() > 1 && baseFolder.back() == '/') baseFolder.pop_back();
    }
}

void qvlObjectView::stopTilesCaching()
{
    if (caching) caching->reset();
}

// ---- start-up phases -------------------------------------------------------------------

bool qvlObjectView::initializePhase(int phase)
{
    debugPrint(stderr, "qvlObjectView::initializePhase phase=%d\n", phase);
    // The result tells draw whether the phase is done. False leaves it pending, and it runs again
    // from its start in the next frame, so each case must bear being repeated.
    switch (phase) {
    case 0: {
        resetInteractors();
        const std::string folder = fxCacheFolder();
        tileRenderer.reset(createGLTileRenderer(0));
        // The renderer reads its data file from the database; its colour
        // effects (programs, substrate) keep coming from where every
        // renderer reads them, once an image's renderer has set that.
        const std::string effects = processSupportFolder();
        // The chain stops at the first step that fails, so the data file is looked for only after
        // the support folder has been set.
        const bool ready = tileRenderer && tileRenderer->setSupportFolder(databasePath("Internal")) &&
                           tileRenderer->setDataFile("QVL SWOP 2004.icc") && tileRenderer->setFolderIfExists(folder);
        // The saved setting is put back before the result is tested, so a failed start restores it
        // too.
        setProcessSupportFolder(effects);
        // A saved value of "." counts as not set, and the renderer then keeps the database folder
        // it was just given.
        if (ready && effects != ".") tileRenderer->supportFolder = effects;
        if (!ready) {
            debugPrint(stderr, "Critical error: cannot initialize tile engine! Abort.");
            // With no renderer, drawFrame returns early, and the next frame's attempt begins with
            // a new one.
            tileRenderer.reset();
            return false;
        }
        tileRenderer->setOutputCacheLimits(1, ~std::uint64_t(0));
        tileRenderer->buildMaskSuffix = true;
        tileRenderer->setChannelMask(tileRenderer->channelMask);
        tileRenderer->clearSingleChannelState();
        return true;
    }
    case 1:
        // An environment already loaded under the requested name ends the phase at once; otherwise
        // the result of startEnvironment decides whether it is tried again.
        return environmentName == loadedEnvironment || startEnvironment();
    case 2:
        alongChain([&](qvlObjectView& view) { view.setCurrentBend(requestedBend); });
        (void)createObject(bend);
        return true;
    case 3:
        // The paper, bump and decal maps belong to a model, so without one the phase stays pending
        // and is asked again next frame.
        if (!objectModel) return false;
        // Channels 0 to 3 are the process inks, so the spot inks begin at 4; the passes subtract
        // the same 4 to find a spot's mask.
        firstSpotChannel = 4;
        (void)setModelTextureName("Default_Paper");
        (void)setPaper("Default_Paper");
        (void)setModelBumpMapName("Default_Paper");
        // A folder chosen earlier is kept; only an empty one falls back to the database's label
        // for this part.
        if (labelFolder.empty()) labelFolder = databasePath("Labels/" + partName);
        (void)setDecalMap(labelFolder);
        glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 10, 1, 0, 1, 0);
        (void)setSubstrate(finishName);
        (void)loadPrograms(1, false);
        setVisibleChannels({});
        (void)loadPrograms(1, false);
        alongChain([&](qvlObjectView& view) { view.sceneScale = savedSceneScale; });
        // Phase 0 replaced the interactors and with them their turns, so the saved rotations are
        // applied only now, after the model is known to exist.
        setObjectRotation(savedObjectRotation);
        setSceneRotation(savedSceneRotation);
        return true;
    default:
        return true;
    }
}

// ---- the frame -------------------------------------------------------------------------

bool qvlObjectView::draw(int x, int y)
{
    viewX = x;
    viewY = y;
    const int w = int(viewWidth), h = int(viewHeight);
    // The attributes and the three matrix stacks are saved together, so whatever the passes change
    // is undone for the layout's other views. Every path through draw must reach the matching
    // pops.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (GLenum mode : {GLenum(GL_PROJECTION), GLenum(GL_MODELVIEW), GLenum(GL_TEXTURE)}) {
        glMatrixMode(mode);
        glPushMatrix();
    }
    glMatrixMode(GL_MODELVIEW);
    // Clears and passes stay in the view's cell, however many images the
    // layout shows.
    glEnable(GL_SCISSOR_TEST);
    // GL refuses a negative scissor size, so a view not yet laid out is clipped to nothing.
    glScissor(x, y, std::max(w, 0), std::max(h, 0));

    // The back part shares its cell with the front view. A clear of its own would wipe what the
    // front has already drawn, so only the front clears and steps the label images.
    if (!isBackPart()) {
        drawBackground();
        stepLabelImages();
    }
    // The pending phases run in order, all in one frame if they can. A phase that fails does not
    // stop the later ones, which must therefore check for what they need themselves.
    for (int phase = 0; phase < 4; ++phase) {
        if (phasePending[std::size_t(phase)]) phasePending[std::size_t(phase)] = !initializePhase(phase);
        // The object and its material wait for the environment's lighting.
        if (phase == 1 && lightingBuild) break;
    }

    // The linked view is drawn either here or after this view's own frame, never both. drawFrame
    // chooses its depth test by the same flag.
    if (drawLinkedFirst && linkedView) linkedView->draw(x, y);
    // The size test also guards the division by h below.
    if (w > 0 && h > 0) {
        // The projection gets a square with the cell's longer side, and the scissor trims what
        // sticks out. For an 800 x 400 cell the side is 800, and the last argument is 2 divided by
        // labelAspect.
        const int side = std::max(w, h);
        const view3d::PerspectiveReshaper projection(30.0f, 0.1f, 10.0f, 1.0f);
        projection.apply(x, y, side, side, (float(w) / float(h)) / labelAspect);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        drawFrame();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
    }
    if (!drawLinkedFirst && linkedView) linkedView->draw(x, y);

    glDisable(GL_SCISSOR_TEST);
    for (GLenum mode : {GLenum(GL_TEXTURE), GLenum(GL_MODELVIEW), GLenum(GL_PROJECTION)}) {
        glMatrixMode(mode);
        glPopMatrix();
    }
    glMatrixMode(GL_MODELVIEW);
    // This also brings back the matrix mode, the enables and the active texture unit that the
    // caller had.
    glPopAttrib();
    return true;
}

void qvlObjectView::drawBackground()
{
    const int w = int(viewWidth), h = int(viewHeight);
    // Until an environment is there, a plain colour fills the cell. glClear obeys the scissor, so
    // neighbouring cells stay untouched.
    if (!environmentCubeMap) {
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    glViewport(viewX, viewY, std::max(w, 0), std::max(h, 0));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With the depth test off GL writes no depth either, so the cube cannot hide the object.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE0);
    environmentCubeMap->bind();
    glEnable(GL_TEXTURE_CUBE_MAP);
    // Each pixel looks the cube up in its eye direction.
    static const GLfloat planes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const GLenum coords[3] = {GL_S, GL_T, GL_R};
    const GLenum gens[3] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};
    for (int i = 0; i < 3; ++i) {
        glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        // GL multiplies an eye plane by the inverse of the modelview matrix current at this call.
        // It was set to identity above, so S, T and R become the plain eye-space x, y and z.
        glTexGenfv(coords[i], GL_EYE_PLANE, planes[i]);
        glEnable(gens[i]);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    const Matrix4 turn = sceneInteractor->trackball.inverseTransform();
    // The texture matrix turns the generated directions, so the background follows the scene's
    // trackball while the cube itself stays fixed around the eye.
    glLoadMatrixf(turn.data());
    drawEnvironmentCube();
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Left on, the generators would replace the texture coordinates of the next thing drawn on
    // unit 0.
    for (GLenum gen : gens) glDisable(gen);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // The cube has supplied the colour, so only depth is cleared for the object.
    glClear(GL_DEPTH_BUFFER_BIT);
}

void qvlObjectView::stepLabelImages()
{
    // Runs once per frame and acts only while the images are stale. It waits for phase 0 and phase
    // 2, and since draw calls it before the phases, the earliest start is the frame after them.
    if (phasePending[0] || phasePending[2] || !labelImagesStale || !caching) return;
    // A running export advances by one step per frame, so the view goes on drawing meanwhile.
    if (labelExportRunning) {
        (void)exportLabelStep();
        return;
    }
    // When every file for the current level is already on disk, the channel properties are read
    // and no export is started.
    if (labelImagesComplete(caching->currentLevel)) {
        (void)readImageChannelProperties();
        labelImagesStale = false;
        return;
    }
    const std::shared_ptr<qvlImg> image = document.lock();
    // The images stay stale without a document, so the question comes up again in the next frame.
    if (!image) return;
    // The former caching is released before the new one is made, and the level is fitted to memory
    // before the tiles start, so that no level too large is begun.
    releaseTilesCaching();
    tilesCachingSettings settings;
    settings.owner = image->cachingOwner();
    settings.cacheFolder = image->cacheFolder;
    settings.level = 0;
    settings.maxTiles = 200;
    settings.useLayoutProgressRect = false;
    QVLImageViewGL::createTilesCaching(settings);
    (void)fitImageLevelToMemory();
    (void)startTilesCaching();
    labelExportRunning = true;
    labelExportStep = 0;
    (void)readImageChannelProperties();
}

bool qvlObjectView::drawFrame()
{
    // With nothing to show yet, the frame still counts as drawn. From here on the model and the
    // renderer are known to exist.
    if (renderingSuspended || !objectModel || !objectModel->loaded || !tileRenderer ||
        !tileRenderer->hasInputTile(labelTileName))
        return true;
    // The output tile is rendered from the input tile only when it is missing; later frames reuse
    // it until it is dropped.
    if (!tileRenderer->hasOutputTile(labelTileName)) {
        tileRenderer->advanceBitSpice(false);
        (void)tileRenderer->renderTile(labelTileName, nullptr, false);
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const Matrix4 scene = sceneInteractor->transform(), object = objectInteractor->transform();
    // GL multiplies on the right, so a vertex is first scaled, then moved by the object and last
    // by the scene.
    glMultMatrixf(scene.data());
    glMultMatrixf(object.data());
    glScalef(sceneScale * objectScale[0], sceneScale * objectScale[1], sceneScale * objectScale[2]);
    // Where both views share the flag, the part drawn first tests depth and the one after it
    // paints over. With drawLinkedFirst set that means on for the back and off for the front;
    // without it, the other way round.
    if (isBackPart() == drawLinkedFirst)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // Taken before the loadPrograms calls below change programIndex. Index 1 is loaded again at
    // the end, because a frame that starts with another index skips the material pass.
    const bool materialPass = programIndex == 1;
    if (programIndex == 1 && (!objectModel->loaded || !objectModel->hasBump)) (void)loadPrograms(0, false);
    if (programIndex == 1) {
        currentChannel = requestedChannel;
        (void)loadPrograms(3, renderModeName != loadedRenderModeName);
        renderMaterial(currentChannel);
        // Spot inks are laid only on the front of a label; on other objects renderMaterial is the
        // whole picture.
        if (objectName == "Label" && !isBackPart()) {
            // The inks draw the same triangles at the same depth, which GL's default less-than
            // test would reject.
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            for (int i = 4; i < int(channels.size()); ++i)
                if (i != currentChannel) renderSpotMaterial(i);
            glDisable(GL_BLEND);
            glEnable(GL_DEPTH_TEST);
        }
    }
    if (materialPass) (void)loadPrograms(1, false);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return true;
}

// ---- the passes' shared steps ------------------------------------------------------------

glh::GPU_program* qvlObjectView::currentGLSL() const
{
    // An index outside 0 to 9 has no GLSL program, while the ARB arrays are read with the index
    // clamped into that range.
    if (programIndex < 0 || programIndex >= 10) return nullptr;
    glh::GPU_program* program = glslPrograms[std::size_t(programIndex)].get();
    // A program object without a handle counts as none, which sends callers down the ARB path.
    return program && program->handle ? program : nullptr;
}

void qvlObjectView::setUniform1f(const char* name, float value)
{
    // Without a GLSL program the call does nothing, so callers need not ask first. glUniform
    // writes to the program in use, so bindProgramsAndMatrices has to come before it.
    if (glh::GPU_program* program = currentGLSL()) glUniform1f(program->uniformLocation(name), value);
}

void qvlObjectView::setUniform4f(const char* name, float x, float y, float z, float w)
{
    if (glh::GPU_program* program = currentGLSL()) glUniform4f(program->uniformLocation(name), x, y, z, w);
}

void qvlObjectView::bindTexture(TextureObject* texture, int unit, const char* sampler)
{
    // A missing texture leaves the unit and the sampler as they were. Otherwise the unit stays
    // active after the call.
    if (!texture) return;
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    texture->bind();
    glEnable(texture->target);
    // A sampler uniform takes the unit's number, not the texture's name or the GL_TEXTURE0 enum.
    if (glh::GPU_program* program = currentGLSL()) glUniform1i(program->uniformLocation(sampler), unit);
}

TextureObject* qvlObjectView::reflectionMap() const
{
    // A finish with a map of its own replaces the environment's specular map. The result may be
    // null and remains owned by the view.
    return finishReflectionMap ? static_cast<TextureObject*>(finishReflectionMap.get())
                               : static_cast<TextureObject*>(specularEnvMap.get());
}

void qvlObjectView::bindMirrorMap()
{
    if (!finishReflectionMap) {
        bindTexture(environmentCubeMap.get(), 5, "mirrorReflectionEnv");
        return;
    }
    if (environmentCubeMap) {
        // A program that reads the mirror as a cube finds the environment
        // there, not whatever cube the unit held before.
        glActiveTexture(GL_TEXTURE5);
        environmentCubeMap->bind();
    }
    // GL keeps one binding per target on a unit, so a finish map of another target sits beside the
    // cube bound above.
    bindTexture(finishReflectionMap.get(), 5, "mirrorReflectionEnv");
}

void qvlObjectView::bindReflectionMap() { bindTexture(reflectionMap(), 2, "reflectionEnv"); }

void qvlObjectView::bindProgramsAndMatrices()
{
    // Clamped so that the lookups stay inside the ten slots: -1 reads slot 0 and 12 reads slot 9.
    const std::size_t i = std::size_t(std::clamp(programIndex, 0, 9));
    if (glh::vertex_program* vp = vertexPrograms[i].get(); vp && vp->program) vp->bind();
    if (glh::fragment_program* fp = fragmentPrograms[i].get(); fp && fp->program) fp->bind();
    if (glh::GPU_program* glsl = currentGLSL()) glsl->use();
    const Matrix4 object = objectMatrix(), scene = sceneMatrix();
    for (int row = 0; row < 3; ++row) {
        const std::size_t r = std::size_t(row);
        // The matrices are stored by columns, so row 1 is elements 1, 5 and 9. The last component
        // is 0, which leaves out any translation. Parameters 20 to 22 hold the object's rows and
        // 23 to 25 the scene's.
        glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, GLuint(20 + row), object[r], object[4 + r], object[8 + r], 0);
        glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, GLuint(23 + row), scene[r], scene[4 + r], scene[8 + r], 0);
    }
    uploadDecalTransform();
}

void qvlObjectView::setGloss()
{
    // GLSL programs read named uniforms; the ARB programs find the same three values packed into
    // fragment parameter 0.
    if (currentGLSL()) {
        setUniform1f("gloss", gloss);
        setUniform1f("glossDefinition", glossDefinition);
        setUniform1f("glossTransparency", glossTransparency);
        setUniform1f("fresnelMultiplier", 1);
    } else {
        glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, gloss, glossDefinition, glossTransparency, 0);
    }
}

void qvlObjectView::setLatLongCount()
{
    const TextureObject* reflection = reflectionMap();
    // Counts the 2 to 1 images stacked in the reflection map: 512 wide and 1024 high gives 2048 /
    // 512 = 4, each taking 0.25 of the height. No map, or one without width, gives 0, and the
    // height is then taken as 1.
    const int n = reflection && reflection->width > 0 ? 2 * reflection->height / reflection->width : 0;
    setUniform1f("numberOfLatLongsMinusOne", float(n));
    setUniform1f("latLongHeight", n > 0 ? 1.0f / float(n) : 1.0f);
}

bool qvlObjectView::bindLabelTexture()
{
    TextureObject* decal = tileRenderer ? tileRenderer->getOutputTexture(labelTileName) : nullptr;
    // The label's output tile may not be there yet. False tells bindLabelTuneAndMask to give the
    // pass up.
    if (!decal) {
        debugPrint(stderr, "render Decal is null in 'combined' rendering\n");
        return false;
    }
    bindTexture(decal, 6, "decalMap");
    glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 65, float(decal->width), float(decal->height), 1, 0);
    glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 66, 0, 0, 1, 0);
    return true;
}

void qvlObjectView::bindTune()
{
    // Foil has a set of its own; both paths below send whichever set is chosen here.
    const std::array<float, 4>& tune = isFoil ? foilTuneParams : tuneParams;
    if (glh::GPU_program* program = currentGLSL()) {
        glUniform4f(program->uniformLocation("tuneParams"), tune[0], tune[1], tune[2], tune[3]);
        glUniform2f(program->uniformLocation("bumpParams"), bumpParams[0], bumpParams[1]);
    } else {
        glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 3, tune[0], tune[1], tune[2], tune[3]);
    }
}

void qvlObjectView::setFlags()
{
    // The gloss counts as channel -1. It is switched off only when a list of visible channels
    // exists and leaves -1 out.
    const float noGloss = isChannelVisible(-1) ? 0.0f : 1.0f;
    if (glh::GPU_program* program = currentGLSL()) {
        setUniform1f("invert", 0);
        setUniform1f("noGloss", noGloss);
        setUniform1f("noSE", 0);
        std::array<float, 3> effect{1.092f, 1.118f, 1.144f};
        // Foil is tested first, so it gets the neutral 1, 1, 1 whatever finish is loaded; the two
        // silver finishes come next, and all others keep the values above.
        if (isFoil)
            effect = {1, 1, 1};
        else if (loadedFinish == "BEST Offset SILVER")
            effect = {0.897f, 0.949f, 0.988f};
        else if (loadedFinish == "InkJet SILVER")
            effect = {0.858f, 0.91f, 0.988f};
        glUniform3f(program->uniformLocation("SEcolor"), effect[0], effect[1], effect[2]);
    } else {
        glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 2, 0, 0, 0, noGloss);
    }
}

tex_object_2D* qvlObjectView::neutralMask()
{
    // Made at the first call, so that call needs a current GL context; later calls return the same
    // texel. A luminance of 255 reads as 1 in red, green and blue, which masks nothing out.
    if (!myNeutralMask) {
        myNeutralMask = std::make_unique<tex_object_2D>();
        myNeutralMask->bind();
        const GLubyte white = 255;
        // Pixel-store settings are client state, so the glPopAttrib in draw does not undo this
        // one.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, 1, 1, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        myNeutralMask->width = myNeutralMask->height = 1;
    }
    return myNeutralMask.get();
}

void qvlObjectView::bindMask(int index)
{
    // A channel without a mask of its own (a CMYK-only proof, a process
    // channel) is drawn everywhere: the neutral mask stands in.
    tex_object_2D* mask = index >= 0 && std::size_t(index) < decalMaskMaps.size() ? decalMaskMaps[std::size_t(index)].get()
                                                                                  : neutralMask();
    bindTexture(mask, 1, "decalMaskMap");
    if (!decalBumpMaps.empty()) {
        // Bump maps may be fewer than masks, so the index is held inside the list: with two maps,
        // -1 takes map 0 and 5 takes map 1.
        const std::size_t bump = std::min(std::size_t(std::max(index, 0)), decalBumpMaps.size() - 1);
        bindTexture(decalBumpMaps[bump].get(), 7, "decalBumpMap");
    }
}

bool qvlObjectView::bindLabelTuneAndMask(int maskIndex)
{
    // On failure the programs and units already set up are released here, so the passes can simply
    // return.
    if (!bindLabelTexture()) {
        releasePrograms();
        cleanUpUnits();
        return false;
    }
    bindTune();
    bindMask(maskIndex);
    setFlags();
    return true;
}

void qvlObjectView::enableTargets()
{
    const std::size_t i = std::size_t(std::clamp(programIndex, 0, 9));
    // The ARB fragment target is wanted only when no GLSL program does the shading. drawModel and
    // releasePrograms repeat this test, so the three must change together.
    if (!currentGLSL() && fragmentPrograms[i]) glEnable(GL_FRAGMENT_PROGRAM_ARB);
    if (vertexPrograms[i]) glEnable(GL_VERTEX_PROGRAM_ARB);
}

void qvlObjectView::drawModel()
{
    const std::size_t i = std::size_t(std::clamp(programIndex, 0, 9));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The model enables the given target around each list; 0 tells it that there is none to
    // enable.
    objectModel->draw(!currentGLSL() && fragmentPrograms[i] ? GLenum(GL_FRAGMENT_PROGRAM_ARB) : GLenum(0));
    glPopMatrix();
}

void qvlObjectView::releasePrograms()
{
    const std::size_t i = std::size_t(std::clamp(programIndex, 0, 9));
    // Reads programIndex again, so it must run before another program set is loaded, or it would
    // release the wrong kind.
    if (currentGLSL()) {
        glh::GPU_program::unuse();
        glDisable(GL_VERTEX_PROGRAM_ARB);
    } else {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        if (fragmentPrograms[i]) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    }
}

void qvlObjectView::cleanUpUnits()
{
    // The model would go on binding its material maps to these units in the next pass; each pass
    // sets the ones it wants.
    if (objectModel) objectModel->normalMapUnit = objectModel->diffuseUnit = 0;
    // Units 0 to 7 are the ones the passes use: 0 normal map, 1 mask, 2 reflection, 3 diffuse, 4
    // paper, 5 mirror, 6 label, 7 decal bump. A texture on a higher unit would need this bound
    // raised.
    for (int unit = 0; unit < 8; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        for (GLenum target : {GLenum(GL_TEXTURE_CUBE_MAP), GLenum(GL_TEXTURE_1D), GLenum(GL_TEXTURE_2D),
                              GLenum(GL_TEXTURE_3D), GLenum(GL_TEXTURE_RECTANGLE_ARB)})
            glDisable(target);
    }
    glActiveTexture(GL_TEXTURE0);
}

// ---- the process-colour pass ---------------------------------------------------------------

void qvlObjectView::renderMaterial(int channel)
{
    if (!objectModel) return;
    const std::size_t i = std::size_t(std::clamp(programIndex, 0, 9));
    // Index 0 means drawing without programs, as does an index with neither a GLSL nor a vertex
    // program.
    const bool programs = programIndex != 0 && (currentGLSL() || vertexPrograms[i]);
    // Process channels and no channel draw through the first mask (or the
    // neutral one when there is none).
    const int maskIndex = channel < 4 ? 0 : channel - 4;
    if (programs) {
        // Checked before anything is bound, so this return has nothing to release.
        if (!environmentCubeMap || !diffuseEnvMap || !specularEnvMap || !paperMap) {
            debugPrint(stderr, "***** OV3D Render: don't have all required maps; cannot render.\n");
            return;
        }
        bindProgramsAndMatrices();
        bindTexture(paperMap.get(), 4, "fresnelLUT");
        bindMirrorMap();
        if (programIndex == 3) {
            // 0 shows ink and substrate together, 1 the ink only and 2 the substrate only; an
            // unknown mode name gives 0.
            setUniform1f("mode", renderModeName == "Substrate Only" ? 2.0f : renderModeName == "Ink Only" ? 1.0f : 0.0f);
            // The model takes the unit as a GL enum, while the sampler in the next line takes its
            // number.
            objectModel->normalMapUnit = GL_TEXTURE0;
            if (glh::GPU_program* program = currentGLSL()) glUniform1i(program->uniformLocation("normalMap"), 0);
            bindReflectionMap();
            bindTexture(diffuseEnvMap.get(), 3, "diffuseEnv");
            setGloss();
            if (currentGLSL()) {
                setUniform1f("bumpScale", 1);
                setUniform1f("bumpDefinition", 0);
                setUniform4f("bitSpice", 0, 0, 0, 0);
                setLatLongCount();
            }
            if (!bindLabelTuneAndMask(maskIndex)) return;
        }
        enableTargets();
    } else {
        objectModel->diffuseUnit = GL_TEXTURE0;
    }
    if (objectName != "Label") {
        objectModel->diffuseUnit = GL_TEXTURE0;
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        // Clockwise triangles are named the front and then culled, so the counter-clockwise ones
        // are drawn.
        glCullFace(GL_FRONT);
        glFrontFace(GL_CW);
        // Drops the depth left by a linked view drawn earlier, so the object covers it whatever
        // its distance.
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    drawModel();
    if (!programs) return;
    releasePrograms();
    cleanUpUnits();
}

// ---- the spot-ink pass -------------------------------------------------------------------

void qvlObjectView::renderSpotMaterial(int channel)
{
    const int spotIndex = channel - 4;
    // Unlike in bindMask, no neutral mask stands in: a spot ink without its mask would cover the
    // whole label.
    if (spotIndex < 0 || std::size_t(spotIndex) >= decalMaskMaps.size()) {
        debugPrint(stderr, "spot index=%d ***** OV3D Render: don't have BRDF mask for combined effect; cannot render.\n",
                   spotIndex);
        return;
    }
    if (channel >= int(channels.size()) || !objectModel) return;
    LabelChannel& record = channels[std::size_t(channel)];
    // Visibility is read from the proof at each draw, so a channel hidden there vanishes in the
    // next frame. Without a proof the last known value holds.
    if (const ProofImage* proof = proofOf(document.lock())) record.visible = !proof->isHiddenChannel(record.name);
    if (!record.visible) return;
    // Loaded before the binding below, which goes by programIndex. The first spot ink of a frame
    // loads the set and the following ones find it in place.
    if (programIndex != 7 && !loadPrograms(7, false)) return;

    bindProgramsAndMatrices();
    bindTexture(paperMap.get(), 4, "fresnelLUT");
    bindMirrorMap();
    objectModel->normalMapUnit = GL_TEXTURE0;
    if (glh::GPU_program* program = currentGLSL()) glUniform1i(program->uniformLocation("normalMap"), 0);
    bindReflectionMap();
    bindTexture(diffuseEnvMap.get(), 3, "diffuseEnv");
    if (currentGLSL()) {
        setUniform4f("spotColor", record.red, record.green, record.blue, spotOpacity);
        setUniform1f("spotGloss", spotGloss);
        setGloss();
        setUniform1f("bumpScale", 1);
        setUniform1f("bumpDefinition", 0);
        setUniform4f("bitSpice", 0, 0, 0, 0);
        setUniform4f("whitePointScale", 1, 1, 1, 1);
        setLatLongCount();
    } else {
        glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, gloss, glossDefinition, glossTransparency, 0);
    }
    if (!bindLabelTuneAndMask(spotIndex)) return;
    enableTargets();
    // Twice, as the ink is laid: each draw blends over the one before.
    drawModel();
    // With the blending set in drawFrame, a fragment alpha of 0.6 covers 0.6 after the first draw
    // and 1 - 0.4 * 0.4 = 0.84 after this one.
    drawModel();
    releasePrograms();
    cleanUpUnits();
}

// ---- label images ---------------------------------------------------------------------------

QVLImageProvider* qvlObjectView::exportProvider() const { return caching ? caching->cacheProvider.get() : nullptr; }

bool qvlObjectView::fitImageLevelToMemory()
{
    // No provider at the start means nothing to fit, which counts as success. One lost after a
    // restart in the loop is a failure.
    if (!exportProvider()) return true;
    for (;;) {
        // Fetched anew in each round, because the restart at the end of the loop may have changed
        // it.
        QVLImageProvider* provider = exportProvider();
        if (!provider) return false;
        // In 64 bits: a print level passes 4 GiB.
        const std::uint64_t pixelBytes = std::uint64_t(std::max(0, provider->getBitsPerSample())) *
                                         std::uint64_t(std::max(0, provider->getSamplesPerPixel())) / 8;
        // Rows are counted in whole groups of four pixels: a width of 1001 is taken as 1004.
        const std::uint64_t width = (std::uint64_t(std::max(0, provider->getWidth())) + 3) / 4 * 4;
        const std::uint64_t bytes = pixelBytes * std::uint64_t(std::max(0, provider->getHeight())) * width;
        // A quarter is kept in reserve. 10000 x 8000 at 4 bytes is 320,000,000 bytes, under the
        // fixed limit, and needs a budget of 400,000,000. At 20000 x 16000 the 1,280,000,000 bytes
        // fail the fixed limit whatever the budget.
        if (bytes < kLevelByteLimit && bytes + bytes / 4 <= labelExportMemoryBudget()) return true;
        debugPrint(stderr, "failed allocating:%" PRIu64 "\n", bytes);
        const int next = provider->getLevel() + 1;
        // When the levels run out, the provider is left at the last one tried.
        if (next >= provider->getNumLevels()) return false;
        provider->setLevel(next);
        caching->restart(next);
    }
}

bool qvlObjectView::labelImagesComplete(int level)
{
    // The image's own provider knows its channels (a provider made from
    // the cache folder's name would not open).
    const std::shared_ptr<qvlImg> image = document.lock();
    QVLImageProvider* provider = image ? image->provider.get() : nullptr;
    if (!provider) return false;
    const int kept = provider->getLevel();
    provider->setLevel(level);
    const int n = provider->getSamplesPerPixel();
    // The provider belongs to the image and serves others too, so its level is put back before any
    // return below.
    provider->setLevel(kept);
    if (n <= 0) return false;
    const std::string base = labelFolder + "/Image";
    if (!fileExists(base + ".tif")) return false;
    static const char* const kInks[] = {".Cyan", ".Magenta", ".Yellow", ".Black"};
    for (int i = 0; i < n; ++i) {
        // For six samples the files are Image.tif, the four inks, Image.s0.tif and Image.s1.tif;
        // one missing file makes the set incomplete.
        const std::string file = i < 4 ? base + kInks[i] + ".tif" : base + ".s" + std::to_string(i - 4) + ".tif";
        if (!fileExists(file)) return false;
    }
    return true;
}

bool qvlObjectView::createBlankLabelImages()
{
    const std::string base = labelFolder + "/Image";
    Bitmap composite(512, 512, 4, 8);
    // Zero in all four samples is a label without process ink.
    composite.fill(0);
    TIFFOutput out;
    out.path = base + ".tif";
    (void)out.write(composite, 1, 72.0f);
    Bitmap plane(512, 512, 1, 8);
    // The names match those labelImagesComplete looks for, so together with the composite they
    // make a full set for up to five channels.
    for (const char* name : {"Cyan", "Magenta", "Yellow", "Black", "s0"}) {
        // The first further channel covers the whole label.
        plane.fill(std::string(name) == "s0" ? 255 : 0);
        TIFFOutput channel;
        channel.path = base + "." + name + ".tif";
        (void)channel.write(plane, 1, 72.0f);
    }
    return true;
}

} // namespace orvane
