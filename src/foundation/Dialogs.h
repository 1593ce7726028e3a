#pragma once

#include <string>
#include <vector>

#include "foundation/Processes.h"

namespace orvane {

// Modal dialogs. Without a display (no DISPLAY, or one that does not open)
// nothing is shown: a message goes to standard error and the dialogs answer
// as if cancelled.
//
// Threads: any. FLTK is the main loop's thread's, so from any other thread
// the call is shown there (callOnMainThread) while the caller waits for the
// answer; one the main loop does not take up in time is answered as if
// cancelled, with a line on standard error. The caller's thread is blocked
// meanwhile (a drawing thread draws no frame until the box is closed).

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

/// Whether FLTK's display is open, opening it on the first call (on the main
/// loop's thread); false without one (FLTK itself would end the process).
/// Dialogs and the toolkit's input windows ask before their first FLTK window.
bool fltkDisplayReady();

/// Puts plain text on the X CLIPBOARD selection (FLTK answers the requests
/// of other programs while its events run); false without a display.
bool copyTextToClipboard(const std::string& text);

} // namespace orvane
