#pragma once

// The Lab editor window of the colour-library widgets: a small FLTK window
// with a name, the L, A and B inputs, a check button that appends the
// values to the name, ADD and CANCEL. Its callbacks check what is typed and
// queue the widget's actions on the widget's master; the widget reads the
// values when the add action runs.
//
// Ownership: the widget holds the window; the window holds the widget
// weakly and queues nothing once the widget is gone.
//
// Threads: the main thread (FLTK).

#include <memory>
#include <string>
#include <vector>

#include "ui/widgets/InputField.h"

class Fl_Button;
class Fl_Box;
class Fl_Check_Button;
class Fl_Input;

namespace orvane {

class colorsListWidget;

/// What the editor's ADD colour rule uses: FLTK RGB colours.
inline constexpr unsigned kLabAddEnabledColour = 0x28282800u;
inline constexpr unsigned kLabAddDisabledColour = 0x50505000u;

/// filterNumberField on a text and the cursor: a character before the cursor
/// that cannot be part of a number goes, else the number is held to the
/// bounds. false for an empty text (nothing changes).
bool filterNumberText(std::string& text, int& cursor, float lower, float upper);

class LabEditWindow : public myFl_Window {
public:
    LabEditWindow(int x, int y, int width, int height);
    ~LabEditWindow() override;

    /// The controls at `scale`: title "Spot Color Name" (colours) or
    /// "Paper Name", the values cut to 2 decimals, ADD off; then shown in front.
    void build(const std::shared_ptr<colorsListWidget>& owner, bool colours, const float lab[3], bool append,
               std::vector<std::string> takenNames, std::string addAction, std::string cancelAction, float scale);

    /// false (black) for a blank name, false (red) for a taken one, else true.
    bool validateName();
    static bool filterNumberField(Fl_Input* input, float lower, float upper);
    /// The ADD rule: the three numbers and the name valid.
    void updateAdd();

    void onLabLEdited();
    void onLabAbEdited(Fl_Input* input);
    void onLabNameEdited();
    void onLabAdd();
    void onLabCancel();
    void onLabAppendToggled();

    /// The typed name, each "%", "&" and "~" a blank: as it goes to the server.
    std::string nameText() const;
    std::string lText() const;
    std::string aText() const;
    std::string bText() const;
    bool addActive() const;
    unsigned addColour() const;
    unsigned nameTextColour() const;
    std::string titleText() const;
    bool appendChecked() const;
    /// Types into one input ('N', 'L', 'A', 'B'), the cursor at the end, and
    /// runs its callback as FLTK would.
    void type(char which, const std::string& text);
    void pressAdd() { onLabAdd(); }
    void pressCancel() { onLabCancel(); }
    void toggleAppend();

    Fl_Input* nameInput() const { return myName; }

private:
    void post(const std::string& action);

    Fl_Button* myCancel = nullptr;
    Fl_Button* myAdd = nullptr;
    Fl_Box* myTitle = nullptr;
    Fl_Input* myName = nullptr;
    Fl_Input* myL = nullptr;
    Fl_Input* myA = nullptr;
    Fl_Input* myB = nullptr;
    Fl_Check_Button* myAppend = nullptr;
    std::vector<std::string> myTakenNames;
    std::string myAddAction;
    std::string myCancelAction;
    std::weak_ptr<colorsListWidget> myOwner;
};

} // namespace orvane
