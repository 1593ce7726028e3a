#pragma once

// Where the 3D view's viewing environments are found. An environment is a
// folder named after it; two roots hold them, searched in this order:
//   the installed database: the session's server folder + "/FX/Database/Environments/"
//   the user's own (imported): the product cache + "/FX/Environments/"
// The effects panel lists both, the object view loads from them, and a note
// or a stored view state naming an environment is checked against them.

#include <string>

namespace orvane {

/// serverFolder + "/FX/Database/Environments/"; empty for an empty folder.
std::string installedFxEnvironmentsFolder(const std::string& serverFolder);
/// The product cache's "FX/Environments/" (with its final "/"); empty
/// without a product cache.
std::string userFxEnvironmentsFolder();
/// The readable folder of environment `name` (installed first, then the
/// user's), without a final "/"; empty when neither root holds one or the
/// name is not one plain file-name component (notes of other users name it).
std::string findFxEnvironmentFolder(const std::string& serverFolder, const std::string& name);

} // namespace orvane
