#pragma once

// The information strip (kind "info"): a white window with one centred line,
// "Initializing...". It builds its UI at once and runs no page queries.

#include <memory>
#include <string>
#include <vector>

#include "widgets/FloatingWidget.h"

namespace orvane {

class infoWidget : public floatingWidget {
public:
    explicit infoWidget(std::shared_ptr<qvlViewerInstance> viewerInstance);
    ~infoWidget() override;

    void buildUI() override;
    /// The shared list actions, then "setInfo" (taken, no effect), then the base's.
    bool handleAction(const std::string& name, const std::vector<std::string>& arguments) override;
    /// Records the position and moves the window there.
    void applyWindowRect(int x, int y);
    using floatingWidget::applyWindowRect;
};

/// The strip's group document.
std::string infoWidgetMarkup();

} // namespace orvane
