#pragma once

#include <string>
#include <vector>

#include "foundation/Processes.h"

namespace orvane {

// Modal dialogs on the calling thread. Without a display (no DISPLAY, or one
// that does not open) nothing is shown: a message goes to standard error and
// the dialogs answer as if cancelled.

/// A message with an OK button; 1 (OK) once it is closed.
int messageBox(const std::string& title, const std::string& text, DialogOwner owner);
/// A Yes/No question; true for Yes. Closing it answers No.
bool askYesNo(const std::string& title, const std::string& text, DialogOwner owner);

/// Lets the user choose an image file (or several) with the filter of
/// makeImageFilter, or a folder when pickFolder. `results` is emptied first
/// and receives the chosen paths, UTF-8, with "/" separators and the letters
/// as chosen (file names are case-sensitive here); false when cancelled.
bool openFileDialog(DialogOwner owner, const std::string& title, std::vector<std::string>& results,
                    const std::string& extensions, const std::string& initialFolder, bool allowMultiple,
                    bool pickFolder);
/// The folder picker: makes initialFolder the working folder, then appends
/// the chosen folder to `results` (not normalised); false when cancelled.
bool pickFolderDialog(DialogOwner owner, const std::string& title, std::vector<std::string>& results,
                      const std::string& initialFolder);

/// Whether FLTK's display is open, opening it on the first call; false
/// without one (FLTK itself would end the process). Dialogs and the toolkit's
/// input windows ask before their first FLTK window.
bool fltkDisplayReady();

/// Puts plain text on the X CLIPBOARD selection (FLTK answers the requests
/// of other programs while its events run); false without a display. Main
/// thread.
bool copyTextToClipboard(const std::string& text);

} // namespace orvane
