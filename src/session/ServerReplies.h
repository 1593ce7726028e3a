#pragma once

// Readers of the server answers the list widgets receive: the profiles list,
// the companies (a SOAP envelope) and the preferences part of a
// preferences answer. Each takes outside text and gives empty results for
// anything it cannot read.

#include <cstdint>
#include <string>
#include <vector>

#include "session/ViewerParameters.h"

namespace orvane {

/// One company as the list widgets keep it.
struct companyEntry {
    std::string name;
    std::int32_t id = 0;
};

/// The Base64 profiles answer: the "profile" records of the root's first
/// "profiles" child, in order; none when it does not decode or parse.
std::vector<ProofProfile> readProfilesReply(const std::string& base64Reply);
/// The companies answer: every "multiRef" of the root's first "Body" child,
/// its "id" and "name" children, in document order.
std::vector<companyEntry> readCompaniesReply(const std::string& xml);
/// The part from the first "<xmlPrefs>" to the first "</xmlPrefs>" after it,
/// both included; empty without the opening tag.
std::string serverPrefsPart(const std::string& text);

} // namespace orvane
