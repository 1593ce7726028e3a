// The object view's assets: environments, papers, finishes, object models
// and GPU programs of the database under the base folder.

#include <GL/glew.h>

#include "documents/FxEnvironments.h"
#include "documents/ImagesLayout.h"
#include "foundation/Path.h"
#include "shell/PageChannel.h"
#include "tiles/TIFFInput.h"
#include "ui/layers/LayerMaster.h"
#include "view3d/LightingBuild.h"
#include "view3d/OBJModel.h"
#include "view3d/ObjectView.h"
#include "view3d/SHRMManager.h"
#include "view3d/Shaders.h"
#include "view3d/detail/AssetText.h"
#include "view3d/detail/TextScan.h"

namespace orvane {

namespace {

/// Names of the database's folders come from the panel, saved settings and
/// the finish files: one file-name component each, never a path.
bool isPlainName(const std::string& name)
{
    // The NUL test matters because exists() hands the path on as a C string, which would end at
    // the first NUL and so test a different path from the one built. "Foil" passes; "..", "a/b"
    // and "a\b" do not.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Mode 0 asks only whether the path exists, not whether it can be read, so callers still have to
// handle a failed open.
bool exists(const std::string& path) { return fileAccessUtf8(path.c_str(), 0) == 0; }

void setAnisotropy(GLenum target, float value)
{
    // Acts on the texture currently bound to target, so bind first. Without the extension the enum
    // would raise a GL error that stays queued until the next glGetError, such as the one in
    // loadPrograms.
    if (glHasExtension("GL_EXT_texture_filter_anisotropic"))
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, value);
}

} // namespace

std::string qvlObjectView::databasePath(const std::string& part) const { return baseFolder + "/FX/Database/" + part; }

std::string qvlObjectView::builderRoot() const { return baseFolder + "/FX/Database"; }

std::string qvlObjectView::environmentsFolderOf(const std::string& environment) const
{
    // The found folder ends in the environment's own name, so cutting that many characters leaves
    // the parent with its final slash: "/data/envs/Office" has 17 characters, less 6 gives
    // "/data/envs/".
    const std::string folder = findFxEnvironmentFolder(baseFolder, environment);
    return folder.empty() ? std::string() : folder.substr(0, folder.size() - environment.size());
}

std::unique_ptr<SHRMManagerBase> qvlObjectView::makeEnvironmentBuilder(const std::string& environment) const
{
    // The environments folder is set apart from the root because a user's own environment lies
    // outside the database; the builder is therefore good for this one environment's location.
    std::unique_ptr<SHRMManagerBase> builder = makeBuilder ? makeBuilder() : std::make_unique<SHRMManagerBase>();
    builder->setRoot(builderRoot());
    builder->sh.setEnvironmentsFolder(environmentsFolderOf(environment));
    return builder;
}

bool qvlObjectView::startEnvironment()
{
    // Written to be called again each frame until it returns true. One call collects a finished
    // build, starts one if needed, then either reports progress or loads the maps.
    const std::shared_ptr<qvlImagesLayout> layout = ownerLayout.lock();
    bool built = false;
    // A finished build counts only for the environment named now. If Office finishes after the
    // name has changed to another, built stays false and the block below considers the new name.
    if (lightingBuild && lightingBuild->finished()) {
        debugPrint(stderr, "lighting maps of %s built in %.1f s\n", lightingBuild->environment().c_str(),
                   lightingBuild->seconds());
        // A build that could not write its maps is not started again.
        built = lightingBuild->environment() == environmentName;
        lightingBuild.reset();
        if (layout) layout->hideProgressPercent();
    }
    if (!lightingBuild && !built) {
        // A saved view or a note may name an environment removed since.
        if (layout && environmentName != "None" && !layout->fxEnvironmentExists(environmentName)) {
            debugPrint(stderr, "No environment %s: Office instead\n", environmentName.c_str());
            environmentName = "Office";
            // Office may be the environment already on the GPU; its textures are then kept instead
            // of being loaded again.
            if (environmentName == loadedEnvironment) return true;
        }
        const std::string folder = findFxEnvironmentFolder(baseFolder, environmentName);
        // Held weakly, so a running build does not keep the layer master alive; the redraw does
        // nothing once the master is gone.
        const std::weak_ptr<qvlLayerMaster> master = layout ? layout->getUILayerMaster() : nullptr;
        if (!folder.empty())
            lightingBuild = LightingBuild::start(
                folder, environmentName, [this] { return makeEnvironmentBuilder(environmentName); },
                [master] {
                    // As a posted task, which wakes an idle main loop; its
                    // pass then sends the redraw.
                    const auto redraw = [master] {
                        if (const auto m = master.lock()) m->setNeedsDisplay();
                    };
                    if (!postToMainThread(redraw)) redraw();
                });
        // No build object means there is nothing to wait for, and control falls through to
        // setEnvironment in this same call.
        if (lightingBuild) debugPrint(stderr, "building the lighting maps of %s\n", environmentName.c_str());
    }
    // A build started just above also ends here, so the maps are loaded by a later call, the one
    // that finds the build finished.
    if (lightingBuild) {
        if (layout) layout->showProgressPercent(lightingBuild->percent());
        return false;
    }
    return setEnvironment(environmentName);
}

bool qvlObjectView::setEnvironment(const std::string& environment)
{
    // Needs the GL context current. "None" drops only this cube map; the diffuse and specular maps
    // stay as they are.
    environmentCubeMap.reset();
    if (environment == "None") return true;
    const std::string folder = findFxEnvironmentFolder(baseFolder, environment);
    if (folder.empty()) {
        debugPrint(stderr, "No environment folder found for %s\n", environment.c_str());
        return false;
    }
    const std::string cross = folder + "/Cross.tiff", panorama = folder + "/Environment.tiff";
    environmentCubeMap = std::make_unique<tex_object_cube_map>();
    environmentCubeMap->bind();
    // The choice rests on existence alone: when Cross.tiff exists but does not load, the panorama
    // is not tried in its place.
    if (!GLHelperFuncs::load_cubemap_faces(exists(cross) ? cross : panorama, 1, -1)) {
        debugPrint(stderr, "Problem opening environment %s (file %s or %s)\n", environment.c_str(), cross.c_str(),
                   panorama.c_str());
        return false;
    }
    setAnisotropy(GL_TEXTURE_CUBE_MAP, 16);

    diffuseEnvMap = std::make_unique<tex_object_cube_map>();
    diffuseEnvMap->bind();
    // A prepared map, else one generated before (so a second load builds
    // nothing), else one generated now.
    const std::string generatedDiffuse = folder + "/DiffuseCrosses.tif";
    // The order is the point: the prepared .tiff wins over the generated .tif, and the builder
    // runs only when neither loads.
    if (!GLHelperFuncs::load_cubemap_faces(folder + "/DiffuseCrosses.tiff", 1, -1) &&
        !(exists(generatedDiffuse) && GLHelperFuncs::load_cubemap_faces(generatedDiffuse, 1, -1))) {
        (void)makeEnvironmentBuilder(environment)->buildPhongShrm({1}, environment, 128, generatedDiffuse, false, 1.0f);
        // Loading and the parameter calls act on the bound texture, and the builder may have bound
        // others meanwhile. If this load fails too, it is reported and the environment still
        // counts as loaded.
        diffuseEnvMap->bind();
        if (!GLHelperFuncs::load_cubemap_faces(generatedDiffuse, 1, -1))
            debugPrint(stderr, "Cannot open generated DiffuseCrosses.tif\n");
    }
    setAnisotropy(GL_TEXTURE_CUBE_MAP, 16);

    specularEnvMap = std::make_unique<tex_object_2D>();
    specularEnvMap->bind();
    const std::string specular = folder + "/Specular.tif";
    // Prepared and generated maps share one file name here, so a map built once is simply found by
    // the next load.
    if (!GLHelperFuncs::load_texmap(specular, 1, GL_TEXTURE_2D)) {
        (void)makeEnvironmentBuilder(environment)->buildPhongShrm({3000, 1000, 270, 90, 30, 10}, environment, 256, specular, true,
                                                      1.0f);
        specularEnvMap->bind();
        if (!GLHelperFuncs::load_texmap(specular, 1, GL_TEXTURE_2D))
            debugPrint(stderr, "Cannot open generated Specular.tif\n");
    }
    setAnisotropy(GL_TEXTURE_2D, 8);
    // The size is taken from the file's header, not from GL; when the header cannot be opened the
    // two fields keep their values.
    if (exists(specular)) {
        TIFFInput header(specular);
        if (header.open()) {
            header.readHeader();
            specularEnvMap->width = int(header.width);
            specularEnvMap->height = int(header.height);
        }
    }
    // Still applies to specularEnvMap, the last one bound. Repeating lets the horizontal
    // coordinate run past the edge: 1.1 samples the same place as 0.1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    readTuneParameters(folder);
    // Set only after the maps were handled, so an early failure keeps the former name.
    // startEnvironment compares against it and loadObjectModel passes it to the renderer.
    loadedEnvironment = environment;
    return true;
}

void qvlObjectView::readTuneParameters(const std::string& folder)
{
    std::string text;
    // Both sets return to the defaults when the file cannot be read, so the previous environment's
    // tuning does not carry over.
    if (!detail::readFileText(folder + "/tunefx.txt", text, 4096)) {
        tuneParams = foilTuneParams = detail::kDefaultTune;
        return;
    }
    (void)detail::readTuneParams(text, tuneParams, foilTuneParams);
}

bool qvlObjectView::setPaper(const std::string& paper)
{
    // Cleared first so that the one test below covers a refused name, a missing file and an
    // unreadable image. In each case paperMap keeps the former paper's texture.
    paperBitmap.reset();
    const std::string path = databasePath("Papers/" + paper + "/special.tif");
    if (isPlainName(paper) && exists(path)) paperBitmap = TIFFInput(path).readImage(0);
    if (!paperBitmap) {
        debugPrint(stderr, "Problem opening image %s\n", path.c_str());
        return false;
    }
    paperMap = std::make_unique<tex_object_2D>();
    paperMap->bind();
    (void)GLHelperFuncs::load_intensitymap(*paperBitmap, 1);
    paperMap->width = paperBitmap->width;
    paperMap->height = paperBitmap->height;
    return true;
}

bool qvlObjectView::setSubstrate(const std::string& finish)
{
    const std::string path = databasePath("Finishes/" + finish + "/params.txt");
    std::string text;
    if (!isPlainName(finish) || !detail::readFileText(path, text, 4096)) {
        debugPrint(stderr, "setSubstrate(%s) Failed\n", path.c_str());
        return false;
    }
    const detail::FinishParams params = detail::readFinishParams(text);
    // An exact, case-sensitive match on the folder name; nothing in params.txt decides it.
    isFoil = finish == "Foil";
    loadedFinish = finish;
    if (!setFinishBRDF(params.brdf, params.a, params.b)) return false;
    // These must follow setFinishBRDF, which resets all three for the "default" BRDF. With a file
    // gloss of 0.4, gloss goes to 0 there and to 0.4 here.
    glossTransparency = params.transparency;
    gloss = params.gloss;
    glossDefinition = params.definition;
    return true;
}

bool qvlObjectView::setFinishBRDF(const std::string& brdf, float, float)
{
    // Dropped before anything else, so a finish without a map of its own does not go on showing
    // the previous one's reflections.
    finishReflectionMap.reset();
    if (brdf == "default") {
        // No reflection map: the finish is its gloss values alone.
        glossTransparency = 1;
        gloss = 0;
        glossDefinition = 0;
        return true;
    }
    const std::string map = databasePath("Cache/" + brdf + "_reflectionMap.tif");
    // A missing map is not a failure: the names are still passed to the model and the answer is
    // true. Only a map that exists but does not load gives false.
    if (isPlainName(brdf) && exists(map)) {
        finishReflectionMap = std::make_unique<tex_object_2D>();
        finishReflectionMap->bind();
        if (!GLHelperFuncs::load_texmap(map, 1, GL_TEXTURE_2D)) {
            debugPrint(stderr, "Problem opening 1-D BRDF env map (file %s)\n", map.c_str());
            finishReflectionMap.reset();
            return false;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The size is asked of GL for level 0 of the texture just loaded, so it must still be
        // bound here.
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        finishReflectionMap->width = width;
        finishReflectionMap->height = height;
        setAnisotropy(GL_TEXTURE_2D, 8);
    }
    (void)setModelBumpMapName(brdf);
    (void)setModelTextureName(brdf);
    return true;
}

bool qvlObjectView::setModelBumpMapName(const std::string& name)
{
    // Only the flat label takes its bump name from the finish; for other objects there is nothing
    // to do, which counts as success.
    if (objectName != "Label") return true;
    // The model has to be loaded first, as the phase order (object, then material) arranges. The
    // name goes to the material of the first group only.
    if (!objectModel || objectModel->groups.empty() || objectModel->materials.empty()) return false;
    objectModel->setBumpName(objectModel->groups.front()->material, name);
    if (objectModel->loaded) objectModel->hasBump = true;
    return true;
}

bool qvlObjectView::setModelTextureName(const std::string& name)
{
    // Follows the same rules as setModelBumpMapName, for the texture name.
    if (objectName != "Label") return true;
    if (!objectModel || objectModel->groups.empty() || objectModel->materials.empty()) return false;
    objectModel->setTextureName(objectModel->groups.front()->material, name);
    if (objectModel->loaded) objectModel->hasTexture = true;
    return true;
}

bool qvlObjectView::loadObjectModel(const std::string& object)
{
    const std::string path = databasePath("Objects/" + object + "/model.obj");
    // Read before anything is replaced: a model that does not load leaves
    // the view as it was.
    auto model = std::make_unique<OBJModel>();
    if (!isPlainName(object) || !model->ReadOBJ(path)) {
        debugPrint(stderr, "Problem opening model %s (file %s)\n", object.c_str(), path.c_str());
        return false;
    }
    shrmManager = std::make_unique<SHRMManagerBase>(builderRoot());
    shrmManager->clearMaps();
    // Uses the environment actually loaded, not the one requested, so the environment phase has to
    // come before this one.
    shrmManager->m_sEnvironment = loadedEnvironment;
    shrmManager->sh.setEnvironmentsFolder(environmentsFolderOf(loadedEnvironment));
    // Both sides are cut to whole pixels before dividing, and a height below 1 is skipped: 800.6
    // by 600.2 gives 800 / 600, about 1.333.
    if (int(viewHeight) != 0) setLabelAspect(float(int(viewWidth)) / float(int(viewHeight)));
    objectModel = std::move(model);
    int modes = OBJModel::kSmooth;
    if (objectModel->numTexcoords > 0) {
        modes |= OBJModel::kTexture;
        objectModel->texcoordUnit = GL_TEXTURE0;
    }
    if (objectModel->numMaterials > 0) modes |= OBJModel::kMaterial;
    // The display lists are built from these modes and the texture unit, so both must be settled
    // before this call.
    objectModel->BuildDisplayLists(modes);
    // Loaded once and kept across models. A failed load is not stored, so the next model tries
    // again, and it does not fail the model.
    if (!groupShaders.count("simple")) {
        auto shader = std::make_unique<simpleShader>();
        if (shader->load(databasePath("Internal/"), "simple")) groupShaders["simple"] = std::move(shader);
    }
    return true;
}

bool qvlObjectView::loadPrograms(int index, bool force)
{
    if (index < 0 || index >= 10) return false;
    const std::size_t i = std::size_t(index);
    programIndex = index;
    // Programs 0 and 1 load nothing unless forced. For the others a filled vertex slot means the
    // pair is loaded: a second loadPrograms(3, false) returns here.
    if (!force && (index == 0 || index == 1 || vertexPrograms[i])) return true;
    std::string name;
    if (index == 3) {
        name = "combined2";
        loadedRenderModeName = renderModeName;
    } else if (index == 7) {
        name = "fx";
    }
    const std::string path = databasePath("Internal/" + name);
    vertexPrograms[i] = std::make_unique<glh::vertex_program>();
    if (!GLHelperFuncs::load_vertex_shader(path, vertexPrograms[i].get(), nullptr)) {
        debugPrint(stderr, "Error loading vertex program %s!\n", path.c_str());
        // The slot is emptied so that the test above does not take the failed program for a loaded
        // one.
        vertexPrograms[i].reset();
        return false;
    }
    // Reading the error also clears it, so one left by earlier calls is not blamed on the fragment
    // program.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        debugPrint(stderr, "Error before loading program: %s\n", reinterpret_cast<const char*>(gluErrorString(error)));
    // Two forms are tried in turn: a fragment_program first, then a GLSL GPU_program. The vertex
    // program is shared by both.
    fragmentPrograms[i] = std::make_unique<glh::fragment_program>();
    if (GLHelperFuncs::load_fragment_shader(path, fragmentPrograms[i].get(), nullptr)) return true;
    const std::string file = path + (glslPrograms[i] ? "_fragment.glsl" : ".fp");
    // A missing file is no error here, since the program may exist in the GLSL form only; just a
    // file that is present but failed gets reported.
    if (exists(file)) {
        debugPrint(stderr, "Error loading fragment program %s!\n", file.c_str());
        debugPrint(stderr, "%s\n", fragmentPrograms[i]->errorText.c_str());
    }
    fragmentPrograms[i].reset();
    glslPrograms[i] = std::make_unique<glh::GPU_program>();
    if (GLHelperFuncs::load_fragment_shader(path, nullptr, glslPrograms[i].get())) return true;
    debugPrint(stderr, "Error loading fragment program %s!\n", path.c_str());
    debugPrint(stderr, "%s\n", glslPrograms[i]->infoLog.c_str());
    glslPrograms[i].reset();
    // The vertex program goes too, although it loaded: a lone vertex program would make the next
    // unforced call report success.
    vertexPrograms[i].reset();
    return false;
}

} // namespace orvane
