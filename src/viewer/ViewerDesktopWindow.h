#pragma once

// The layout's desktop window as the desktop viewer makes it: a
// QVLImageView_Desktop behind the DesktopLayoutWindow the layout's view
// talks to, and the layout as the DesktopViewLayout that window and its
// window procedure talk to. The viewer's start-up installs it as the
// layouts' desktop window factory; a test installs another
// (setDesktopWindowFactory).
//
// Ownership: the adapter owns the view; the binding sees its layout weakly
// (the view keeps the binding, the layout keeps the view).
//
// Threads: the viewer thread, which pumps the window.

#include <memory>

#include "documents/LayoutViewDesktop.h"

namespace orvane {

class DesktopViewLayout;
class QVLImageView_Desktop;

/// A desktop window over a new QVLImageView_Desktop of the instance.
std::shared_ptr<DesktopLayoutWindow> makeViewerDesktopWindow(const ViewerInstancePtr& instance);

/// The layout as its desktop window and window procedure see it.
std::shared_ptr<DesktopViewLayout> makeDesktopViewBinding(const std::shared_ptr<qvlImagesLayout>& layout);

/// The view behind a window made by makeViewerDesktopWindow; null for another.
std::shared_ptr<QVLImageView_Desktop> viewOfDesktopWindow(const std::shared_ptr<DesktopLayoutWindow>& window);

} // namespace orvane
