/*
 * Builds alert boxes as nested markup: each piece of the dialog is a small document of its own,
 * base64-encoded into an object of one group document, which the layout then turns into live
 * objects. The two show calls differ in how they split the message and grow the height; both fill
 * an AlertDialogRequest and end in buildAlertDialog. That call moves itself to the UI thread when
 * needed, leaves an open dialog of the same id alone, registers the object types the markup names,
 * and only then places and creates the group.
 */
#include "documents/AlertDialog.h"

#include <algorithm>
#include <sstream>

#include "documents/ImagesLayout.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"
#include "markup/UIObjectsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIScale.h"
#include "ui/widgets/TitleBar.h"

namespace orvane {

namespace {

// A line's text field, 18 high; given the `room` down to the button strip,
// it takes that room to wrap in, its first row where the 18-high one sits.
std::string lineText(const std::string& line, int room = 0)
{
    constexpr int kHeight = 18, kCentredTop = 5; // (18 + two margins of 2 - the 12 face) / 2
    // The wrapping field needs a room of at least 24, since 5 go to the inset and more than 18
    // must remain. A room of 60 gives a field at y 20, 55 high; a room of 0 falls through to the
    // one-row field.
    if (room - kCentredTop > kHeight)
        return "<textField multiline='true' centerVertically='false' x='0' y='" + std::to_string(15 + kCentredTop) +
               "' width='100%' height='" + std::to_string(room - kCentredTop) +
               "' align='center' color='white' fontSize='12' text='" + escapeAttribute(line) + "'/>";
    return "<textField multiline='true' x='0' y='15' width='100%' height='18' align='center' color='white' "
           "fontSize='12' text='" +
           escapeAttribute(line) + "'/>";
}

std::string buttonLabel(const std::string& label)
{
    return "<textField id='label' y='0' height='15' margin='0' width='100%' align='center' color='white' "
           "fontSize='13' text='" +
           escapeAttribute(label) + "'/>";
}

std::string button(int x, int y, const std::string& action, const std::string& label)
{
    // The 95 width fits the spacing the group document uses: buttons at W - 100 and W - 200 leave
    // a gap of 5 at the right edge and 5 between them. The action is escaped because it sits
    // inside a quoted attribute.
    std::ostringstream o;
    o << "<root>" << "<VBox x='" << x << "' y='" << y << "' onClick='" << escapeAttribute(action)
      << "' width='95' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
         "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'/>"
      << buttonLabel(label) << "</root>";
    return o.str();
}

std::string shortLine(int X, int Y, int W, const std::string& line, int room)
{
    // The box is fully transparent and only places the text; the visible panel behind every line
    // is the first line's box.
    std::ostringstream o;
    o << "<root>" << "<HBox x='" << X + 5 << "' y='" << Y << "' width='" << W - 10
      << "' height='20' align='top' spacing='4' cornerSize='0' shadow='off' shadowSize='0' "
         "color='rgba(20%,20%,20%,0%)' fadeEffect='false'></HBox>"
      << lineText(line, room) << "</root>";
    return o.str();
}

std::string object64(const std::string& prefix, const std::string& id, const std::string& content,
                     const std::string& type)
{
    // Base64 keeps the quotes and angle brackets of the inner document from ending the content
    // attribute. The prefix sets the group's objects apart, as they all carry the same id after
    // it.
    return "<object64 id='" + prefix + escapeAttribute(id) + "' needsAlignment='false' visible='true' content='" +
           base64Encode(content) + "' type='" + type + "'/>";
}

} // namespace

std::vector<std::string> splitAlertMessage(const std::string& message)
{
    // The result has at least one entry: an empty message gives one empty line, and "a\n\nb" gives
    // "a", "" and "b". showAlertDialog relies on this when it subtracts one from the size.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', start)) {
        lines.push_back(message.substr(start, at - start));
        start = at + 1;
    }
    lines.push_back(message.substr(start));
    return lines;
}

std::array<int, 2> alertDialogPosition(double viewW, double viewH, int width, int height, int x, int y,
                                       bool severalDisplays)
{
    // Only the pair -1, -1 asks for centring; with x -1 and y 50 the values are taken as they
    // stand.
    if (x != -1 || y != -1) return {x, y};
    const float halfW = float(viewW * 0.5), halfH = float(viewH * 0.5);
    // A 300 x 140 dialog in a 1600 x 900 view lands at 800 - 150 = 650 and 450 - 70 = 380. With
    // two displays x becomes 650 - 400 = 250, the middle of the left half.
    const int cx = severalDisplays ? int((halfW - float(width / 2)) - float(viewW * 0.25)) : int(halfW - float(width / 2));
    return {cx, int(halfH - float(height / 2))};
}

std::string alertDialogGroupDocument(const AlertDialogRequest& request, int X, int Y, const std::string& cancelLabel)
{
    // The default action names the group's id, so the id written in the groupBox below must stay
    // the same one.
    const std::string cancelBox = "cancelAlert(" + request.id + ")";
    const std::string okAction = request.okAction.empty() ? cancelBox : request.okAction;
    const std::string cancelAction = request.cancelAction.empty() ? cancelBox : request.cancelAction;
    // Tested on the request itself: "?" is not empty, so it would otherwise pass through as the
    // action of a real button.
    const bool noCancel = request.cancelAction == "?";
    const int W = request.width, H = request.height;
    const std::vector<std::string>& lines = request.lines;

    const std::string blocker =
        "<root><HBox mouseEventsOnInvisible='true' visibleBackground='false' x='0' y='0' width='100%' height='100%' "
        "color='rgba(0%,0%,0%,0%)' fadeEffect='false'></HBox></root>";
    std::ostringstream main;
    main << "<root>" << "<HBox visible='true' x='" << X << "' y='" << Y << "' width='" << W << "' height='" << H
         << "' align='top' spacing='4' cornerSize='0' shadow='on' shadowSize='10' color='rgba(25%,25%,25%,90%)' "
            "borderColor='white' fadeEffect='false'></HBox>"
         << "<titleBar hideButton='false' draggable='false' text='" << escapeAttribute(request.title)
         << "' x='0' y='0' width='100%' height='28' align='left' spacing='4' background='rgba(10%,10%,10%,90%)' "
            "color='rgba(90%,90%,90%,100%)'></titleBar>"
         << "</root>";
    // From a line's field (15 below its box) down to the button strip.
    const std::size_t shown = std::min<std::size_t>(lines.size(), 3);
    // The bottom limit is the top of the button strip, Y + H - 37. With H 140 and a single line,
    // that is (Y + 103) - (Y + 43) = 60. A result of 0 asks lineText for the one-row field.
    const auto room = [&](std::size_t line, int boxTop) {
        return request.lastLineWraps && line + 1 == shown ? (Y + H - 37) - (boxTop + 15) : 0;
    };
    std::string first, second, third;
    if (!lines.empty()) {
        std::ostringstream o;
        // This box is the panel for all the lines, so it spans the dialog's height and not just
        // one row.
        o << "<root>" << "<HBox x='" << X + 5 << "' y='" << Y + 28 << "' width='" << W - 10 << "' height='" << H - 40
          << "' align='top' spacing='4' cornerSize='0' shadow='off' shadowSize='0' color='rgba(20%,20%,20%,90%)' "
             "fadeEffect='false'></HBox>"
          << lineText(lines[0], room(0, Y + 28)) << "</root>";
        first = o.str();
    }
    // Rows start at 28, 48 and 68 below the top, a step of 20 that matches the 20 the show calls
    // add for each break. Change both together.
    if (lines.size() >= 2) second = shortLine(X, Y + 48, W, lines[1], room(1, Y + 48));
    if (lines.size() >= 3) third = shortLine(X, Y + 68, W, lines[2], room(2, Y + 68));
    std::ostringstream strip;
    strip << "<root>" << "<HBox x='" << X + 1 << "' y='" << Y + H - 37 << "' width='" << W - 2
          << "' height='36' shadow='off' color='rgba(10%,10%,10%,100%)'/>" << "</root>";

    const std::string& id = request.id;
    std::string doc = "<root>";
    doc += "<groupBox id='" + escapeAttribute(id) + "' priority='10' content='" + base64Encode(blocker) +
           "' type='alertDialog'/>";
    doc += object64("mainBox_", id, main.str(), "titledObject");
    // The first two line objects are written even when their line is missing, with empty content;
    // only the third is left out.
    doc += object64("msgBox_", id, first, "rect");
    doc += object64("msgBoxAlt_", id, second, "rect");
    if (lines.size() >= 3) doc += object64("msgBoxThird_", id, third, "rect");
    doc += object64("msgLowButton_", id, strip.str(), "rect");
    doc += object64("msgOKButton_", id, button(X + W - 100, Y + H - 31, okAction, request.okLabel), "rect");
    if (!noCancel)
        doc += object64("msgCancelButton_", id, button(X + W - 200, Y + H - 31, cancelAction, cancelLabel), "rect");
    doc += "</root>";
    return doc;
}

bool qvlUIObjectTitle::mouseLeftButton(bool down, const qvlViewPoint& event)
{
    // A true answer means the title bar took the click, and the box must not see it. Naming
    // qvlUIObjectRect passes over any handler that qvlUIObjectDialog may have.
    if (mTitleBar && mTitleBar->mouseLeftButton(down, event)) return true;
    return qvlUIObjectRect::mouseLeftButton(down, event);
}

// ---------------------------------------------------------------------------
// The layout's operations

int qvlImagesLayout::showAlertDialog(const std::string& message, const std::string& title, int width, int height,
                                     int x, int y, const std::string& okLabel, const std::string& okAction)
{
    std::vector<std::string> lines = splitAlertMessage(message);
    // Three lines on a height of 120 give 120 + 40 + 20 = 180. The size is read here because the
    // vector is moved into the request next.
    const int grownHeight = height + 20 * int(lines.size() - 1) + 20;
    // Every call shares one id, so while such an alert is open a further one is dropped by
    // buildAlertDialog.
    const AlertDialogRequest request{
        "alertDialogLast", std::move(lines), okAction, "?", title, width, grownHeight, x, y, okLabel};
    return buildAlertDialog(request);
}

int qvlImagesLayout::showAlertDialogWithActions(const std::string& id, const std::string& message,
                                                const std::string& okAction, const std::string& cancelAction,
                                                const std::string& title, int width, int height, int x, int y,
                                                const std::string& okLabel)
{
    // Its breaks grow it as showAlertDialog's do: 20 a break.
    const int grownHeight = height + 20 * int(std::count(message.begin(), message.end(), '\n'));
    // The message stays one entry with its breaks inside, and the final true lets it wrap. With
    // height 120 and two breaks the dialog is 160 high and the text has a room of 80.
    AlertDialogRequest request{id, {message}, okAction, cancelAction, title, width, grownHeight, x, y, okLabel, true};
    return buildAlertDialog(request);
}

int qvlImagesLayout::buildAlertDialog(const AlertDialogRequest& request)
{
    // Without a layer master the thread check, the duplicate check and the registration are all
    // skipped, and the group is still created from its markup.
    if (const std::shared_ptr<qvlLayerMaster> master = getUILayerMaster()) {
        // The dialog is the view's UI. A caller on another thread (a
        // download's end on the main loop while the viewer thread draws)
        // hands it to the view's UI thread, which builds it between frames.
        if (!master->onUIThread()) {
            // The task holds a copy of the request and only a weak reference to the layout, so a
            // layout destroyed before the task runs is left alone. The same method then runs again
            // from the top, duplicate check included.
            master->runOnUIThread([weak = LayoutDownloads::weak_from_this(), request] {
                if (const std::shared_ptr<LayoutDownloads> self = weak.lock())
                    (void)std::static_pointer_cast<qvlImagesLayout>(self)->buildAlertDialog(request);
            });
            // The 0 says nothing about whether a dialog appeared: queued, already open and built
            // all return it.
            return 0;
        }
        if (const auto layer = master->getUIObjectsLayer()) {
            // The open dialog stays: a second request of its id changes nothing.
            if (layer->getGroup(request.id)) return 0;
            // Both type names appear in the group document, so they must be known before
            // createGroupFromMarkup reads it.
            layer->registerObjectType("titledObject", [](const std::shared_ptr<qvlLayerMaster>& m) {
                return std::make_shared<qvlUIObjectTitle>(m, nullptr);
            });
            layer->registerGroupType("alertDialog", [](const std::shared_ptr<qvlLayerMaster>& m) {
                return std::make_shared<qvlAlertDialog>(m);
            });
        }
    }
    // The view is in window pixels, the dialog's place in markup units,
    // which the UI scale turns into pixels as they are drawn.
    const qvlRect view = getViewRect();
    // A scale of 0 or less counts as 1, which keeps the divisions below defined. At scale 2, a
    // view 1920 pixels wide is 960 units.
    const double scale = ui::uiScale() > 0 ? double(ui::uiScale()) : 1.0;
    const auto [X, Y] = alertDialogPosition(view.width() / scale, view.height() / scale, request.width, request.height,
                                            request.x, request.y, showsSeveralDisplays());
    createGroupFromMarkup(alertDialogGroupDocument(request, X, Y, translateString("CANCEL")));
    setGroupAttribute(request.id, "priority", "10");
    return 0;
}

} // namespace orvane
