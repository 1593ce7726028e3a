#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/ThreadedTask.h"
#include "session/SessionServices.h"

namespace orvane {

/// One step of a new widget's start-up chain: sends one request through the
/// page from its own thread; the page's answer starts the next step. Owned by
/// the queue until started, then by itself (run deletes it).
class asyncCallThread : public ovThreadedTask {
public:
    asyncCallThread(AsyncWidgetRef widget, int requestCode);
    ~asyncCallThread() override;

    int run() override;
    /// What run does, without ending the task (codes 0 to 6; others nothing).
    void perform();

    int requestCode() const { return myRequestCode; }

private:
    AsyncWidgetRef myWidget;
    int myRequestCode;
};

/// The script of request code 0: the page reports its protocol and host.
extern const char* const kHostURLScript;

/// Appends a task to the process-wide queue, which owns it from now on.
void queueAsyncCall(std::unique_ptr<asyncCallThread> task);
/// Starts the first queued task, when there is one.
void startNextAsyncCall();
/// Drops every queued task (a new page in the main frame: the old page will
/// answer none of them), which releases the widgets they hold.
void clearAsyncCallQueue();
/// How many tasks wait (for tests and diagnostics).
std::size_t asyncCallQueueLength();
/// Queues the seven steps of a widget that fetches server data and starts the first.
void queueWidgetStartCalls(const AsyncWidgetRef& widget);

/// The proof-data fetch: one process-wide record, one fetch at a time,
/// started by the viewer (its refresh, on the viewer's thread) and continued
/// by the page's answers (on the main loop). Its fields are kept under its
/// own short lock, never held while a script is sent or a reply delivered:
/// every member may be called from any thread, also at once.
class getProof {
public:
    /// What a query asks for and where its reply goes.
    struct Request {
        int proofID = 0;
        std::string replyPrefix;
    };

    /// A query for the proof is sent: the record asks for it, and the
    /// attempt counts. Returns how many attempts came before this one.
    int beginAttempt(const Request& request);
    /// What the last query asked for: a retry asks for it again.
    Request request() const;
    /// The page's answer: the attempts count from none again. Returns the
    /// reply for the viewer's page: the reply prefix, "(", the Base64 of the
    /// proof text, ")".
    std::string answered(const std::string& proofText);
    int attempts() const;
    void resetAttempts();

private:
    mutable std::mutex myLock;
    Request myRequest;
    int myAttempts = 0;
};
getProof& proofFetch();

/// Sends the complete-proof query; the failure script retries four times,
/// then alerts.
void callS_APIGetCompleteProofXMLString(int proofID, const std::string& replyPrefix);
/// The page's answer: "0" retries, anything else is delivered.
void startGetProof(const std::string& answer);

} // namespace orvane
