#pragma once

// The fixture the widget tests share: a "Viewer" instance that is the
// current and the web-service instance, the drawn resources, no open widgets
// and no queued page queries afterwards.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "colour/DisplayList.h"
#include "foundation/Folders.h"
#include "platform/GLContext.h"
#include "session/AsyncCalls.h"
#include "session/SessionServices.h"
#include "shell/ViewerInstance.h"
#include "ui/UiStartup.h"
#include "widgets/WidgetsManager.h"

namespace orvane::test {

class WidgetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        installUiArea();
        resetViewerInstancesForTest();
        setViewerResourcesFolder(ORVANE_VIEWER_RESOURCES);
        instance = createViewerInstance("Viewer");
        setCurrentViewerInstance(instance);
        // The web-service answers reach the widgets through the session model, as the start-up wires it.
        setWebServiceViewerInstance(instance);
        setViewerInstanceSource([] { return ViewerInstanceRef(getWebServiceViewerInstance()); });
        getDisplayList().refresh(true);
        clearAsyncCallQueue();
    }
    void TearDown() override
    {
        for (const FloatingWidgetRef& widget : widgetsManager::instance().widgets()) widget->close();
        clearAsyncCallQueue();
        setPageScriptRunner({});
        setMessageBoxHandler({});
        setViewerInstanceSource({});
        platform::releaseGLCurrent();
        instance.reset();
        resetViewerInstancesForTest();
    }

    /// The main thread's pass for the widgets: deferred actions, redraws, windows.
    void mainThreadPass()
    {
        for (const auto& master : std::vector(instance->layerMasters())) master->runDelayedActions();
        for (const auto& master : std::vector(instance->layerMasters())) master->flushDisplayRequest();
        widgetsManager::instance().pumpWindows();
    }

    std::shared_ptr<qvlViewerInstance> instance;
};

} // namespace orvane::test
