#pragma once

// A list view with a label box on top: closed it shows the selected row's
// text and an open/close icon, open it also shows its list below. Only one
// combo box of a group is open at a time. The dropdown is a combo box that
// draws no frame round its label box.
//
// Ownership: made by make_shared (tag factory "comboBox", "dropDown") with
// its master; the icon widget and the label are its own. The drawing thread's.

#include <memory>
#include <string>

#include "ui/lists/ListView.h"

namespace orvane {

class qvlLayerWidget;

class qvlUIObjectComboBox : public qvlUIObjectListView {
public:
    qvlUIObjectComboBox(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    ~qvlUIObjectComboBox() override;

    void release() override;
    void draw() override;
    /// Open: the list's bounds; closed: the label box.
    qvlRect getBounds(bool whole = false) override;
    bool mouseClicked(const qvlViewPoint& event, bool down) override;
    /// Stays open while the marker shows at a row, else closes (a press).
    void dismissList(const qvlViewPoint& event) override;
    bool mouseLeftButton(bool down, const qvlViewPoint& event) override;
    bool mouseRightButton(bool down, const qvlViewPoint& event) override;
    bool mouseMoved(const qvlViewPoint& event) override;
    void setEnabled(bool enabled) override;
    /// A hover colour equal to the fill gives the fill at 0.8.
    void getStateColors(uiColor& fill, uiColor& border) override;
    bool parseAttributes(xmlNodePtr element) override;
    bool createChild(xmlNodePtr element) override;
    /// The first field is the label; every field element applies to it.
    bool createTextFieldChild(xmlNodePtr element) override;
    bool updateSelectionMarker() override;
    bool isSearchEnabled() const override { return mEnableSearchField; }
    std::string getSearchFieldId() const override { return mSearchFieldId; }
    void closeList() override;

    virtual void setDisabledText(const std::string& text)
    {
        checkUIThread();
        mDisabledText = text;
    }
    virtual bool isOpen() const { return mOpen; }
    /// Opens the list; an object without id gets "namedCombo" and a number
    /// from 100 on, and becomes its group's open object.
    virtual void openList();

    /// The whole label text when `full` and there is one, else the label's.
    std::string getText(bool full) const;
    /// The label text field; empty when the combo has none.
    std::shared_ptr<qvlUITextField> getLabelObject() const { return mLabel; }
    void setLabelSubstitute(const std::string& from, const std::string& to);
    /// Keeps the text, shows it shortened with "..." to the label box.
    void setLabelText(const std::string& text);
    /// The band above the list's rectangle the label takes.
    qvlRect labelBox();

    bool mDrawFrame = true;
    std::shared_ptr<qvlLayerWidget> mIcon;
    std::shared_ptr<qvlUITextField> mLabel;
    std::string mDisabledText;
    std::string mSubstituteFrom, mSubstituteTo;
    uiColor mComboBorderColor{1, 1, 1, 1};
    bool mOpen = false;
    int mLabelBoxHeight = 24;
    std::string mFullLabelText;
    bool mCapitalizeLabel = false;
    std::string mOpenComboIcon, mOpenComboIconDown;
    bool mEnableSearchField = false;
    std::string mSearchFieldId;

private:
    void dismiss(bool press);
    bool mPointerInside = false;
};

class qvlUIObjectDropdown : public qvlUIObjectComboBox {
public:
    qvlUIObjectDropdown(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner)
        : qvlUIObjectComboBox(master, owner)
    {
        mDrawFrame = false;
    }
};

/// Back to "namedCombo100" for the next combo box without id (tests).
void resetComboIdCounter();

} // namespace orvane
