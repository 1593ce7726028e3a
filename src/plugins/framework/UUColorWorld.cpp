/*
 * Chains colour profiles into one lcms2 transform and runs colours through it. A world is used in
 * a fixed order: setIntent, which also empties it, then addProfile in chain order, then build,
 * then transform or convertOne. build first looks for an equal chain in a shared cache guarded by
 * frameworkStateMutex and creates a transform only when there is none. The world merely borrows
 * its profiles and its transform handle; the cache owns the transforms and its own copies of the
 * profiles.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "colour/LabWords.h"
#include "colour/ProfileManager.h"
#include "colour/UUProfile.h"
#include "foundation/Folders.h"
#include "plugins/framework/FrameworkLock.h"
#include "plugins/framework/UUSound.h"

namespace orvane {

namespace {

// A transform and what it was built from. Entries, their copies of the
// profiles and their transforms are kept for the whole run.
struct CachedTransform {
    std::int32_t intent = 0;
    std::vector<std::unique_ptr<UUProfile>> copies;
    // Runs parallel to copies: entry i is the intent that copy i had when the transform was built.
    std::vector<std::uint32_t> renderingIntents;
    cmsHTRANSFORM transform = nullptr;
};

// Guarded by frameworkStateMutex.
std::vector<std::unique_ptr<CachedTransform>>& transformCache()
{
    // Allocated once and never destroyed, so handles held by worlds stay valid even while other
    // statics are being torn down at exit.
    static auto* cache = new std::vector<std::unique_ptr<CachedTransform>>;
    return *cache;
}

std::uint32_t renderingIntentOf(const UUProfile& profile)
{
    return profile.handle ? profileManager().getRenderingIntent(profile.handle) : 0;
}

// Equality is judged by intent, description, creation stamp and byte count; the profile bytes
// themselves are not compared.
bool sameProfile(const UUProfile& a, std::uint32_t intentA, const UUProfile& b, std::uint32_t intentB)
{
    return intentA == intentB && std::strcmp(a.description, b.description) == 0 &&
           std::memcmp(a.created, b.created, sizeof a.created) == 0 && a.byteCount == b.byteCount;
}

} // namespace

UUColorWorld_Common::UUColorWorld_Common() { init(1); }

int UUColorWorld_Common::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUBase::init(0) : 0;
    setClassName("UUColorWorld_Common");
    return r;
}

UUColorWorld::UUColorWorld() { init(1); }

UUColorWorld::~UUColorWorld() = default;

int UUColorWorld::init(std::int16_t keepBase)
{
    // The constructors pass 1 because the base constructor has already run its own init; only 0
    // runs the base chain again.
    const int r = keepBase == 0 ? UUColorWorld_Common::init(0) : 0;
    setClassName("UUColorWorld_Win");
    clearWorld();
    return r;
}

int UUColorWorld::reset(std::int16_t) { return clearWorld(); }

int UUColorWorld::setIntent(std::int32_t newIntent)
{
    clearWorld();
    intent = newIntent;
    return 0;
}

int UUColorWorld::addProfile(UUProfile* profile, std::uint32_t value)
{
    // A null profile, or one beyond kMaxProfiles, is ignored with status 0.
    if (!profile || profileCount >= kMaxProfiles) return 0;
    // Without an intent (99) the profile keeps its own.
    const int status = intent >= 0 && intent <= 3 ? profile->setRenderingIntent(int(value), std::uint32_t(intent)) : 0;
    // Only the pointer is kept, so the profile must live until build has read it; transform no
    // longer needs it.
    profiles[profileCount++] = profile;
    return status;
}

int UUColorWorld::clearWorld()
{
    // The transform belongs to the cache.
    transformHandle = nullptr;
    intent = kNoIntent;
    built = 0;
    profileCount = 0;
    std::fill(std::begin(profiles), std::end(profiles), nullptr);
    return 0;
}

int UUColorWorld::build()
{
    if (profileCount == 0) return 0;
    std::lock_guard lock(frameworkStateMutex());
    std::vector<std::uint32_t> intents;
    // Read once up front, so that the cache lookup and a newly made entry work with the same
    // values.
    for (int i = 0; i < profileCount; ++i) intents.push_back(profiles[i] ? renderingIntentOf(*profiles[i]) : 0);
    for (const auto& entry : transformCache()) {
        // The size check must come first: the loop below indexes the entry's copies by this
        // world's profile positions.
        if (entry->intent != intent || entry->copies.size() != std::size_t(profileCount)) continue;
        bool same = true;
        for (int i = 0; i < profileCount && same; ++i)
            same = profiles[i] && sameProfile(*profiles[i], intents[std::size_t(i)], *entry->copies[std::size_t(i)],
                                              entry->renderingIntents[std::size_t(i)]);
        if (same) {
            transformHandle = entry->transform;
            built = 1;
            return 0;
        }
    }
    // Filled completely before it joins the cache. Every early return below drops it and leaves
    // the cache as it was.
    auto entry = std::make_unique<CachedTransform>();
    entry->intent = intent;
    std::vector<cmsHPROFILE> handles;
    for (int i = 0; i < profileCount; ++i) {
        const UUProfile* profile = profiles[i];
        if (!profile || profile->bytes.empty()) return 1;
        auto copy = std::make_unique<UUProfile>();
        if (copy->loadFromMemory(profile->bytes.data(), profile->byteCount) != 0) return 1;
        std::memcpy(copy->description, profile->description, sizeof copy->description);
        std::memcpy(copy->created, profile->created, sizeof copy->created);
        // The copy is opened from the bytes: it carries the intent the world gave the original.
        profileManager().setRenderingIntent(copy->handle, intents[std::size_t(i)]);
        entry->renderingIntents.push_back(intents[std::size_t(i)]);
        handles.push_back(copy->handle);
        entry->copies.push_back(std::move(copy));
    }
    const int used = intent == kNoIntent ? -1 : intent;
    // The cache hands one transform to every world built from the same
    // profiles, on whatever thread builds it: lcms2's one-pixel cache stays
    // out, as for every transform two threads may apply.
    if (profileManager().createTransform(handles.data(), int(handles.size()), &entry->transform, used,
                                         cmsFLAGS_NOCACHE) != 0 ||
        !entry->transform)
        return 2;
    transformHandle = entry->transform;
    built = 1;
    transformCache().push_back(std::move(entry));
    return 0;
}

int UUColorWorld::transform(std::uint16_t* colours, std::uint32_t count)
{
    if (profileCount == 0) return 0;
    if (!built || !transformHandle) return reportError(kUUERR_invalidColorWorld);
    if (!colours) return reportError(kUUERR_nilPtr);
    return profileManager().applyTransform(colours, colours, count, transformHandle);
}

void encodeWorldColour(std::uint32_t space, const std::uint8_t* in, std::uint16_t* out)
{
    if (space == fourCharCode("Lab ")) {
        // L 0 to 255 for 0 to 100; a and b are signed bytes (128-255 stand
        // for -128 to -1). The world's transform reads the engine's Lab.
        const float lab[3] = {float(in[0]) * 100.0f / 255.0f, float(std::int8_t(in[1])), float(std::int8_t(in[2]))};
        // For example, the input bytes 128, 200, 10 arrive here as L 50.2, a -56, b 10.
        const std::array<std::uint16_t, 3> words = encodeLab16(lab, engineLabEncoding());
        std::copy(words.begin(), words.end(), out);
        return;
    }
    const int channels = space == fourCharCode("CMYK") ? 4 : space == fourCharCode("GRAY") ? 1 : 3;
    // 257 spreads a byte over the full 16-bit range: 255 becomes 65535 and 128 becomes 32896.
    for (int c = 0; c < channels; ++c) out[c] = std::uint16_t(in[c] * 257);
}

int UUColorWorld::convertOne(std::uint32_t space, const std::uint8_t* in, std::uint16_t* out)
{
    if (profileCount == 0) return 0;
    if (!in || !out) return reportError(kUUERR_nilPtr);
    // An unbuilt world still gives a plain result of three words. CMYK is inverted on the way, so
    // ink 0 becomes 65535 and ink 255 becomes 0; the fourth channel is not read.
    if (!built) {
        const bool cmyk = space == fourCharCode("CMYK");
        for (int c = 0; c < 3; ++c) out[c] = std::uint16_t(cmyk ? 65535 - 257 * in[c] : 257 * in[c]);
        return 0;
    }
    std::uint16_t colour[4] = {};
    encodeWorldColour(space, in, colour);
    const int status = transform(colour, 1);
    // Copies four words whatever the space, so out needs room for four; channels that nothing
    // wrote are still zero from the initialiser.
    std::memcpy(out, colour, sizeof colour);
    return status;
}

} // namespace orvane
