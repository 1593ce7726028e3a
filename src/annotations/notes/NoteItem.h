#pragma once

// One entry of the notes panel: the author's icon and name, the note's date
// and text, an FX logo, and the delete, reply and done controls; while a
// top-level note is edited, its tool bar of annotation tools above the body.
// The item keeps the note's id and its image's id and looks the note up
// when it needs it, so a refresh that replaces the image's notes leaves it
// nothing stale.
//
// Ownership: made by the UI-objects layer (kind "noteItem") and held by the
// notes panel; it holds its tool bar and its extra objects (the buttons),
// and sees the panel weakly.
// Threads: its view's UI thread's (LayerMaster.h): drawing, input and,
// between frames, the deferred actions.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "markup/UIGroup.h"
#include "ui/objects/UIObjectRect.h"

namespace orvane {

class qvlNoteItem;
class qvlNotes;
class qvlNotesListPanel;
class qvlProofNote;
class qvlUITextField;

/// The tool bar of the note being edited.
class qvlNotesBar : public qvlUIGroup {
public:
    using qvlUIGroup::qvlUIGroup;
    void setNoteItem(const std::shared_ptr<qvlNoteItem>& item) { mNoteItem = item; }
    std::shared_ptr<qvlNoteItem> noteItem() const { return mNoteItem.lock(); }
    /// The item's bounds while it lives, else the group's own rectangle.
    qvlRect getRectInView() const override;
    /// The bar lays itself out in its item (the view's rectangle without one).
    qvlRect getParentRect() override;

private:
    std::weak_ptr<qvlNoteItem> mNoteItem;
};

/// One annotation tool of a note: its button in the tool bar, the kind it
/// draws, its action, tooltip and pictures.
struct NoteTool {
    const char* buttonId;
    const char* kind;
    const char* tooltip;
    const char* action;
    const char* picture;
    const char* pressedPicture;
};
/// Pin, densitometer, rectangle, oval, pencil, measure: the bar's order.
const std::array<NoteTool, 6>& noteTools();

/// The tints of the item's states (RGBA).
inline constexpr uiColor kEditingTint{0.98f, 0.93f, 0.89f, 1.0f};
inline constexpr uiColor kSelectedTint{0.85f, 0.94f, 0.95f, 1.0f};
inline constexpr uiColor kMarkedTint{0.95f, 0.94f, 0.98f, 1.0f};
inline constexpr uiColor kPlainTint{1.0f, 1.0f, 1.0f, 1.0f};

class qvlNoteItem : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;
    ~qvlNoteItem() override;

    // -- the note and the panel
    /// The note of the item's id in the item's image, looked up afresh.
    qvlProofNote* note() const;
    std::shared_ptr<qvlNotesListPanel> getPanel() const { return panel.lock(); }
    std::shared_ptr<qvlNotes> notes() const;

    // -- editing
    void toggleEditText(bool on);
    void beginEdit();
    void commitEdit();
    using qvlUIObjectRect::setText;
    void setText(const std::string& text, bool markDirty);
    /// What the text field shows, with what its open editor holds so far.
    std::string editedText();
    void applyTint(const uiColor& tint);
    void setDoneVisible(bool visible);
    void setReplyVisible(bool visible);
    int getTextLineCount();
    std::shared_ptr<qvlUITextField> getTextObject() const;
    /// Ends the text field's edit without its commit action, keeping what
    /// was typed as the field's text (marked dirty when it changed).
    void stopTextEditing();
    void onTextChanged() { textChanged = true; }

    // -- note tools
    void activateTool(bool on, const std::string& buttonId, const std::string& kind);
    void retoggleTool(const std::string& buttonId, const std::string& kind);
    void setTool(std::size_t index, bool on);
    void retoggleToolAt(std::size_t index);
    void updateToolIcons();
    void createNotesBar(bool noTools);
    void releaseToolBar() { toolBar.reset(); }
    void fitHeight();
    void setSelected(bool flag);

    // -- bounds
    qvlRect getBodyBounds();
    qvlRect getLayoutBounds();

    // -- overrides
    void draw() override;
    qvlRect getBounds(bool whole = false) override;
    bool mouseClicked(const qvlViewPoint& event, bool down) override;
    bool mouseLeftButton(bool down, const qvlViewPoint& event) override;
    bool mouseMoved(const qvlViewPoint& event) override;
    void getStateColors(uiColor& fill, uiColor& border) override;
    bool parseAttributes(xmlNodePtr element) override;
    bool createChild(xmlNodePtr element) override;
    void release() override;

    int noteId = -1;
    int proofImageId = 0;
    bool selected = false;
    bool marked = false;
    bool editing = false;
    std::shared_ptr<qvlNotesBar> toolBar;
    std::vector<std::shared_ptr<qvlUIObject>> extraObjects;
    int textLineCount = 2;
    bool dirty = false;
    bool textChanged = false;
    std::weak_ptr<qvlNotesListPanel> panel;
    bool drawingBody = false;

private:
    bool addChildObject(xmlNodePtr element);
    void setControlVisible(const char* id, const char* label, bool visible);
    std::shared_ptr<qvlNoteItem> self();
};

} // namespace orvane
