/*
 * Fills, queries, changes and sends back the company preferences. Server text enters through
 * parseServerPrefs, which sets the plain fields, then hands the sort map and processes to the
 * record's own methods. getServerPrefs picks the viewer's record or a fallback, and
 * changeServerPrefs applies a change to whichever record is current when its task runs. The
 * preference setters build on that; sendServerPrefsUpdate patches pending names and values into
 * the server's document.
 */
#include "session/ServerPrefs.h"

#include <mutex>
#include <optional>

#include "session/SessionServices.h"
#include "session/ServerOperations.h"
#include "session/ViewerParameters.h"
#include "session/detail/Xml.h"

namespace orvane {

using namespace session_detail;

namespace {

// Adds the process when the list lacks it, else resets it in place. Just the "All" curve and
// opacity are overwritten, so a found process keeps the entries of its other channels.
void ensureBuiltIn(PrintProcessList& list, const std::string& name, const std::vector<CurvePoint>& curve)
{
    PrintProcess* process = list.find(name);
    std::unique_ptr<PrintProcess> created;
    if (!process) {
        created = std::make_unique<PrintProcess>();
        process = created.get();
    }
    process->name = name;
    process->curves["All"] = curvePointsToText(curve);
    process->opacities["All"] = 1.0f;
    process->isReserved = true;
    if (created) list.append(std::move(created));
}

xmlNode* firstChildElement(xmlNode* parent, const std::string& name)
{
    for (xmlNode* node = parent->children; node; node = node->next)
        if (isElement(node, name.c_str())) return node;
    return nullptr;
}

bool hasContent(const xmlNode* node)
{
    return node->children != nullptr;
}

// Writes one element and its subtree, without an XML declaration; the result is empty when no
// buffer can be created.
std::string dumpElement(const XmlDocHandle& doc, xmlNode* node)
{
    xmlBuffer* buffer = xmlBufferCreate();
    if (!buffer) return {};
    xmlNodeDump(buffer, doc.get(), node, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)), std::size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

} // namespace

ServerPrefs::ServerPrefs()
{
    followOwner(mainLoopRecordOwner());
}

void ServerPrefs::followOwner(std::shared_ptr<const ThreadOwner> owner)
{
    // The list gets its copy first: once `owner` is moved into myCheck it is empty.
    printProcesses.followOwner(owner);
    myCheck.follow(std::move(owner));
}

void ServerPrefs::receiveCompanyPrintProcesses(const std::string& base64Xml, orvane::CallPlace where)
{
    myCheck(where);
    // Rebuilt in place by name: a process the curve editor holds keeps its
    // object and takes the server's values.
    PrintProcessList fresh;
    // An empty text skips the parser and leaves just the two built-ins. They are added after
    // parsing, so under their names the built-in "All" curve replaces one the server sent.
    if (!base64Xml.empty()) fresh = parsePrintProcesses(base64Xml, defaultPrintProcess);
    ensureBuiltIn(fresh, "Offset/Gravure", defaultCurvePoints());
    ensureBuiltIn(fresh, "Flexo/InkJet", flexoCurvePoints());
    printProcesses.replaceKeepingEntries(std::move(fresh), where);
}

std::vector<CurvePoint> ServerPrefs::getProcessCurves(const std::string& processName, const std::string& channel,
                                                      orvane::CallPlace where)
{
    PrintProcess* process = findPrintProcess(processName, where);
    // An unknown name falls back to the default process. If that is missing too, the result is an
    // empty vector, which getProcessLuts passes on to computeProcessLuts.
    if (!process && !printProcesses.empty()) process = findPrintProcess(defaultPrintProcess, where);
    return process ? process->getChannelCurve(channel) : std::vector<CurvePoint>();
}

std::vector<float> ServerPrefs::getProcessLuts(const std::string& processName, const std::string& channel,
                                               orvane::CallPlace where)
{
    return computeProcessLuts(getProcessCurves(processName, channel, where));
}

// Entries a=1 and b=2 give "a:1|b:2". Nothing is escaped, so keys and values must be free of ":"
// and "|" for mergeColorSortMapText to read them back.
std::string ServerPrefs::colorSortMapText() const
{
    std::string text;
    for (const auto& [key, value] : colorSortMap) {
        if (!text.empty()) text += "|";
        text += key + ":" + value;
    }
    return text;
}

// Entries the text does not name stay, and a later item replaces an earlier one with the same key.
// "a:1|b|c:|d:2:3|a:4" stores a=4 alone: "b" has no colon, "c:" no value and "d:2:3" one colon too
// many.
void ServerPrefs::mergeColorSortMapText(const std::string& text, orvane::CallPlace where)
{
    myCheck(where);
    if (text.empty()) return;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('|', pos);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(pos, end - pos);
        pos = end + 1;
        // Exactly two non-empty-valued parts: "key:value".
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos || item.find(':', colon + 1) != std::string::npos) continue;
        const std::string value = item.substr(colon + 1);
        if (value.empty()) continue;
        colorSortMap[item.substr(0, colon)] = value;
    }
}

void ServerPrefs::swap(ServerPrefs& other, orvane::CallPlace where)
{
    // Both records are written, so both owners are checked. A new preference field has to be added
    // to the swaps below, or forgetDefaultServerPrefs would leave its old value in the default
    // record.
    myCheck(where);
    other.myCheck(where);
    std::swap(defaultProfileName, other.defaultProfileName);
    std::swap(defaultProfileFingerprint, other.defaultProfileFingerprint);
    std::swap(defaultRGBProfileName, other.defaultRGBProfileName);
    std::swap(defaultRGBProfileFingerprint, other.defaultRGBProfileFingerprint);
    std::swap(defaultRenderingIntent, other.defaultRenderingIntent);
    std::swap(revisionLabel, other.revisionLabel);
    std::swap(spotChannelWarnings, other.spotChannelWarnings);
    std::swap(workflowStatusLabel, other.workflowStatusLabel);
    std::swap(inkWarning, other.inkWarning);
    std::swap(calibrationIntervalInDays, other.calibrationIntervalInDays);
    std::swap(signoffModel, other.signoffModel);
    std::swap(defaultPrintProcess, other.defaultPrintProcess);
    printProcesses.swap(other.printProcesses, where);
    colorSortMap.swap(other.colorSortMap);
}

bool parseServerPrefs(ServerPrefs& prefs, const std::string& text, orvane::CallPlace where)
{
    prefs.checkOwner(where);
    // Both texts are held until the loop ends: the process parser is given defaultPrintProcess,
    // and that element may follow the processes in the document.
    std::string processesText;
    std::string sortMapText;
    if (XmlDocHandle doc = parseXml(text)) {
        for (xmlNode* node = rootOf(doc)->children; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            const std::string name = reinterpret_cast<const char*>(node->name);
            const std::string value = textContent(node);
            // A repeated element overwrites the earlier value and an absent one leaves its field
            // alone. For the rendering intent, "Relative Colorimetric" gives 1, "Absolute
            // Colorimetric" 3 and anything else, empty text included, 2. "Flexo/Inkjet" is
            // respelled to the name receiveCompanyPrintProcesses gives the built-in process.
            if (name == "defaultProfileName") prefs.defaultProfileName = value;
            else if (name == "defaultProfileFingerprint") prefs.defaultProfileFingerprint = value;
            else if (name == "defaultRGBProfileName") prefs.defaultRGBProfileName = value;
            else if (name == "defaultRGBProfileFingerprint") prefs.defaultRGBProfileFingerprint = value;
            else if (name == "revisionLabel") prefs.revisionLabel = value;
            else if (name == "workflowStatusLabel") prefs.workflowStatusLabel = value;
            else if (name == "signoffModel") prefs.signoffModel = value;
            else if (name == "defaultRenderingIntent")
                prefs.defaultRenderingIntent =
                    value == "Relative Colorimetric" ? 1 : value == "Absolute Colorimetric" ? 3 : 2;
            else if (name == "spotChannelWarnings") prefs.spotChannelWarnings = value == "true" || value == "1";
            else if (name == "inkWarning") prefs.inkWarning = leadingInt(value);
            else if (name == "calibrationIntervalInDays") prefs.calibrationIntervalInDays = leadingInt(value);
            else if (name == "defaultPrintProcess")
                prefs.defaultPrintProcess = value == "Flexo/Inkjet" ? std::string("Flexo/InkJet") : value;
            else if (name == "defaultProcessesV6") processesText = value;
            else if (name == "colorSortMap") sortMapText = value;
        }
    }
    prefs.mergeColorSortMapText(sortMapText, where);
    prefs.receiveCompanyPrintProcesses(processesText, where);
    return true;
}

namespace {

ServerPrefs& defaultServerPrefs()
{
    static ServerPrefs* fallback = new ServerPrefs;   // lives as long as the process, as its users do
    return *fallback;
}

std::mutex theOwnerMutex;
std::function<void(std::function<void()>)> theOwner;

} // namespace

ServerPrefs& getServerPrefs(orvane::CallPlace where)
{
    // A viewer without parameters also leads to the fallback. The returned reference does not keep
    // the viewer alive, as `viewer` is released on return.
    if (ViewerInstanceRef viewer = currentViewerInstance())
        if (ViewerParameters* params = viewer->viewerParameters(where)) return params->serverPrefs;
    ServerPrefs& fallback = defaultServerPrefs();
    fallback.checkOwner(where);
    return fallback;
}

void setServerPrefsOwner(std::function<void(std::function<void()>)> handOver)
{
    std::lock_guard lock(theOwnerMutex);
    theOwner = std::move(handOver);
}

void changeServerPrefs(std::function<void(ServerPrefs&)> change)
{
    if (!change) return;
    std::function<void(std::function<void()>)> owner;
    {
        // Copied under the lock but called after its release: a hand-over that runs the task at
        // once may re-enter changeServerPrefs, and one thread cannot lock this mutex twice.
        std::lock_guard lock(theOwnerMutex);
        owner = theOwner;
    }
    // The record is looked up where it is changed: the viewer may have gone
    // (or come) by the time its thread runs the task.
    std::function<void()> task = [change = std::move(change)] { change(getServerPrefs()); };
    if (owner)
        owner(std::move(task));
    else
        task();
}

void forgetDefaultServerPrefs()
{
    ServerPrefs fresh;
    // The old values end up in `fresh` and are destroyed with it. `fresh` checks against the main
    // loop, so this has to run there.
    defaultServerPrefs().swap(fresh);
}

std::map<std::string, std::string>& getColorSortMap(orvane::CallPlace where)
{
    return getServerPrefs(where).colorSortMap;
}

void setColorSortMapPref(const std::string& listName, const std::string& order)
{
    // Captured by value, as the task may run after the caller's strings are gone. With a=1 held,
    // storing b=2 sends "a:1|b:2".
    changeServerPrefs([listName, order](ServerPrefs& prefs) {
        const auto held = prefs.colorSortMap.find(listName);
        if (held != prefs.colorSortMap.end() && held->second == order) return;
        prefs.colorSortMap[listName] = order;
        callS_getServerPrefs({"colorSortMap"}, {prefs.colorSortMapText()});
    });
}

void setDefaultProcessesPref()
{
    // The list is written out when the task runs, so changes made between the call and the task
    // are included.
    changeServerPrefs([](ServerPrefs& prefs) {
        callS_getServerPrefs({"defaultProcessesV6"}, {writePrintProcessesXml(prefs.printProcesses)});
    });
}

std::string sendServerPrefsUpdate(const std::string& xml)
{
    std::vector<std::string> names, values;
    getPendingServerPrefChanges(names, values);

    // Patched as a document, not as text: a value is escaped on the way out,
    // and only the elements named change.
    XmlDocHandle doc = parseXml(xml);
    if (!doc) return xml;
    xmlNode* root = rootOf(doc);
    bool changed = false;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        const std::string& name = names[i];
        const std::string& value = values[i];
        if (name.empty()) continue;
        if (name == "colorSortMap") {
            // Empty sort map elements go first, so the lookup below finds one with content or a
            // new one is made. `next` is read before the node may be freed.
            for (xmlNode* node = root->children; node;) {
                xmlNode* next = node->next;
                if (isElement(node, name.c_str()) && !hasContent(node)) {
                    xmlUnlinkNode(node);
                    xmlFreeNode(node);
                    changed = true;
                }
                node = next;
            }
        }
        xmlNode* element = firstChildElement(root, name);
        if (element) {
            if (textContent(element) == value) continue;
        } else {
            // An existing element is patched under any root, a new one is added just under
            // xmlPrefs. Giving up here returns the text as received, without patches already made
            // in `doc`, and sends nothing.
            if (!isElement(root, "xmlPrefs")) return xml;
            element = xmlNewChild(root, nullptr, reinterpret_cast<const xmlChar*>(name.c_str()), nullptr);
            if (!element) return xml;
        }
        // Replace the content with one text node; xmlNewText keeps the value
        // as text, so "<" and "&" are escaped when the document is written.
        while (element->children) {
            // xmlFreeNode does not detach a node; without the unlink the element would keep a
            // pointer to freed memory.
            xmlNode* child = element->children;
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        xmlAddChild(element, xmlNewText(reinterpret_cast<const xmlChar*>(value.c_str())));
        changed = true;
    }
    if (!changed) return xml;
    const std::string patched = dumpElement(doc, root);
    callS_updateServerPrefs(patched);
    return patched;
}

} // namespace orvane
