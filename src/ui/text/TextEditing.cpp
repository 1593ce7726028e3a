// Editing a text field in place: a press opens the native editor over the
// field (through the input manager), the caret goes to the character
// clicked, and the field ends the edit when a panel asks.

#include <cstdio>
#include <sstream>

#include "foundation/Base64.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/MarkupWriter.h"
#include "platform/NativeWindow.h"
#include "shell/ViewerPorts.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObject.h"
#include "ui/text/Fonts.h"
#include "ui/text/TextField.h"
#include "ui/text/detail/TextLog.h"
#include "ui/widgets/InputField.h"

namespace orvane {

namespace {

// "rgb(76.5,255,0)": each channel times 255 as a default stream writes it.
std::string colourText(float red, float green, float blue)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "rgb(" << red * 255.0f << "," << green * 255.0f << "," << blue * 255.0f << ")";
    return out.str();
}

bool hostWindowOrigin(const std::shared_ptr<qvlLayerMaster>& master, int& x, int& y)
{
    x = y = 0;
    const platform::WindowHandle window = master ? master->viewWindowHandle() : 0;
    int width = 0, height = 0;
    return window && platform::windowRect(window, x, y, width, height);
}

} // namespace

std::size_t cursorByteOffset(const std::string& text, int position)
{
    // The line records count characters, each tab as five spaces; FLTK
    // counts bytes of UTF-8.
    if (position <= 0) return 0;
    const std::u32string points = utf8ToUtf32(text);
    std::size_t bytes = 0;
    int counted = 0;
    for (const char32_t c : points) {
        if (counted >= position) break;
        counted += c == U'\t' ? 5 : 1;
        std::string one;
        appendUtf8(one, c);
        bytes += one.size();
    }
    return std::min(bytes, text.size());
}

bool qvlUITextField::mouseLeftButton(bool down, const qvlViewPoint& point)
{
    if (!isVisible() || !isEnabled() || !containsPoint(point) || !down) return false;
    mLastPress = point;
    bool open = false;
    bool editing = false;
    {
        // The idle pass clears the link under mLock before it deletes the editor.
        myMutexLock lock(mLock);
        editing = mEditing;
        if (mEditing && mEditor) {
            mEditor->mFocusRequested = true;
            open = true;
        }
    }
    if (open) {
        findCursorPosition(point);
    } else if (!editing) {
        ovInputManager::instance().closeOthers(nullptr);
    }
    if (editing) return true;
    if (!mEditable) return false;
    findCursorPosition(point);
    startEditing(0);
    return true;
}

int qvlUITextField::findCursorPosition(const qvlViewPoint& point)
{
    qvlViewPoint view = point;
    view.toViewCoordinates();
    const qvlRect r = getExtraRect();
    const float dx = float(view.x - (double(mBackgroundMargin) + r.left));
    int position = 0;
    const std::vector<qvlTextLineRecord>& lines = mLineCache.lines;
    if (!lines.empty() && lines.front().lineHeight > 0) {
        const int last = int(lines.size()) - 1;
        const int index = std::clamp(truncToInt((view.y - r.top) / lines.front().lineHeight + 0.49), 0, last);
        for (int i = 0; i < index; ++i) position += int(lines[std::size_t(i)].text.size()) + 1;
        const qvlTextLineRecord& line = lines[std::size_t(index)];
        const int length = int(line.text.size());
        int f = 0;
        if (length >= 2 && line.font) {
            f = length - 1;
            for (int k = 0; k <= length - 2; ++k) {
                const float advance = line.font->advance(line.text.c_str(), k + 1) - 0.36f * float(k);
                if (advance >= dx) {
                    f = k;
                    break;
                }
            }
        }
        position += f + 1;
    }
    mCursorPosition = position;
    uiTextLog().print("Cursor Position in field (pox=%f,posy=%f) (boxx=%f,boxy=%f)\n", double(view.x),
                      double(view.y), r.left, r.top);
    myMutexLock lock(mLock);
    if (mEditor) {
        // FLTK's input is the idle pass's to move; a window still to come
        // takes the place as it is made.
        {
            myMutexLock windowLock(mEditor->mWindowLock);
            mEditor->mCursorPosition = int(cursorByteOffset(mText, position));
        }
        mEditor->mCaretRequested = true;
    }
    return position;
}

void qvlUITextField::startEditing(float shift)
{
    checkUIThread();
    const qvlRect& box = mGeometry.absoluteRect;
    bool open = false;
    {
        myMutexLock lock(mLock);
        open = mEditing && mEditor;
    }
    if (open) {
        uiTextLog().print("startEditing (Already Editing), cursorPosition=%d,mBox=%f,%f\n", mCursorPosition,
                          box.left, box.top + double(shift));
        return;
    }
    uiTextLog().print("startEditing, cursorPosition=%d,mBox=%f,%f\n", mCursorPosition, box.left,
                      box.top + double(shift));
    // A stop waiting for the idle pass ends that editor, text and all; an
    // editor that ended the edit itself is only removed by this press.
    switch (ovInputManager::instance().releaseEditorOf(*this, 0, true)) {
    case ovInputManager::Release::stopPending: return;
    case ovInputManager::Release::queued: uiTextLog().print("startEditing, field already created!\n"); return;
    case ovInputManager::Release::none: break;
    }
    ovInputManager::instance().closeAll();

    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    auto self = std::dynamic_pointer_cast<qvlUITextField>(shared_from_this()); // throws without an owner
    auto* editor = new qvlUIInputField(master, self);
    mNative = true;

    int hostX = 0, hostY = 0;
    hostWindowOrigin(master, hostX, hostY);
    std::string background = colourText(0.5f, 0.5f, 0.5f);
    if (mOpaque)
        background = colourText(mBackgroundColor.red, mBackgroundColor.green, mBackgroundColor.blue);
    else if (const std::shared_ptr<qvlUIObject> owner = getOwner())
        background = colourText(owner->mColor.red, owner->mColor.green, owner->mColor.blue);
    // A text set since the last frame is the one to edit, not the one drawn.
    const std::string text = getText();
    uiBuilder builder;
    const std::string markup = builder.inputFieldMarkup(
        mId, mNumber, mMultiline, mTopmost, hostX + truncToInt(box.left),
        hostY + truncToInt(box.top + double(shift)), truncToInt(box.right - box.left),
        truncToInt(box.bottom - box.top), base64Encode(text), mMaximumCount, mNumberMinValue, mNumberMaxValue,
        mEmptyValue, int(cursorByteOffset(text, mCursorPosition)), true, "helvetica", mFontSize, background,
        colourText(mColor.red, mColor.green, mColor.blue), colourText(0.5f, 0.5f, 0.5f), mEditCallback,
        mChangedCallback, mSecret);
    mDisplayedCursor = mCursorPosition;
    setTextureDirty(false);
    myXmlDoc doc;
    if (doc.parse(markup, false) && doc.document)
        if (xmlNodePtr root = xmlDocGetRootElement(doc.document)) editor->parseAttributes(root);
    {
        // Both at once: the idle pass may end the edit as soon as the editor is queued.
        myMutexLock lock(mLock);
        mEditor = editor;
        mEditing = true;
    }
    // The window itself is made by the main thread's idle pass.
    ovInputManager::instance().queueCreation(editor);
    mDisplayedCursor = mCursorPosition;
    setTextureDirty(false);
}

bool qvlUITextField::stopEditing(bool cancel)
{
    if (!isEditing()) return false;
    if (onInputPassThread()) {
        endEditor(liveEditor(), cancel);
        setEditing(false);
    } else {
        // The pass may commit and delete the editor at any moment: only it
        // touches the editor. The link is cleared under mLock before that.
        myMutexLock lock(mLock);
        if (mEditor)
            mEditor->mStopRequested = cancel ? qvlUIInputField::Stop::cancel : qvlUIInputField::Stop::commit;
        mEditing = false;
    }
    setTextureDirty(true);
    return true;
}

void qvlUITextField::endEditor(qvlUIInputField* editor, bool cancel)
{
    {
        myMutexLock lock(mLock);
        if (!editor || mEditor != editor) return;
    }
    // The commit hands the text over first; the link goes after it, also
    // when there was nothing to commit (no window yet).
    if (!cancel) editor->finishEditing(true);
    runOnUIThreadOf(getLayerMaster(), [self = weak_from_this(), serial = editor->mSerial] {
        if (const std::shared_ptr<qvlUIRender> field = self.lock())
            static_cast<qvlUITextField&>(*field).releaseInputField(serial);
    });
}

void qvlUITextField::takeEditorText(std::uint64_t serial, bool ends, const std::string& text)
{
    checkUIThread();
    if (ends) {
        bool newer = false;
        {
            myMutexLock lock(mLock);
            newer = mEditor && mEditor->mSerial != serial;
        }
        if (!newer) {
            setEditing(false);
            releaseInputField(serial);
        }
    }
    setText(text);
}

void qvlUITextField::closeEditor(std::uint64_t serial)
{
    checkUIThread();
    {
        myMutexLock lock(mLock);
        if (mEditor && mEditor->mSerial != serial) return;
    }
    releaseInputField(serial);
    setEditing(false);
    setTextureDirty(true);
}

std::string qvlUITextField::typedText()
{
    {
        // The idle pass clears the link under mLock before it deletes the editor.
        myMutexLock lock(mLock);
        if (mEditing && mEditor && mEditor->mActive) {
            myMutexLock windowLock(mEditor->mWindowLock);
            return mEditor->mCurrentText;
        }
    }
    return getText();
}

void qvlUITextField::releaseInputField(std::uint64_t only)
{
    checkUIThread();
    (void)ovInputManager::instance().releaseEditorOf(*this, only);
}

} // namespace orvane
