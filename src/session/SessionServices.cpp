#include "session/SessionServices.h"

#include "foundation/ApplicationServices.h"

#include <cstdio>
#include <mutex>

namespace orvane {
namespace {

// One lock for the slots: they are set once at start-up and read from the
// page callbacks and the task threads. A call copies the slot and runs it
// unlocked, so a slot may call back into this file.
std::mutex& slotMutex()
{
    static std::mutex mutex;
    return mutex;
}

template <class T>
T& slot()
{
    static T value;
    return value;
}

template <class T>
T copySlot()
{
    std::lock_guard lock(slotMutex());
    return slot<T>();
}

template <class T>
void setSlot(T value)
{
    std::lock_guard lock(slotMutex());
    slot<T>() = std::move(value);
}

using ViewerSource = std::function<ViewerInstanceRef()>;

} // namespace

void setPageScriptRunner(PageScriptRunner runner)
{
    setSlot(std::move(runner));
}

bool runPageScript(const std::string& script)
{
    if (script.empty()) return true;
    PageScriptRunner runner = copySlot<PageScriptRunner>();
    if (!runner) return false;
    return runner(script);
}

void setViewerInstanceSource(std::function<ViewerInstanceRef()> source)
{
    setSlot<ViewerSource>(std::move(source));
}

ViewerInstanceRef currentViewerInstance()
{
    ViewerSource source = copySlot<ViewerSource>();
    return source ? source() : ViewerInstanceRef();
}

void setWidgetFactory(WidgetFactory factory)
{
    setSlot(std::move(factory));
}

AsyncWidgetRef createWidgetOfKind(const ViewerInstanceRef& viewer, const std::string& kind, int a, int b)
{
    WidgetFactory factory = copySlot<WidgetFactory>();
    return factory ? factory(viewer, kind, a, b) : AsyncWidgetRef();
}

void setMessageBoxHandler(MessageBoxHandler handler)
{
    setSlot(std::move(handler));
}

void showMessageBox(const std::string& title, const std::string& message)
{
    MessageBoxHandler handler = copySlot<MessageBoxHandler>();
    if (handler) handler(title, message);
    else std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
}

void setLanguageFileLoader(LanguageFileLoader loader)
{
    setSlot(std::move(loader));
}

void loadSessionLanguage(const std::string& language)
{
    LanguageFileLoader loader = copySlot<LanguageFileLoader>();
    if (loader)
        loader(language);
    else
        loadLanguageFile(language);
}

} // namespace orvane
