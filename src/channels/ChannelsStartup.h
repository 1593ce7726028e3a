#pragma once

namespace orvane {

/// Puts the information panel and the print-process editor, and the panels
/// area's sign-offs panel, into every new viewer through the viewer's
/// feature registry. The program's start-up calls it once; tests call it too.
void installChannelsArea();

} // namespace orvane
