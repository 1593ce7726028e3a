// The server's print processes (Base64 XML in the preferences and in a proof
// image's "printProcesses") through the curve editor's load, store and
// write-back: every key reloaded into an image's copy, its curve stored back
// as the editor stores it, the list written and read again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "CloseStderr.h"
#include "channels/ChannelsFeatures.h"
#include "channels/curves/PrintProcessEditor.h"
#include "foundation/Base64.h"
#include "session/PrintProcess.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"
#include "viewer/Viewer.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    static const std::shared_ptr<qvlViewer> viewer = makeSharedViewer(makeSharedViewerInstance("fuzz"));
    static const ChannelsParts parts = makeChannelsParts(viewer);
    viewer->setParameters(std::make_shared<ViewerParameters>());
    viewer->proofParameters()->defaultPrintProcess = "Standard";
    const std::string xml(reinterpret_cast<const char*>(data), size);
    viewer->proofParameters()->serverPrefs.printProcesses = parsePrintProcesses(base64Encode(xml), "Standard");
    PrintProcessList& stored = viewer->proofParameters()->serverPrefs.printProcesses;

    auto image = std::make_unique<ProofImage>();
    image->proofImageID = 1;
    viewer->proofParameters()->images.push_back(std::move(image));
    ProofImage& proof = *viewer->proofParameters()->images.back();
    viewer->currentProofImage = &proof;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        proof.printProcess.copyFrom(stored[i]);
        parts.editor->reloadProcessCurves(proof.printProcess, "*");
        for (const std::string& key : proof.printProcess.getChannelNames()) {
            const std::vector<CurvePoint> points = proof.printProcess.getChannelCurve(key);
            std::vector<float> xs, ys;
            for (const CurvePoint& p : points) {
                xs.push_back(p.x);
                ys.push_back(p.y);
            }
            (void)storeChannelCurve(*viewer, proof, key, xs, ys);
            bool finite = true;
            for (const CurvePoint& p : points) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
            // Finite points give a finite table, whatever their order.
            if (finite)
                for (float v : computeProcessLuts(points))
                    if (!std::isfinite(v)) __builtin_trap();
        }
        stored.update(proof.printProcess);
    }
    // What the editor stores reads back to the same processes.
    const PrintProcessList again = parsePrintProcesses(writePrintProcessesXml(stored), "Standard");
    if (again.size() != stored.size()) __builtin_trap();
    viewer->currentProofImage = nullptr;
    viewer->setParameters(nullptr);
    return 0;
}
