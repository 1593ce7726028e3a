#pragma once

#include <memory>
#include <string>

#include "ui/layers/LayerItem.h"

namespace orvane {

/// A text box shown beside a layer item, built from a small markup ("root"
/// with "boxWidth", "boxHeight" and "textField" runs). Drawing comes with the
/// toolkit's tooltip part; the badge of a layer item drives this interface.
class qvlTooltip : public qvlLayerItem {
public:
    using qvlLayerItem::qvlLayerItem;

    /// The item it belongs to (weakly), its rectangle and the owner flag.
    virtual void setOwner(const std::shared_ptr<qvlLayerItem>& owner, const qvlRect& rect, bool flag)
    {
        mOwner = owner;
        mOwnerRect = rect;
        mOwnerFlag = flag;
    }
    virtual void setFont(const std::string& name, int size)
    {
        mFontName = name;
        mFontSize = size;
    }
    /// The two colour triples of the box and the text.
    virtual void setColours(const uiColor& box, const uiColor& text)
    {
        mBoxColour = box;
        mTextColour = text;
    }
    virtual void setArrow(bool arrow) { mArrow = arrow; }
    virtual void parseMarkup(const std::string& markup) { mMarkup = markup; }
    /// Forgets the placement state of an earlier showing.
    virtual void clearPlacement() {}
    virtual void readBoxSize() {}

    std::weak_ptr<qvlLayerItem> mOwner;
    qvlRect mOwnerRect;
    bool mOwnerFlag = false;
    std::string mFontName;
    int mFontSize = 0;
    uiColor mBoxColour{};
    uiColor mTextColour{};
    bool mArrow = true;
    std::string mMarkup;
};

/// A new tooltip for the master, or none while no tooltip maker is installed.
std::shared_ptr<qvlTooltip> makeTooltip(const std::shared_ptr<qvlLayerMaster>& master);

} // namespace orvane
