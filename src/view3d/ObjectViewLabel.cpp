// The object view's label: the export of the proof's channels into the
// label folder, the loading of that folder (the label tile, the look-up
// table, masks and bump layers) and the channels' properties.

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>

#include "documents/ImageDocument.h"
#include "documents/ImagesLayout.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "shell/PageChannel.h"
#include "tiles/Bitmap.h"
#include "tiles/TIFFInput.h"
#include "tiles/TIFFOutput.h"
#include "tiles/TileRenderer.h"
#include "tiles/TilesCaching.h"
#include "view3d/MaterialMaps.h"
#include "view3d/ObjectView.h"
#include "view3d/detail/AssetText.h"
#include "view3d/detail/TextScan.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

bool exists(const std::string& path) { return fileAccessUtf8(path.c_str(), 0) == 0; }

// A failure is printed and returned. The label export ignores the result, so one file that can't
// be written doesn't stop the remaining ones.
bool writeLabelFile(const Bitmap& bitmap, const std::string& path)
{
    TIFFOutput out;
    out.path = path;
    if (out.write(bitmap, 1, 72.0f)) return true;
    debugPrint(stderr, "Cannot write label image %s\n", path.c_str());
    return false;
}

// Null stands for a missing as well as an unreadable file, which lets setDecalMap probe a series
// of mask names without treating gaps as errors.
std::unique_ptr<Bitmap> readFirstImage(const std::string& path)
{
    if (!exists(path)) return nullptr;
    return TIFFInput(path).readImage(0);
}

// Acts on the texture bound at the moment. The minifying filter needs a full set of mipmaps, and
// the anisotropy setting is valid only where the extension exists.
void setMaskFilters()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (glHasExtension("GL_EXT_texture_filter_anisotropic"))
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 8);
}

} // namespace

std::string qvlObjectView::fxCacheFolder() const
{
    const std::string folder = getTempFolder("fxCache", false);
    (void)createFolder(folder);
    // Callers append a slash and a name, so trailing slashes are cut, except for a lone root
    // slash.
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    return trimmed;
}

// The file name has to be formed exactly as the table name setDecalMap gives the renderer, or a
// stale table would not be found and removed.
std::string qvlObjectView::cachedTablePath(const std::string& folder) const
{
    // The renderer keeps its table under its name made one file name.
    return fxCacheFolder() + "/" + safeFileNameComponent(folder + "_CMYK_LUT") + ".tif";
}

bool qvlObjectView::startTilesCaching() { return caching && caching->start(); }

// Reads the proof's whole level once and keeps it for the following export steps. The bitmap stays
// owned by myExportLevel, so the pointer ends with its next reset. Null means no provider, an
// empty image or a failed read.
const Bitmap* qvlObjectView::exportLevel()
{
    if (myExportLevel) return myExportLevel.get();
    QVLImageProvider* provider = exportProvider();
    if (!provider) return nullptr;
    // The width is rounded up to a multiple of four: 1001 becomes 1004 and 1000 stays. The fill
    // below gives the added columns a defined value.
    const int width = (provider->getWidth() + 3) / 4 * 4, height = provider->getHeight();
    if (width <= 0 || height <= 0) return nullptr;
    auto level = std::make_unique<Bitmap>(width, height, provider->getSamplesPerPixel(), provider->getBitsPerSample());
    level->fill(0);
    if (!provider->readWholeLevel(*level)) return nullptr;
    // Kept only after a complete read, so a failed one is tried again at the next call.
    myExportLevel = std::move(level);
    return myExportLevel.get();
}

// Does one piece of the export per call and asks for a redraw, so the work is spread over frames.
// Step 0 waits for the tiles and writes the four-channel image, the next steps write one channel
// each, and one more call finishes. Six channels thus take eight calls once the tiles are ready.
bool qvlObjectView::exportLabelStep()
{
    const std::string base = labelFolder + "/Image";
    QVLImageProvider* provider = exportProvider();
    if (!provider) {
        // The pass went (reset elsewhere): the export ends and the label
        // images are checked again on a later frame.
        labelExportRunning = false;
        myExportLevel.reset();
        return true;
    }
    const int channelCount = provider->getSamplesPerPixel();
    if (labelExportStep == 0) {
        (void)caching->tileCaching(false);
        // Until the caching has got this far the step stays at 0, and the redraw requested below
        // brings the next attempt.
        if (caching->step >= 1) {
            // Drops a level left from before, so that the export reads the pixels as they are
            // after caching.
            myExportLevel.reset();
            if (const Bitmap* level = exportLevel()) {
                Bitmap four;
                level->firstFourChannels(four);
                (void)writeLabelFile(four, base + ".tif");
            }
            caching->percentDone = 10;
            caching->setProgress(10, true, true);
            labelExportStep = 1;
        }
        requestRedraw();
    } else if (labelExportStep <= channelCount) {
        const int s = labelExportStep;
        static const char* const kInks[] = {"Cyan", "Magenta", "Yellow", "Black"};
        // Built piecewise: GCC 12 misreads the joined form when optimising.
        std::string name = s <= 4 ? std::string(kInks[s - 1]) : std::string("s");
        // The fifth channel becomes s0 and the sixth s1, the names setDecalMap looks for when it
        // loads the masks.
        if (s > 4) name += std::to_string(s - 5);
        if (const Bitmap* level = exportLevel()) {
            Bitmap plane;
            level->extractChannel(plane, s - 1);
            (void)writeLabelFile(plane, base + "." + name + ".tif");
        }
        // The third of six channels gives 50.
        caching->percentDone = s * 100 / channelCount;
        caching->setProgress(caching->percentDone, true, true);
        labelExportStep = s + 1;
        requestRedraw();
    } else {
        myExportLevel.reset();
        caching->reset();
        labelExportRunning = false;
        // The flag setFinishName raises as well. It is set only now, when the step for the last
        // channel has been done.
        phasePending[3] = true;
        requestRedraw();
    }
    return true;
}

// Replaces the view's label by the contents of a folder: placement, colour table, spot colours,
// label tile, masks and bump layers. It needs a current GL context and a renderer. The old label
// is dropped first, so after a failure labelTileName stays empty. "None" just removes the label
// and counts as success.
bool qvlObjectView::setDecalMap(const std::string& folder)
{
    if (!tileRenderer) {
        debugPrint(stderr, "No renderer in qvlObjectView::setDecalMap\n");
        return false;
    }
    (void)tileRenderer->removeInputTile(labelTileName);
    labelTileName.clear();
    decalMaskMaps.clear();
    maskChannelIndices.clear();
    if (folder == "None") return true;
    if (!exists(folder)) {
        debugPrint(stderr, "No label folder found for %s\n", folder.c_str());
        return false;
    }
    const std::string imagePath = folder + "/Image.tif";
    if (!exists(imagePath)) {
        debugPrint(stderr, "Error loading image %s\n", imagePath.c_str());
        return false;
    }
    TIFFInput reader(imagePath);
    std::unique_ptr<Bitmap> label = reader.readImage(0);
    if (!label) {
        debugPrint(stderr, "Error loading image %s\n", imagePath.c_str());
        return false;
    }
    renderingSuspended = true;

    // Scale 1 and offset 0 hold when the folder has no placement file.
    std::array<float, 4> placement{1, 1, 0, 0};
    std::string text;
    if (detail::readFileText(folder + "/texscale.txt", text, 4096)) readTexScale(text, placement);
    texScale = {placement[0], placement[1]};
    texOffset = {placement[2], placement[3]};
    // Remembered as already written, so that dragDecal doesn't write the file again before
    // something moves.
    myWrittenPlacement = placement;

    // The first label loaded fixes the size; a size already set, such as the one a back view is
    // given, is kept.
    if (labelImageWidth == 0 && labelImageHeight == 0) {
        labelImageWidth = label->width;
        labelImageHeight = label->height;
    }
    // A label of 1000 by 500 gives a scale of 2 in x.
    const float aspect = labelImageHeight != 0 ? float(labelImageWidth) / float(labelImageHeight) : 1.0f;
    setObjectScale(aspect, 1, 1);

    // A profile set on the view takes precedence over the folder's own.
    const std::string profile = profilePath.empty() ? folder + "/PrinterProfile.icc" : profilePath;
    const std::string table = safeFileNameComponent(folder + "_CMYK_LUT");
    const std::string cachedTable = cachedTablePath(folder);
    int intent = 3;
    std::string digest;
    if (detail::readFileText(folder + "/PrinterProfile.md5", text, 4096)) {
        digest = detail::firstWord(text);
        // The first letter of the digest file also chooses the intent: r or R gives 1, anything
        // else or no file gives 3.
        if (!digest.empty() && (digest[0] == 'r' || digest[0] == 'R')) intent = 1;
    }
    // The digest stored beside the label says which profile the cached table was made from. If it
    // differs, table and digest are both removed, and this has to happen before loadProfileMaps is
    // given the table's name. Without a stored digest the table is kept.
    if (exists(cachedTable) && detail::readFileText(folder + "/CMYK_LUT.md5", text, 4096) &&
        detail::firstWord(text) != digest) {
        std::remove(cachedTable.c_str());
        std::remove((folder + "/CMYK_LUT.md5").c_str());
    }
    // The digest is written only once the label's own profile has loaded. The fallback to the
    // renderer's data file leaves no digest, as its table has another name.
    if (tileRenderer->loadProfileMaps(profile, intent, table, label->samplesPerPixel <= 4, "")) {
        if (std::FILE* out = fileOpenUtf8((folder + "/CMYK_LUT.md5").c_str(), "wb")) {
            std::fprintf(out, "%s\n", digest.c_str());
            std::fclose(out);
        }
    } else if (!tileRenderer->loadProfileMaps(tileRenderer->dataFile, intent, "Default_XYZ_LUT",
                                              label->samplesPerPixel <= 4, "")) {
        debugPrint(stderr, "Problem setting source profile; even default failed. Won't be able to render.\n");
    }

    if (label->samplesPerPixel > 4) {
        // The label folder's definitions, else the image cache folder's.
        std::string definitions = folder + "/SpotDefinitions.CIE";
        if (!exists(definitions) && !labelBaseFolder.empty()) definitions = labelBaseFolder + "/SpotDefinitions.CIE";
        std::vector<std::string> spots = reader.getChannelNames();
        // The first four names belong to the process inks, and what remains are the spots. The
        // minimum keeps the erase in range when the file names fewer than four channels.
        spots.erase(spots.begin(), spots.begin() + std::min<std::size_t>(4, spots.size()));
        if (!tileRenderer->setupSpotColors(definitions, spots, false))
            debugPrint(stderr, "Problem setting spots using definitions in %s\n", definitions.c_str());
    }
    (void)tileRenderer->setBitmapForTileWithID(*label, partName);

    std::vector<std::unique_ptr<Bitmap>> masks;
    std::vector<std::string> maskPaths, layers;
    // Gaps are allowed. With only s0 and s2 present the masks take places 0 and 1, while
    // maskChannelIndices holds firstSpotChannel and firstSpotChannel + 2, so a mask's place must
    // not be taken for its channel.
    for (int n = 0; n < 16; ++n) {
        const std::string path = folder + "/Image.s" + std::to_string(n) + ".tif";
        std::unique_ptr<Bitmap> mask = readFirstImage(path);
        if (!mask) continue;
        masks.push_back(std::move(mask));
        maskPaths.push_back(path);
        layers.push_back(n == 0 ? "&CL 4713 SILVER" : "&s" + std::to_string(n));
        maskChannelIndices.push_back(firstSpotChannel + n);
    }
    for (std::size_t k = 0; k < masks.size(); ++k) {
        std::unique_ptr<Bitmap> copy;
        // Only the first mask is resized; the others are uploaded as they are, and so is the first
        // if resizing gives nothing.
        if (k == 0) {
            copy = resizeToPowerOfTwo(*masks[k], 8, 1, 0, false);
            if (copy) copy->colorModel = 1;
        }
        const Bitmap& upload = copy ? *copy : *masks[k];
        decalMaskMaps.push_back(std::make_unique<tex_object_2D>());
        tex_object_2D& texture = *decalMaskMaps.back();
        // The upload and the filter and wrap settings below work on the bound texture, so binding
        // comes first.
        texture.bind();
        if (GLHelperFuncs::create_texture_from(upload, GL_TEXTURE_2D, 1, 16) != 0) {
            debugPrint(stderr, "Problem creating texture for mask %s\n", maskPaths[k].c_str());
            return false;
        }
        // The size kept is that of the uploaded bitmap, which for the first mask may differ from
        // the file's.
        texture.width = upload.width;
        texture.height = upload.height;
        setMaskFilters();
        // Clamped so that a mask isn't repeated beyond the label's edges, unlike the bump
        // textures, which tile.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    masks.clear();
    label.reset();
    (void)setBRDFLayers(folder, layers);
    // Set last, so the name is there only once the tile, masks and bump layers have been dealt
    // with.
    labelTileName = partName;
    renderingSuspended = false;
    return true;
}

// Loads the bump texture for the first layer name only; the folder and the other names have no
// effect. It relies on setDecalMap having filled decalMaskMaps, since without masks the old bump
// textures are just released.
bool qvlObjectView::setBRDFLayers(const std::string&, const std::vector<std::string>& layerNames)
{
    debugPrint(stderr, "setBRDFLayers for #=%d\n", int(decalBumpMaps.size()));
    brdfLayerNames.clear();
    if (!layerNames.empty()) brdfLayerNames.push_back(layerNames.front());
    decalBumpMaps.clear();
    if (decalMaskMaps.empty()) return true;
    for (const std::string& layer : brdfLayerNames) {
        const std::string path = databasePath("Textures/" + layer + "/bumpmap.tiff");
        debugPrint(stderr, "BUMP:%s\n%s\n", layerNames.front().c_str(), path.c_str());
        decalBumpMaps.push_back(std::make_unique<tex_object_2D>());
        decalBumpMaps.back()->bind();
        if (exists(path)) {
            (void)GLHelperFuncs::load_texmap_from_image(path, 1);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            std::string text;
            // One pair of values serves the view, and a missing parameter file gives 1 and 1.
            bumpParams = detail::readFileText(databasePath("Textures/" + layer + "/params.txt"), text, 4096)
                             ? detail::readLayerParams(text)
                             : std::array<float, 2>{1, 1};
        } else {
            // A layer without a bump file gets a map made from a uniform bitmap, so decalBumpMaps
            // still has an entry for it.
            Bitmap flat(64, 64, 1, 8);
            flat.fill(0);
            GLHelperFuncs::create_normalmap_texture(flat, 1);
        }
        if (glHasExtension("GL_EXT_texture_filter_anisotropic"))
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 8);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    return true;
}

// Fills the channel list from the properties file one level above the label folder. The names are
// taken over before colours and effects are checked, so after a false result the channels may
// already be replaced.
bool qvlObjectView::readImageChannelProperties()
{
    const std::string path = labelFolder + "/../ImageProperties.xml";
    std::string text;
    // At most 16 times 1048576, or 16777216, is passed as the size limit.
    if (!exists(path) || !detail::readFileText(path, text, std::size_t(16) << 20)) return false;
    std::vector<std::string> names;
    if (detail::readQuotedList(text, "CHANNELNAMES", names) != detail::KeyState::found) return false;
    const std::shared_ptr<qvlImg> image = document.lock();
    const std::shared_ptr<qvlImagesLayout> layout = image ? image->owner.lock() : ownerLayout.lock();
    // Without a document or layout there is no proof to ask, and visible keeps its default.
    const ProofImage* proof =
        image && layout ? findProofImageById(layout->getViewerParameters(), image->proofImageId) : nullptr;
    // Starts each channel afresh, so colours and effects set earlier are lost and have to be
    // applied again.
    channels.assign(names.size(), LabelChannel{});
    for (std::size_t i = 0; i < names.size(); ++i) {
        channels[i].name = names[i];
        if (proof) channels[i].visible = !proof->isHiddenChannel(names[i]);
    }
    std::vector<std::string> colours;
    // The colour list is only checked for its presence and length; the values come through the
    // viewer below.
    if (detail::readQuotedList(text, "CHANNELCOLORS", colours) != detail::KeyState::found ||
        colours.size() != names.size())
        return false;
    // The cast gives null for a missing layout as well as for one that isn't a viewer, and the
    // colours are then left as they are.
    auto* viewer = dynamic_cast<qvlViewer*>(layout.get());
    for (std::size_t i = 0; i < names.size(); ++i)
        if (viewer) viewer->applyObjectViewChannelColour(int(i));
    std::vector<std::string> effects;
    const detail::KeyState state = detail::readQuotedList(text, "CHANNELFXS", effects);
    // A file without effects is accepted, but a broken list or one of the wrong length is not.
    if (state == detail::KeyState::missing) return true;
    if (state == detail::KeyState::unterminated || effects.size() != names.size()) return false;
    for (std::size_t i = 0; i < names.size(); ++i) channels[i].effectName = effects[i];
    return true;
}

void qvlObjectView::setChannelColour(int index, float red, float green, float blue)
{
    // An index outside the list is ignored. The negative test must come first, as the cast would
    // turn -1 into a huge number.
    if (index < 0 || std::size_t(index) >= channels.size()) return;
    LabelChannel& channel = channels[std::size_t(index)];
    channel.red = red;
    channel.green = green;
    channel.blue = blue;
}

// Replaces only the effect, so the channel's name, colour and visibility stay.
void qvlObjectView::setChannelSpotData(int index, const MaterialPreset& record)
{
    if (index < 0 || std::size_t(index) >= channels.size()) return;
    channels[std::size_t(index)].effect = record;
}

} // namespace orvane
