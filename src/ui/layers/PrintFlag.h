#pragma once

// Set while a page is rendered for printing: view-only decorations (the
// navigator) stay out of the printed picture, and annotations draw at full
// opacity without highlight. The viewer's suspendViewerInteraction clears
// it. Any thread.

namespace orvane {

bool isPrintRendering();
void setPrintRendering(bool on);

} // namespace orvane
