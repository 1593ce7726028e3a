#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvane {

/// True when the file is a short HTML page (1 to 20 lines, the first
/// beginning with "<") that reports a 404: what the server sends in place of
/// a list that is not there.
bool isHttpErrorFile(const char* path);

/// Reads a spot-library list file: for each "spotlib" child of the root, its
/// "name" is appended to `names` and prefix + name to `paths`, unless
/// `knownNames` already holds it. False only for a 404 page; a file that is no
/// XML gives true with nothing appended.
bool readSpotLibraryList(const std::string& path, const std::string& prefix, std::vector<std::u16string>& names,
                         std::vector<std::u16string>& paths, const std::vector<std::u16string>* knownNames = nullptr);

/// The same for "substrate" children: "name" to `names`, prefix + "folder"
/// to `folders`.
bool readSubstrateLibraryList(const std::string& path, const std::string& prefix, std::vector<std::u16string>& names,
                              std::vector<std::u16string>& folders);

/// One line of the spot reference file.
struct SpotReference {
    std::string name;  ///< the code with every "^" as a blank: the search key
    std::string code;  ///< the first field as written
    float lab[3] = {};
    float values[4] = {};
};

/// Fills the program-wide reference table from
/// "<viewer resources>/Verification/Spot_PANTONE_Ref.txt"; a missing file
/// leaves it empty. Lines without three fields or with unreadable numbers are
/// skipped. Guarded: any thread.
void loadPantoneReference();
/// A copy of the table as it stands (tests and tools).
std::vector<SpotReference> spotReferenceTable();

/// The Lab value a spot-colour channel name stands for: its last three
/// numbers when L* lies in (0, 128], else the reference entry of the same
/// name (the table is loaded on first need). Outputs may be null; true when a
/// Lab value was found.
bool parseSeparatedValues(const std::string& text, float* lab, bool* fromReference, float* values);

} // namespace orvane
