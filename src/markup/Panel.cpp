/*
 * Passes group operations on to an optional header before running the group's own version, so the
 * two change together. getRect places the header inside the group's rectangle and returns the area
 * below it, which is the area the base class then lays out and draws in. The background rectangle
 * is owned here and is released explicitly before its pointer is dropped.
 */
#include "markup/Panel.h"

#include "foundation/TextConv.h"
#include "markup/UIObjectsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"

namespace orvane {

namespace {

void releaseBackground(std::shared_ptr<qvlUIObjectRect>& background)
{
    // The member is already empty when release runs, so a call back into the panel finds no
    // half-released background, and a second call does nothing.
    std::shared_ptr<qvlUIObjectRect> gone;
    gone.swap(background);
    if (gone) gone->release();
}

} // namespace

qvlPanel::~qvlPanel()
{
    releaseBackground(background);
    header.reset();
}

void qvlPanel::createBackground()
{
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (!master) return;
    std::shared_ptr<qvlUIObjectRect> made = makeUIObjectRect(master);
    if (!made) return;
    made->setLayer(master->getUIObjectsLayer());
    made->mOpacity = truncToInt(double(mAlpha));
    releaseBackground(background);
    background = std::move(made);
}

void qvlPanel::clear()
{
    checkUIThread();
    if (header) {
        header->clear();
        header.reset();
    }
    releaseBackground(background);
    qvlUIGroup::clear();
}

void qvlPanel::readAttributes()
{
    if (header) header->readAttributes();
    qvlUIGroup::readAttributes();
}

void qvlPanel::requestLayout()
{
    if (header) header->requestLayout();
    qvlUIGroup::requestLayout();
}

bool qvlPanel::setVisible(bool visible)
{
    checkUIThread();
    if (header) header->setVisible(visible);
    return qvlUIGroup::setVisible(visible);
}

void qvlPanel::setAlpha(float alpha)
{
    checkUIThread();
    if (header) header->setAlpha(alpha);
    qvlUIGroup::setAlpha(alpha);
}

qvlRect qvlPanel::getRect() const
{
    qvlRect rect = qvlUIGroup::getRect();
    if (!header) return rect;
    header->setGeometry(rect.top, rect.left, rect.bottom, rect.right, false);
    // With the group's top at 0 and a header bottom of 30, the content starts at 32.
    rect.top = header->getRect().bottom + 2 + rect.top;
    return rect;
}

void qvlPanel::forwardParentWidth(int width)
{
    if (header) header->setParentWidth(width);
    qvlUIGroup::setParentWidth(width);
}

} // namespace orvane
