#pragma once

#include <functional>
#include <memory>
#include "foundation/CallPlace.h"
#include <string>

// What the session model needs from the client shell, the viewer and the
// floating widgets. Those layers install their parts here at start-up; tests
// install recording fakes. Every setter and caller may run on any thread.

namespace orvane {

class ThreadOwner;
class ViewerParameters;
class qvlProofNote;
class qvlProofSignoff;

/// The part of a viewer instance that the session records talk to. The
/// client shell's viewer instance derives from it.
class SessionViewerInstance {
public:
    virtual ~SessionViewerInstance() = default;
    /// The primary session of the instance's viewer; null without a viewer.
    /// The record is the viewer's UI thread's: `where` names the caller in
    /// the report of a call from another thread.
    virtual ViewerParameters*
    viewerParameters(orvane::CallPlace where = orvane::CallPlace::current()) = 0;
    /// Who owns the instance's record: what a record made for the instance
    /// checks against (ViewerParameters::setOwner). None: the record keeps
    /// its own.
    virtual std::shared_ptr<const ThreadOwner> sharedRecordOwner() const { return nullptr; }
    /// Delivers a script or action text to the page through the viewer, or to
    /// the widgets named `target` when there is no viewer.
    virtual void sendToWidget(const std::string& script, const std::string& target) = 0;
    /// The notes panel gives the note its new server id and shows it.
    virtual void addNoteItem(qvlProofNote& note, int id) = 0;
    /// The sign-offs panel gives the sign-off its id and shows its row.
    virtual void addSignoffItem(qvlProofSignoff& signoff, int id) = 0;
};
using ViewerInstanceRef = std::shared_ptr<SessionViewerInstance>;

/// A floating widget as the asynchronous call queue sees it.
class AsyncDataWidget {
public:
    virtual ~AsyncDataWidget() = default;
    /// Records the request kind and sends the widget's own server query.
    virtual void requestAsyncData(int requestKind) = 0;
};
using AsyncWidgetRef = std::shared_ptr<AsyncDataWidget>;

/// Runs a JavaScript statement in the page's main frame; true when handed on.
using PageScriptRunner = std::function<bool(const std::string& script)>;
void setPageScriptRunner(PageScriptRunner runner);
/// An empty script is true and runs nothing; without a runner the script is
/// dropped and the answer is false.
bool runPageScript(const std::string& script);

/// The current viewer instance (empty when none).
void setViewerInstanceSource(std::function<ViewerInstanceRef()> source);
ViewerInstanceRef currentViewerInstance();

/// Creates and opens the floating widget of a kind; empty when none results.
using WidgetFactory = std::function<AsyncWidgetRef(const ViewerInstanceRef& viewer, const std::string& kind, int a, int b)>;
void setWidgetFactory(WidgetFactory factory);
AsyncWidgetRef createWidgetOfKind(const ViewerInstanceRef& viewer, const std::string& kind, int a, int b);

/// A modal, top-most message box (title, message). Without a handler the
/// message goes to standard error.
using MessageBoxHandler = std::function<void(const std::string& title, const std::string& message)>;
void setMessageBoxHandler(MessageBoxHandler handler);
void showMessageBox(const std::string& title, const std::string& message);

/// Loads the user-interface language file of a language name: through the
/// installed loader, else from the program's own language files.
using LanguageFileLoader = std::function<void(const std::string& language)>;
void setLanguageFileLoader(LanguageFileLoader loader);
void loadSessionLanguage(const std::string& language);

} // namespace orvane
