#pragma once

// The images of a layout and the grid they sit in: every image has a row
// and a column (at most 8 x 8) and a cell index, the row-major number of its
// cell, renumbered whenever the grid is normalised. Normalising closes empty
// rows and columns and fills the holes of the rows x columns rectangle with
// filler images that only occupy a cell. A thumbnail dragged over the layout
// opens a gap for itself with a placeholder image.
//
// Ownership: the layout owns its images (shared pointers); an image sees its
// layout weakly. The selection and the further image are weak too.
//
// Threads: the viewer thread paints and steps the images; the deferred
// actions on the view's UI thread and the deliveries on the main thread
// change the list. Every change of the list,
// of the grid fields of its images and of the selection is made under
// positionsLock (PositionsGuard); a frame takes a copy of the list under it
// (imagesSnapshot) and works on the copies without it. Images are closed and
// the hooks below are called once the lock is released, so that neither can
// find the layout locked by its own thread half way through a change.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "documents/LayoutDownloads.h"
#include "platform/NativeWindow.h"
#include "shell/ViewerPorts.h"
#include "shell/ViewportRect.h"

namespace orvane {

class qvlImg;
class viewerConfig;

/// The grid's side: at most this many rows and columns.
inline constexpr int kGridSide = 8;

class qvlImagesLayoutPositions : public LayoutDownloads, public ShellView {
public:
    /// `instance` is the viewer instance the layout is made for (its owner).
    explicit qvlImagesLayoutPositions(ViewerInstancePtr instance);
    ~qvlImagesLayoutPositions() override;

    // ---- slots the viewer replaces ----
    virtual void selectImageById(const std::string& /*proofImageId*/) {}
    /// Makes the image (may be empty) the selected one.
    virtual void selectImage(const std::shared_ptr<qvlImg>& image);
    virtual void updateZoomMode(const std::shared_ptr<qvlImg>& /*image*/) {}
    virtual void attachImageView(const std::shared_ptr<qvlImg>& /*image*/) {}
    virtual void updateLinkImagesButton() {}
    virtual void updateImageControls() {}
    virtual void hideActivePopup() {}
    /// The layout opens an image into a cell; the positions base none.
    virtual std::shared_ptr<qvlImg> openImage(int cellIndex, int proofIndex, const std::string& url);
    /// The grid insets (top, left, bottom, right); none in the positions base.
    virtual const qvlRect* getGridInfo() { return nullptr; }
    virtual const viewerConfig* getViewerConfig() { return nullptr; }

    // ---- LayoutDownloads ----
    /// In the list, or the further image. Called under positionsLock.
    bool holdsImage(const fileDownloader& image) override;
    ViewerInstancePtr getViewerInstance() override { return owner; }
    std::shared_ptr<LayoutImage> selectedImage() override;

    // ---- the list ----
    /// The image of that cell index, or none.
    std::shared_ptr<qvlImg> findImageById(int cellIndex);
    /// A copy of the list, taken under the lock.
    std::vector<std::shared_ptr<qvlImg>> imagesSnapshot();
    std::shared_ptr<qvlImg> getSelected();
    /// In the list with a cell index of 0 or more.
    bool containsImage(const std::shared_ptr<qvlImg>& image);

    // ---- the grid ----
    /// 1 + the largest row (column) of any entry, fillers included; 0 when empty.
    int getRowCount();
    int getColumnCount();
    /// A row holds 8 images, or 7 while the grid has 8 rows (exactly).
    bool isRowFull(int row);
    bool isColumnFull(int column);
    /// Closes empty rows and columns, drops the old fillers, fills the holes
    /// of the rows x columns rectangle with new ones and renumbers the cells.
    void normaliseGrid();
    /// Drag feedback for a thumbnail held at (x, y) of the window: marks the
    /// hovered image as the drop target, or opens a gap with a placeholder
    /// when the point is in the outer eighth of a cell.
    void insertImage(double x, double y);
    /// Moves the other images of the image's row (column) at or after it one on.
    void shiftCellsForInsert(const std::shared_ptr<qvlImg>& image, bool horizontal);
    std::shared_ptr<qvlImg> getDropTarget();
    /// Adds the image at a grid position, after removing the proof's earlier image.
    void placeImageAt(const std::shared_ptr<qvlImg>& image, int proofIndex, int row, int column);
    /// Puts the image into an occupied cell; false when the cell is empty.
    bool replaceImageAt(const std::shared_ptr<qvlImg>& image, int proofIndex, int row, int column);
    /// Takes the image out of the grid and closes it. When the selection held
    /// it, the first remaining image becomes the selected one.
    void removeImage(const std::shared_ptr<qvlImg>& image);
    /// Removes the first (non-filler) image of the proof image and reports
    /// where it was; row and column stay as they were when there is none.
    void removeImageOfProof(int proofIndex, int& row, int& column);
    /// Takes the entry out (keepSlot: closes it and leaves its slot empty,
    /// without normalising); its index, or -1 for an empty entry or none.
    int takeImageAt(int listIndex, bool keepSlot);
    int takeImage(const std::shared_ptr<qvlImg>& image, bool keepSlot);
    /// Clamped to 1..64; removes images beyond it.
    void setMaxImages(int count);
    /// [count, stride, first, last] of the visible pages as an arithmetic run
    /// of proof indices, or [1, 1, s, s] (s the selected image's) when they
    /// do not make one.
    std::array<int, 4> getPagingInfo();
    /// The smallest proof index of a non-filler image; -1 without one.
    int getFirstProofIndex();

    // ---- fields ----
    /// The viewer instance the layout was made for.
    ViewerInstancePtr owner;
    std::int32_t maxImages = 1;
    /// In insertion order, not grid order; an entry may be empty while an
    /// image is replaced in place.
    std::vector<std::shared_ptr<qvlImg>> images;
    /// While set, every frame veils the layout (the layout selection is open).
    bool veiled = false;
    std::weak_ptr<qvlImg> selected;
    /// Dropped whenever its image leaves the list.
    std::weak_ptr<qvlImg> otherImage;
    /// The desktop window's handle (0 until setHandle); the images get a copy.
    platform::WindowHandle windowHandle = 0;

protected:
    /// What a change leaves to do once positionsLock is released.
    struct Afterwards {
        std::vector<std::shared_ptr<qvlImg>> close;
        bool select = false;
        std::shared_ptr<qvlImg> selection;
        bool linkButton = false;
    };
    /// A new image of this layout that is not opened (a filler, a placeholder).
    virtual std::shared_ptr<qvlImg> makeCellImage() = 0;
    /// Gives the images their cell rectangles again after the grid changed
    /// between frames (a drag's preview); under positionsLock.
    virtual void updateCellRects() {}
    /// Closes the images, selects, calls the hooks.
    void finish(Afterwards& after);

    // Under positionsLock.
    int rowCountLocked() const;
    int columnCountLocked() const;
    bool isRowFullLocked(int row) const;
    bool isColumnFullLocked(int column) const;
    void normaliseLocked();
    void removeImageLocked(const std::shared_ptr<qvlImg>& image, Afterwards& after);
    void removeImageOfProofLocked(int proofIndex, int& row, int& column, Afterwards& after);
    int takeImageAtLocked(int listIndex, bool keepSlot, Afterwards& after);
    bool containsLocked(const std::shared_ptr<qvlImg>& image) const;
    std::shared_ptr<qvlImg> dropTargetLocked() const;
    /// Drops the selection and the further image when their images have left.
    void dropDeparted();
};

} // namespace orvane
