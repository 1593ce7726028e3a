#pragma once

// The measurement panel's markup: the panel's background, its "Lab:" strip,
// the type radio, the instrument, spot and certification sections, the two
// value boxes, the group document that carries them, and the patch strip.
// Every label is translated; channel names and other outside text enter the
// markup escaped.
//
// Threads: pure functions (translateString reads the program's strings).

#include <array>
#include <string>
#include <vector>

namespace orvane {

class qvlImg;
struct measSession;

/// One spot channel as the spot selector lists it.
struct measSpotEntry {
    int channel = -1;
    std::string name;
    /// The channel's display colour, 0 to 255 a channel.
    std::array<float, 3> rgb{0, 0, 0};
};
/// The image's spot channels with their "R", "G", "B" colours; nothing when
/// the channel names and the colour maps differ in number.
std::vector<measSpotEntry> imageSpotEntries(const qvlImg& image);

/// Each returns one markup document per object, in the order the panel
/// builder names them.
std::vector<std::string> buildSensorSection(const std::string& x, const std::string& y, const std::string& group);
std::vector<std::string> buildSpotSection(const std::string& x, const std::string& y,
                                          const std::vector<measSpotEntry>& spots, const std::string& group);
std::vector<std::string> buildCertifySection(const std::string& x, const std::string& y, const std::string& group);

/// A rect document with one button: the position, its click action and the
/// translated label; `enabled` -1 writes no enabled attribute.
std::string measButtonDocument(const std::string& x, int y, bool visible, int enabled, const std::string& onClick,
                               const std::string& label, const std::string& fieldId = "text");

std::string measBackgroundDocument(const std::string& color);
std::string measLabInfoDocument();
std::string measValueBoxDocument(bool measured);
/// The "Certification" / "Spots Adjustment" radio, "MeasTypeRadio".
std::string measTypeRadioDocument(bool certificationMode);

/// The pieces of the panel's group document, in their places.
struct measPanelPieces {
    std::vector<std::string> sensor, spot, certify;
    bool certificationMode = true;
    std::string backgroundColor;
};
/// The ids of the panel's objects in the document's order.
const std::vector<std::string>& measPanelObjectIds();
std::string measPanelDocument(const measPanelPieces& pieces);

/// The strip's cells {top, left, bottom, right}: the set's `setCount`
/// patches in a grid, then the image's spots 20 units lower; nothing for a
/// set without patches.
std::vector<std::array<double, 4>> patchStripCells(int setCount, int patchCount, int stripWidth);
/// The strip of the session's patches; empty without a set, or for a set
/// without patches.
std::string buildPatchStrip(const measSession& session);

} // namespace orvane
