/*
 * Turns displayed pixels into Lab read-outs, and Lab, CMYK or single-channel patches into display
 * colour. For read-outs, points are queued, measure drains them from the OpenGL back buffer
 * through the display profile's transform, and the list getters serve the results under the same
 * lock. Direct Lab conversions use a shared set of tables for display 0 instead, while ink patches
 * go as a one-pixel tile through the selected image's own renderer. The layout's patch is set on
 * one side and drawn on another, with counters that tell when the latest one has reached the
 * screen.
 */
#include "documents/ColorReadout.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>

#include "colour/Colorimetry.h"
#include "colour/ProfileManager.h"
#include "documents/ImageDocument.h"
#include "foundation/Dialogs.h"
#include "spectral/Matrix3.h"
#include "tiles/Bitmap.h"
#include "tiles/QVLImage.h"
#include "tiles/SpotColor.h"
#include "tiles/TileRenderer.h"

namespace orvane {

namespace {

// Kept on a 0 to 255 scale: drawColorPatch multiplies its 0 to 1 colour by 255 before storing it.
std::array<float, 3> thePatchRGB{0, 0, 0};

// Two decimals toward zero, in single precision.
float cut(float v) { return std::trunc(v * 100.0f) / 100.0f; }

// Multiplying by 257 maps the 8-bit range exactly onto 16 bits: 0 stays 0, 128 becomes 32896 and
// 255 becomes 65535. A value above 255 would not fit.
std::uint16_t widen(unsigned v) { return std::uint16_t(v * 256 + v); }

} // namespace

std::array<float, 3> currentPatchRGB() { return thePatchRGB; }
void setCurrentPatchRGB(const std::array<float, 3>& rgb) { thePatchRGB = rgb; }

// ---------------------------------------------------------------------------
// The read-out

qvlColorReadout::qvlColorReadout() : lock("colorReadout") {}

void qvlColorReadout::clearPoints()
{
    // Only the queue is emptied; the results of the last measure stay readable.
    myMutexLock hold(lock);
    points.clear();
}

void qvlColorReadout::addPoint(float x, float y, std::uint32_t device)
{
    myMutexLock hold(lock);
    points.push_back({x, y});
    // One display serves the whole queue, so the device of the last point added decides the
    // profile for all of them.
    display = device;
}

void qvlColorReadout::setReference(float L, float a, float b, bool showDifference)
{
    myMutexLock hold(lock);
    // Takes effect at the next measure; differences and texts already in the lists keep the old
    // reference.
    referenceLab = {L, a, b};
    showDeltaE = showDifference;
}

void qvlColorReadout::prepareColorReadout(std::uint32_t device)
{
    myMutexLock hold(lock);
    prepareLocked(device);
}

void qvlColorReadout::prepareLocked(std::uint32_t device)
{
    // The caller holds the lock, as the transform is replaced here while toLab16Locked may be
    // using it.
    display = device;
    ProfileManager& pm = profileManager();
    // The count before the path: a profile installed meanwhile is taken next time.
    const std::uint64_t generation = displayProfilesGeneration();
    const std::string path = pm.getSystemProfilePath(int(device));
    // A calibration may have written a new profile under the same name.
    if (myPrepared && path == profilePath && generation == profileGeneration) return;
    // Set before the profile is opened, so one that fails to open is not tried again until the
    // path or the generation changes.
    myPrepared = true;
    profileGeneration = generation;
    profilePath = path;
    // Dropped first so that a profile that cannot be opened leaves no transform, rather than that
    // of the previous profile.
    myTransform.reset();
    pm.makeGenericLabProfile();
    pm.ensureGenericXYZProfile();
    if (cmsHPROFILE profile = pm.openProfileFile(profilePath.c_str())) {
        myTransform = pm.makeOpenProfileTransform(profile);
        pm.closeProfile(profile);
    }
}

void qvlColorReadout::toLab16Locked(const std::uint16_t rgb16[4], std::uint16_t lab16[4]) const
{
    profileManager().applyTransform(rgb16, lab16, 1, myTransform.get());
}

// The engine's Lab is the v2 encoding (L 0xFF00 = 100, a and b 0x8000 =
// 0): read on the 65535 scale, a display's white would be L 99.61.
std::array<float, 3> qvlColorReadout::labFrom16(const std::uint16_t lab16[3])
{
    // Code 65280 gives L 100, and higher codes are capped there. For a and b one code is 1/256,
    // since 255.99609375 is 65535 / 256: 32768 gives 0, and 0 gives -128.
    return {float(std::min(lab16[0] / 65280.0 * 100.0, 100.0)), float(lab16[1] / 65535.0 * 255.99609375 - 128.0),
            float(lab16[2] / 65535.0 * 255.99609375 - 128.0)};
}

std::string qvlColorReadout::formatLine(float L, float a, float b, float deltaE, bool withDeltaE)
{
    std::ostringstream line;
    // Values are cut, not rounded, so 52.349 prints as 52.34 and -0.459 as -0.45. The stream drops
    // trailing zeros: 3.00 prints as 3.
    line << "L(" << cut(L) << ") A(" << cut(a) << ") B(" << cut(b) << ")";
    if (withDeltaE) line << " DeltaE = " << cut(deltaE);
    return line.str();
}

void qvlColorReadout::measure(int n)
{
    myMutexLock hold(lock);
    // With nothing queued the earlier results survive; the lists are cleared only when there is
    // something to replace them.
    if (points.empty()) return;
    n = std::max(n, 1);
    // The four lists are filled in step, so one index means the same point in each.
    rgbValues.clear();
    labValues.clear();
    deltaEValues.clear();
    texts.clear();
    for (const auto& [x, y] : points) {
        Bitmap block(n, n, 3, 8);
        block.colorModel = kColorRGB;
        // Asked for each point, but it returns early while the path and generation are unchanged.
        prepareLocked(display);
        // Rows are then written 3n bytes apart. With OpenGL's default alignment of 4, a block of n
        // = 3 would step 12 bytes a row instead of 9.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The back buffer holds the frame just drawn, so this must run on the thread with the
        // OpenGL context and before the buffers are swapped.
        glReadBuffer(GL_BACK);
        glReadPixels(GLint(x), GLint(y), n, n, GL_RGB, GL_UNSIGNED_BYTE, block.data);
        // OpenGL delivers the bottom row first; after the flip row 0 is the top one. The point
        // itself is the block's lower-left corner.
        block.flipVertical();
        unsigned sums[3] = {0, 0, 0};
        for (int row = 0; row < n; ++row)
            for (int col = 0; col < n; ++col)
                for (int c = 0; c < 3; ++c) sums[c] += block.pixel(col, row)[c];
        // The averages are whole numbers, cut downwards: a sum of 1019 over 4 pixels gives 254.
        // Being averages of bytes they never pass 255, which widen needs.
        const unsigned count = unsigned(n) * unsigned(n);
        // The engine's 16-bit pixels carry one extra sample.
        const std::uint16_t rgb16[4] = {widen(sums[0] / count), widen(sums[1] / count), widen(sums[2] / count), 0};
        std::uint16_t lab16[4] = {0, 0, 0, 0};
        toLab16Locked(rgb16, lab16);
        const std::array<float, 3> lab = labFrom16(lab16);
        // Worked out whether or not it is shown; showDeltaE only decides if the text mentions it.
        const float dE = deltaE2000(lab[0], lab[1], lab[2], referenceLab[0], referenceLab[1], referenceLab[2]);
        // The recorded RGB is the block's top-left pixel alone, while the Lab beside it comes from
        // the average of the whole block.
        const std::uint8_t* first = block.pixel(0, 0);
        rgbValues.push_back({float(first[0]), float(first[1]), float(first[2])});
        labValues.push_back(lab);
        deltaEValues.push_back(dE);
        texts.push_back(formatLine(lab[0], lab[1], lab[2], dE, showDeltaE));
    }
    // Each point is measured once; the next call does nothing until points are added again.
    points.clear();
}

std::array<float, 3> qvlColorReadout::getListPointLocked(std::size_t index)
{
    // Despite the name, the getters take the lock themselves, unlike prepareLocked and
    // toLab16Locked, which expect it to be held.
    myMutexLock hold(lock);
    return index < labValues.size() ? labValues[index] : std::array<float, 3>{0, 0, 0};
}

std::string qvlColorReadout::getListStringLocked(std::size_t index)
{
    myMutexLock hold(lock);
    // An index past the end repeats the last text handed out, where the point and float getters
    // answer zeros.
    if (index < texts.size()) lastText = texts[index];
    return lastText;
}

float qvlColorReadout::getListFloatLocked(std::size_t index)
{
    myMutexLock hold(lock);
    return index < deltaEValues.size() ? deltaEValues[index] : 0.0f;
}

std::array<float, 3> qvlColorReadout::displayRGBToLab(float red, float green, float blue)
{
    myMutexLock hold(lock);
    if (!myPrepared) prepareLocked(display);
    // The same triple that labFrom16 gives for codes of all zero, so callers see it as an ordinary
    // Lab value.
    if (!myTransform) return {0, -128, -128};
    // Takes 0 to 255 with fractions: 127.5 becomes 32767 and 255 becomes 65535. The clamp comes
    // before the conversion because a float outside the 16-bit range has no defined result there.
    auto w = [](float v) { return std::uint16_t(std::clamp(std::trunc(v * 256 + v), 0.0f, 65535.0f)); };
    const std::uint16_t rgb16[4] = {w(red), w(green), w(blue), 0};
    std::uint16_t lab16[4] = {0, 0, 0, 0};
    toLab16Locked(rgb16, lab16);
    return labFrom16(lab16);
}

void qvlColorReadout::copyLABInfoToClipboard()
{
    // The getter locks for itself, so no lock is taken here, and the clipboard call runs without
    // one.
    const std::string text = getListStringLocked(0);
    copyTextToClipboard(text);
}

// ---------------------------------------------------------------------------
// Patches

void xyzToDisplayRGB(const DisplayTransform& transform, const Bitmap& lut, const float xyz[3], float rgb[3])
{
    float scaled[3];
    // XYZ comes in with 100 as full scale and is brought to 1, with values up to 2 let through to
    // the matrix.
    for (int c = 0; c < 3; ++c) scaled[c] = std::clamp(xyz[c], 0.0f, 200.0f) * 0.01f;
    // Stored by columns: the first three entries are the share of X in red, green and blue.
    const float* m = transform.xyzToRGB;
    const float linear[3] = {m[0] * scaled[0] + m[3] * scaled[1] + m[6] * scaled[2],
                             m[1] * scaled[0] + m[4] * scaled[1] + m[7] * scaled[2],
                             m[2] * scaled[0] + m[5] * scaled[1] + m[8] * scaled[2]};
    const int last = std::max(lut.width - 1, 0);
    for (int c = 0; c < 3; ++c) {
        // The fraction is cut: a linear 0.5 in a look-up of 4096 entries gives 2047.5 and so entry
        // 2047.
        const int index = int(std::clamp(linear[c], 0.0f, 1.0f) * float(last));
        std::uint16_t sample = 0;
        // The 16-bit samples of the three channels lie side by side in a byte buffer; copying the
        // bytes avoids reading through a misaligned pointer.
        std::memcpy(&sample, lut.pixel(index, 0) + 2 * c, 2);
        rgb[c] = float(sample) / 65535.0f;
    }
}

namespace {

// Display 0's tables for the read-outs, which run on more than one thread:
// made once, and when the display's profile has changed made again aside
// and swapped in, so a caller keeps whole tables for as long as it holds
// them. They hold no engine transforms: the look-up and the matrix are all
// the read-outs apply.
std::shared_ptr<const SpotColor> displayZeroTables()
{
    static std::mutex mutex;
    static std::shared_ptr<SpotColor> tables;
    const std::lock_guard hold(mutex);
    if (tables && tables->lutsComputed && !tables->displayProfileChanged()) return tables;
    // A new object is filled instead of the current one, because other threads may still be
    // reading that through their own pointers.
    auto made = std::make_shared<SpotColor>(SpotColor::TablesOnly{});
    made->displayIndex = 0;
    // If the remake fails, the earlier tables stay in use. A first attempt is stored even when it
    // fails, and the lutsComputed test above then makes the next call try again.
    if (made->computeLUTs(nullptr) || !tables) tables = std::move(made);
    return tables;
}

// Display 0's look-up and matrix, alive while `holder` is; false without
// them or with a look-up of fewer than `entries` entries.
bool displayZeroTransform(std::shared_ptr<const SpotColor>& holder, const Bitmap*& lut,
                          const DisplayTransform*& transform, int entries)
{
    holder = displayZeroTables();
    if (!holder || !holder->lutsComputed) return false;
    // Both results are plain pointers into the tables, so the caller must keep its holder for as
    // long as it uses them.
    lut = holder->displayLUT.get();
    transform = &holder->transform;
    return lut && lut->width >= entries;
}

} // namespace

bool computeDisplayColor(float L, float a, float b, float& red, float& green, float& blue)
{
    std::shared_ptr<const SpotColor> holder;
    const Bitmap* lut = nullptr;
    const DisplayTransform* t = nullptr;
    // On failure the three outputs are left as the caller set them; drawColorPatch counts on that
    // to fall back to black.
    if (!displayZeroTransform(holder, lut, t, 1)) return false;
    const float lab[3] = {L, a, b};
    float xyz[3] = {0, 0, 0};
    Lab2XYZ_D50(lab, xyz);
    float out[3];
    xyzToDisplayRGB(*t, *lut, xyz, out);
    red = out[0];
    green = out[1];
    blue = out[2];
    return true;
}

bool displayColorToLab(float red, float green, float blue, std::array<float, 3>& lab)
{
    std::shared_ptr<const SpotColor> holder;
    const Bitmap* lut = nullptr;
    const DisplayTransform* t = nullptr;
    // At least two entries are asked for, because the index is divided by the width minus one
    // below.
    if (!displayZeroTransform(holder, lut, t, 2)) return false;
    // Each channel's look-up rises with its input: the nearest entry gives
    // the linear value back.
    const float wanted[3] = {red, green, blue};
    float linear[3];
    for (int c = 0; c < 3; ++c) {
        const float target = std::clamp(wanted[c], 0.0f, 1.0f) * 65535.0f;
        int best = 0;
        float bestDistance = 1e9f;
        for (int i = 0; i < lut->width; ++i) {
            std::uint16_t sample = 0;
            std::memcpy(&sample, lut->pixel(i, 0) + 2 * c, 2);
            const float distance = std::fabs(float(sample) - target);
            // The strict comparison keeps the lowest index when several entries are equally near,
            // as on a flat stretch of the look-up.
            if (distance < bestDistance) bestDistance = distance, best = i;
        }
        // In a look-up of 256 entries, a best match at 51 gives 51 / 255 = 0.2.
        linear[c] = float(best) / float(lut->width - 1);
    }
    // Row r of the XYZ-to-RGB matrix is (m[r], m[3 + r], m[6 + r]).
    const float* m = t->xyzToRGB;
    const Matrix3 toRGB = {{{m[0], m[3], m[6]}, {m[1], m[4], m[7]}, {m[2], m[5], m[8]}}};
    Matrix3 toXYZ;
    // A matrix with no inverse ends the conversion here, with lab untouched.
    if (!invertMatrix3(&toXYZ, &toRGB)) return false;
    float xyz[3];
    multiplyMatrix3Vector(xyz, &toXYZ, linear[0], linear[1], linear[2]);
    // Undoes the factor of 0.01 that xyzToDisplayRGB applies on the way in.
    for (float& v : xyz) v *= 100.0f;
    float out[3];
    XYZ2Lab_D50(xyz, out);
    lab = {out[0], out[1], out[2]};
    return true;
}

std::string patchOrderLetters(const std::string& order)
{
    std::string letters;
    char next = 'a';
    // Dots keep their places and do not use up a letter: "K.CM" becomes "a.bc".
    for (char c : order) letters += c == '.' ? '.' : next++;
    return letters;
}

namespace {

// The frame both patches share: the renderer's channel state taken for the
// patch and given back, so the image's next tiles map their channels as before.
std::array<float, 3> renderPatch(TileRenderer& r, const Bitmap& input)
{
    // Copied by value, since the order is set to the patch's letters and must be put back
    // afterwards.
    const std::string order = r.savedChannelOrder;
    r.setBitmapForTileWithID(input, "cmykPatch");
    Bitmap output(1, 1, 3, 8);
    output.colorModel = kColorRGB;
    // Starts black, so a render that writes nothing gives black and not leftover memory.
    std::memset(output.data, 0, 3);
    Bitmap* address = &output;
    r.setChannelOrder(patchOrderLetters(order));
    // The renderer gets the address of the pointer and may put another bitmap there. That one is
    // then owned here and deleted below, after its pixel has been read; a null falls back to the
    // local output.
    r.renderTile("cmykPatch", &address, false);
    r.setChannelOrder(order);
    const std::uint8_t* px = address ? address->pixel(0, 0) : output.pixel(0, 0);
    const std::array<float, 3> rgb{float(px[0] / 255.0), float(px[1] / 255.0), float(px[2] / 255.0)};
    if (address != &output) delete address;
    r.removeInputTile("cmykPatch");
    return rgb;
}

// Every selected channel takes part, whatever the order says.
void preparePatch(TileRenderer& r)
{
    // Overwrites the renderer's mask and indices without keeping them, so both callers save the
    // two first and restore them after the render.
    r.effectiveChannelMask = r.channelMask;
    const std::size_t m = r.profileChannelIndices.size();
    for (std::size_t i = 0; i < m; ++i) r.profileChannelIndices[i] = int(i);
}

int patchChannels(const TileRenderer& r, int spp)
{
    // Dots in the order count as channels too; the samples a pixel matter only when no order is
    // set.
    return r.savedChannelOrder.empty() ? spp : int(r.savedChannelOrder.size());
}

} // namespace

std::array<float, 3> renderInkPatch(TileRenderer& r, int spp, const std::string& channel)
{
    const std::uint32_t effective = r.effectiveChannelMask;
    const std::vector<int> indices = r.profileChannelIndices;
    const int channels = patchChannels(r, spp);
    const auto found = std::find(r.channelNames.begin(), r.channelNames.end(), channel);
    const int index = int(found - r.channelNames.begin());
    // Leaves before preparePatch has changed anything, so there is nothing to restore. The index
    // check also keeps the write of the single ink inside the pixel.
    if (found == r.channelNames.end() || channels < 1 || channels > 32 || index >= channels) return {0, 0, 0};
    preparePatch(r);
    Bitmap input(1, 1, channels, 8);
    input.colorModel = kColorNColor;
    std::memset(input.data, 0, std::size_t(channels));
    // One channel at full strength and the rest at zero; the position is that of the name in
    // channelNames.
    input.pixel(0, 0)[index] = 255;
    const std::array<float, 3> rgb = renderPatch(r, input);
    r.effectiveChannelMask = effective;
    r.profileChannelIndices = indices;
    return rgb;
}

std::array<float, 3> renderCMYKPatch(TileRenderer& r, int spp, const std::array<float, 4>& cmyk)
{
    // The tile built below has four samples, so a renderer working with fewer channels gets black
    // instead.
    if (patchChannels(r, spp) < 4) return {0, 0, 0};
    const std::uint32_t effective = r.effectiveChannelMask;
    const std::vector<int> indices = r.profileChannelIndices;
    preparePatch(r);
    Bitmap input(1, 1, 4, 8);
    input.colorModel = kColorCMYK;
    for (int j = 0; j < 4; ++j)
        input.pixel(0, 0)[j] = std::uint8_t(std::clamp(std::trunc(double(cmyk[std::size_t(j)]) * 2.55), 0.0, 255.0));
    const std::array<float, 3> rgb = renderPatch(r, input);
    r.effectiveChannelMask = effective;
    r.profileChannelIndices = indices;
    return rgb;
}

// ---------------------------------------------------------------------------
// The layout's patch

namespace {

// The selected image's renderer and its samples a pixel; null without one.
TileRenderer* patchRenderer(qvlImagesLayout& layout, int& spp)
{
    const auto image = std::dynamic_pointer_cast<qvlImg>(layout.selectedImage());
    QVLImage* tiled = image && image->imageView ? image->imageView->getImage() : nullptr;
    if (!tiled || !tiled->getRenderer()) return nullptr;
    // Without a provider the count is 0, and unless the renderer has a channel order the patch
    // calls then answer black.
    spp = tiled->provider ? tiled->provider->getSamplesPerPixel() : 0;
    return tiled->getRenderer();
}

} // namespace

void qvlImagesLayout::setColorPatch(const ColorPatch& patch)
{
    {
        std::lock_guard lock(patchMutex);
        patchLab = {patch.L, patch.a, patch.b};
        patchCMYK = {patch.c, patch.m, patch.y, patch.k};
        patchChannelName = patch.channel;
    }
    // Raised only after the new values are in place. drawColorPatch reads the count first and the
    // values second, so a count it notes as drawn never stands for a patch older than that count.
    patchSetCount.fetch_add(1);
}

std::array<float, 3> qvlImagesLayout::colorPatchLab() const
{
    std::lock_guard lock(patchMutex);
    return patchLab;
}

void qvlImagesLayout::notePresentedFrame()
{
    // After a fifth set, a draw notes 5 and presenting copies that 5, so the patch counts as
    // presented. A sixth set in between makes colorPatchPresented false until another draw and
    // present.
    patchPresentedCount.store(patchDrawnCount.load());
    presentsFrames.store(true);
}

bool qvlImagesLayout::colorPatchPresented() const
{
    // Until a first frame has been noted the answer is true, so a layout that never presents does
    // not keep a caller waiting.
    return !presentsFrames.load() || patchPresentedCount.load() == patchSetCount.load();
}

std::array<float, 3> qvlImagesLayout::makeColorPatch(const std::string& channel)
{
    int spp = 0;
    TileRenderer* r = patchRenderer(*this, spp);
    return r ? renderInkPatch(*r, spp, channel) : std::array<float, 3>{0, 0, 0};
}

std::array<float, 3> qvlImagesLayout::makePaperColorPatch(const std::array<float, 4>& cmyk)
{
    int spp = 0;
    TileRenderer* r = patchRenderer(*this, spp);
    return r ? renderCMYKPatch(*r, spp, cmyk) : std::array<float, 3>{0, 0, 0};
}

void qvlImagesLayout::drawColorPatch()
{
    // Taken before the colour: a patch set meanwhile is not the one drawn.
    patchDrawnCount.store(patchSetCount.load());
    std::array<float, 3> lab;
    std::array<float, 4> cmyk;
    std::string channel;
    {
        // Copied under the lock and rendered without it, so setting a patch does not wait for a
        // render.
        std::lock_guard lock(patchMutex);
        lab = patchLab;
        cmyk = patchCMYK;
        channel = patchChannelName;
    }
    std::array<float, 3> rgb{0, 0, 0};
    // A channel name wins over CMYK, and CMYK over Lab. Four values of -1 mean no CMYK was given.
    if (!channel.empty())
        rgb = makeColorPatch(channel);
    else if (cmyk != std::array<float, 4>{-1, -1, -1, -1})
        rgb = makePaperColorPatch(cmyk);
    else
        computeDisplayColor(lab[0], lab[1], lab[2], rgb[0], rgb[1], rgb[2]);
    setCurrentPatchRGB({rgb[0] * 255, rgb[1] * 255, rgb[2] * 255});
    glColor3f(rgb[0], rgb[1], rgb[2]);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The quad runs from -1 to 1 both ways, which fills the viewport when the matrices are
    // identity.
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
    // Drawn after the quad, which would otherwise cover the overlays.
    drawOverlays();
}

} // namespace orvane
