#include "viewer/DocumentImageView.h"

#include "documents/ImagesLayout.h"
#include "tiles/QVLImage.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

DesktopDocumentView::DesktopDocumentView(std::shared_ptr<QVLImageView_Desktop> desktopView)
    : view(std::move(desktopView))
{
}

void DesktopDocumentView::setLayout(const std::shared_ptr<qvlImagesLayout>& owner, bool external)
{
    layout = owner;
    // A layout without a window yet has none to lend.
    if (owner && owner->windowHandle) view->setLayout(owner->desktopViewLayout(), external);
}

void DesktopDocumentView::setRendererProfile(const std::string& name, int intent)
{
    view->rendererOptions = name;
    view->rendererKind = intent;
}

void DesktopDocumentView::setTileSource(std::shared_ptr<void> source, TileFetchFunction fetch)
{
    view->setTileSource(std::move(source), std::move(fetch));
}

void DesktopDocumentView::setViewRect(const qvlRect& rect)
{
    // Where the view lies in the window, not where it is scrolled to: the
    // origin (the image point at the view's corner) stays. The image's
    // layers (annotations, its own controls) draw over it in that cell.
    view->overlayRect[0] = rect.left;
    view->overlayRect[1] = rect.top;
    view->overlayRect[2] = rect.width();
    view->overlayRect[3] = rect.height();
}

void DesktopDocumentView::attachLayerMaster(const std::shared_ptr<qvlLayerMaster>& master)
{
    // Each frame of the view hands the master its geometry and draws its layers.
    view->overlayCallback = master ? &qvlLayerMaster::renderLayersForView : nullptr;
}

std::array<float, 4> DesktopDocumentView::getBackgroundColor()
{
    return {view->clearColour[0], view->clearColour[1], view->clearColour[2], view->clearColour[3]};
}

void DesktopDocumentView::attachDocument(const std::shared_ptr<qvlImg>& image,
                                         const std::shared_ptr<qvlImagesLayout>& owner)
{
    // The document draws through its layout's layers; the view only keeps
    // whom it shows. Mouse events reach the document with its drawing binding.
    document = image;
    layout = owner;
}

std::array<double, 2> DesktopDocumentView::getCenter()
{
    const double z = view->zoom != 0 ? double(view->zoom) : 1.0;
    const QVLImage* image = view->getImage();
    const bool turned = image && image->isRotated90();
    const double halfWidth = (turned ? view->viewHeight : view->viewWidth) * 0.5 / z;
    const double halfHeight = (turned ? view->viewWidth : view->viewHeight) * 0.5 / z;
    return {view->originX + halfWidth, view->originY + halfHeight};
}

void installDesktopImageViews()
{
    setImageViewFactory([](const ViewerInstancePtr& instance) -> std::shared_ptr<ImageDocumentView> {
        return std::make_shared<DesktopDocumentView>(std::make_shared<QVLImageView_Desktop>(instance));
    });
}

} // namespace orvane
