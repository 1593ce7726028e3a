/*
 * Builds the side panel that lists the current proof image's sign-offs. A request for "signoffs"
 * reaches createSignoffsPanel through the port; it turns the sign-offs into plain display rows,
 * writes those as one markup document and has the viewer create the group from it. The header with
 * the summary is then made as a second group and attached to the panel. The rows are copies taken
 * at that moment, so a changed sign-off shows only after the panel is built again.
 */
#include "panels/SignoffsPanel.h"

#include <algorithm>

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "foundation/TimeText.h"
#include "foundation/XmlDoc.h"
#include "markup/UIObjectsLayer.h"
#include "panels/PanelFrame.h"
#include "panels/PanelRows.h"
#include "session/ProofImage.h"
#include "ui/layers/LayerMaster.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

constexpr int kPanelWidth = 450;
// The header's own height for this panel; its lower band holds the summary.
constexpr int kHeaderHeight = 126;
// The summary box is 28 high, so it spans 88 to 116 and stays inside the header's 126.
constexpr int kSummaryY = 88;
constexpr int kRowGap = 6;
constexpr int kRowHeight = 54;
constexpr int kCommentHeight = 36;
// What a withdrawn sign-off is drawn in, whatever its status colour says.
constexpr std::array<float, 3> kVoidColour{0.7f, 0.7f, 0.7f};

// Channels are clamped to 0..1 before scaling, so 1.2 gives 255, and the 0.7 of a withdrawn
// sign-off gives 178.
std::string rgbText(const std::array<float, 3>& c)
{
    const auto byte = [](float v) {
        return std::to_string(truncToInt(double(std::clamp(v, 0.0f, 1.0f)) * 255.0));
    };
    return "rgb(" + byte(c[0]) + "," + byte(c[1]) + "," + byte(c[2]) + ")";
}

// Only the text is encoded. The id, places, colour and weight go into the attributes unchanged, so
// callers must pass values free of quotes; those here are fixed literals.
std::string textFieldMarkup(const std::string& id, const std::string& x, int y, const std::string& width,
                            int height, const std::string& colour, int fontSize, const std::string& weight,
                            const std::string& text)
{
    // Base64 keeps every character of the server's texts as it is.
    return "<textField id='" + id + "' x='" + x + "' y='" + std::to_string(y) + "' width='" + width +
           "' height='" + std::to_string(height) + "' align='left' color='" + colour + "' fontSize='" +
           std::to_string(fontSize) + "' weight='" + weight + "' centerVertically='false' text64='" +
           base64Encode(text) + "'/>";
}

// Only the outer box takes the row's y; the mark and the fields keep the same offsets in every
// row. The height must match the comment: the caller gives 54 without one and 90 with one, where
// the comment's field runs from 50 to 86.
std::string rowMarkup(const SignoffRow& row, int y, int height)
{
    const std::array<float, 3> mark = row.isVoid ? kVoidColour : row.colour;
    const std::string status = row.isVoid ? row.status + " (" + translateString("void") + ")" : row.status;
    std::string doc = "<root><HBox x='100%-" + std::to_string(kPanelWidth - 10) + "' y='" +
                      std::to_string(y) + "' width='" + std::to_string(kPanelWidth - 20) + "' height='" +
                      std::to_string(height) +
                      "' cornerSize='6' shadow='off' color='rgba(22%,22%,22%,100%)'/>";
    doc +=
        "<rect id='mark' x='10' y='9' width='16' height='16' hasBorder='true' borderColor='black' color='" +
        rgbText(mark) + "'/>";
    doc += textFieldMarkup("status", "34", 6, "240", 22, row.isVoid ? "grey" : "white", 13, "bold", status);
    doc +=
        textFieldMarkup("when", "100%-150", 8, "140", 18, "rgba(70%,70%,70%,100%)", 11, "normal", row.when);
    doc += textFieldMarkup("signee", "34", 30, "100%-44", 18, "rgba(80%,80%,80%,100%)", 11, "normal",
                           row.signee);
    if (!row.comment.empty())
        doc += textFieldMarkup("comment", "34", kRowHeight - 4, "100%-44", kCommentHeight, "white", 12,
                               "normal", row.comment);
    return doc + "</root>";
}

// Null both for a missing master and for one whose viewer is of another type; the group factories
// below then make no group.
std::shared_ptr<qvlViewer> viewerBehind(const std::shared_ptr<qvlLayerMaster>& master)
{
    return master ? std::dynamic_pointer_cast<qvlViewer>(master->getViewer()) : nullptr;
}

} // namespace

void qvlSignoffsListPanel::arrangeChildren()
{
    arrangeSidePanel(*this);
}

std::vector<SignoffRow> signoffRows(const ProofImage& image)
{
    std::vector<SignoffRow> rows;
    for (const std::unique_ptr<qvlProofSignoff>& signoff : image.signoffs) {
        // Empty slots and deleted entries get no row, so row numbers can differ from positions in
        // image.signoffs.
        if (!signoff || signoff->deleted) continue;
        SignoffRow row;
        row.status = signoff->getStatusName();
        if (row.status.empty()) row.status = signoff->signoffStatus;
        row.colour = signoff->getStatusColor();
        row.isVoid = signoff->isVoid;
        row.signee = signoff->firstName + " " + signoff->lastName;
        // Two empty names leave just the joining space, which counts as no name; a first name
        // alone keeps its trailing space and is used.
        if (row.signee == " ") row.signee = signoff->getSigneeStatus();
        if (row.signee.empty()) row.signee = signoff->Username;
        // The date goes from UTC to local time before it is worded; an empty one skips both calls
        // and leaves the field blank.
        row.when = signoff->modDate.empty() ? std::string()
                                            : friendlyTimeStamp(utcToLocalTimeString(signoff->modDate));
        row.comment = signoff->getSignoffComments();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string signoffsPanelMarkup(const std::vector<SignoffRow>& rows)
{
    const std::string body =
        "<root><VBox x='100%-" + std::to_string(kPanelWidth) + "' y='0' width='" +
        std::to_string(kPanelWidth) +
        "' height='100%' cornerSize='0' clip='true' visible='true' shadow='on' shadowSize='8' "
        "color='rgba(15%,15%,15%,90%)' fadeEffect='true'/></root>";
    std::string doc =
        "<root><groupBox id='signoffs' type='signoffsPanel' content='" + base64Encode(body) + "'/>";
    // Rows start just below the header, where the panel's rectangle begins.
    int y = kRowGap;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The rows' real heights add up in y: a first row with a comment starts at 6 and is 90
        // high, so the second starts at 6 + 90 + 6 = 102.
        const int height = rows[i].comment.empty() ? kRowHeight : kRowHeight + kCommentHeight;
        doc += panelObject64("rect", "signoff" + std::to_string(i + 1), rowMarkup(rows[i], y, height));
        y += height + kRowGap;
    }
    // Without rows y is still 6, so this line stands where a first row would.
    if (rows.empty()) {
        const std::string none = "<root><HBox x='100%-" + std::to_string(kPanelWidth - 10) + "' y='" +
                                 std::to_string(y) + "' width='" + std::to_string(kPanelWidth - 20) +
                                 "' height='30' shadow='off' color='rgba(0%,0%,0%,0%)'/>" +
                                 textFieldMarkup("text", "10", 6, "100%-20", 20, "grey", 12, "normal",
                                                 translateString("No sign-offs on this image")) +
                                 "</root>";
        doc += panelObject64("rect", "noSignoffs", none);
    }
    return doc + "</root>";
}

std::shared_ptr<qvlSignoffsListPanel> SignoffsPanelFeature::getSignoffsPanel()
{
    const auto v = viewer();
    return v ? std::dynamic_pointer_cast<qvlSignoffsListPanel>(v->findUIGroup("signoffs")) : nullptr;
}

void SignoffsPanelFeature::createSignoffsPanel()
{
    const auto v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlUIObjectsLayer> layer = v->getUILayer();
    if (!layer) return;
    // Both types must be registered before markup that names them is turned into groups: the
    // panel's document names signoffsPanel, and signoffsHeader is passed to buildPanelHeader.
    layer->registerGroupType("signoffsPanel",
                             [](const std::shared_ptr<qvlLayerMaster>& m) -> std::shared_ptr<qvlUIGroup> {
                                 if (!viewerBehind(m)) return nullptr;
                                 return std::make_shared<qvlSignoffsListPanel>(m);
                             });
    layer->registerGroupType("signoffsHeader",
                             [](const std::shared_ptr<qvlLayerMaster>& m) -> std::shared_ptr<qvlUIGroup> {
                                 if (!viewerBehind(m)) return nullptr;
                                 return std::make_shared<qvlUIGroup>(m);
                             });
    // The earlier group goes first, since the new one takes the same id, by which getSignoffsPanel
    // looks it up.
    v->removeGroup("signoffs");

    // A null image is a normal case: the panel is still built, with the line for no sign-offs, an
    // empty title and the summary "None".
    const ProofImage* image = v->currentProofImage;
    const std::vector<SignoffRow> rows = image ? signoffRows(*image) : std::vector<SignoffRow>();
    const auto panel = std::dynamic_pointer_cast<qvlSignoffsListPanel>(
        v->createGroupFromMarkup(signoffsPanelMarkup(rows), true));
    if (!panel) return;

    std::string summary = image ? image->getTotalSignoffStatus() : std::string();
    if (summary.empty()) summary = translateString("None");
    const std::string summaryBox =
        "<root><HBox x='100%-" + std::to_string(kPanelWidth - 10) + "' y='" + std::to_string(kSummaryY) +
        "' width='" + std::to_string(kPanelWidth - 20) +
        "' height='28' cornerSize='4' shadow='off' color='rgba(20%,20%,20%,100%)'/>" +
        textFieldMarkup("text", "8", 4, "100%-16", 20, "white", 13, "bold",
                        translateString("Sign-off status:") + " " + summary) +
        "</root>";
    const std::string title = image ? image->name : std::string();
    const std::string header =
        "<root>" + panelObject64("rect", "signoffSummary", summaryBox) +
        v->buildPanelHeader("signoffsHeader", kPanelWidth, kHeaderHeight, title, "signoffs") + "</root>";
    panel->header = v->createGroupFromMarkup(header, true);
    // The header is attached before this call, which sets the lock button only when the panel has
    // one; layout follows once header and background are in place.
    applyPanelsLock(*v, *panel, "signoffs");
    panel->createBackground();
    panel->requestLayout();
    v->layoutPanels();
    debugOutput("signoffs panel: " + std::to_string(rows.size()) + " sign-offs listed\n");
}

void SignoffsPanelsPort::buildPanel(const std::string& name)
{
    // Requests for other names are left alone, in step with hasPanel.
    if (name == "signoffs") myFeature->createSignoffsPanel();
}

} // namespace orvane
