// The list widgets' server answers: the Base64 profiles list, the companies
// envelope and the preferences part of a preferences answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "SessionFuzz.h"
#include "foundation/Base64.h"
#include "session/ServerPrefs.h"
#include "session/ServerReplies.h"

// Each input goes through three reply readers in turn, and a name or preferences part longer than
// its bound traps.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Encoding first lets arbitrary bytes through the Base64 layer to the list parser; the raw
    // text read afterwards tries the decoding itself.
    for (const orvane::ProofProfile& profile : orvane::readProfilesReply(orvane::base64Encode(text)))
        if (profile.Name.size() > text.size() * 2 + 16) __builtin_trap();
    (void)orvane::readProfilesReply(text);
    for (const orvane::companyEntry& company : orvane::readCompaniesReply(text))
        if (company.name.size() > text.size()) __builtin_trap();
    const std::string part = orvane::serverPrefsPart(text);
    if (part.size() > text.size()) __builtin_trap();
    // The cut part is parsed even when empty, and the outcome is ignored: a refusal is fine.
    orvane::ServerPrefs prefs;
    (void)orvane::parseServerPrefs(prefs, part);
    return 0;
}
