// A proof refresh merges a fresh proof description from the server into the
// open one; the page then hands its sign-off summaries, and the profiles
// list comes as a document of its own. The input is the open proof's
// viewer parameters, then after a NUL the fresh ones, the profiles document
// and the sign-off texts, each after a further NUL.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInputFile.h"
#include "SessionFuzz.h"
#include "session/ViewerParameters.h"
#include "session/ViewerParmsReader.h"

namespace {

std::vector<std::int32_t> imageIds(const orvane::ViewerParameters& session)
{
    std::vector<std::int32_t> ids;
    for (const auto& image : session.images) ids.push_back(image->proofImageID);
    return ids;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18)) return -1; // a proof of a few hundred images
    std::vector<std::string> in = orvane::fuzz::inputParts(data, size);
    in.resize(std::max<std::size_t>(in.size(), 3));
    orvane::ViewerParameters current, fresh;
    if (!orvane::parseViewerParms(current, in[0], nullptr, nullptr)) return 0;
    if (!orvane::parseViewerParms(fresh, in[1], nullptr, nullptr)) return 0;

    for (std::int32_t id : orvane::changedImageIDs(current, fresh))
        if (!orvane::findProofImageById(&current, id) || !orvane::findProofImageById(&fresh, id)) __builtin_trap();

    const std::vector<std::int32_t> before = imageIds(current), arriving = imageIds(fresh);
    const orvane::RefreshResult result = orvane::updateFrom(current, fresh);
    // The images reported removed are exactly the old ones that did not come again.
    const auto holds = [](const std::vector<std::int32_t>& ids, std::int32_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    for (std::int32_t id : result.removedImageIDs)
        if (!holds(before, id) || holds(arriving, id)) __builtin_trap();
    for (std::int32_t id : before)
        if (!holds(arriving, id) && !holds(result.removedImageIDs, id)) __builtin_trap();

    const std::vector<std::string> texts(in.begin() + 3, in.end());
    current.setSignoffStatus(texts);
    if (!texts.empty() && current.xmlSignoffStatus != texts[0]) __builtin_trap();
    for (const auto& image : current.images) (void)image->getTotalSignoffStatus();

    const std::size_t held = current.profiles.size();
    if (!orvane::parseProofProfiles(in[2], current.profiles) || current.profiles.size() < held) __builtin_trap();
    current.sortProfiles();
    return 0;
}
