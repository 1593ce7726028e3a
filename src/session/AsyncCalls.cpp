#include "session/AsyncCalls.h"

#include <deque>

#include "foundation/Base64.h"
#include "foundation/Mutex.h"
#include "session/ServerOperations.h"
#include "session/WebServiceCall.h"

namespace orvane {
namespace {

struct AsyncQueue {
    myMutex mutex{""};
    std::deque<std::unique_ptr<asyncCallThread>> tasks;
};

AsyncQueue& asyncQueue()
{
    static AsyncQueue* queue = new AsyncQueue;   // tasks never started live as long as the process
    return *queue;
}

} // namespace

const char* const kHostURLScript =
    "var host = window.location.protocol+'//'+window.location.host\n"
    "window.widget_getHostURLReturn(host);\n";

asyncCallThread::asyncCallThread(AsyncWidgetRef widget, int requestCode)
    : myWidget(std::move(widget)), myRequestCode(requestCode)
{
    setName("asyncCallThread");
}

asyncCallThread::~asyncCallThread() = default;

void asyncCallThread::perform()
{
    switch (myRequestCode) {
    case 0: (void)runPageScript(kHostURLScript); break;
    case 1: callGetServerVersion(); break;
    case 2: callS_APIAuthenticateTicket(); break;
    case 3: callS_APIGetCompanyIdFromTicket(); break;
    case 4: callS_IsValidServerAdminTicket(); break;
    case 5: callS_IsValidCompanyAdminTicket(); break;
    case 6:
        if (myWidget) myWidget->requestAsyncData(1);
        break;
    default: break;
    }
}

int asyncCallThread::run()
{
    // startNextAsyncCall starts us under the queue lock, and the task's
    // start() still touches the task after the thread exists: wait until it
    // has returned before this task can delete itself.
    { myMutexLock wait(asyncQueue().mutex); }
    perform();
    delete this;
    return 0;
}

void queueAsyncCall(std::unique_ptr<asyncCallThread> task)
{
    if (!task) return;
    AsyncQueue& queue = asyncQueue();
    myMutexLock lock(queue.mutex);
    queue.tasks.push_back(std::move(task));
}

void startNextAsyncCall()
{
    AsyncQueue& queue = asyncQueue();
    myMutexLock lock(queue.mutex);
    if (queue.tasks.empty()) return;
    asyncCallThread* task = queue.tasks.front().release();
    queue.tasks.pop_front();
    task->start();
}

void clearAsyncCallQueue()
{
    std::deque<std::unique_ptr<asyncCallThread>> dropped;
    {
        AsyncQueue& queue = asyncQueue();
        myMutexLock lock(queue.mutex);
        dropped.swap(queue.tasks);
    }
}

std::size_t asyncCallQueueLength()
{
    AsyncQueue& queue = asyncQueue();
    myMutexLock lock(queue.mutex);
    return queue.tasks.size();
}

void queueWidgetStartCalls(const AsyncWidgetRef& widget)
{
    for (int code = 0; code <= 6; ++code) queueAsyncCall(std::make_unique<asyncCallThread>(widget, code));
    startNextAsyncCall();
}

getProof& proofFetch()
{
    static getProof record;
    return record;
}

int getProof::beginAttempt(const Request& request)
{
    std::lock_guard lock(myLock);
    myRequest = request;
    return myAttempts++;
}

getProof::Request getProof::request() const
{
    std::lock_guard lock(myLock);
    return myRequest;
}

std::string getProof::answered(const std::string& proofText)
{
    std::lock_guard lock(myLock);
    myAttempts = 0;
    return myRequest.replyPrefix + "(" + base64Encode(proofText) + ")";
}

int getProof::attempts() const
{
    std::lock_guard lock(myLock);
    return myAttempts;
}

void getProof::resetAttempts()
{
    std::lock_guard lock(myLock);
    myAttempts = 0;
}

void callS_APIGetCompleteProofXMLString(int proofID, const std::string& replyPrefix)
{
    const int before = proofFetch().beginAttempt({proofID, replyPrefix});
    const std::string failure =
        before <= 3 ? "window.viewer_getProofDataReturned(0)" : "alert('get proof data failed')";
    webServiceCall call(currentViewerInstance(), "S_APIGetCompleteProofXMLString",
                        "window.viewer_getProofDataReturned(res)", failure, true);
    call.addIntParam("inProofID", proofID, true);
    call.addTicketParam("securityTicket");
    call.execute();
}

void startGetProof(const std::string& answer)
{
    getProof& fetch = proofFetch();
    if (answer == "0") {
        const getProof::Request again = fetch.request();
        callS_APIGetCompleteProofXMLString(again.proofID, again.replyPrefix);
        return;
    }
    // Built with the prefix of the request it answers, under the same lock.
    const std::string reply = fetch.answered(answer);
    if (const ViewerInstanceRef viewer = currentViewerInstance()) viewer->sendToWidget(reply, "");
}

} // namespace orvane
