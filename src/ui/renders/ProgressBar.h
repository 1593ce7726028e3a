#pragma once

// The render that shows progress inside a box: a panel, a dark track, the
// part filled in proportion to value / range, an optional percentage and an
// optional label above the bar. The panels that own it set value and range
// and redraw; it has no mouse behaviour.
//
// Ownership: made by make_shared with the master and the owner (held
// weakly); its drawing box and its two text fields are its own. The drawing
// thread's.

#include <memory>
#include <string>

#include "markup/AttributeValues.h"
#include "ui/renders/UIRender.h"

namespace orvane {

class qvlUIObjectRect;
class qvlUITextField;

class qvlUIProgressBar : public qvlUIRender {
public:
    qvlUIProgressBar(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    ~qvlUIProgressBar() override;

    void releaseTexture() override;
    /// Reads a "progressBar" element; null or no master: nothing.
    void parseAttributes(xmlNodePtr element) override;
    void renderContent() override { drawBar(); }
    virtual void drawBar();

    /// The filled part after the last draw.
    const qvlRect& barRect() const { return mBarRect; }
    /// What the percentage field showed at the last draw ("" without one).
    std::string percentText() const;

    uiColor mBackground{0.5f, 0.5f, 0.5f, 1.0f};
    uiColor mFrameColor{0.05f, 0.05f, 0.05f, 1.0f};
    uiColor mTextColor{1, 1, 1, 1};
    uiColor mBarColor{1, 1, 1, 1};
    int mRange = 100;
    int mValue = 0;
    bool mShowPercentage = false;
    float mBarThickness = 0;
    int mMargin = 0;
    int mFontSize = 10;
    bool mPercentOutside = false;
    int mPercentFieldWidth = 0;
    std::string mLabel;
    int mLabelFontSize = 0;
    int mLabelHeight = 0;
    std::string mLabelAlign;

private:
    // A text field configured from a "textField" element with these values;
    // it is set up again only when one of them changes.
    void drawText(std::shared_ptr<qvlUITextField>& field, std::string& config, const qvlRect& rect, int height,
                  int fontSize, const std::string& align, bool noSpacing, const std::string& text);

    qvlRect mBarRect;
    std::shared_ptr<qvlUIObjectRect> mSurface;
    std::shared_ptr<qvlUITextField> mPercentField, mLabelField;
    std::string mPercentConfig, mLabelConfig;
};

std::shared_ptr<qvlUIProgressBar> makeUIProgressBar(const std::shared_ptr<qvlLayerMaster>& master,
                                                    const std::shared_ptr<qvlUIObject>& owner);

} // namespace orvane
