#include "session/WebServiceCall.h"

#include "foundation/TextConv.h"
#include "session/SessionState.h"

namespace orvane {

std::string escapeJavaScriptString(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            // U+2028 and U+2029 (E2 80 A8/A9) end a line inside a literal in
            // older engines.
            if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
                static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                i += 2;
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string quoteJavaScriptString(std::string_view text)
{
    return joinText({"'", escapeJavaScriptString(text), "'"});
}

std::string redactTickets(const std::string& text)
{
    const std::string ticket = getCurrentSecurityTicket();
    if (ticket.empty()) return text;
    std::string out = text;
    for (const std::string& form : {escapeJavaScriptString(ticket), ticket}) {
        if (form.empty()) continue;
        for (std::size_t at = out.find(form); at != std::string::npos; at = out.find(form, at + 4))
            out.replace(at, form.size(), "****");
    }
    return out;
}

webServiceCall::webServiceCall(ViewerInstanceRef owner, std::string operation, std::string successScript,
                               std::string failureScript, bool asynchronous)
    : mySuccessScript(std::move(successScript)),
      myFailureScript(std::move(failureScript)),
      myOwner(std::move(owner)),
      myOperation(std::move(operation)),
      myAsynchronous(asynchronous)
{
}

void webServiceCall::addParam(const std::string& name, const std::string& value, bool quote)
{
    myNames.push_back(name);
    myValues.push_back(quote ? quoteJavaScriptString(value) : value);
}

void webServiceCall::addBoolParam(const std::string& name, bool value)
{
    myNames.push_back(name);
    myValues.push_back(value ? "true" : "false");
}

void webServiceCall::addIntParam(const std::string& name, std::int32_t value, bool quote)
{
    addParam(name, std::to_string(value), quote);
}

void webServiceCall::addTicketParam(const std::string& name)
{
    const std::string ticket = getCurrentSecurityTicket();
    if (ticket.empty()) addParam(name, "ticket", false);
    else addParam(name, ticket, true);
}

void webServiceCall::addScript(const std::string& text)
{
    myScripts.push_back(text);
}

std::string webServiceCall::script() const
{
    const std::string& op = myOperation;
    std::string s;
    if (!mySuccessScript.empty())
        s += "function " + op + "_success(res, xml, text, _proxy) { \n" + mySuccessScript + ";\n}\n";
    if (!myFailureScript.empty())
        s += "function " + op + "_failure(res, xml, text, _proxy) { \n" + myFailureScript + ";\n}\n";
    for (const std::string& line : myScripts) s += line;
    s += "if (proxy." + op + "==undefined) {\n" + myFailureScript + ";\n}\n";
    s += "proxy." + op + "({";
    for (std::size_t i = 0; i < myNames.size(); ++i) {
        if (i) s += ",";
        s += myNames[i] + ":" + myValues[i];
    }
    s += "},";
    s += myAsynchronous ? "true" : "false";
    s += ",";
    s += mySuccessScript.empty() ? std::string("null") : op + "_success";
    s += ",";
    s += myFailureScript.empty() ? std::string("null") : op + "_failure";
    s += ");\n";
    return s;
}

void webServiceCall::execute() const
{
    (void)runPageScript(script());
}

} // namespace orvane
