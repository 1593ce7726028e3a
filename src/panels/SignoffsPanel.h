#pragma once

// The sign-offs side panel ("signoffs", the header's status tab): the panel
// header with every panel's tab, the current image's sign-off summary, and
// one row per sign-off of the current proof image as the session holds it:
// the decision in its status colour, who signed and when, the comment; a
// withdrawn sign-off is marked void and drawn grey. Sign-offs are made in the
// page; the panel has no form of its own.
//
// Ownership: the viewer's UI layer holds the panel and its header (made by
// the factories createSignoffsPanel registers); one SignoffsPanelFeature per
// viewer holds the viewer weakly and locks it for every operation.
// Threads: its view's UI thread's (LayerMaster.h), the router's and the
// panels'.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "markup/Panel.h"
#include "viewer/ViewerSeams.h"

namespace orvane {

class ProofImage;
class qvlViewer;

/// The group of the sign-offs panel.
class qvlSignoffsListPanel : public qvlPanel {
public:
    explicit qvlSignoffsListPanel(const std::shared_ptr<qvlLayerMaster>& master) : qvlPanel(master) {}
    void setParentWidth(int width) override { forwardParentWidth(width); }
    void arrangeChildren() override;
};

/// One sign-off as its row shows it.
struct SignoffRow {
    std::string status;
    /// Red, green, blue, 0..1.
    std::array<float, 3> colour{};
    bool isVoid = false;
    std::string signee;
    std::string when;
    std::string comment;
};

/// The image's sign-offs in its order, those the server marked deleted left
/// out. The signee is the author's name, else the decision's signee, else
/// the login name; the status is the decision's name, else the server's.
std::vector<SignoffRow> signoffRows(const ProofImage& image);

/// The panel's group document (header aside): a row per sign-off from the
/// panel's top, or a line saying there is none. Every text enters escaped.
std::string signoffsPanelMarkup(const std::vector<SignoffRow>& rows);

/// The sign-offs panel of one viewer.
class SignoffsPanelFeature {
public:
    explicit SignoffsPanelFeature(const std::shared_ptr<qvlViewer>& viewer) : myViewer(viewer) {}

    /// The group "signoffs", empty when there is none.
    std::shared_ptr<qvlSignoffsListPanel> getSignoffsPanel();
    /// Builds the header and the panel in place of earlier ones, from the
    /// current proof image's sign-offs (none without a current image).
    void createSignoffsPanel();

private:
    std::shared_ptr<qvlViewer> viewer() const { return myViewer.lock(); }
    std::weak_ptr<qvlViewer> myViewer;
};

/// The panel's part of the viewer's panels port: building "signoffs".
class SignoffsPanelsPort : public ViewerPanelsPort {
public:
    explicit SignoffsPanelsPort(std::shared_ptr<SignoffsPanelFeature> feature) : myFeature(std::move(feature))
    {
    }
    void buildPanel(const std::string& name) override;
    bool hasPanel(const std::string& name) override { return name == "signoffs"; }

private:
    std::shared_ptr<SignoffsPanelFeature> myFeature;
};

} // namespace orvane
