#pragma once

// Keys handed to a text field's native editor as FLTK hands it one, on
// FLTK's thread: the tests type without a keyboard.

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Input_.H>

#include <string>

#include "ui/widgets/InputField.h"

namespace orvane::test {

/// One key (its keysym and the text it types) to the editor's input.
inline void pressKey(qvlUIInputField& editor, int keysym, const char* text)
{
    // FLTK keeps a pointer to the event's text until the next event.
    static std::string typed;
    typed = text;
    Fl::e_keysym = keysym;
    Fl::e_state = 0;
    Fl::e_text = typed.data();
    Fl::e_length = int(typed.size());
    editor.nativeInput()->handle(FL_KEYBOARD);
}

} // namespace orvane::test
