// Window messages reach the widget window procedure from the window system:
// any sequence (destroys and closes in the middle included) must leave the
// widgets and the list in order. Each record is five bytes: the message (an
// index into the codes below), then the low and high bytes of x and y. No
// window system, no GL.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "CloseStderr.h"
#include "FuzzWidgets.h"
#include "platform/NativeWindow.h"

using namespace orvane;

namespace {

constexpr unsigned kMessages[] = {
    platform::kMessageDestroy,   platform::kMessageMove,          platform::kMessageSize,
    platform::kMessagePaint,     platform::kMessageEraseBackground, platform::kMessageGetMinMaxInfo,
    platform::kMessageKeyDown,   platform::kMessageKeyUp,         platform::kMessageChar,
    platform::kMessageMouseMove, platform::kMessageLeftButtonDown, platform::kMessageLeftButtonUp,
    platform::kMessageRightButtonDown, platform::kMessageMouseLeave, platform::kMessageClose,
    platform::kMessageTimer,
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::shared_ptr<qvlViewerInstance> instance = createViewerInstance("Viewer");
    fuzz::FuzzWidgets widgets(instance);
    for (std::size_t at = 0; at + 5 <= size; at += 5) {
        const unsigned message = kMessages[data[at] % std::size(kMessages)];
        const platform::WindowHandle handle =
            (data[at] & 0x80) ? fuzz::FuzzWidgets::kStripHandle : fuzz::FuzzWidgets::kWidgetHandle;
        const std::uint16_t x = std::uint16_t(data[at + 1] | data[at + 2] << 8);
        const std::uint16_t y = std::uint16_t(data[at + 3] | data[at + 4] << 8);
        platform::MinMaxInfo limits;
        const std::intptr_t lParam = message == platform::kMessageGetMinMaxInfo
                                         ? reinterpret_cast<std::intptr_t>(&limits)
                                         : std::intptr_t(std::uint32_t(x) | std::uint32_t(y) << 16);
        // Key messages carry their code in wParam: the low byte of x.
        const std::uintptr_t wParam = message == platform::kMessageSize ? std::uintptr_t(data[at + 2] & 1)
                                                                         : std::uintptr_t(data[at + 1]);
        widgetWndProc(handle, message, wParam, lParam);
    }
    return 0;
}
