#pragma once

// The viewer's UI action callback: every action string the viewer's UI
// objects post, and the internal actions other parts queue, reach it on the
// view's UI thread (LayerMaster.h). The list widgets' actions go first, then fifteen viewer-wide
// actions, then the feature handlers in a fixed order (the first that takes
// the action ends it), last the panel and thumbnail-filter actions. Anything
// else is consumed silently.

#include <memory>
#include <string>

namespace orvane {

class qvlViewer;

/// x and y reach only the command handler (the deferred queue gives 0, 0).
void viewerActionRouter(const std::shared_ptr<qvlViewer>& viewer, const std::string& action, int x, int y);

/// The action the router is handing out on this thread, as posted ("" outside
/// one): for handlers whose argument is one text that may hold commas.
const std::string& routedActionText();
/// The text between the action's first "(" and its last ")" as it stands;
/// "" without them.
std::string wholeActionArgument(const std::string& action);

} // namespace orvane
