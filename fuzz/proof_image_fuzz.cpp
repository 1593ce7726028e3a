// A proof image takes its profiles' addresses, paper colour and rendering
// intent from the proof description the server sends. The input is that
// description (viewer parameters); every image of it is read into an image
// document as the viewer does when it opens one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CloseStderr.h"
#include "SessionFuzz.h"
#include "documents/ImageDocument.h"
#include "documents/ImagesLayout.h"
#include "session/ViewerParameters.h"
#include "session/ViewerParmsReader.h"

namespace {

// The layout an image asks for its session; nothing else is used.
class SessionLayout : public orvane::qvlImagesLayout {
public:
    orvane::ViewerParameters* getViewerParameters(orvane::CallPlace) override { return session.get(); }
    std::unique_ptr<orvane::ViewerParameters> session;
};

// A profile address is the server's profile folder and a number: no part of
// the description but the server's address can reach it.
bool profileAddress(const std::string& url, const std::string& server, std::int32_t id)
{
    if (id <= 0) return url.empty();
    return url == server + "/Profiles/" + std::to_string(id) + ".icc";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    orvane::fuzz::closeTargetStderr(argc, argv);
    orvane::fuzz::quietSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    auto layout = std::make_shared<SessionLayout>();
    layout->session = std::make_unique<orvane::ViewerParameters>();
    if (!orvane::parseViewerParms(*layout->session, std::string(reinterpret_cast<const char*>(data), size), nullptr,
                                  nullptr))
        return 0;
    const std::string& server = layout->session->serverURL;
    int read = 0;
    for (const auto& proof : layout->session->images) {
        if (++read > 8) break;
        orvane::qvlImg image(layout);
        image.setProofImageId(proof->proofImageID);
        image.readProofImageProfiles();
        // The first image of an id is the one read.
        const orvane::ProofImage* first = orvane::findProofImageById(layout->session.get(), proof->proofImageID);
        if (!profileAddress(image.sourceProfileURL, server, first->srcProfID) ||
            !profileAddress(image.secondProfileURL, server, first->simProfID))
            __builtin_trap();
        if (image.renderingIntent < 0 || image.renderingIntent > 3) __builtin_trap();
        if (image.paperColor.name != first->paperColorName) __builtin_trap();
    }
    return 0;
}
