#pragma once

// The callbacks an image document registers on its view's layers for the
// annotation tools (note events, pixel information, the visible part of the
// image, files of its cache folder, the clipboard), a plain file copy, and
// the splash picture shown in the display-identification window.
//
// Threads: the callbacks run on the caller's thread, the view's UI thread
// (LayerMaster.h) for mouse-driven tools and deferred actions. The splash is
// shown from the main thread and faded and hidden from the splash thread; a
// new splash must not be shown while the previous one's thread runs.

#include <memory>
#include <string>
#include <vector>

namespace orvane {

class qvlImg;
class QVLImageViewGL;

/// Queues the actions a note event asks for on the image's layout.
void imageViewNoteToolCallback(const std::shared_ptr<qvlImg>& image, const std::string& event,
                               const std::string& value);
/// The view's pixel information at a view point (markup or plain text).
std::string imageViewPixelInfoCallback(const std::shared_ptr<QVLImageViewGL>& view, int x, int y, bool markup);
/// x, y, width and height of the visible part as fractions of the displayed
/// image (y from the bottom), the physical scale and the rotation; empty
/// without an image of some size or a zoom.
std::vector<double> imageViewVisibleAreaCallback(const std::shared_ptr<qvlImg>& image);
/// The preview of the image's view (the navigator's thumbnail): the whole
/// image rendered to fit width x height into a TIFF of the image's cache
/// folder named after the last part of `name`; its path, "" when it could
/// not be rendered (tiles still missing: the caller asks again).
std::string saveViewAsTiff(const std::shared_ptr<qvlImg>& image, const std::string& name, int width, int height);
/// Moves the view so that the fractions (as the query gives them) are visible.
void imageViewSetVisibleAreaCallback(const std::shared_ptr<qvlImg>& image, double x, double y, double width,
                                     double height);
/// The file of the image's cache folder, "" when it is not there. A name
/// without an extension is looked for with ".tif" added.
std::string findImageFile(const std::shared_ptr<qvlImg>& image, const std::string& name);
/// Puts the text on the clipboard through the view's window.
void copyTextToClipboard(const std::shared_ptr<QVLImageViewGL>& view, const std::string& text);
/// Copies the file whole (foundation's copyFile). True at once when both name one file, or when
/// the destination exists and overwrite is not asked; false when either
/// cannot be opened.
bool copyFileBytes(const std::string& source, const std::string& destination, bool overwrite);
/// The view callback slot the image fills with nothing.
void emptyViewCallback();

/// The picture centred on the display with that id (a shown one goes first).
void splashShow(const std::string& path, int displayId);
void splashSetAlpha(int alpha);
void splashHide();
/// Whether a splash window is shown, and the centre it was given (tests).
bool splashShown(float* centreX = nullptr, float* centreY = nullptr);

/// The temporary folder (see getTempFolder).
std::string tempFolderPath(const std::string& text, bool isFile);

/// The view an image document draws through, none without one.
std::shared_ptr<QVLImageViewGL> documentGLView(const qvlImg& image);

/// Installs the read-out, value, annotation-event, preview, visible-area
/// and show-area callbacks the images' layers call.
void installImageViewCallbacks();

} // namespace orvane
