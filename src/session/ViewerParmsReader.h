#pragma once

#include <memory>
#include <string>
#include <vector>

#include "session/ViewerParameters.h"

namespace orvane {

/// Fills a fresh session record from the viewer-parameter XML of a proof
/// session (with the user preferences it carries), an optional permission
/// document and optional local settings (null skips them). False, with
/// `params` untouched, only when `viewerXml` does not parse. Sets the
/// process-wide ticket, server version and administrator flags.
bool parseViewerParms(ViewerParameters& params, const std::string& viewerXml, const std::string* permissionsXml,
                      const std::string* localXml);

/// Appends the profiles of a profiles document (its root's `profile`
/// children) to `profiles`; a second profile of a name gets "#2", "#3"...
/// unless its fingerprint repeats one already taken. True.
bool parseProofProfiles(const std::string& profilesXml, std::vector<std::unique_ptr<ProofProfile>>& profiles);
/// The same for the profiles of the root's first child element named `child`
/// (nothing appended without one).
bool parseProofProfilesOf(const std::string& xml, const char* child,
                          std::vector<std::unique_ptr<ProofProfile>>& profiles);

/// The key by which the reader orders images: base, page and version, clone mark, extension.
std::string imageSortKey(const ProofImage& image);

} // namespace orvane
