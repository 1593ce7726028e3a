#pragma once

// The window procedure of the desktop image windows. It feeds the size,
// move, paint, key and mouse messages of a window to an image view (a view's
// own window) and to an images layout (the layout's window, subclassed by
// installDesktopViewWndProc). The targets are in a record kept as the
// window's user data; a window without a record passes everything on.
//
// Threads: the procedure runs on the thread that pumps the window; install
// and restore on the thread that owns the layout. The records' table has its
// own lock.

#include <cstdint>
#include <memory>

#include "platform/NativeWindow.h"

namespace orvane {

class qvlViewerInstance;
class QVLImageViewGL;
class DesktopViewLayout;

/// The range, page and position of one scroll bar. X windows have none:
/// the values are kept, nobody draws them.
struct ScrollBarState {
    int minimum = 0, maximum = 0, page = 0, position = 0;
};

/// The targets of one window, as installDesktopViewWndProc stores them.
struct DesktopViewWindowRecord {
    std::shared_ptr<qvlViewerInstance> owner;
    /// Held weakly: the view owns its window, and its window would keep it alive.
    std::weak_ptr<QVLImageViewGL> view;
    std::shared_ptr<DesktopViewLayout> layout;
    platform::WindowProcedure previousProcedure;
    bool scrollBars = false;
    bool keepProcedure = false;
    ScrollBarState horizontal, vertical;
};

/// Subclasses the layout's window with desktopViewWndProc, the layout (and
/// its owner) as target; `keep` leaves the procedure installed on restore.
void installDesktopViewWndProc(const std::shared_ptr<DesktopViewLayout>& layout, bool keep);
/// Puts the window's earlier procedure back, when the record is the
/// layout's and not kept.
void restoreDesktopViewWndProc(const std::shared_ptr<DesktopViewLayout>& layout);
/// Installs the procedure again on a window that has a record.
void reinstallDesktopViewWndProc(platform::WindowHandle window);
/// The procedure on a view's own window, the view as target.
void attachDesktopViewWndProc(platform::WindowHandle window, const std::shared_ptr<QVLImageViewGL>& view);
/// Forgets the window's record: a view that gives its window a procedure
/// of its own (the floating widgets') calls it.
void detachDesktopViewWndProc(platform::WindowHandle window);

std::intptr_t desktopViewWndProc(platform::WindowHandle window, unsigned message, std::uintptr_t wParam,
                                 std::intptr_t lParam);

/// The record of a window; null when it has none (tests, diagnostics).
DesktopViewWindowRecord* desktopViewWindowRecord(platform::WindowHandle window);

bool hasScrollBars(const QVLImageViewGL& view);
/// Sets the scroll bars' ranges and pages from the view's zoom and image.
void updateScrollBars(QVLImageViewGL& view);

} // namespace orvane
