// Action texts reach a widget from its controls and, with the page's
// replies inside them, from the server: any text must be split and handled
// (or refused) by the strip and a plain widget without a fault. No window
// system, no GL.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CloseStderr.h"
#include "FuzzWidgets.h"
#include "shell/ViewerInstance.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::shared_ptr<qvlViewerInstance> instance = createViewerInstance("Viewer");
    fuzz::FuzzWidgets widgets(instance);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Each line one action, to the strip or the widget by its first byte.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const bool toStrip = !line.empty() && (static_cast<unsigned char>(line[0]) & 1);
        const auto& target = toStrip ? static_cast<const floatingWidget&>(*widgets.strip)
                                     : static_cast<const floatingWidget&>(*widgets.widget);
        if (const auto window = target.getWindow()) widgetUIActionCallback(window.get(), line);
        start = end + 1;
    }
    return 0;
}
