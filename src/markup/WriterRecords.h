#pragma once

// The parameter records the markup writer (MarkupWriter.h) turns into UI
// markup. Plain values: copyable, each owns its strings. Texts are UTF-8.
//
// uiObjectParams and uiGroupParams take a fresh generated id when they are
// default-constructed, so every record starts with an id of its own; copies
// keep the id they were copied from.

#include <array>
#include <string>
#include <vector>

#include "ui/objects/UIScale.h"

namespace orvane {

/// Fresh "object<n>" and group "object<n>" ids; see MarkupWriter.h.
std::string makeObjectId();
std::string makeGroupObjectId();

/// The rectangle attributes of an object's box, in the order they are written.
struct uiRectParams {
    std::string x = "0";
    std::string y = "0";
    std::string width = "100%";
    std::string height = "100%";
    std::string color = "black";
    std::string borderColor = "rgba(0,0,0,0)";
    bool enabled = true;
    bool toggle = false;
    bool selected = false;
    bool shadow = false;
    bool clip = false;
    int shadowSize = 0;
    int cornerSize = 0;
    bool visible = true;
    bool renderChildrenOnly = false;
    bool mouseEventsOnInvisible = false;
    bool fadeEffect = false;
    bool detectionRectExpanded = true;
    int spacing = 2;
    int priority = 0;
    int opacity = 255;
    std::string align = "absolute";
    bool maskOverPrevious = false;
    bool dynamic = false;
    bool draggable = false;
    bool positionCentered = false;
    bool isStripBox = true;
};

/// One object: its box, id, kind and whether the group aligns it.
struct uiObjectParams : uiRectParams {
    std::string id = makeObjectId();
    std::string type = "rect";
    bool needsAlignment = true;
};

/// One group: the strip's rectangle, the group's own fields and its box.
struct uiGroupParams {
    uiGroupParams() { box.visible = false, box.mouseEventsOnInvisible = true; }

    uiRectParams strip;
    std::string id = makeGroupObjectId();
    std::string type = "strip";
    std::string stripType = "rect";
    uiRectParams box;
    bool omitStrip = true;
    bool slightlyTransparentBackground = true;
    bool needsAutomaticHorizontalAlignment = false;
    bool returnTrueIfContainsMouseOnMoveEvent = false;
};

/// One entry of a pop-up menu; its box's `enabled` is the entry's state.
struct contextMenuItem : uiObjectParams {
    contextMenuItem() = default;
    contextMenuItem(std::string entryId, std::string label, std::string action, bool enabled,
                    bool separatorAfter, std::string icon = {}, std::string iconDown = {},
                    std::string iconDisabled = {}, bool iconIsDown = false, int iconSize = 0);

    std::string entryId;
    std::string label;
    std::string action;
    std::string icon;
    std::string iconDown;
    std::string iconDisabled;
    bool iconIsDown = false;
    int iconSize = 0;
    bool separatorAfter = false;
};

/// One pop-up menu: its group and its entries in order.
struct contextMenuParams : uiGroupParams {
    std::vector<contextMenuItem> items;
};

/// An `image` element with actions (writeImage).
struct uiImageButtonParams {
    std::string id;
    std::string x = "0";
    std::string y = "0";
    std::string width = "16";
    std::string height = "16";
    std::string align = "left";
    std::string source;
    std::string down;
    std::string disabled;
    std::string tooltip;
    int margin = 0;
    std::string onClick;
    std::string onHold;
    std::string onRelease;
    float holdTriggerDelay = 0.4f;
    bool isDown = false;
    bool transferAction = true;
    bool preserveRatio = true;
    /// Attribute text appended as it stands: whoever fills it escapes its values.
    std::string extraAttributes;
};

/// A plain `image` element (writeSimpleImage).
struct uiImageParams {
    std::string id;
    std::string x = "0";
    std::string y = "0";
    std::string width = "16";
    std::string height = "16";
    std::string align = "left";
    std::string source;
    std::string tooltip;
    int margin = 0;
    bool preserveRatio = true;
};

/// A `textField` element (writeTextField).
struct uiTextFieldParams {
    std::string id = "txt";
    std::string x = "0";
    std::string y = "0";
    std::string width = "30";
    std::string height = "100%";
    std::string align = "left";
    std::string color = "black";
    int fontSize = 12;
    std::string weight = "normal";
    std::string text = " ";
    std::string text64;
    bool number = false;
    int maximumCount = 255;
    int numberMinValue = -200000;
    int numberMaxValue = 200000;
    std::string editCallback;
    std::string changedCallback;
    bool editable = false;
    bool multiline = false;
    bool native = true;
    bool topmost = false;
    std::string emptyValue;
    bool background = false;
    bool centerVertically = true;
    std::string backgroundColor;
    std::string tooltip;
};

/// A `scrollBar` element (writeScrollBar).
struct uiScrollBarParams {
    std::string id;
    std::string x = "0";
    std::string y = "0";
    std::string width = "16";
    std::string height = "16";
    bool horizontal = false;
    std::string change;
    int range = 10000;
    float incrementPerStep = 0;
    std::string align = "center";
    std::string color = "rgba(20%,20%,20%,80%)";
    std::string body = "box";
    int barThickness = 16;
    std::string cursor = "light grey";
    std::string cursorDown = "rgba(40%,40%,40%,100%)";
    std::string minusButton = "toolbar/arrow_up_small.png";
    std::string plusButton = "toolbar/arrow_down_small.png";
};

/// A `progressBar` element (writeProgressBar). The two font sizes are kept
/// unscaled, since the reader scales them again.
struct uiProgressBarParams {
    std::string id = "progress";
    std::string x = "0";
    std::string y = "0";
    std::string width = "100";
    std::string height = "16";
    int range = 100;
    int value = 0;
    int spacing = 0;
    int margin = 0;
    std::string color = "rgba(100%,100%,100%,100%)";
    std::string borderColor = "rgba(0%,0%,0%,100%)";
    std::string background = "rgba(20%,20%,20%,100%)";
    std::string textColor = "rgba(100%,100%,100%,100%)";
    int barThickness = 4;
    bool showPercentage = true;
    int cornerSize = 0;
    int fontSize = ui::uiUnscaleInt(12);
    bool visible = true;
    std::string label;
    int labelHeight = 14;
    int labelFontSize = ui::uiUnscaleInt(10);
    std::string labelAlign = "left";
};

/// A button object with a text label (writeHighlightButton).
struct uiHighlightButtonParams {
    bool enabled = true;
    std::string id;
    std::string onClick;
    bool toggle = false;
    bool visible = true;
    std::string x = "0";
    std::string y = "0";
    int width = 0;
    int height = 0;
    std::string labelText;
    int labelX = 0;
    int labelFontSize = 12;
    std::string labelColor;
    bool labelBold = false;
    std::string color;
    std::string overHighlight;
    std::string clickHighlight;
};

/// A group of radio buttons (writeRadio); one data text per label.
struct uiRadioParams {
    std::string id;
    bool horizontal = false;
    bool visible = true;
    std::string x = "0";
    std::string y = "0";
    std::string width = "100%";
    int height = 0;
    int cornerSize = 0;
    std::string color;
    std::string textColor;
    std::string onChanged;
    int selection = 0;
    std::vector<std::string> labels;
    std::vector<std::string> data;
};

/// An editable text row with an optional icon at its right (writeTextRow).
struct uiTextRowParams {
    std::string id;
    std::string x = "0";
    std::string y = "0";
    std::string width = "100%";
    int height = 0;
    bool topmost = false;
    std::string editAction;
    std::string color;
    std::string borderColor;
    std::string textColor;
    int fontSize = 12;
    std::string iconSource;
    int iconWidth = 0;
    int iconHeight = 0;
};

/// A window title bar (addTitleBar).
struct uiTitleBarParams {
    std::string text;
    std::string x = "0";
    std::string y = "0";
    std::string width = "100%";
    std::string height = "28";
    std::string background;
    std::string color;
    bool firstButton = false;
    bool maximizeButton = false;
    std::string maximizeActionCallback;
    /// Also names the first button: minimizeButton when set, else hideButton.
    bool ignoreMouseEvents = false;
    bool draggable = false;
};

/// A toggle button, plain or the toolbar's UV one (addToggleButton, addUVButton).
struct uiToggleButtonParams {
    bool enabled = true;
    bool selected = false;
    std::string id;
    std::string onClick;
    std::string x = "0";
    std::string y = "0";
    int width = 32;
    int height = 32;
    bool visible = true;
    bool needsAlignment = true;
    bool hasLabel = false;
    std::string labelId;
    std::string labelText;
    int labelX = 0;
    int labelY = 0;
    int labelFontSize = 12;
    std::string labelColor;
    bool labelBold = false;
};

/// A check box with its label (writeCheckbox).
struct uiCheckboxParams {
    std::string id;
    std::string x = "0";
    std::string y = "0";
    std::string width = "100%";
    int height = 20;
    std::string onClick;
    std::string labelText;
    std::string labelColor;
    int labelFontSize = 12;
    bool toggleStyle = false;
    bool showNewBanner = false;
};

/// A row or column of colour swatches (writeColorPicker). `width` counts only
/// for a column and `height` only for a row.
struct uiColorPickerParams {
    std::string id;
    bool horizontal = true;
    std::string x = "0";
    std::string y = "0";
    int width = 0;
    int height = 0;
    int cornerSize = 0;
    std::string color;
    std::string swatchBorderColor;
    std::string onSelected;
    int swatchWidth = 16;
    int swatchHeight = 16;
    std::vector<std::string> colors;
    bool visible = true;
    bool dismissOnClick = false;
};

/// A strip of colour patches with up to two cursor frames (addColorStrip).
struct uiColorStripParams {
    /// Red, green, blue on the 0 to 255 scale.
    std::vector<std::array<float, 3>> colors;
    /// Top, left, bottom, right; one per colour.
    std::vector<std::array<double, 4>> rects;
    std::string x = "0";
    std::string y = "0";
    std::string cursorImage;
    std::string cursorImage2;
    int width = 0;
    int height = 0;
    int spacing = 0;
    bool visible = true;
};

/// A drop-down combo box (writeComboBox). Its id is also the key of its
/// saved colour tags.
struct uiComboBoxParams {
    std::string id;
    std::string groupName;
    std::string x = "0";
    std::string y = "0";
    std::string width = "100%";
    std::string height = "100%";
    int labelBoxHeight = 0;
    int itemHeight = 0;
    std::string color;
    std::string comboColor;
    std::string borderColor;
    std::string labelColor;
    std::vector<std::string> labels;
    std::vector<std::string> data;
    std::vector<std::string> tags;
    bool colorTags = false;
    bool progressBar = false;
    bool enableSearchField = false;
    std::string changedSelectionAction;
    std::string itemColor;
    std::string itemColorAlt;
    int labelFontSize = 12;
    int fontSize = 12;
    std::string textColor;
    bool visible = true;
};

/// A plain list view whose rows carry colour swatches (writeListViewItems).
struct uiListViewItemsParams {
    std::string id;
    std::string x = "0";
    std::string y = "0";
    std::string width = "100%";
    std::string height = "100%";
    int itemHeight = 0;
    std::string color;
    std::vector<std::string> labels;
    std::vector<std::string> swatchColors;
    std::string itemColor;
    std::string itemColorAlt;
    int fontSize = 12;
    std::string textColor;
    bool visible = true;
};

/// A list view (writeListView). Its id is also the list's name in its actions.
struct uiListViewParams {
    std::string id;
    std::string groupName;
    std::string x = "0";
    std::string y = "0";
    std::string width = "100%";
    std::string height = "100%";
    int itemHeight = 0;
    std::string color;
    std::vector<std::string> labels;
    std::vector<std::string> data;
    std::vector<std::string> tags;
    bool colorTags = false;
    bool progressBar = false;
    bool enableSearchField = false;
    std::string changedSelectionAction;
    std::string itemColor;
    std::string itemColorAlt;
    int fontSize = 12;
    std::string textColor;
    bool visible = true;
};

} // namespace orvane
