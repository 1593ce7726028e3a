#pragma once

#include <string>
#include <vector>

#include "foundation/CallPlace.h"
#include "foundation/Processes.h"

namespace orvane {

// Modal dialogs. Without a display (no DISPLAY, or one that does not open)
// nothing is shown: the text goes to standard error and the dialog answers
// "not shown".
//
// A dialog that is not shown is never an answer: the caller stops the step
// that asked (it must not go on as if OK, Yes, No or a file were chosen) and
// tells the user in its own UI where it has one.
//
// Threads: any. FLTK is the main loop's thread's, so from any other thread
// the call is shown there (callOnMainThread) while the caller waits for the
// answer, as long as the main loop takes; "not shown" when the main loop
// drops it (it is ending the viewer that asked, or itself), with a line on
// standard error. The caller's thread is blocked meanwhile (a drawing thread
// draws no frame until the box is closed), so it must hold none of the locks
// the main loop takes (the frame turn): a dialog asked under one is reported
// at `where`, the asker's place (MainThreadCalls.h).
//
// A stop (StopSignal.h) closes a box or a chooser that is up within a tenth
// of a second, and it answers "not shown"; after a stop none is shown. The
// caller's "not shown" path then runs, and the main loop goes on to its end.
// The file choosers are FLTK's own (not GTK's, whose loop a stop cannot reach).

/// A message box: shown (and closed by the user), or not.
enum class DialogShown { shown, notShown };
/// A Yes/No question's answer; closing it answers No.
enum class YesNoAnswer { yes, no, notShown };
/// A file or folder chooser's outcome.
enum class FileChoice { chosen, cancelled, notShown };

/// A message with an OK button; shown once it is closed.
DialogShown messageBox(const std::string& title, const std::string& text, DialogOwner owner,
                       CallPlace where = CallPlace::current());
YesNoAnswer askYesNo(const std::string& title, const std::string& text, DialogOwner owner,
                     CallPlace where = CallPlace::current());

/// Lets the user choose an image file (or several) with the filter of
/// makeImageFilter, or a folder when pickFolder. `results` is emptied first
/// and receives the chosen paths, UTF-8, with "/" separators and the letters
/// as chosen (file names are case-sensitive here); chosen when it has one.
FileChoice openFileDialog(DialogOwner owner, const std::string& title, std::vector<std::string>& results,
                          const std::string& extensions, const std::string& initialFolder, bool allowMultiple,
                          bool pickFolder, CallPlace where = CallPlace::current());
/// The folder picker: makes initialFolder the working folder, then appends
/// the chosen folder to `results` (not normalised).
FileChoice pickFolderDialog(DialogOwner owner, const std::string& title, std::vector<std::string>& results,
                            const std::string& initialFolder, CallPlace where = CallPlace::current());

/// Whether FLTK's display is open, opening it on the first call (on the main
/// loop's thread); false without one (FLTK itself would end the process), and
/// when not shown. Dialogs and the toolkit's input windows ask before their
/// first FLTK window.
bool fltkDisplayReady(CallPlace where = CallPlace::current());

/// Puts plain text on the X CLIPBOARD selection (FLTK answers the requests
/// of other programs while its events run); false when it did not (no
/// display, or not shown).
bool copyTextToClipboard(const std::string& text, CallPlace where = CallPlace::current());

} // namespace orvane
