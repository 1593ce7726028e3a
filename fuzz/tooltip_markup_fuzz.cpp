// Tooltips show markup that layer items and panels build from server data:
// any bytes must parse (or fall back to the error text) and lay their runs
// out (any widths, offsets, alignments, endless words), without OpenGL.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CloseStderr.h"
#include "shell/ViewerInstance.h"
#include "ui/text/Fonts.h"
#include "ui/widgets/Tooltip.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    orvane::fuzz::closeTargetStderr(argc, argv);
    viewerModeSwitches().viewerModeFlag = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 14)) return -1; // a wrapped run is quadratic in its length
    const std::string markup(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto tip = std::make_shared<qvlTooltip>(nullptr);
    tip->setWrap(data[0] & 1);
    tip->mTextInset = data[0] >> 4;
    tip->parseMarkup(markup);
    tip->readBoxSize();
    (void)tip->scaledBox();
    (void)tip->layoutRuns(getCachedFont(10, false, false));
    return 0;
}
