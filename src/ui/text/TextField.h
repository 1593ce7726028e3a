#pragma once

// The render that shows a text: labels, values, captions, notes and the
// fields a user edits in place. It keeps the text (a new one waits until the
// next content pass), its style, an optional rounded background box, and a
// cache of the laid-out lines, which is reused until the text, the geometry
// or the viewport changes. Lines are drawn with the font cache's FTGL pixmap
// fonts, directly or into the render's cached texture.
//
// Ownership: made by make_shared with its master and owner (held weakly);
// it owns its background box. The line records point at fonts of the font
// cache, which live for the process.
//
// Threads: the thread that draws the view. setText only records the text,
// so any code on that thread may call it between frames; mLock is held
// during the content pass. What the native editor (FLTK's thread) changes in
// the field reaches this thread through the master's runOnUIThread
// (takeEditorText, closeEditor); mEditing and mEditor are guarded by mLock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Mutex.h"
#include "markup/AttributeValues.h"
#include "shell/ViewportRect.h"
#include "ui/renders/UIRender.h"
#include "ui/text/TextLayout.h"

namespace orvane {

class qvlFont;
class qvlUIObjectRect;
class qvlUIInputField;

/// One drawn line: its text (code points), where its baseline starts in
/// normalised device coordinates of the viewport (and the top-left corner in
/// view pixels it was laid out at), the pixel zoom direction, the viewport,
/// the line height and the font.
struct qvlTextLineRecord {
    std::wstring text;
    float x = 0, y = 0;
    float pixelX = 0, pixelY = 0;
    int direction = 1;
    qvlRect viewport;
    float lineHeight = 0;
    const qvlFont* font = nullptr;
};

/// The inputs of the last layout and the lines it made.
struct qvlTextLineCache {
    float left = 0, top = 0, width = 0, height = 0, spacing = 0;
    qvlRect viewport;
    std::vector<qvlTextLineRecord> lines;
};

class qvlUITextField : public qvlUIRender {
public:
    /// Fields of a larger font size get no font (and draw nothing).
    static constexpr int kLargestFontSize = 256;

    qvlUITextField(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    ~qvlUITextField() override;

    // -- render operations
    /// Closes a live editor, drops the lines-grown target and the background
    /// box, then the render's texture and links.
    void releaseTexture() override;
    bool updateLayout(const qvlRect& rect, bool force) override;
    /// Reads a "textField" element (null: nothing).
    void parseAttributes(xmlNodePtr element) override;
    /// Takes a waiting text, then draws it under mLock. Nothing thrown
    /// inside (FTGL, layout) leaves it.
    void renderContent() override;
    /// The render's rectangle grown by mBackgroundMargin on every side.
    qvlRect getExtraRect() override;
    void setOpacity(int opacity) override;
    /// Setting drops the line records; either way the master is asked to redraw.
    void setTextureDirty(bool dirty) override;
    void setEnabled(bool enabled) override;
    /// A press on an editable field opens its editor (or moves the caret
    /// of the open one); a press on another field asks open editors to close.
    bool mouseLeftButton(bool down, const qvlViewPoint& point) override;

    // -- editing in place
    /// The character index (in the line records) after the character at
    /// the point; also kept in mCursorPosition.
    int findCursorPosition(const qvlViewPoint& point);
    /// Describes the editor and queues it; the main thread's idle pass makes
    /// its window `shift` pixels below the field. Throws bad_weak_ptr for a
    /// field not held by a shared_ptr.
    void startEditing(float shift);
    /// Ends editing; without `cancel` the editor first hands its text over.
    /// Off the idle pass's thread the pass ends it (and hands the text over).
    bool stopEditing(bool cancel);
    /// The idle pass's side of a stop: nothing once the field has let this
    /// editor go. The editor commits (without `cancel`); the field lets it
    /// go on its UI thread.
    void endEditor(qvlUIInputField* editor, bool cancel);
    /// Drops the link to the editor (only to the one of serial `only`, when
    /// given) and hands it to the input manager.
    void releaseInputField(std::uint64_t only = 0);
    /// What an editor hands over from FLTK's thread, on this field's UI
    /// thread: with `ends` the edit ends (when the field still edits with
    /// editor `serial`, or with none), then the text is taken.
    void takeEditorText(std::uint64_t serial, bool ends, const std::string& text);
    /// A close of editor `serial` from the idle pass, on the UI thread after
    /// its commit: the edit ends unless a newer editor has it.
    void closeEditor(std::uint64_t serial);
    /// What was typed so far while an editor runs (as FLTK's callback last
    /// handed it over: the input itself is FLTK's thread's), else getText.
    /// Any thread.
    std::string typedText();
    /// mEditing and mEditor under mLock, for callers that do not hold it.
    bool isEditing();
    void setEditing(bool editing);
    qvlUIInputField* liveEditor();

    // -- the field's own operations
    /// The box that carries the background's border width; only with the
    /// opaque ("background") flag and a live master.
    virtual void createBackgroundBox();
    virtual void drawText();
    /// A caret line at mDisplayedCursor; holders call it, the field does not.
    virtual void drawCaret();
    /// Lay out (or reuse the cached lines) and draw: wrapped lines from the
    /// left; one line keeping its end; one centred line (wrapped from the
    /// left when it does not fit). `left` and `top` are where the first line
    /// starts; width and height those of the text rectangle.
    virtual void drawLinesLeft(const std::wstring& text, float left, float top, float width, float height,
                               float spacing, const qvlFont* font);
    virtual void drawLinesRight(const std::wstring& text, float left, float top, float width, float height,
                                float spacing, const qvlFont* font);
    virtual void drawLinesCentered(const std::wstring& text, float left, float top, float width, float height,
                                   float spacing, const qvlFont* font);
    /// The cached font of the field's size, weight and Unicode need (it
    /// becomes the thread's current font); null when none loads.
    virtual const qvlFont* getFont();
    /// Records the text for the next content pass; an equal text does nothing.
    virtual void setText(const std::string& text);

    /// The waiting text while there is one, else the shown one.
    std::string getText() const;
    void setTextColor(float red, float green, float blue, float alpha);
    /// Lines the text needs at the field's width ("" means the field's text).
    int countLines(const std::string& text = {});
    /// Draws every line record; false when there is none.
    bool drawLineRecords(const qvlViewportRect& viewport);
    /// What drawText lays out, without drawing and without GL: the lines of
    /// the shown text in the line cache (empty when nothing would be drawn).
    const std::vector<qvlTextLineRecord>& layoutText();

    /// Called by setText, with its target, when a new text needs more lines.
    void setLinesGrownCallback(std::function<void(const std::shared_ptr<void>&)> callback,
                               std::shared_ptr<void> target);

    std::string mText;
    std::string mPendingText;
    bool mHasPendingText = false;
    qvlTextLineCache mLineCache;
    int mDisplayedCursor = 0;
    int mCursorPosition = 0;
    /// Whether an edit is open; guarded by mLock, like mEditor, since the
    /// mouse's thread and the idle pass both set it.
    bool mEditing = false;
    bool mMaskText = false;
    std::shared_ptr<qvlUIObjectRect> mBackgroundBox;
    float mLineHeight = 0;
    int mSpacing = 2;
    int mTextOffset = 0;
    uiColor mColor{};
    uiColor mDisabledColor{};
    uiColor mBorderColor{};
    int mBorderSize = 4;
    int mFontSize = 12;
    std::string mWeight = "bold";
    bool mUnicode = false;
    unsigned char mWidthAdjust = 0;
    bool mEditable = false;
    bool mMultiline = false;
    bool mTopmost = false;
    bool mNative = false;
    bool mSecret = false;
    std::string mEmptyValue;
    std::string mEditCallback;
    std::string mChangedCallback;
    int mMaximumCount = 5000;
    bool mNumber = false;
    int mNumberMaxValue = 200000;
    int mNumberMinValue = -200000;
    std::string mAlign;
    bool mCenterVertically = false;
    int mCornerSize = 0;
    uiColor mBackgroundColor{};
    int mBackgroundMargin = 0;
    int mShadowSize = 0;
    /// The live native editor; the in-place editing part opens and closes it.
    qvlUIInputField* mEditor = nullptr;
    myMutex mLock;
    qvlViewPoint mLastPress;

private:
    enum class Alignment { left, right, centered };
    // The cached lines when the inputs are those of the last layout, else
    // a fresh layout into the cache; false when nothing is laid out.
    bool layoutLines(Alignment alignment, const std::wstring& text, float left, float top, float width, float height,
                     float spacing, const qvlFont* font);
    // What drawText draws: the shown text, its rectangle and first-line top
    // (false: nothing to lay out).
    struct TextPlan {
        std::wstring text;
        float left = 0, top = 0, width = 0, height = 0;
        Alignment alignment = Alignment::left;
        bool drawsText = false;
    };
    bool planText(TextPlan& plan, const qvlFont* font);
    void drawBackgroundBox(float top, float left, float width, float height);

    bool mWarnedFontSize = false;
    std::function<void(const std::shared_ptr<void>&)> mLinesGrownCallback;
    std::shared_ptr<void> mLinesGrownTarget;
};

/// The size of the thread's current font plus 3, or 14 without one.
float lineHeight();
/// The byte offset in UTF-8 `text` of a character index of the line
/// records, where each tab counts five.
std::size_t cursorByteOffset(const std::string& text, int position);
/// Whether any byte of the text is 128 or more.
bool hasNonAsciiText(const std::string& text);

/// The combo box's label fitting: `fullText` gets the text trimmed of
/// spaces; `label` the part that fits a combo box `boxWidth` pixels wide in
/// the plain (not Unicode) font of that size and weight: the first
/// (int)(length / (w / available)) - 4 bytes and "...", where w is the
/// advance plus the byte count and available the width less 20; the whole
/// text and "..." when that count is negative or not short of the length.
/// Upper case with `capitalize`. False, and `label` untouched, without a font.
bool fitTextWithEllipsis(const std::string& text, double boxWidth, int fontSize, bool bold, bool capitalize,
                         std::string& fullText, std::string& label);

} // namespace orvane
