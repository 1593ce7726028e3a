/*
 * Builds the curve editor's group document as text and the entries of the process choosers, from
 * the viewer's image, proof parameters, server preferences and role. The channel list takes two
 * steps: labels are made from the current image, then each label is turned into the id stored
 * beside it, so both steps must run under the same translations. The document is written through
 * one uiBuilder, with the group first and finish() last, and small helpers translate the button
 * and toggle captions on the way. Nothing is kept between calls: results are returned or appended
 * to the caller's vectors.
 */
#include "channels/curves/SplineEditorMarkup.h"

#include <cctype>

#include "channels/PrintProcessRendering.h"
#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "markup/MarkupWriter.h"
#include "session/RolePermissions.h"
#include "session/ServerPrefs.h"
#include "session/ViewerParameters.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

// Makes channel names comparable without regard to case. The cast matters because std::tolower is
// undefined for a negative char, which a byte of a non-ASCII name can be.
std::string lowered(std::string text)
{
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes the caption untranslated and translates it here. x and y are layout expressions such as
// "100%-85", which keep a button at its distance from the right or bottom edge whatever size the
// box has.
void textButton(uiBuilder& b, const std::string& id, const std::string& x, const std::string& y, int width,
                int height, const std::string& caption, int size, bool enabled, const std::string& action)
{
    b.addTextButton(enabled, id, action, false, true, x, y, width, height, translateString(caption), 0, size, "white",
                    false);
}

void toggle(uiBuilder& b, const std::string& id, const std::string& y, int width, const std::string& caption,
            bool selected, const std::string& action)
{
    uiToggleButtonParams t;
    t.id = id;
    t.selected = selected;
    t.onClick = action;
    t.x = "10";
    t.y = y;
    t.width = width;
    t.height = 28;
    t.hasLabel = true;
    // The label's id follows from the toggle's, e.g. "autoApplyFlexoCurve" gives
    // "autoApplyFlexoCurveLabel", so renaming a toggle renames its label too.
    t.labelId = id + "Label";
    t.labelText = translateString(caption);
    t.labelX = 36;
    t.labelFontSize = 13;
    t.labelColor = "white";
    b.addToggleButton(t);
}

} // namespace

std::vector<std::string> channelItemIds(const std::vector<std::string>& labels)
{
    // The headings are recognised by their translated text, because that is how the labels were
    // written. Labels made under another language would fall through to curveKeyOfChannel() and no
    // longer count as headings.
    const std::string all = translateString("All channels"), spots = translateString("Spot Colors");
    std::vector<std::string> ids;
    for (const std::string& label : labels) {
        if (label == all)
            ids.push_back("All");
        else if (label == spots)
            ids.push_back("Spots");
        else
            ids.push_back(curveKeyOfChannel(label));
    }
    return ids;
}

std::vector<std::string> splineEditorChannelLabels(qvlViewer& viewer)
{
    std::vector<std::string> labels{translateString("All channels")};
    const std::shared_ptr<qvlImg> image = viewer.getSelected();
    if (!image) return labels;
    const std::vector<std::string> names = image->channelNames;
    bool spotsAdded = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The index in the image's full channel list: skipped channels still count. With channel 1
        // unused, the next one is position 2, not 1.
        const int position = int(i);
        if (image->isChannelUnused(position)) continue;
        // Tested after the unused check, so an unused spot channel does not bring up the heading.
        if (!spotsAdded && isImageSpotChannel(*image, position, names[i])) {
            labels.push_back(translateString("Spot Colors"));
            spotsAdded = true;
        }
        const std::string n = lowered(names[i]);
        // Outside real CMYK a channel is dropped only if it both sits in the first four positions
        // and bears a process name: "Cyan" at position 0 goes, "Varnish" at 2 and "Black" at 5
        // stay.
        if (!image->isRealCMYK && position < 4 && (n == "cyan" || n == "magenta" || n == "yellow" || n == "black"))
            continue;
        labels.push_back(names[i]);
    }
    return labels;
}

// The list hangs from the top edge and the buttons from the bottom one. The list ends at 35 + 190
// = 225 and RESET CHANNEL starts at height - 115, so they meet at a height of 340. In the bottom
// strip APPLY ends at 140 + 80 = 220 and RENAME starts at width - 400, so the strip needs a width
// of 620.
std::string splineEditorMarkup(const std::vector<std::string>& channelLabels, const std::string& title,
                               const std::string& x, const std::string& y, int width, int height)
{
    uiBuilder b;
    uiGroupParams group;
    group.id = "splineEditor";
    group.type = "splineEditor";
    group.box.x = x;
    group.box.y = y;
    group.box.width = std::to_string(width);
    group.box.height = std::to_string(height);
    group.box.color = "rgba(40%,40%,40%,100%)";
    group.box.visible = true;
    group.box.mouseEventsOnInvisible = false;
    group.slightlyTransparentBackground = false;
    b.writeGroup(group);

    b.addClickableRect(true, "", "0", "100%-28", "100%", "28", "rgba(25%,25%,25%,100%)", "", false, 0);
    b.addLabel(true, "leftInfo", "100%-50", "100%-70", "40", "16", "100", 0, 14, "white", "rgba(0%,0%,0%,0%)",
               "center", false);
    b.addLabel(true, "leftPercent", "100%-50", "100%-55", "40", "16", "100", 0, 11, "cyan", "rgba(0%,0%,0%,0%)",
               "center", false);

    uiListViewParams list;
    list.id = "channelsSelection";
    list.groupName = "splineEditor";
    list.x = "10";
    list.y = "35";
    list.width = "200";
    list.height = "190";
    list.itemHeight = 20;
    list.fontSize = 12;
    list.color = "rgba(70%,70%,70%,100%)";
    list.itemColor = "rgb(25%,25%,25%)";
    list.itemColorAlt = "rgb(35%,35%,35%)";
    list.textColor = "rgb(50%,50%,50%)";
    list.labels = channelLabels;
    // Derived from the same vector as the labels, which keeps entry i of both lists the same
    // channel.
    list.data = channelItemIds(channelLabels);
    list.changedSelectionAction = "flexoEditorChannelsSelectionChanged";
    b.addListView(list);

    toggle(b, "curveLookLinear", "100%-60", 64, "REAL CURVE", false, "toggleFlexoCurveLookLinear()");
    textButton(b, "linearizeCurrentCurve", "10", "100%-115", 200, 23, "RESET CHANNEL", 11, true,
               "linearizeCurrentFlexoCurve()");
    textButton(b, "linearizeCurve", "10", "100%-85", 200, 23, "RESET PROCESS", 11, true, "linearizeFlexoCurve()");
    // Starts selected, which goes with the APPLY button below starting disabled; the two initial
    // states belong together.
    toggle(b, "autoApplyFlexoCurve", "100%-28", 32, "AUTO APPLY", true, "toggleAutoApplyFlexoCurve()");
    textButton(b, "applyFlexoCurve", "140", "100%-25", 80, 23, "APPLY", 13, false, "applyFlexoCurve()");
    textButton(b, "renameFlexoProcess", "100%-400", "100%-25", 75, 23, "RENAME", 13, true, "renameFlexoProcessStart()");
    textButton(b, "deleteFlexoProcess", "100%-320", "100%-25", 75, 23, "DELETE", 13, true,
               "deleteCurrentFlexoProcess()");
    // Disabled at first: there is nothing to save until the dialog's markModified() has been told
    // of a stored curve.
    textButton(b, "upload2Server", "100%-240", "100%-25", 75, 23, "SAVE", 13, false, "uploadFlexoProcess2Server()");
    textButton(b, "cancelFlexoCurve", "100%-85", "100%-25", 75, 23, "CANCEL", 13, true, "cancelFlexoProcessEdit()");

    uiTitleBarParams bar;
    bar.text = title;
    bar.background = "rgba(10%,10%,10%,80%)";
    bar.color = "rgba(90%,90%,90%,100%)";
    b.addTitleBar(bar);

    b.addRenameBox("renameEditBox", "0", "0", "100%", std::to_string(height), "rgba(30%,30%,30%,80%)", 300, 100,
                   "rgba(10%,10%,10%,100%)", "renameEdit", 260, translateString("Rename Process and Press OK"),
                   "Process #999", 12, translateString("OK"), "renameFlexoProcessDone()", false);
    b.addClickableRect(true, "mask", "0", "0", "100%", "100%", "rgba(30%,30%,30%,40%)", "", false, 0);
    b.finish();
    return b.documentText();
}

// Appends without clearing. Each entry adds one element to all three vectors, so vectors of equal
// length stay equal and index i is the same entry in each; a new entry must push to all three.
void buildPrintProcessItems(qvlViewer& viewer, std::vector<std::string>& labels, std::vector<std::string>& values,
                            std::vector<std::string>& tags, bool withNew, bool withEdit)
{
    const ViewerParameters* proof = viewer.proofParameters();
    const std::string defaultName = proof ? proof->defaultPrintProcess : std::string();
    labels.push_back(defaultName + " " + translateString("(Default)"));
    // A fixed value instead of the default's name, so this choice stays distinct from a server
    // process that has the same name.
    values.push_back("_ProjectDefault_");
    tags.push_back("");
    labels.push_back(translateString(""));
    values.push_back("");
    tags.push_back("listItemSeparation");
    if (const ServerPrefs* prefs = viewer.getServerPrefs())
        for (const PrintProcess* process : prefs->printProcesses.entries()) {
            labels.push_back(process->getDescription(false));
            values.push_back(process->getDescription(false));
            tags.push_back("colorTag:Grey");
        }
    const RolePermissions* role = viewer.getRolePermissions();
    // A missing role counts as no permission, and the list then ends with the server's processes.
    if (!role || !role->CanEditSourceProfile) return;
    labels.push_back("");
    values.push_back("");
    tags.push_back("listItemSeparation");
    if (withEdit) {
        labels.push_back(translateString("Edit Process..."));
        // The value stays untranslated while the label is translated, so whoever receives the
        // choice can compare it in any language.
        values.push_back("Edit Process...");
        tags.push_back("");
    }
    if (withNew) {
        labels.push_back(translateString("New Process..."));
        values.push_back("New Process...");
        tags.push_back("");
    }
}

} // namespace orvane
