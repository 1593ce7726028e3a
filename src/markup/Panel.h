#pragma once

// The base of the viewer's side panels (notes, measurement, channels,
// material effects, information, sign-offs): a UI group with a rounded
// background it paints through `background`, and a header group that travels
// with it. Showing, hiding, fading, marking for layout and reading the
// attributes reach the header first; the panel's rectangle starts 2 units
// below the header. A panel without a header behaves as its group.
//
// Ownership: the UI-objects layer holds the panel (made by the group factory
// its builder registered); the panel holds `background` and `header`, and
// releases both in `clear` and at its end. The header is a top-level group
// of the same layer as well. Threads: its view's UI thread's (LayerMaster.h).

#include <memory>

#include "markup/UIGroup.h"

namespace orvane {

class qvlUIObjectRect;

class qvlPanel : public qvlUIGroup {
public:
    explicit qvlPanel(const std::shared_ptr<qvlLayerMaster>& master = nullptr) : qvlUIGroup(master) {}
    ~qvlPanel() override;

    /// The header group, empty until the builder gives the panel one.
    virtual std::shared_ptr<qvlUIGroup> getHeader() const { return header; }
    /// A new background rectangle for the master, on its UI-objects layer,
    /// with the panel's alpha as its opacity; nothing once the master is gone.
    virtual void createBackground();

    /// The header's clear and the background's release first.
    void clear() override;
    void readAttributes() override;
    void requestLayout() override;
    bool setVisible(bool visible) override;
    void setAlpha(float alpha) override;
    /// The group's rectangle with its top 2 units below the header, which
    /// gets the group's rectangle as its parent geometry first.
    qvlRect getRect() const override;

    std::shared_ptr<qvlUIGroup> header;
    std::shared_ptr<qvlUIObjectRect> background;

protected:
    /// For the panels whose header shares their reference width (notes,
    /// sign-offs): the header's first, then the group's own.
    void forwardParentWidth(int width);
};

} // namespace orvane
