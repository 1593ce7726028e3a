#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session/SessionServices.h"

namespace orvane {

/// The body of a single-quoted JavaScript string literal: backslash, "'",
/// line feed, carriage return, U+2028 and U+2029 escaped, the rest unchanged.
std::string escapeJavaScriptString(std::string_view text);
/// The same between single quotes: 'a\'b'.
std::string quoteJavaScriptString(std::string_view text);

/// `text` with the current ticket (as written into scripts, or as it is)
/// replaced by "****": for whoever logs a script the session wrote.
std::string redactTickets(const std::string& text);

/// One operation of the proof server's web service, performed by the page's
/// proxy object: built on the caller's stack, filled, executed once. Belongs
/// to the thread that builds it; execute may run on any thread.
class webServiceCall {
public:
    webServiceCall(ViewerInstanceRef owner, std::string operation, std::string successScript,
                   std::string failureScript, bool asynchronous);

    /// Appends a parameter; with `quote` the value becomes a string literal,
    /// else it must already be JavaScript source (number, true, identifier).
    void addParam(const std::string& name, const std::string& value, bool quote);
    void addBoolParam(const std::string& name, bool value);
    void addIntParam(const std::string& name, std::int32_t value, bool quote);
    /// The ticket parameter: the current ticket quoted, or the page's own
    /// `ticket` variable while no ticket is known.
    void addTicketParam(const std::string& name);
    /// A statement written verbatim ahead of the proxy call.
    void addScript(const std::string& text);

    /// The whole program that execute hands to the page.
    std::string script() const;
    void execute() const;

    const std::string& operation() const { return myOperation; }

private:
    std::string mySuccessScript;
    std::string myFailureScript;
    std::vector<std::string> myScripts;
    std::vector<std::string> myNames;
    std::vector<std::string> myValues;
    ViewerInstanceRef myOwner;
    std::string myOperation;
    bool myAsynchronous;
};

} // namespace orvane
