#pragma once

namespace orvane {

/// Puts the sign-offs panel into every new viewer through the viewer's
/// feature registry. The program's start-up calls it once; tests call it too.
void installPanelsArea();

} // namespace orvane
