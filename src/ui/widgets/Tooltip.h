#pragma once

// A small box with lines of text beside another layer item, its owner: the
// numbered badge of an annotation, the hints of layer items. Its content is a
// short markup document: a "root" element with the box size ("boxWidth",
// "boxHeight") and one "textField" child per text run ("text", "width", "x",
// "y", "align", "endl").
//
// Ownership: made by make_shared for a master (makeTooltip); it refers to its
// owner and master weakly and owns its parsed document. The thread that draws
// the owner's view.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Handle.h"
#include "ui/layers/LayerItem.h"

namespace orvane {

class qvlFont;

using XmlDocHandle = Handle<xmlDoc, xmlFreeDoc>;

/// One piece of text a run lays out: where its line's top-left corner goes,
/// relative to the viewport's top-left corner.
struct qvlTooltipPiece {
    std::u16string text;
    float x = 0, y = 0;
};

class qvlTooltip : public qvlLayerItem {
public:
    explicit qvlTooltip(const std::shared_ptr<qvlLayerMaster>& master);
    ~qvlTooltip() override;

    void release() override;
    /// The box and its runs, while the tooltip is active or forced.
    void draw() override;

    /// The owner (weakly), the box in unscaled pixels and whether layout
    /// moves the tooltip beside its owner; clears the forced drawing.
    virtual bool setOwner(const std::shared_ptr<qvlLayerItem>& owner, const qvlRect& box, bool autoPlacement);
    virtual bool setFrameValues(const qvlRect& box);
    /// With auto placement: beside the owner, on the side away from the
    /// view's nearer edges (kept while the tooltip is near the centre).
    virtual void layout();
    /// Keeps the markup and parses it (libxml2, recovering); markup that does
    /// not parse shows "ERROR PARSING TEXT".
    virtual void parseMarkup(const std::string& markup);
    /// Draws even while the tooltip is not active.
    virtual void setFadeIn(bool on) { mForceDraw = on; }
    /// Draws the runs of the document at the tooltip's position.
    virtual void buildFromMarkup();
    virtual void ignoreArgument(int) {}
    /// The runs by alignment: each draws at the pen and moves it on by the
    /// run's width. Left wraps at spaces (with wrap on), right keeps the
    /// end of a text that does not fit, centre centres in the run less its
    /// insets.
    virtual void drawTextRight(const std::u16string& text, float& penX, float& penY, float width, int inset,
                               const qvlFont* font);
    virtual void drawTextLeft(const std::u16string& text, float& penX, float& penY, float width, int inset,
                              const qvlFont* font);
    virtual void drawTextCenter(const std::u16string& text, float& penX, float& penY, float width, int inset,
                                const qvlFont* font);
    /// One line at (x, y) of the viewport, its top at y: byte text up to its
    /// first byte above 127, and wide text.
    virtual void drawTextLine(const std::string& text, float x, float y, const qvlFont* font);
    virtual void drawTextLineAlt(const std::u16string& text, float x, float y, const qvlFont* font);
    /// The box as a plain quad with its outline, and as a bevel of lines.
    virtual void drawBox();
    virtual void drawBoxAlt();
    /// The box from the root's "boxWidth" and "boxHeight" when it has both.
    virtual void readBoxSize();
    /// Puts the tooltip's font (10, regular, not Unicode) in the font cache.
    virtual void preloadFont(const std::string& text);

    /// The box grown about its centre by the display scale, then in device
    /// pixels; the inset likewise.
    qvlRect scaledBox() const;
    int scaledInset() const;
    /// What buildFromMarkup draws, without OpenGL: the pieces of every run
    /// in order, for the font (none without one or without a document).
    std::vector<qvlTooltipPiece> layoutRuns(const qvlFont* font);
    /// The font the runs draw with (null without a master or a font).
    const qvlFont* runFont() const;

    /// The badge's set-up: the text and border colours, the wrap flag, and
    /// the side chosen by the last layout forgotten.
    void setColours(const uiColor& text, const uiColor& border);
    void setWrap(bool wrap) { mWrap = wrap; }
    void clearPlacement();

    std::weak_ptr<qvlLayerItem> mOwner;
    bool mAutoPlacement = false;
    qvlRect mBox;
    int mTextInset = 4;
    std::string mMarkup;
    XmlDocHandle mDocument;
    uiColor mTextColour{0, 0, 0, 1};
    uiColor mBorderColour{0, 0, 0, 1};
    bool mOnLeft = false;
    bool mAbove = false;
    bool mForceDraw = false;
    bool mWrap = true;

private:
    enum class RunAlign { left, right, center };
    // One run's pieces, the pen moved as drawing it would move it.
    void layoutRun(RunAlign align, const std::u16string& text, float& penX, float& penY, float width, int inset,
                   const qvlFont* font, std::vector<qvlTooltipPiece>& out) const;
    // Walks the runs of the document; draws them, or with `out` only lays
    // them out.
    void walkRuns(const qvlFont* font, std::vector<qvlTooltipPiece>* out);
    // The position in view coordinates.
    qvlViewPoint viewPosition() const;
    // Box offsets to normalised device coordinates of the viewport, which
    // it makes the GL viewport; not valid for an empty viewport.
    struct BoxMap {
        bool valid = false;
        qvlRect view, box;
        qvlViewPoint position;
        float nx(double x) const { return float(2.0 * (position.x + x - view.left) / view.width() - 1.0); }
        float ny(double y) const { return float(2.0 * (view.bottom - (position.y + y)) / view.height() - 1.0); }
    };
    BoxMap boxMap();
};

/// A new tooltip for the master: the installed maker's, else the toolkit's own.
std::shared_ptr<qvlTooltip> makeTooltip(const std::shared_ptr<qvlLayerMaster>& master);

} // namespace orvane
