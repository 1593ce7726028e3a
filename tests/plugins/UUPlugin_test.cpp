/*
 * Tests UUPlugin's messages to the host, the attaching of data blocks, and the life of an
 * implementation behind its proxy. proxyFor takes a monitor proxy through the steps in order: host
 * callback, bundle path, manifest, open, setup. After a successful set-up both objects use the
 * implementation's data and parameter blocks, and a shut-down takes these from the proxy again.
 * The host and main callbacks are plain functions that record into globals, so a test has to reset
 * those before it counts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "PluginTestSupport.h"
#include "plugins/framework/UUPlugin.h"
#include "plugins/monitors/GenericMonitors.h"
#include "plugins/monitors/MonitorPlugins.h"

using namespace orvane;
using orvane::test::TraceCapture;

namespace {

struct HostLog {
    std::vector<int> messages;
};
HostLog theHostLog;

int recordingHost(UUPluginData*, int message)
{
    theHostLog.messages.push_back(message);
    // Not 0, so the host's answer can be told from the 0 that a held-back message gives.
    return 42;
}

int theMainCalls = 0;
int countingMain(UUPluginData*, int)
{
    ++theMainCalls;
    return 0;
}

// The block is zeroed and claims the given size. It comes from calloc, so the test has to release
// it with std::free.
UUPluginData* dataBlockOfSize(std::int32_t size)
{
    auto* block = static_cast<UUPluginData*>(std::calloc(1, blockBytes(size, kPluginDataSize, sizeof(UUPluginData))));
    block->dataSize = size;
    return block;
}

// A monitor proxy for a bundle of the given Name, set up through the monitor host.
std::unique_ptr<UUPluginMonitor> proxyFor(const char* name, int* setupStatus)
{
    const auto folder = test::writeBundle(test::freshDir("bundles"), std::string(name) + ".bundle",
                                          (std::string("Name = ") + name + "\n").c_str());
    auto proxy = std::make_unique<UUPluginMonitor>();
    proxy->setHostCallback(acceptMonitorPlugin);
    proxy->setBundlePath((folder.string() + "/").c_str());
    // EXPECT and not ASSERT, because a fatal gtest assertion needs a function that returns void.
    EXPECT_EQ(proxy->readManifest("*ALL*"), 0);
    EXPECT_EQ(proxy->open(), 0);
    *setupStatus = proxy->setup();
    // Returned after a failed set-up too, so that tests can look at the state the proxy is left
    // in.
    return proxy;
}

} // namespace

TEST(UUPlugin, mutedHostMessagesNeverReachTheHost)
{
    struct Row {
        const char* why;
        bool muteAlerts, muteProgress;
        int message;
        bool sent;
    };
    // Alerts and progress are muted separately. Of the notices, 2 and 3 count as progress and 4
    // does not.
    const Row rows[] = {
        {"alert while alerts are muted", true, false, hostMessage::alert, false},
        {"alert otherwise", false, true, hostMessage::alert, true},
        {"notice 2 while progress is muted", false, true, hostMessage::notice, false},
        {"notice 3 while progress is muted", false, true, hostMessage::notice3, false},
        {"notice 4 is no progress", false, true, hostMessage::notice4, true},
        {"a sound is always passed on", true, true, hostMessage::playSound, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        UUPlugin plugin;
        plugin.setHostCallback(recordingHost);
        plugin.muteAlerts(row.muteAlerts);
        plugin.muteProgress(row.muteProgress);
        theHostLog.messages.clear();
        EXPECT_EQ(plugin.sendHostMessage(row.message), row.sent ? 42 : 0);
        EXPECT_EQ(theHostLog.messages.size(), row.sent ? 1u : 0u);
    }
    UUPlugin noHost;
    EXPECT_EQ(noHost.sendHostMessage(hostMessage::alert), 0);
    noHost.reset(0);
    EXPECT_EQ(noHost.sendHostMessage(hostMessage::alert), 0) << "no data block: setError 7004, which gives 0";
}

TEST(UUPlugin, anImplementationRefusesTheHostSideOperations)
{
    UUPlugin plugin;
    // Marked as an implementation by hand. Main caller and host callback are both set, so the zero
    // counts at the end show that the refusal comes before either is used, not that there was
    // nothing to call.
    plugin.isImplementation = 1;
    plugin.mainCaller = countingMain;
    plugin.setHostCallback(recordingHost);
    theMainCalls = 0;
    theHostLog.messages.clear();
    EXPECT_EQ(plugin.main(0), kUUERR_notImplemented);
    EXPECT_EQ(plugin.bind(), kUUERR_notImplemented);
    EXPECT_EQ(plugin.open(), kUUERR_notImplemented);
    EXPECT_EQ(plugin.unbind(), kUUERR_notImplemented);
    EXPECT_EQ(theMainCalls, 0);
    EXPECT_TRUE(theHostLog.messages.empty());
}

TEST(UUPlugin, attachDataLeavesBothBlocksAtTheLargerSize)
{
    UUPluginMonitor implementation;
    implementation.setFeature(9);
    UUPluginData* larger = dataBlockOfSize(10444);
    copyText(larger->name, "Generic_LCD");
    larger->paramsSize = 7100;
    // The implementation's block grows to the 10444 bytes of the host's block and takes over its
    // contents, but the two remain separate blocks. The checks read implementation.data anew and
    // do not rely on a pointer from before the call.
    ASSERT_EQ(implementation.attachData(larger), 0);
    EXPECT_EQ(larger->dataSize, 10444);
    EXPECT_EQ(implementation.dataSize, 10444);
    EXPECT_EQ(implementation.data->dataSize, 10444);
    EXPECT_STREQ(implementation.data->name, "Generic_LCD") << "the host block's bytes were copied";
    EXPECT_EQ(implementation.paramsSize, 7100);
    EXPECT_EQ(larger->paramsSize, 7100);
    implementation.adoptParams();
    // Feature 9 was set before the parameter size went up to 7100 and has to survive that.
    EXPECT_TRUE(implementation.hasFeature(9)) << "the own parameter block keeps its contents";
    // Both blocks name the same object and the implementation's own data and parameters, so either
    // side can find them.
    for (UUPluginData* block : {larger, implementation.data}) {
        EXPECT_EQ(block->implementationObject, &implementation);
        EXPECT_EQ(block->implementationData, implementation.data);
        EXPECT_EQ(block->implementationParams, implementation.params);
        EXPECT_STREQ(block->implementationClassName, "UUPluginMonitor");
    }

    // The other way round: the implementation is the larger one now.
    UUPluginData* smaller = dataBlockOfSize(10440);
    // Sizes go up and not down: the block that came with 10440 now says 10444, and the
    // implementation stays as it is.
    ASSERT_EQ(implementation.attachData(smaller), 0);
    EXPECT_EQ(smaller->dataSize, 10444);
    EXPECT_EQ(implementation.dataSize, 10444);
    EXPECT_EQ(implementation.attachData(nullptr), kUUERR_nilPtr);
    // attachData does not take over the host's blocks, so they are freed here, after the last call
    // that uses them.
    std::free(larger);
    std::free(smaller);
}

TEST(UUPlugin, setUpMakesTheImplementationThatSharesTheProxysBlocks)
{
    TraceCapture trace;
    int status = -1;
    auto proxy = proxyFor("Generic_LCD", &status);
    ASSERT_EQ(status, 0);
    // The Name in the manifest decides which class set-up creates; the cast gives null for any
    // other.
    auto* implementation = dynamic_cast<UUPluginMonitor_GenericLCD*>(proxy->data->implementationObject);
    ASSERT_NE(implementation, nullptr);
    EXPECT_STREQ(implementation->className, "UUPluginMonitor_GenericLCD");
    EXPECT_EQ(implementation->implementationVersion, 1.1);
    EXPECT_EQ(implementation->isImplementation, 1);
    EXPECT_EQ(proxy->data, implementation->data);
    EXPECT_EQ(proxy->params, implementation->params);
    EXPECT_EQ(proxy->monitorParams, implementation->monitorParams);
    // Marks the blocks as belonging to the implementation, so the proxy must not free them.
    EXPECT_EQ(proxy->dataBorrowed, 1);
    EXPECT_EQ(proxy->data->hostObject, proxy.get());
    EXPECT_TRUE(proxy->hasFeature(9)) << "the implementation's features, read through the proxy";
    EXPECT_EQ(proxy->main(kMessageSetup), 0) << "messages reach the implementation through the main caller";
    EXPECT_EQ(proxy->main(999), kUUERR_notImplemented);

    // With the bundle's trace flag the main caller traces each message.
    proxy->setTraceFlag(1);
    // Drops the lines from set-up, so the matches below come from the next messages.
    trace.clear();
    EXPECT_EQ(proxy->main(105), 0);
    EXPECT_TRUE(trace.saw("Generic_LCD notime: >> GetInfo (105)"));
    EXPECT_TRUE(trace.saw("Generic_LCD notime: << GetInfo (105)"));
    EXPECT_EQ(proxy->main(999), kUUERR_notImplemented);
    // 999 has no message name, which leaves two blanks before the number. The name of the error
    // ends the line.
    EXPECT_TRUE(trace.saw("<<  (999) ERROR: kUUERR_notImplemented"));
}

TEST(UUPlugin, aNameWithoutACreateProcedureFailsSetUp)
{
    TraceCapture trace;
    int status = 0;
    auto crt = proxyFor("GenericCRT", &status);
    // GenericCRT and Quux_LCD fail with the same status for different reasons. The first is bound
    // but has no create procedure, which the trace tells; the second is not bound at all, which
    // shows in its null main caller.
    EXPECT_EQ(status, kUUERR_nilPtr);
    EXPECT_TRUE(trace.saw("GenericCRT: UUPluginImplementation_CreateObject_Proc is nil!"));
    EXPECT_EQ(crt->data->implementationObject, nullptr);
    EXPECT_EQ(crt->dataBorrowed, 0) << "the proxy keeps its own blocks";

    auto unknown = proxyFor("Quux_LCD", &status);
    EXPECT_EQ(status, kUUERR_nilPtr) << "a name the host does not bind";
    EXPECT_EQ(unknown->mainCaller, nullptr);
}

TEST(UUPlugin, aShutDownTakesTheBorrowedBlocksFromTheProxy)
{
    int status = -1;
    auto proxy = proxyFor("Apple_LCD", &status);
    ASSERT_EQ(status, 0);
    // The proxy has to drop its borrowed pointers during this call. If it kept them, hasFeature
    // and main below would read blocks that are gone.
    EXPECT_EQ(proxy->main(kMessageShutDown), 0);
    EXPECT_EQ(proxy->data, nullptr) << "the implementation went with its blocks";
    EXPECT_EQ(proxy->params, nullptr);
    EXPECT_FALSE(proxy->hasFeature(0));
    // Without a data block main stops with an error code and does not go on to the implementation.
    EXPECT_EQ(proxy->main(kMessageSetup), kUUERR_nilPtr);
}
