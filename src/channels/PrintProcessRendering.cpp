/*
 * Turns the curves of a print process into one 256-entry table for each used channel and hands the
 * tables to an image document. applyPrintProcessToImage sets the tables first and then passes the
 * document a fingerprint of the process; reapplyPrintProcess does this for the viewer's selected
 * image and asks for a redraw.
 */
#include "channels/PrintProcessRendering.h"

#include <algorithm>
#include <functional>

#include "session/PrintProcess.h"
#include "session/ViewerParameters.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

constexpr const char* kProcessKeys[][2] = {{"C", "Cyan"}, {"M", "Magenta"}, {"Y", "Yellow"}, {"K", "Black"}};

} // namespace

std::string curveKeyOfChannel(const std::string& name)
{
    for (const auto& pair : kProcessKeys)
        if (name == pair[1]) return pair[0];
    return name;
}

std::string channelNameOfCurveKey(const std::string& key)
{
    for (const auto& pair : kProcessKeys)
        if (key == pair[0]) return pair[1];
    return key;
}

std::vector<qvlImg::TransferCurve> processTransferCurves(qvlImg& image, PrintProcess& process)
{
    const std::vector<std::string> names = image.channelNames;
    std::vector<qvlImg::TransferCurve> entries;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int position = int(i);
        // Unused channels are skipped without renumbering: i stays the channel's position in the
        // image, and the entry below is numbered from it.
        if (image.isChannelUnused(position)) continue;
        std::vector<CurvePoint> points = process.getChannelCurve(curveKeyOfChannel(names[i]));
        if (points.empty() && isImageSpotChannel(image, position, names[i])) points = process.getChannelCurve("Spots");
        if (points.empty()) points = process.getChannelCurve("All");
        qvlImg::TransferCurve entry;
        // A channel without a curve gets the identity, so that a process
        // without curves takes back what an earlier one set.
        std::vector<float> table = computeProcessLuts(points);
        // Any other table size is replaced by the identity, x to x for 0 to 255, so exactly 256
        // entries are copied below.
        if (table.size() != 256) {
            table.resize(256);
            for (std::size_t x = 0; x < 256; ++x) table[x] = float(x);
        }
        // Channels count from 1; the document picks the table its renderer reads.
        entry.primary = position < 4 ? position + 1 : -1;
        // Position 3 gives primary 4 and extra 4, while position 4 gives primary -1 and extra 5.
        entry.extra = position + 1;
        std::copy(table.begin(), table.end(), entry.curve.begin());
        entries.push_back(entry);
    }
    return entries;
}

std::string processFingerprint(const PrintProcess& process)
{
    std::string curves;
    // Each key goes in with its text, so moving a curve from one channel to another changes the
    // hashed string too.
    for (const auto& [key, text] : process.curves) curves += key + "=" + text + ";";
    return process.getDescription(false) + "#" + std::to_string(std::hash<std::string>{}(curves));
}

void applyPrintProcessToImage(const std::shared_ptr<qvlImg>& image)
{
    if (!image) return;
    const std::shared_ptr<qvlImagesLayout> layout = image->owner.lock();
    ProofImage* proof = layout ? findProofImageById(layout->getViewerParameters(), image->proofImageId) : nullptr;
    if (!proof) return;
    const std::vector<qvlImg::TransferCurve> entries = processTransferCurves(*image, proof->printProcess);
    image->setTransferCurves(entries);
    image->onPrintProcessChanged(processFingerprint(proof->printProcess));
}

void reapplyPrintProcess(qvlViewer& viewer)
{
    const std::shared_ptr<qvlImg> image = viewer.getSelected();
    if (!image) return;
    applyPrintProcessToImage(image);
    viewer.requestRedraw();
}

} // namespace orvane
