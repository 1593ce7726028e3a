// Drawing a tile: the effect of its kind (GLSL, or the fallback's ARB and
// GLSL programs) with its textures and values, on screen at the tile's
// window position or offscreen over the whole target.

// GLEW (through the renderer) must come before GLU.
#include "tiles/TileRenderer_GPU.h"

#include <GL/glu.h>

#include <cmath>
#include <cstring>

#include "foundation/Path.h"
#include "tiles/SpotColor.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

using detail::printDiagnostic;

namespace {

// The reference printing condition's textures are kept under its profile name.
constexpr const char* kReferenceProfileKey = "CGATS21_CRPC6.icc";

// Maps an effect kind to the stem of its program files. A kind without a program gives nullptr,
// and createEffect relies on that to refuse it before the name is joined to a path or a kind is
// picked in its switch.
const char* programName(int kind)
{
    switch (kind) {
    case kEffectCache: return "cache";
    case kEffectRGB: return "rgb";
    case kEffectCMYK: return "cmyk";
    case kEffectSpotColor: return "spotcolor";
    case kEffectOneChannel: return "onechannel";
    case kEffectCompare: return "compare";
    default: return nullptr;
    }
}

// Weight of channel i, or 0 when i lies outside the list, so callers may ask for fixed channel
// numbers whatever the list's length. With five weights, weightAt(weights, 7) is 0 and the effect
// receives that channel with zero opacity.
float weightAt(const std::vector<float>& weights, int i)
{
    return i >= 0 && i < int(weights.size()) ? weights[std::size_t(i)] : 0.0f;
}

// Nearest whole square root, used to recover a map's cell size from a width that is its square: a
// width of 289 gives 17. Rounding rather than truncating keeps a root that comes out just under a
// whole number from losing one. Zero and negative input give 0.
int integerRoot(int v) { return v > 0 ? int(std::lround(std::sqrt(double(v)))) : 0; }

// The values of one draw, in the names of the GLSL effects; the fallback
// hands the same values over as environment parameters.
struct Values {
    float decalScale[4] = {0, 0, 1, 0};
    float decalOffset[4] = {0, 0, 1, 0};
    float modRect[4] = {0, 0, 1, 1};
    float selector[4] = {0, 0, 0, 0};
    int cellSize = 0;
};

} // namespace

// Makes the effect for a kind ready and reports whether a draw may go ahead. On the GLSL path
// success leaves currentEffect pointing at it; on the fallback path it leaves fallback[kind]
// filled. A kind that failed to build is marked in myFailedKinds and refused from then on without
// another attempt.
bool TileRenderer_GPU::createEffect(int kind)
{
    // Holds the kind last asked for, also when this call goes on to return false.
    currentEffectKind = kind;
    // Without programs a rendered tile can still be shown as a plain texture, so the cache kind is
    // the one that succeeds, and nothing is built for it.
    if (noPrograms) return kind == kEffectCache;
    // The range test has to come first: kind indexes myFailedKinds and the fallback table further
    // down.
    if (kind < 0 || kind >= 8 || !programName(kind)) return false;
    if (useGLSL) {
        if (currentEffect && currentEffect->getEffectType() == kind) return true;
        // The cache effect has a slot of its own while the other kinds share kindEffect.
        // Alternating between rendering tiles with one kind and showing them with the cache effect
        // therefore rebuilds nothing, but going from RGB to CMYK and back builds a program each
        // time.
        if (cachedEffect && cachedEffect->getEffectType() == kind) {
            currentEffect = cachedEffect.get();
            return true;
        }
        if (kindEffect && kindEffect->getEffectType() == kind) {
            currentEffect = kindEffect.get();
            return true;
        }
        // A program that would not build is not built again for every tile.
        if (myFailedKinds[std::size_t(kind)]) return false;
        std::unique_ptr<shaderEffectGLSL> made;
        switch (kind) {
        case kEffectCache: made = std::make_unique<cacheEffect>(); break;
        case kEffectRGB: made = std::make_unique<rgbEffect>(); break;
        case kEffectCMYK: made = std::make_unique<cmykEffect>(); break;
        case kEffectSpotColor: made = std::make_unique<spotColorEffect>(); break;
        case kEffectOneChannel: made = std::make_unique<onechannelEffect>(); break;
        // Only the compare kind gets here, since programName has already turned away every kind
        // that has neither a case above nor a name.
        default: made = std::make_unique<compareEffect>(); break;
        }
        quadMesh = std::make_unique<tileQuadMesh>();
        quadMesh->generateBuffers();
        checkGLError("generateBuffers");
        const bool built = made->init();
        checkGLError("init");
        // Failure leaves before either slot is touched. currentEffect is a plain pointer into one
        // of them, so it still points at a living effect.
        if (!built) {
            myFailedKinds[std::size_t(kind)] = true;
            return false;
        }
        quadMesh->positionLocation = made->getPositionAttrib();
        quadMesh->texCoordLocation = made->getTexCoordAttrib();
        if (kind == kEffectCache) {
            cachedEffect = std::move(made);
            currentEffect = cachedEffect.get();
        } else {
            // The move destroys the effect that was in the slot, and currentEffect may have been
            // pointing at it; the next line must follow directly to give it the new one.
            kindEffect = std::move(made);
            currentEffect = kindEffect.get();
        }
        return true;
    }

    FallbackPrograms& programs = fallback[std::size_t(kind)];
    // A set vertex program marks the whole entry as built. That is why each failure below resets
    // the entry to {}: a vertex program left behind without its fragment half would be taken for a
    // finished pair on the next call.
    if (programs.vertex) return true;
    if (myFailedKinds[std::size_t(kind)]) return false;
    const std::string base = supportFolder + "/" + programName(kind);
    programs.vertex = std::make_unique<glh::vertex_program>();
    if (!GLHelperFuncs::load_vertex_shader(*programs.vertex, base)) {
        printDiagnostic("Error loading vertex program %s!\n", base.c_str());
        programs = {};
        myFailedKinds[std::size_t(kind)] = true;
        return false;
    }
    // Reading the error also clears it, so one left over from earlier calls is reported here and
    // not blamed on the fragment program loaded next.
    if (const GLenum pending = glGetError(); pending != GL_NO_ERROR)
        printDiagnostic("Error before loading program: %s\n", reinterpret_cast<const char*>(gluErrorString(pending)));

    auto loadShaderObject = [&]() {
        programs.shaderObject = std::make_unique<glh::GPU_program>();
        if (GLHelperFuncs::load_fragment_shader(*programs.shaderObject, base)) return true;
        return false;
    };
    auto loadFragmentProgram = [&]() {
        programs.fragment = std::make_unique<glh::fragment_program>();
        if (GLHelperFuncs::load_fragment_shader(*programs.fragment, base)) return true;
        return false;
    };
    auto errorOf = [&](bool shaderObject) {
        if (shaderObject) return programs.shaderObject ? programs.shaderObject->infoLog : std::string();
        return programs.fragment ? programs.fragment->errorText : std::string();
    };
    // noHalfFloat decides which kind of fragment program is tried first: the GLSL shader object
    // when it is set, the ARB program otherwise. The remaining kind is the second choice, so a
    // working entry ends up holding one of the two.
    bool shaderObject = noHalfFloat;
    bool loaded = shaderObject ? loadShaderObject() : loadFragmentProgram();
    if (!loaded) {
        // Names the file for the message. For the RGB kind that is rgb_fragment.glsl or rgb.fp in
        // the support folder. The message is printed only if the access check returns 0, whereas a
        // failure of the second attempt is always reported.
        const std::string tried = base + (shaderObject ? "_fragment.glsl" : ".fp");
        if (fileAccessUtf8(tried.c_str(), 0) == 0) {
            printDiagnostic("Error loading fragment program %s!\n", tried.c_str());
            printDiagnostic("%s\n", errorOf(shaderObject).c_str());
        }
        // The other kind of program in its place.
        if (shaderObject)
            programs.shaderObject.reset();
        else
            programs.fragment.reset();
        shaderObject = !shaderObject;
        loaded = shaderObject ? loadShaderObject() : loadFragmentProgram();
        if (!loaded) {
            printDiagnostic("Error loading fragment program %s!\n", base.c_str());
            printDiagnostic("%s\n", errorOf(shaderObject).c_str());
            programs = {};
            myFailedKinds[std::size_t(kind)] = true;
            return false;
        }
    }
    return true;
}

// Fills 20 floats, four corners of x, y, z, u, v in clip space, going round the quad from its
// bottom left corner. The caller's array must have room for all 20.
void TileRenderer_GPU::tileGeometry(bool offscreen, float* v) const
{
    // Offscreen the quad covers the whole target from -1 to 1, and the tile's window position
    // plays no part.
    if (offscreen) {
        const float quad[20] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1};
        std::memcpy(v, quad, sizeof quad);
        return;
    }
    const float x0 = tileScreenX, y0 = tileScreenY;
    // The right and bottom edges are rounded up to whole pixels so that a fractional edge still
    // covers its last pixel: a tile at 10.25 that is 100 wide ends at 111, not 110.25. The left
    // and top edges keep their fraction.
    const float x1 = std::ceil(tileScreenX + tileDrawWidth), y1 = std::ceil(tileScreenY + tileDrawHeight);
    const float W = drawViewWidth, H = drawViewHeight;
    // Window to clip coordinates. In a view 800 wide, x = 200 becomes 200 * 2 / 800 - 1 = -0.5. Y
    // is flipped because window y grows downwards: y = 0 gives 1 and y = H gives -1. An empty view
    // gives 0 instead of a division by zero.
    auto X = [W](float x) { return W != 0.0f ? x * 2.0f / W - 1.0f : 0.0f; };
    auto Y = [H](float y) { return H != 0.0f ? (H - y) * 2.0f / H - 1.0f : 0.0f; };
    const float quad[20] = {X(x0), Y(y1), 0, 0, 0, X(x1), Y(y1), 0, 1, 0,
                            X(x1), Y(y0), 0, 1, 1, X(x0), Y(y0), 0, 0, 1};
    std::memcpy(v, quad, sizeof quad);
}

// Draws one tile and returns whether anything was drawn. It picks the texture (input or rendered),
// derives the effect kind from that, has createEffect prepare the kind and then hands over to the
// plain, GLSL or fallback path. displayList matters to the plain and fallback paths, and labFlag
// takes effect only in the fallback's spot colour case.
bool TileRenderer_GPU::drawTileWithEffect(const std::string& name, bool labFlag, int displayList, bool offscreen)
{
    if (name.empty()) {
        printDiagnostic("NULL TILE ID-------------------\n");
        return false;
    }
    const std::string key = name + maskSuffix;
    // Modes 0 and 1 show a single source. From the others on a second source is needed, so without
    // a callback the tile is drawn as if no comparison were on.
    const bool comparing = compareMode != 0 && compareMode != 1 && secondSourceCallback != nullptr;
    TextureObject* tile = getInputTexture(name);
    TextureObject* rendered = getOutputTexture(name);
    GLuint second = 0;
    int kind = kEffectNone;
    // With a substrate the tile is drawn from its input; a renderer that
    // keeps no input textures (the hybrid) draws its rendered tile over the
    // paper instead of nothing.
    const bool fromInput = (!substrateFolder.empty() && (tile || !rendered)) || !rendered;
    if (fromInput) {
        // With neither an input nor a rendered texture there is nothing to draw. Past this point
        // tile is set in this branch, and in the else branch rendered is, because a missing
        // rendered tile makes fromInput true.
        if (!tile) return false;
        // Bits 0 to 3 are the four process channels, so a value below 16 means that no spot
        // channel is selected: 15 goes to the CMYK effect, while 17 (channels 0 and 4) needs the
        // spot colour effect. For map kind 5 a tile with just four channels goes to CMYK whatever
        // the mask says.
        const std::uint32_t selected = availableChannels & channelMask;
        // The single channel test comes before the map kinds and so overrides them. The map
        // lookups in the draw methods depend on this: a CMYK or spot colour draw never has
        // singleChannelShown set.
        if (singleChannelShown)
            kind = kEffectOneChannel;
        else if (mapKind == 4)
            kind = kEffectCMYK;
        else if (mapKind == 5)
            kind = (selected < 16 || tile->channels == 4) ? kEffectCMYK : kEffectSpotColor;
        else if (mapKind == 6)
            kind = channelMask == 0 ? kEffectCMYK : kEffectSpotColor;
        else if (mapKind == 2 || mapKind == 3)
            kind = kEffectRGB;
        else
            return false;
    } else {
        kind = kEffectCache;
        if (comparing) {
            // The second source is asked for only once a rendered tile is there to compare with.
            // If it returns 0, the rendered tile is shown alone through the cache effect.
            second = secondSourceCallback(name);
            if (second) kind = kEffectCompare;
        }
    }
    // Has to precede the drawing: drawGLSL dereferences currentEffect and drawFallback uses the
    // vertex program of fallback[kind], both without a test.
    if (!createEffect(kind)) return false;

    bool drawn = false;
    if (noPrograms) {
        // A rendered tile as a plain texture.
        glActiveTexture(GL_TEXTURE0);
        // rendered is set here: createEffect accepts only the cache kind when there are no
        // programs, and that kind is chosen only for a rendered tile.
        rendered->bind();
        glEnable(rendered->target);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        if (displayList != 1000)
            glCallList(GLuint(displayList));
        else if (offscreen)
            drawFullScreenQuad();
        else
            drawTexturedQuad(tileScreenX, tileScreenY, std::ceil(tileScreenX + tileDrawWidth),
                             std::ceil(tileScreenY + tileDrawHeight), drawViewWidth, drawViewHeight);
        drawn = true;
    } else if (useGLSL) {
        drawn = drawGLSL(kind, tile, rendered, second, offscreen, labFlag);
    } else {
        drawn = drawFallback(kind, tile, rendered, second, offscreen, labFlag, displayList);
    }

    // The target of the texture that was drawn, taken from the rendered tile for the cache and
    // compare kinds and from the input tile for the rest. It need not be one of the four fixed
    // targets switched off below, hence the extra glDisable.
    const GLenum drawnTarget = kind == kEffectCache || kind == kEffectCompare ? (rendered ? rendered->target : 0)
                                                                              : (tile ? tile->target : 0);
    for (int unit = 0; unit < 8; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
        if (drawnTarget) glDisable(drawnTarget);
    }
    // The loop ends with unit 7 active; later code that binds without choosing a unit expects unit
    // 0.
    glActiveTexture(GL_TEXTURE0);
    checkGLError("maps disables");
    return drawn;
}

// Finds the lowest shown channel and writes the selector for its lane. Channels are packed four to
// a plane, so channel 6 sets lane 2 (6 % 4), and the callers move down 6 / 4 = 1 tile height to
// reach its plane. Returns -1 if none of the 32 channels is shown.
int TileRenderer_GPU::shownChannel(const TextureObject& tile, float* selector) const
{
    int j = -1;
    for (int c = 0; c < 32 && j < 0; ++c)
        if (isChannelShown(c)) j = c;
    for (int lane = 0; lane < 4; ++lane) selector[lane] = 0;
    // A shown channel beyond those of the tile leaves all four lanes at 0, though its number is
    // still returned.
    if (j >= 0 && j < tile.channels) selector[j % 4] = 1;
    return j;
}

// Checks the textures a kind will dereference, and both draw methods call it before they bind
// anything, so a refusal leaves no program in use. The cache and compare kinds pass untested, as
// they read the rendered tile instead.
bool TileRenderer_GPU::haveRequiredMaps(int kind, TextureObject* tile, TextureObject* xyz, TextureObject* spectral)
{
    if ((kind == kEffectRGB || kind == kEffectCMYK) && (!tile || !xyz)) {
        printDiagnostic("*** Tile Engine: don't have required maps for cmyk/rgb\n");
        return false;
    }
    if (kind == kEffectOneChannel && (!tile || !xyz)) {
        printDiagnostic("*** Tile Engine: don't have required maps for onechannel\n");
        return false;
    }
    if (kind == kEffectSpotColor && (!tile || !xyz || !spectral || !spotTexture || !spectralWeightsTexture)) {
        // The five numbers stand for tile, colour map, spectral map, spot map and spectral weights
        // in that order, with 1 for a missing one: 0, 0, 1, 0, 0 means that just the spectral map
        // was not found.
        printDiagnostic("*** Tile Engine: don't have required maps for spotcolor: %d, %d, %d, %d, %d\n", !tile, !xyz,
                        !spectral, !spotTexture, !spectralWeightsTexture);
        return false;
    }
    return true;
}

// Chooses the modulation map and fills the four floats of rect that the programs need to place it:
// the renderer's viewport size, then the size the map spans. May return nullptr when the default
// map is not loaded either, which is why callers test the result before binding.
TextureObject* TileRenderer_GPU::modulationFor(bool offscreen, float* rect)
{
    rect[0] = float(rendererViewportWidth);
    rect[1] = float(rendererViewportHeight);
    rect[2] = rect[3] = 1;
    TextureObject* modulation = nullptr;
    // On screen the proof's own map spans the view; offscreen renders take
    // the neutral default.
    if (!offscreen && !modulationMapKey.empty() && (modulation = modulationTextures.find(modulationMapKey))) {
        // GL_VIEWPORT yields x, y, width, height, so entries 2 and 3 are the size. It is read from
        // GL at draw time and may differ from the renderer's own viewport size in rect[0] and
        // rect[1].
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        rect[2] = float(viewport[2]);
        rect[3] = float(viewport[3]);
        return modulation;
    }
    // Also reached on screen when the proof's key is empty or has no texture. rect then keeps 1 by
    // 1 as its second pair.
    return modulationTextures.find(kDefaultModulationKey);
}

// ---- GLSL ------------------------------------------------------------------------------

bool TileRenderer_GPU::drawGLSL(int kind, TextureObject* tile, TextureObject* rendered, GLuint second, bool offscreen,
                                bool)
{
    shaderEffectGLSL& e = *currentEffect;
    // smoothMagnification is the tile's; the maps are always bound linear,
    // as the programs interpolate them through the texture filter.
    const bool smooth = smoothMagnification;
    // A single channel is looked up under its own key except for map kind 1. The spectral map
    // below always goes by the profile.
    const std::string& mapKey = (singleChannelShown && mapKind != 1) ? singleChannelKey() : profileMapKey();
    TextureObject* xyz = xyzTextures.find(mapKey);
    TextureObject* spectral = spectralTextures.find(profileMapKey());
    TextureObject* xyzReference = xyzTextures.find(kReferenceProfileKey);
    TextureObject* spectralReference = spectralTextures.find(kReferenceProfileKey);
    // Without the reference condition's textures the profile's own stand in. For the CMYK and spot
    // colour kinds this makes both references non-null, because haveRequiredMaps has by then
    // insisted on the profile's maps.
    if (!xyzReference) xyzReference = xyzTextures.find(profileMapKey());
    if (!spectralReference) spectralReference = spectral;
    const DisplayTransform* display = spotColor ? spotColor->getDisplayTransform(nullptr) : nullptr;

    if (!haveRequiredMaps(kind, tile, xyz, spectral)) return false;

    // Uniforms go to the program in use, so the bind must come before the first set call. From
    // here on each way out has to unbind.
    e.bind();
    // Paper and modulation go on where the tile meets the screen: an
    // offscreen render (drawn later with the cache effect) takes neither.
    auto bindPaper = [&](int unit) {
        if (offscreen) {
            static const Bitmap white = [] {
                Bitmap b(1, 1, 4, 8);
                b.fill(255);
                return Bitmap(b);
            }();
            // A single white pixel, made once and kept for later offscreen draws, takes the place
            // of the paper. The texture is bound before the upload because the upload goes to
            // whatever is bound to the target.
            if (!myNeutralPaper) {
                myNeutralPaper = std::make_unique<tex_object_2D>();
                myNeutralPaper->bind();
                GLHelperFuncs::create_texture_from(white, GL_TEXTURE_2D, 0, 16);
                // GL's default minification filter expects mipmaps, and a texture with a single
                // level would count as incomplete under it.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            }
            bindTextureObject(unit, myNeutralPaper.get(), false);
        } else if (ensurePaper()) {
            bindTextureObject(unit, currentPaperTexture, smooth);
        }
        // The sampler gets its unit even if no paper could be bound.
        e.setInt("paperMap", unit);
    };
    auto bindModulation = [&]() {
        float rect[4];
        if (TextureObject* modulation = modulationFor(offscreen, rect)) bindTextureObject(1, modulation, false);
        e.setInt("modMap", 1);
        e.setVec4("gModRect", rect);
    };
    auto setDisplay = [&]() {
        if (displayTexture) bindTextureObject(6, displayTexture.get(), false);
        e.setInt("RGB2RGBLUT", 6);
        if (display) e.setMat3Transposed("XYZtoRGBmatrix", display->xyzToRGB);
        e.setInt("wantsGamutCheck", gamutCheckEnabled ? 1 : 0);
        e.setVec4("whitePointScale", whitePointScale);
    };
    // One value in all four lanes, so that each colour component receives the same amount.
    auto setSpice = [&]() { e.setVec4("bitSpice", bitSpice, bitSpice, bitSpice, bitSpice); };
    auto shown = [&](int channel) { return isChannelShown(channel) ? 1.0f : 0.0f; };

    switch (kind) {
    case kEffectCache:
        bindTextureObject(0, rendered, smooth);
        e.setInt("cacheMap", 0);
        e.setVec4("gDecalScale", float(rendered->width), float(rendered->height), 1, 0);
        e.setVec4("gDecalOffset", 0, 0, 1, 0);
        bindModulation();
        bindPaper(3);
        setSpice();
        e.setVec4("whitePointScale", whitePointScale);
        break;
    case kEffectRGB:
    case kEffectCMYK:
        bindTextureObject(2, tile, smooth);
        e.setInt("decalMap", 2);
        e.setVec4("gDecalScale", float(tile->width), float(tile->height), 1, 0);
        e.setVec4("gDecalOffset", 0, 0, 1, 0);
        bindModulation();
        bindPaper(3);
        bindTextureObject(0, xyz, true);
        e.setInt("XYZLUT", 0);
        if (kind == kEffectCMYK) {
            bindTextureObject(7, xyzReference, true);
            e.setInt("XYZLUTDefault", 7);
            e.setVec4("cmykChannelOpacity", weightAt(channelWeights, 0), weightAt(channelWeights, 1),
                      weightAt(channelWeights, 2), weightAt(channelWeights, 3));
            e.setInt("wantsTotalInkCoverageCheck", totalInkCheckEnabled ? 1 : 0);
            e.setFloat("maxTotalInkCoverage", totalInkLimit);
        }
        if (cmyk2cmykTexture) bindTextureObject(5, cmyk2cmykTexture.get(), false);
        e.setInt("CMYK2CMYKLUT", 5);
        e.setInt("wantsTransferLUT", cmyk2cmykTexture ? 1 : 0);
        e.setVec4("channelSelector", shown(0), shown(1), shown(2), shown(3));
        // The colour map's width is the square of its cell size here, so 289 gives 17. The
        // one-channel map further down is a plain ramp in this respect and passes its width as it
        // is.
        e.setInt("XYZLutCellSize", integerRoot(xyz->width));
        setDisplay();
        setSpice();
        break;
    case kEffectOneChannel: {
        float selector[4];
        const int j = shownChannel(*tile, selector);
        bindTextureObject(2, tile, smooth);
        e.setInt("decalMap", 2);
        e.setVec4("gDecalScale", float(tile->width), float(tile->height), 1, 0);
        // Moves down to the plane that holds the channel: for channel 6 of a tile 256 high the
        // offset is 256 * (6 / 4) = 256. Channels 0 to 3 stay at 0, as does -1 when no channel is
        // shown.
        e.setVec4("gDecalOffset", 0, float(tile->height * (j > 0 ? j / 4 : 0)), 1, 0);
        bindModulation();
        bindPaper(3);
        bindTextureObject(0, xyz, true);
        e.setInt("XYZLUT", 0);
        e.setVec4("channelSelector", selector);
        e.setInt("XYZLutCellSize", xyz->width);
        // Map kinds 4 and 5, the ones with process channels, take the full inversion and the
        // others none.
        e.setFloat("inversionWeight", mapKind == 4 || mapKind == 5 ? 1.0f : 0.0f);
        setDisplay();
        setSpice();
        break;
    }
    case kEffectSpotColor: {
        // Number of the first spot channel. Map kind 6 has its spots from channel 0; otherwise the
        // four process channels come first. The two selectors and two opacities below then cover
        // eight spots, channels 4 to 11 in the second case.
        const int F = mapKind == 6 ? 0 : 4;
        bindTextureObject(2, tile, smooth);
        e.setInt("decalMap", 2);
        e.setVec4("gDecalScale", float(tile->width), float(tile->height), 1, 0);
        e.setVec4("gDecalOffset", 0, 0, 1, 0);
        // Paper moves to unit 10 because unit 3 holds the spectral map in this case. Unit 1
        // likewise goes to the spot map, so bindModulation, which binds to unit 1, must not be
        // called here.
        bindPaper(10);
        bindTextureObject(1, spotTexture.get(), true);
        e.setInt("spotLUT", 1);
        if (referenceSpotTexture) bindTextureObject(9, referenceSpotTexture.get(), true);
        e.setInt("spotLUTDefault", 9);
        bindTextureObject(4, spectralWeightsTexture.get(), false);
        e.setInt("spectralWeightsLUT", 4);
        bindTextureObject(3, spectral, true);
        e.setInt("CMYKSpectralLUT", 3);
        bindTextureObject(8, spectralReference, true);
        e.setInt("CMYKSpectralLUTDefault", 8);
        bindTextureObject(0, xyz, true);
        e.setInt("XYZLUT", 0);
        bindTextureObject(11, xyzReference, true);
        e.setInt("XYZLUTDefault", 11);
        if (cmyk2cmykTexture) bindTextureObject(5, cmyk2cmykTexture.get(), false);
        e.setInt("CMYK2CMYKLUT", 5);
        if (spot2spotTexture) bindTextureObject(7, spot2spotTexture.get(), false);
        e.setInt("Spot2SpotLUT", 7);
        if (spectralConversion) e.setVec3("normalizer", spectralConversion->norm);
        e.setInt("decalHeight", tile->height);
        // An eighth of the spectral map's width: 128 gives 16.
        e.setFloat("planeSkip", float(spectral->width) / 8.0f);
        e.setInt("spotSetIndex", mapKind != 6 ? 1 : 0);
        e.setInt("CMYKSpectralLUTCount", 1);
        e.setVec4("cmykChannelOpacity", weightAt(channelWeights, 0), weightAt(channelWeights, 1),
                  weightAt(channelWeights, 2), weightAt(channelWeights, 3));
        e.setVec4("spotChannelSelector", shown(F), shown(F + 1), shown(F + 2), shown(F + 3));
        e.setVec4("spotChannelSelector2", shown(F + 4), shown(F + 5), shown(F + 6), shown(F + 7));
        e.setVec4("spotChannelOpacity", weightAt(channelWeights, F), weightAt(channelWeights, F + 1),
                  weightAt(channelWeights, F + 2), weightAt(channelWeights, F + 3));
        e.setVec4("spotChannelOpacity2", weightAt(channelWeights, F + 4), weightAt(channelWeights, F + 5),
                  weightAt(channelWeights, F + 6), weightAt(channelWeights, F + 7));
        // For map kind 6 channels 0 to 3 are spots and already in spotChannelSelector. The factor
        // 0 keeps them from being counted as process channels too.
        const float process = mapKind != 6 ? 1.0f : 0.0f;
        e.setVec4("CMYKChannelSelector", process * shown(0), process * shown(1), process * shown(2),
                  process * shown(3));
        e.setInt("wantsTransferLUT", cmyk2cmykTexture ? 1 : 0);
        e.setInt("wantsSpotTransferLUT", spot2spotTexture ? 1 : 0);
        e.setInt("wantsTotalInkCoverageCheck", totalInkCheckEnabled ? 1 : 0);
        e.setFloat("maxTotalInkCoverage", totalInkLimit);
        setDisplay();
        break;
    }
    case kEffectCompare: {
        bindTextureObject(2, rendered, smooth);
        e.setInt("decalMap", 2);
        bindRectangleTexture(1, second, smooth);
        e.setInt("decalBMap", 1);
        e.setVec4("gDecalScale", float(rendered->width), float(rendered->height), 1, 0);
        e.setVec4("gDecalOffset", 0, 0, 1, 0);
        e.setInt("mode", compareMode);
        // Mode 2 takes the first effect colour, mode 3 the second and the remaining modes the
        // third. The fallback path makes the same choice.
        const int colour = compareMode == 2 ? 0 : compareMode == 3 ? 1 : 2;
        e.setVec4("color", effectColors[colour]);
        e.setInt("isInvertedColorSpace", 0);
        break;
    }
    default: e.unbind(); return false;
    }
    e.validate();
    readMatrices(e);
    // Four corners of five floats each, as tileGeometry writes them.
    float vertices[20];
    tileGeometry(offscreen, vertices);
    const std::uint32_t indices[4] = {0, 1, 2, 3};
    // The attribute numbers of the program in use (another effect's may differ).
    quadMesh->positionLocation = e.getPositionAttrib();
    quadMesh->texCoordLocation = e.getTexCoordAttrib();
    quadMesh->upload(vertices, 4, indices, 4);
    quadMesh->draw();
    e.unbind();
    return true;
}

// ---- fallback programs ----------------------------------------------------------------

bool TileRenderer_GPU::drawFallback(int kind, TextureObject* tile, TextureObject* rendered, GLuint second,
                                    bool offscreen, bool labFlag, int displayList)
{
    FallbackPrograms& programs = fallback[std::size_t(kind)];
    glh::GPU_program* so = programs.shaderObject.get();
    // As on the GLSL path: the tile magnifies as set, the maps are bound linear.
    const bool smooth = smoothMagnification;
    const std::string& mapKey = (singleChannelShown && mapKind != 1) ? singleChannelKey() : profileMapKey();
    TextureObject* xyz = xyzTextures.find(mapKey);
    TextureObject* spectral = spectralTextures.find(profileMapKey());
    const DisplayTransform* display = spotColor ? spotColor->getDisplayTransform(nullptr) : nullptr;
    if (!haveRequiredMaps(kind, tile, xyz, spectral)) return false;

    programs.vertex->bind();
    // glUniform acts on the program in use, so this has to come before the setters below.
    if (so) so->use();
    // Environment parameters belong to the target, not to a program, and keep their value from
    // draw to draw. Each kind must therefore write every parameter its programs read, since the
    // number may last have served another kind.
    auto vp = [](GLuint n, float x, float y, float z, float w) {
        glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, n, x, y, z, w);
    };
    auto fp = [](GLuint n, float x, float y, float z, float w) {
        glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, n, x, y, z, w);
    };
    // This setter and the ones after it do nothing when an ARB fragment program is in use, where
    // fp carries the values instead.
    auto setInt = [so](const char* name, int v) {
        if (so) glUniform1i(so->uniformLocation(name), v);
    };
    auto setFloat = [so](const char* name, float v) {
        if (so) glUniform1f(so->uniformLocation(name), v);
    };
    auto setVec2 = [so](const char* name, float x, float y) {
        if (so) glUniform2f(so->uniformLocation(name), x, y);
    };
    auto setVec3 = [so](const char* name, const float* v) {
        if (so) glUniform3fv(so->uniformLocation(name), 1, v);
    };
    auto setVec4 = [so](const char* name, float x, float y, float z, float w) {
        if (so) glUniform4f(so->uniformLocation(name), x, y, z, w);
    };
    auto shown = [&](int channel) { return isChannelShown(channel) ? 1.0f : 0.0f; };

    // Modulation, dithering and the white-point scale (kinds 1, 2, 3, 5).
    auto modulationAndSpice = [&]() {
        float rect[4];
        if (TextureObject* modulation = modulationFor(offscreen, rect)) bindTextureObject(1, modulation, false);
        setInt("modMap", 1);
        vp(2, rect[0], rect[1], rect[2], rect[3]);
        setVec4("bitSpice", bitSpice, bitSpice, bitSpice, bitSpice);
        fp(1, bitSpice, bitSpice, bitSpice, bitSpice);
    };
    auto whiteScale = [&]() {
        setVec4("whitePointScale", whitePointScale[0], whitePointScale[1], whitePointScale[2], whitePointScale[3]);
        fp(4, whitePointScale[0], whitePointScale[1], whitePointScale[2], whitePointScale[3]);
    };
    // What kinds 2 to 5 share: the map, the tile, curves, the display.
    auto common = [&](int matrixParam, float planeOffset) {
        bindTextureObject(0, xyz, true);
        setInt("XYZLUT", 0);
        // For one channel the width itself is the cell size; for the others the width is its
        // square.
        const int N = kind == kEffectOneChannel ? xyz->width : integerRoot(xyz->width);
        setInt("XYZLutCellSize", N);
        fp(2, float(N), float(N), float(N), float(N));
        bindTextureObject(2, tile, smooth);
        setInt("decalMap", 2);
        vp(3, float(tile->width), float(tile->height), 1, 0);
        vp(4, 0, planeOffset, 1, 0);
        // Transfer curves apply to the CMYK and spot colour kinds only, so RGB and one channel get
        // 0 here even with a curve texture loaded.
        const bool transfer = (kind == kEffectCMYK || kind == kEffectSpotColor) && cmyk2cmykTexture;
        if (transfer) bindTextureObject(5, cmyk2cmykTexture.get(), false);
        // Set even when unused: a sampler left on unit 0 would clash with
        // the rectangle map there, and the draw would fail.
        setInt("CMYK2CMYKLUT", 5);
        setInt("wantsTransferLUT", transfer ? 1 : 0);
        fp(47, transfer ? 1.0f : 0.0f, 0, 0, 0);
        if (displayTexture) bindTextureObject(6, displayTexture.get(), false);
        setInt("RGB2RGBLUT", 6);
        if (display) {
            // The array is row by row, which GL_TRUE tells the uniform call. The ARB parameters
            // take every third element, m[0], m[3], m[6] first, so each holds one column of the
            // matrix.
            const float* m = display->xyzToRGB;
            if (so) glUniformMatrix3fv(so->uniformLocation("XYZtoRGBmatrix"), 1, GL_TRUE, m);
            fp(GLuint(matrixParam), m[0], m[3], m[6], 0);
            fp(GLuint(matrixParam + 1), m[1], m[4], m[7], 0);
            fp(GLuint(matrixParam + 2), m[2], m[5], m[8], 0);
        }
    };

    switch (kind) {
    case kEffectCache:
        bindTextureObject(0, rendered, smooth);
        setInt("cacheMap", 0);
        setVec2("cacheMapScaler", 1, 1);
        vp(3, float(rendered->width), float(rendered->height), 1, 0);
        vp(4, 0, 0, 1, 0);
        modulationAndSpice();
        whiteScale();
        break;
    case kEffectCompare: {
        bindTextureObject(2, rendered, smooth);
        bindRectangleTexture(1, second, smooth);
        setInt("decalMap", 2);
        setInt("decalBMap", 1);
        const float* colour = effectColors[compareMode == 2 ? 0 : compareMode == 3 ? 1 : 2];
        setVec4("color", colour[0], colour[1], colour[2], colour[3]);
        setInt("isInvertedColorSpace", 0);
        setInt("mode", compareMode);
        // Parameter 1 is the compare colour here, while modulationAndSpice uses the same number
        // for the dithering amount. This case must not call it.
        fp(1, colour[0], colour[1], colour[2], colour[3]);
        fp(0, float(compareMode), 0, 0, 0);
        vp(3, float(rendered->width), float(rendered->height), 1, 0);
        vp(4, 0, 0, 1, 0);
        break;
    }
    case kEffectRGB:
    case kEffectCMYK: {
        common(6, 0);
        setInt("wantsGamutCheck", gamutCheckEnabled ? 1 : 0);
        if (kind == kEffectCMYK) {
            setInt("wantsTotalInkCoverageCheck", totalInkCheckEnabled ? 1 : 0);
            setFloat("maxTotalInkCoverage", totalInkLimit);
        }
        setVec4("channelSelector", shown(0), shown(1), shown(2), shown(3));
        // The ARB program gets its switches and the ink limit packed into one parameter: gamut
        // check on and ink check off with a limit of 3 arrives as 1, 0, 3, 0.
        fp(9, gamutCheckEnabled ? 1.0f : 0.0f, totalInkCheckEnabled ? 1.0f : 0.0f, totalInkLimit, 0);
        fp(3, shown(0), shown(1), shown(2), shown(3));
        modulationAndSpice();
        whiteScale();
        break;
    }
    case kEffectOneChannel: {
        float selector[4];
        // Has to run before common, which needs the channel number for the plane offset.
        const int j = shownChannel(*tile, selector);
        common(6, float(tile->height * (j > 0 ? j / 4 : 0)));
        const float inversion = mapKind == 4 || mapKind == 5 ? 1.0f : 0.0f;
        setInt("wantsGamutCheck", gamutCheckEnabled ? 1 : 0);
        setVec4("channelSelector", selector[0], selector[1], selector[2], selector[3]);
        setFloat("inversionWeight", inversion);
        fp(9, gamutCheckEnabled ? 1.0f : 0.0f, 0, 0, 0);
        fp(3, selector[0], selector[1], selector[2], selector[3]);
        fp(4, inversion, 0, 0, 0);
        // Parameter 4 takes the white-point scale below: the ARB program
        // reads the inversion weight from 10.
        fp(10, inversion, 0, 0, 0);
        modulationAndSpice();
        whiteScale();
        break;
    }
    case kEffectSpotColor: {
        const int F = mapKind == 6 ? 0 : 4;
        const float spotSet = mapKind != 6 ? 1.0f : 0.0f;
        // With a spectral map 128 wide this is 16, and parameter 45 below then receives 16 - 16 =
        // 0 and 16 for map kinds other than 6.
        const float planeSkip = float(spectral->width) / 8.0f;
        bindTextureObject(3, spectral, true);
        bindTextureObject(4, spectralWeightsTexture.get(), false);
        bindTextureObject(1, spotTexture.get(), true);
        setInt("CMYKSpectralLUT", 3);
        setInt("CMYKSpectralLUTCount", 1);
        setInt("spectralWeightsLUT", 4);
        setInt("spotLUT", 1);
        if (spot2spotTexture) bindTextureObject(7, spot2spotTexture.get(), false);
        setInt("Spot2SpotLUT", 7);
        setInt("wantsSpotTransferLUT", spot2spotTexture ? 1 : 0);
        setInt("decalChannelCount", tile->channels);
        setInt("decalHeight", tile->height);
        setInt("spotSetIndex", int(spotSet));
        setFloat("planeSkip", planeSkip);
        const float cmyk[4] = {spotSet * shown(0), spotSet * shown(1), spotSet * shown(2), spotSet * shown(3)};
        const float spots[4] = {shown(F), shown(F + 1), shown(F + 2), shown(F + 3)};
        const float spots2[4] = {shown(F + 4), shown(F + 5), shown(F + 6), shown(F + 7)};
        setVec4("CMYKChannelSelector", cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
        setVec4("spotChannelSelector", spots[0], spots[1], spots[2], spots[3]);
        setVec4("spotChannelSelector2", spots2[0], spots2[1], spots2[2], spots2[3]);
        setInt("wantsLABRender", labFlag ? 1 : 0);
        setInt("shouldUseCMYKMix", 1);
        setInt("wantsGamutCheck", gamutCheckEnabled ? 1 : 0);
        setInt("wantsTotalInkCoverageCheck", totalInkCheckEnabled ? 1 : 0);
        setFloat("maxTotalInkCoverage", totalInkLimit);
        // Stays at 1, 1, 1 without a spectral conversion. With one, X and Z come from its white
        // scale, a zero entry being replaced by 1, and Y is fixed at 1: a scale of 0, 5, 1.2
        // becomes 1, 1, 1.2.
        float reciprocalWhite[3] = {1, 1, 1};
        if (spectralConversion) {
            setVec3("normalizer", spectralConversion->norm);
            for (int i = 0; i < 3; ++i)
                reciprocalWhite[i] = spectralConversion->whiteScale[i] != 0.0f ? spectralConversion->whiteScale[i] : 1.0f;
            reciprocalWhite[1] = 1.0f;
        }
        setVec3("whiteXYZ", reciprocalWhite);
        setVec4("whitePointScale", whitePointScale[0], whitePointScale[1], whitePointScale[2], whitePointScale[3]);
        vp(55, 1, 1, 1, 0);
        vp(56, 0, 0, 1, 0);
        fp(40, 0, float(tile->height), float(tile->channels), spotSet);
        fp(45, mapKind == 6 ? 0.0f : planeSkip - 16.0f, planeSkip, 0, 0);
        if (mapKind == 6)
            fp(46, 0, 0, 0, 2);
        else
            fp(46, 16, 16, 16, 16);
        if (spectralConversion && spectralConversion->weightImage) {
            const FloatImage& w = *spectralConversion->weightImage;
            // The first row of the weight image goes into parameters 4 to 36, one pixel each, with
            // 0 for the channels the image does not have. The limit of 33 keeps a wider image from
            // running into parameters 39 and up, which hold selectors and switches.
            for (int i = 0; i < w.width && i < 33; ++i) {
                const float* p = w.pixel(i, 0);
                fp(GLuint(4 + i), p[0], w.channels > 1 ? p[1] : 0, w.channels > 2 ? p[2] : 0, w.channels > 3 ? p[3] : 0);
            }
        }
        // The matrix rows go in after the weights they share parameters with.
        common(36, 0);
        fp(48, spot2spotTexture ? 1.0f : 0.0f, 0, 0, 0);
        fp(43, cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
        fp(39, spots[0], spots[1], spots[2], spots[3]);
        fp(44, spots2[0], spots2[1], spots2[2], spots2[3]);
        // Four values in one parameter: the ink limit, then the Lab, ink check and gamut check
        // switches as 0 or 1.
        fp(41, totalInkLimit, labFlag ? 1.0f : 0.0f, totalInkCheckEnabled ? 1.0f : 0.0f, gamutCheckEnabled ? 1.0f : 0.0f);
        if (spectralConversion) {
            const float* n = spectralConversion->norm;
            fp(3, n[0], n[1], n[2], 0);
        }
        fp(42, reciprocalWhite[0], reciprocalWhite[1], reciprocalWhite[2], 0);
        fp(4, whitePointScale[0], whitePointScale[1], whitePointScale[2], whitePointScale[3]);
        break;
    }
    default: break;
    }
    checkGLError("binds");
    programs.vertex->enable();
    // The ARB program is bound only now, after its values were written. That works because
    // environment parameters are kept per target and outlive a change of program.
    if (!so && programs.fragment) {
        programs.fragment->bind();
        programs.fragment->enable();
    }
    checkGLError("shader enables");
    // 1000 means that there is no display list and a quad is drawn directly, over the whole target
    // or at the tile's window position. Any other number is called as a list.
    if (displayList != 1000)
        glCallList(GLuint(displayList));
    else if (offscreen)
        drawFullScreenQuad();
    else
        drawTexturedQuad(tileScreenX, tileScreenY, std::ceil(tileScreenX + tileDrawWidth),
                         std::ceil(tileScreenY + tileDrawHeight), drawViewWidth, drawViewHeight);
    // Programs are released on this path so that later fixed-function drawing is not run through
    // them.
    if (so) glh::GPU_program::unuse();
    programs.vertex->disable();
    if (programs.fragment) programs.fragment->disable();
    checkGLError("shader disables");
    return true;
}

} // namespace orvane
