// The text field's data: markup, text, background box and line count. Its
// drawing is in TextRendering.cpp.

#include "ui/text/TextField.h"
#include "ui/text/detail/TextLog.h"

#include "foundation/Base64.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "markup/AttributeValues.h"
#include "shell/ViewerPorts.h"
#include "ui/layers/LayerMaster.h"
#include "markup/UIObjectsLayer.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/Fonts.h"
#include "ui/widgets/InputField.h"

namespace orvane {

// The deferral switch sets both flags from one value: when it is on, the field starts out dirty,
// so its first texture is drawn on a later request. When it is off, both start false, and the
// setTextureDirty at the end of parseAttributes marks the field instead.
qvlUITextField::qvlUITextField(const std::shared_ptr<qvlLayerMaster>& master,
                               const std::shared_ptr<qvlUIObject>& owner)
    : qvlUIRender(master, owner)
{
    mSupportsTextureCache = true;
    // While the viewer is suspended no frame draws: the field is drawn into
    // its texture when texture requests are served again.
    const bool deferred = toolkitSwitches().textTextureDeferral;
    mTextureDirty = deferred;
    mUserFlag = deferred;
}

// The qualified name states what a destructor does anyway: overrides in derived classes no longer
// run here. A field already released comes through again, and finds no background box.
qvlUITextField::~qvlUITextField() { qvlUITextField::releaseTexture(); }

void qvlUITextField::releaseTexture()
{
    releaseInputField();
    setEditing(false);
    // This is a strong reference, so a target that itself holds the field would keep both alive
    // until it is dropped here. The callback stays set, and a setText after this point can call it
    // with a null target.
    mLinesGrownTarget.reset();
    if (mBackgroundBox) {
        std::shared_ptr<qvlUIObjectRect> box;
        // Swapping first leaves mBackgroundBox null while release() runs, and the local keeps the
        // box alive until that call returns.
        box.swap(mBackgroundBox);
        box->release();
    }
    qvlUIRender::releaseTexture();
}

bool qvlUITextField::isEditing()
{
    myMutexLock lock(mLock);
    return mEditing;
}

void qvlUITextField::setEditing(bool editing)
{
    myMutexLock lock(mLock);
    mEditing = editing;
}

// The lock covers only the read of the pointer. Code that goes on to use the editor must hold
// mLock for that whole use, as setOpacity and setTextColor do.
qvlUIInputField* qvlUITextField::liveEditor()
{
    myMutexLock lock(mLock);
    return mEditor;
}

bool qvlUITextField::updateLayout(const qvlRect& rect, bool force) { return qvlUIRender::updateLayout(rect, force); }

void qvlUITextField::parseAttributes(xmlNodePtr element)
{
    checkUIThread();
    if (!element) return;
    mId = readTextAttribute(element, "id", "");
    mText = base64Decode(readTextAttribute(element, "text64", ""));
    // "text64" wins over "text"; the plain attribute is read only when the decoded value comes out
    // empty.
    if (mText.empty()) mText = readTextAttribute(element, "text", "");
    mVisible = readBoolAttribute(element, "visible", true);
    mEditable = readBoolAttribute(element, "editable", false);
    mNumber = readBoolAttribute(element, "number", false);
    mNumberMinValue = readIntAttribute(element, "numberMinValue", -200000, 1);
    mNumberMaxValue = readIntAttribute(element, "numberMaxValue", 200000, 1);
    mMultiline = readBoolAttribute(element, "multiline", false);
    // Multi-line editing is only offered by the native editor.
    mNative = readBoolAttribute(element, "native", false) || mMultiline;
    mTopmost = readBoolAttribute(element, "topmost", false);
    mSecret = readBoolAttribute(element, "secret", false);
    mMaximumCount = readIntAttribute(element, "maximumCount", 5000, 1);
    mEmptyValue = readTextAttribute(element, "emptyValue", "");
    mEditCallback = readTextAttribute(element, "editCallback", "");
    mChangedCallback = readTextAttribute(element, "changedCallback", "");
    mColor = readColorAttribute(element, "color", {1, 1, 1, 1});
    // The default is the current value, so an element without "spacing" keeps what the field
    // already had, 2 in a new one.
    mSpacing = readScaledIntAttribute(element, "spacing", mSpacing, 1);
    mCornerSize = readScaledIntAttribute(element, "cornerSize", 0, 1);
    mFontSize = readScaledIntAttribute(element, "fontSize", 12, 1);
    mWeight = readTextAttribute(element, "weight", "bold");
    mAlign = readTextAttribute(element, "align", "left");
    mCenterVertically = readBoolAttribute(element, "centerVertically", true);
    setTooltip(readTextAttribute(element, "tooltip", ""), readTextAttribute(element, "tooltipPos", ""));
    mOpaque = readBoolAttribute(element, "background", false);
    mBackgroundColor = readColorAttribute(element, "backgroundColor", {1, 1, 1, 1});
    mBackgroundMargin = readScaledIntAttribute(element, "backgroundMargin", 2, 1);
    // Needs mBackgroundColor already read: without "borderColor" the two are equal, which
    // createBackgroundBox takes as no border.
    mBorderColor = readColorAttribute(element, "borderColor", mBackgroundColor);
    // Derived from mColor, so "color" must be read first. A red of 0.8 gives 0.4 here, while alpha
    // is kept.
    mDisabledColor = readColorAttribute(element, "disabledColor",
                                        {mColor.red * 0.5f, mColor.green * 0.5f, mColor.blue * 0.5f, mColor.alpha});
    mBorderSize = readScaledIntAttribute(element, "borderSize", 2, 1);
    mShadowSize = readScaledIntAttribute(element, "shadowSize", 0, 1);
    mMaskText = readBoolAttribute(element, "secret", false);
    // Fields that change while they are edited are drawn directly.
    const bool direct = readBoolAttribute(element, "notexture", mMultiline || mEditable || mNumber);
    setRendersToTexture(!direct);

    mUnicode = hasNonAsciiText(mText);
    // Has to follow the reading of "weight", which would otherwise put "bold" back.
    if (mUnicode) mWeight = "normal"; // the Unicode face has one weight
    createBackgroundBox();
    const qvlRect rect = getLayoutRect();
    mGeometry.margin = mSpacing;
    mGeometry.readXmlAttributes(element);
    updateLayout(rect, false);
    setTextureDirty(true);
}

qvlRect qvlUITextField::getExtraRect()
{
    const qvlRect& box = mGeometry.absoluteRect;
    const double m = mBackgroundMargin;
    return {box.top - m, box.left - m, box.bottom + m, box.right + m};
}

void qvlUITextField::setOpacity(int opacity)
{
    checkUIThread();
    mOpacity = opacity;
    // The window itself is the main thread's: the idle pass serves these.
    // The pass deletes an editor only after clearing the link under mLock.
    myMutexLock lock(mLock);
    // Opacity 0 raises mRedrawRequested and any other value mShowRequested; the flag not chosen is
    // left as it was.
    if (qvlUIInputField* editor = mEditor) (opacity != 0 ? editor->mShowRequested : editor->mRedrawRequested) = true;
}

void qvlUITextField::setTextureDirty(bool dirty)
{
    checkUIThread();
    if (dirty) mLineCache.lines.clear();
    mTextureDirty = dirty;
    // The master is held weakly and may be gone; the dirty state is still recorded, and only the
    // redraw request is dropped.
    if (const std::shared_ptr<qvlLayerMaster> master = getLayerMaster()) master->setNeedsDisplay();
}

void qvlUITextField::setEnabled(bool enabled)
{
    checkUIThread();
    mEnabled = enabled;
    setTextureDirty(true);
}

void qvlUITextField::createBackgroundBox()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !mOpaque) return;
    // Parsing an element again comes back here, so the earlier box is released before its pointer
    // is replaced.
    if (mBackgroundBox) mBackgroundBox->release();
    mBackgroundBox = makeUIObjectRect(master);
    mBackgroundBox->setLayer(master->getUIObjectsLayer());
    // The values are copied now. Later changes to the field's own members do not reach the box
    // through this method until it runs again.
    mBackgroundBox->mOpacity = mOpacity;
    mBackgroundBox->mBorderWidth = mBorderSize;
    mBackgroundBox->mCornerSize = float(mCornerSize);
    mBackgroundBox->mShadowSize = float(mShadowSize);
    // A border in the fill's own colour is no border, and casts no shadow.
    if (mBorderColor == mBackgroundColor) {
        mBackgroundBox->mBorderWidth = 0;
        mBackgroundBox->mShadowSize = 0;
    }
}

const qvlFont* qvlUITextField::getFont()
{
    // FTGL renders every glyph of a size into a bitmap of that size squared:
    // a markup "fontSize" of 30000 would take gigabytes. No UI text is
    // anywhere near this; a larger one draws nothing, like a missing font.
    if (mFontSize > kLargestFontSize) {
        // Logged once per field, because every countLines call comes through here, twice for a
        // single setText with a callback.
        if (!mWarnedFontSize) uiTextLog().print("Font size %d refused for a text field\n", mFontSize);
        mWarnedFontSize = true;
        return nullptr;
    }
    // Only the exact word "bold" selects the bold face; any other weight gives the plain one.
    return getCachedFont(mFontSize, mWeight == "bold", mUnicode);
}

std::string qvlUITextField::getText() const { return mHasPendingText ? mPendingText : mText; }

void qvlUITextField::setText(const std::string& text)
{
    checkUIThread();
    // Compared with the waiting text first. If "A" is shown and "B" waits, setting "A" must
    // replace "B", though it equals what is on screen.
    if (text == (mHasPendingText ? mPendingText : mText)) return;
    // Growth is measured against the shown text, not a waiting one. An empty new text never counts
    // as growth, since countLines reads "" as mText. The callback runs before the new text is
    // recorded, so getText still returns the old one inside it, and a setText made there is
    // overwritten below.
    if (mLinesGrownCallback && countLines(mText) < countLines(text)) mLinesGrownCallback(mLinesGrownTarget);
    mPendingText = text;
    mHasPendingText = true;
    mUnicode = hasNonAsciiText(text);
    if (mUnicode) mWeight = "normal";
    setTextureDirty(true);
}

void qvlUITextField::setLinesGrownCallback(std::function<void(const std::shared_ptr<void>&)> callback,
                                           std::shared_ptr<void> target)
{
    checkUIThread();
    mLinesGrownCallback = std::move(callback);
    mLinesGrownTarget = std::move(target);
}

void qvlUITextField::setTextColor(float red, float green, float blue, float alpha)
{
    checkUIThread();
    mColor = {red, green, blue, alpha};
    myMutexLock lock(mLock);
    // restyle runs with mLock held, so the idle pass cannot clear the link and delete the editor
    // halfway through.
    if (qvlUIInputField* editor = mEditor) editor->restyle({red, green, blue, alpha});
}

// An estimate, not the wrapping that drawing does. A box 200 wide with spacing 2 and no width
// adjustment leaves 196. A paragraph of 30 bytes and 180 pixels counts as 30 + 180 - 1 = 209, so
// two lines, although it would fit on one. A width of zero or less gives one line per paragraph,
// and a missing font gives 0.
int qvlUITextField::countLines(const std::string& text)
{
    const qvlFont* font = getFont();
    const qvlRect& box = mGeometry.absoluteRect;
    const int available = truncToInt(box.right - box.left - double(mWidthAdjust) - 2.0 * mSpacing);
    return countTextLines(text.empty() ? mText : text, available, font);
}

float lineHeight() { return float(currentLineHeight()); }

bool hasNonAsciiText(const std::string& text)
{
    // Plain char may be signed, where the byte 0xC3 reads as -61 and would never reach 128; hence
    // the cast. In UTF-8 every byte of a character beyond ASCII is 128 or more, so no decoding is
    // needed.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 128) return true;
    return false;
}

} // namespace orvane
