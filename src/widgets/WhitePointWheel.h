#pragma once

// The white-point wheel as the widgets use it: a UI object "WPWheel" in a
// widget's markup that shows a colour (L, a, b), takes a frame in percent of
// the widget's view, handles its own actions and reports the colour the user
// picked. The colour-library widgets' wheel implements it; until that wheel
// is installed (setWhitePointWheelWriter), a plain stand-in object keeps and
// reports the colour it is given.
//
// Threads: the main thread (the widgets' markup and actions).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/objects/UIObjectRect.h"

namespace orvane {

class qvlLayerMaster;
class uiBuilder;

/// What a widget asks of its wheel.
class whitePointWheelControl {
public:
    virtual ~whitePointWheelControl() = default;
    /// true when the action was the wheel's own.
    virtual bool handleWheelAction(const std::string& name, const std::vector<std::string>& arguments) = 0;
    /// Shows or hides the wheel with that colour.
    virtual void showWithColour(bool show, float L, float a, float b) = 0;
    /// top, left, bottom, right in percent of the widget's view.
    virtual void setFrame(double top, double left, double bottom, double right) = 0;

    float currentLab[3] = {100.0f, 0.0f, 0.0f};
    int currentRGB[3] = {255, 255, 255};
    int displayIndex = 0;
    bool option = false;
};

/// The stand-in: a plain box that keeps what it is given.
class whitePointWheelStandIn : public qvlUIObjectRect, public whitePointWheelControl {
public:
    whitePointWheelStandIn(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    bool handleWheelAction(const std::string&, const std::vector<std::string>&) override { return false; }
    void showWithColour(bool show, float L, float a, float b) override;
    void setFrame(double top, double left, double bottom, double right) override;
    using qvlUIObjectRect::setFrame;

    double frame[4] = {0, 0, 100, 100};
};

/// Where the wheel writes the L, a, b the user picks (the last widget that
/// wrote a wheel points it at its own three floats); null for none.
float* wheelLabHolder();
void setWheelLabHolder(float* lab);

/// Registers the wheel's object type on the master's UI-objects layer and
/// writes "WPWheel" into the markup: box (top, left, bottom, right percent),
/// first value, the L shown first, the toggle's state, variant (1 papers, 0
/// colours).
using WhitePointWheelWriter = std::function<void(const std::shared_ptr<qvlLayerMaster>& master, const double box[4],
                                                 uiBuilder& builder, float first, float L, bool toggle, int variant)>;
void setWhitePointWheelWriter(WhitePointWheelWriter writer);
void writeWhitePointWheel(const std::shared_ptr<qvlLayerMaster>& master, const double box[4], uiBuilder& builder,
                          float first, float L, bool toggle, int variant);

/// The wheel "WPWheel" of a group, as its control; null when there is none.
whitePointWheelControl* findWhitePointWheel(const std::shared_ptr<class qvlUIGroup>& group);

} // namespace orvane
