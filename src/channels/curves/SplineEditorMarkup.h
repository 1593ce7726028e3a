#pragma once

// The curve editor's group document and the entries of the process choosers.
// Every text reaches the markup through the writer's escaping.
//
// Stateless; its callers' thread, the view's UI thread (the writer's id
// counters are atomics).

#include <string>
#include <vector>

namespace orvane {

class qvlViewer;

/// The ids of the channel list's labels: "All channels" → "All", "Cyan" →
/// "C", "Magenta" → "M", "Yellow" → "Y", "Black" → "K", "Spot Colors" →
/// "Spots", any other label → itself.
std::vector<std::string> channelItemIds(const std::vector<std::string>& labels);

/// The channel list's labels of the viewer's current image: "All channels",
/// its used channels (process channels only for a real-CMYK image), "Spot
/// Colors" once before the first spot channel.
std::vector<std::string> splineEditorChannelLabels(qvlViewer& viewer);

/// The "splineEditor" group document.
std::string splineEditorMarkup(const std::vector<std::string>& channelLabels, const std::string& title,
                               const std::string& x, const std::string& y, int width, int height);

/// The process combo's entries: "<default> (Default)", a separator, the
/// server's processes, and with "CanEditSourceProfile" a separator and
/// "Edit Process..." (withEdit) and "New Process..." (withNew).
void buildPrintProcessItems(qvlViewer& viewer, std::vector<std::string>& labels, std::vector<std::string>& values,
                            std::vector<std::string>& tags, bool withNew, bool withEdit);

} // namespace orvane
