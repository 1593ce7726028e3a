// The server's replies to the colour-library widgets: libraries, substrates,
// favourite profiles, preferences, companies and Lab values, Base64 or as
// they come, through the widgets' readers and list fills. No window system,
// no GL. Every widget builds its white-point wheel's picture on each list
// fill, which makes this slow: library_replies takes the readers alone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CloseStderr.h"
#include "FuzzWidgets.h"
#include "foundation/Base64.h"
#include "session/SessionServices.h"
#include "shell/ViewerInstance.h"
#include "widgets/libraries/ColorLibraryWidgets.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::closeTargetStderr(argc, argv);
    // Scripts for the page go nowhere.
    setPageScriptRunner([](const std::string&) { return true; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > (1u << 16)) return -1;
    static const std::shared_ptr<qvlViewerInstance> instance = createViewerInstance("Viewer");
    installUiArea();
    const unsigned char pick = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string reply = (pick & 0x80) ? text : base64Encode(text);

    std::shared_ptr<colorsListWidget> widget;
    switch (pick % 3) {
    case 0: widget = std::make_shared<fuzz::OnFakeWindow<colorsListWidget>>(instance); break;
    case 1: {
        auto papers = std::make_shared<fuzz::OnFakeWindow<papersListWidget>>(instance);
        papers->setSubstrateMode(pick & 8);
        widget = papers;
        break;
    }
    default: widget = std::make_shared<fuzz::OnFakeWindow<whitePointWidget>>(instance); break;
    }
    widgetsManager::instance().addWidget(widget);
    if (auto* onWindow = dynamic_cast<fuzz::OnFakeWindow<colorsListWidget>*>(widget.get()))
        onWindow->attach("colors", fuzz::FuzzWidgets::kWidgetHandle);
    else if (auto* papers = dynamic_cast<fuzz::OnFakeWindow<papersListWidget>*>(widget.get()))
        papers->attach("papers", fuzz::FuzzWidgets::kWidgetHandle);
    else if (auto* whitePoint = dynamic_cast<fuzz::OnFakeWindow<whitePointWidget>*>(widget.get()))
        whitePoint->attach("whitePoint", fuzz::FuzzWidgets::kWidgetHandle);
    widget->setSelectedCompanyId((pick & 16) ? 5 : 0);
    widget->buildUI();
    widget->requestAsyncData(pick & 32 ? 1 : 0);
    static const char* const actions[] = {"getAsyncDataReturn", "getAsyncDataReturn", "getAsyncServerPrefsDataReturn",
                                          "getAsyncCompaniesXmlReturn", "getAsyncColorLABValueReturn"};
    (void)widget->handleAction(actions[(pick >> 1) % 5], {reply});
    (void)widget->handleAction("getAsyncDataReturn", {reply});
    widget->close();
    return 0;
}
