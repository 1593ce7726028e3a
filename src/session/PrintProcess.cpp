#include "session/PrintProcess.h"

#include <algorithm>
#include <cstdio>

#include "foundation/Base64.h"
#include "session/detail/Text.h"
#include "session/detail/Xml.h"

namespace orvane {

using namespace session_detail;

void PrintProcess::copyFrom(const PrintProcess& other)
{
    isDefault = other.isDefault;
    isReserved = other.isReserved;
    name = other.name;
    previousName = other.previousName;
    opacities = other.opacities;
    curves = other.curves;
}

void PrintProcess::setNameAndFlags(const std::string& newName, bool newIsDefault, bool newIsReserved)
{
    isDefault = newIsDefault;
    isReserved = newIsReserved;
    if (newName != name) {
        name = newName;
        opacities.clear();
        curves.clear();
    }
}

std::vector<std::string> PrintProcess::getChannelNames() const
{
    std::vector<std::string> names;
    for (const auto& [channel, curve] : curves) names.push_back(channel);
    return names;
}

std::vector<CurvePoint> PrintProcess::getChannelCurve(const std::string& channel)
{
    return curveTextToPoints(curves[channel]);
}

std::vector<float> PrintProcess::getChannelLut(const std::string& channel)
{
    return computeProcessLuts(getChannelCurve(channel));
}

float PrintProcess::getChannelOpacity(const std::string& channel) const
{
    auto it = opacities.find(channel);
    return it == opacities.end() ? 1.0f : it->second;
}

bool PrintProcess::hasChannelCurve(const std::string& channel)
{
    return !curves[channel].empty();
}

bool PrintProcess::hasAnyCurve() const
{
    for (const auto& [channel, curve] : curves)
        if (!curve.empty()) return true;
    return false;
}

std::string PrintProcess::getDescription(bool decorated) const
{
    if (!decorated) return name;
    std::string text = isDefault ? "Default (" + name + ")" : name;
    if (hasAnyCurve()) text += " (*)";
    return text;
}

std::vector<CurvePoint> defaultCurvePoints()
{
    return {{1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {7, 7},   {10, 10}, {20, 20}, {30, 30},
            {40, 40}, {50, 50}, {60, 60}, {70, 70}, {80, 80}, {90, 90}, {95, 95}, {98, 98}, {100, 100}};
}

std::vector<CurvePoint> flexoCurvePoints()
{
    return {{1, 0},   {2, 11},  {3, 13},  {4, 19},  {5, 22},  {7, 26},  {10, 30},  {20, 41},  {30, 49},
            {40, 59}, {50, 69}, {60, 77}, {70, 84}, {80, 89}, {90, 96}, {95, 100}, {98, 100}, {100, 100}};
}

std::string curvePointsToText(const std::vector<CurvePoint>& points)
{
    std::string text;
    for (const CurvePoint& p : points) text += streamNumber(p.x) + "|" + streamNumber(p.y) + "|";
    return text;
}

std::vector<CurvePoint> curveTextToPoints(const std::string& text)
{
    std::vector<CurvePoint> points;
    std::size_t pos = 0;
    while (true) {
        const std::size_t xEnd = text.find('|', pos);
        if (xEnd == std::string::npos) break;
        const float x = float(parseDouble(std::string_view(text).substr(pos, xEnd - pos)));
        pos = xEnd + 1;
        const std::size_t yEnd = text.find('|', pos);
        if (yEnd == std::string::npos) break;
        const float y = float(parseDouble(std::string_view(text).substr(pos, yEnd - pos)));
        pos = yEnd + 1;
        points.push_back({x, y});
    }
    return points;
}

std::vector<float> computeProcessLuts(const std::vector<CurvePoint>& given)
{
    if (given.empty()) return {};
    std::vector<CurvePoint> points;
    points.reserve(given.size() + 1);
    points.push_back({0.0f, 0.0f});
    points.insert(points.end(), given.begin(), given.end());

    // Half-percent steps: entry k stands for x = k / 2.
    constexpr int kSteps = 200;
    float table[kSteps] = {};
    int written = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const float x0 = points[i].x, y0 = points[i].y, x1 = points[i + 1].x, y1 = points[i + 1].y;
        const float a = 2.0f * x0, b = 2.0f * x1;
        // Guard what a hostile curve could make of the position counter; a
        // pair whose input does not rise has no span to interpolate over.
        if (!(a > -1e6f && a < 1e6f) || !(b > a)) continue;
        int c = int(a);
        while (b > float(c) && written < kSteps) {
            const float t = (float(c) - a) / (b - a);
            table[written++] = y0 + (y1 - y0) * t;
            ++c;
        }
    }
    if (written != kSteps) std::fprintf(stderr, "computeProcessLuts out of bound!!! index=%d\n", written);

    std::vector<float> lut(256);
    const float scale = 199.0f / 255.0f;   // 0.78039217: entry 255 reads table entry 199
    for (int i = 0; i < 256; ++i) {
        const int k = int(float(i) * scale);
        lut[std::size_t(i)] = float(double(table[k]) * 2.55);
    }
    return lut;
}

bool isReservedProcessName(const std::string& name)
{
    return name == "Linear" || name == "Offset/Gravure" || name == "Flexo/InkJet" || name == "_ServerDefault_" ||
           name == "_ProjectDefault_";
}

void PrintProcessList::append(std::unique_ptr<PrintProcess> process, orvane::CallPlace where)
{
    myCheck(where);
    if (process) myEntries.push_back(std::move(process));
}

void PrintProcessList::replaceKeepingEntries(PrintProcessList&& fresh, orvane::CallPlace where)
{
    myCheck(where);
    fresh.myCheck(where);
    std::vector<std::unique_ptr<PrintProcess>> kept;
    kept.reserve(fresh.myEntries.size());
    for (std::unique_ptr<PrintProcess>& entry : fresh.myEntries) {
        const auto same = std::find_if(myEntries.begin(), myEntries.end(), [&](const std::unique_ptr<PrintProcess>& old) {
            return old && old->name == entry->name;
        });
        if (same == myEntries.end()) {
            kept.push_back(std::move(entry));
            continue;
        }
        (*same)->copyFrom(*entry);
        kept.push_back(std::move(*same));
    }
    fresh.myEntries.clear();
    myEntries.swap(kept);
}

PrintProcess& PrintProcessList::addCopy(const PrintProcess& process, const std::string& newName,
                                        orvane::CallPlace where)
{
    myCheck(where);
    auto copy = std::make_unique<PrintProcess>();
    copy->copyFrom(process);
    copy->name = newName;
    copy->previousName.clear();
    myEntries.push_back(std::move(copy));
    return *myEntries.back();
}

bool PrintProcessList::isNameFree(const std::string& candidate, const std::string& exceptedName) const
{
    for (const auto& entry : myEntries) {
        if (entry->name == exceptedName) continue;
        if (entry->name == candidate) return false;
    }
    return true;
}

std::string PrintProcessList::makeUniqueName() const
{
    for (int n = 1; n <= 199; ++n) {
        const std::string candidate = "Process #" + std::to_string(n);
        if (isNameFree(candidate, "")) return candidate;
    }
    return "Process #201";
}

void PrintProcessList::remove(const std::string& name, orvane::CallPlace where)
{
    myCheck(where);
    for (auto it = myEntries.begin(); it != myEntries.end(); ++it) {
        if ((*it)->name == name) {
            myEntries.erase(it);
            return;
        }
    }
}

void PrintProcessList::update(PrintProcess& process, orvane::CallPlace where)
{
    myCheck(where);
    if (PrintProcess* entry = find(process.name, where)) {
        entry->copyFrom(process);
        return;
    }
    if (process.previousName.empty()) return;
    if (PrintProcess* entry = find(process.previousName, where)) {
        process.previousName.clear();
        entry->copyFrom(process);
    }
}

PrintProcess* PrintProcessList::find(const std::string& name, orvane::CallPlace where) const
{
    myCheck(where);
    for (const auto& entry : myEntries)
        if (entry->name == name) return entry.get();
    return nullptr;
}

std::vector<const PrintProcess*> PrintProcessList::entries() const
{
    std::vector<const PrintProcess*> list;
    for (const auto& entry : myEntries) list.push_back(entry.get());
    return list;
}

PrintProcessList parsePrintProcesses(const std::string& base64Xml, const std::string& defaultProcessName)
{
    PrintProcessList list;
    XmlDocHandle doc = parseXml(base64Decode(base64Xml));
    if (!doc) return list;
    for (xmlNode* node = rootOf(doc)->children; node; node = node->next) {
        if (!isElement(node, "process")) continue;
        auto process = std::make_unique<PrintProcess>();
        process->name = textAttribute(node, "name");
        if (process->name == "_ProjectDefault_") {
            process->isDefault = true;
            process->name = defaultProcessName;
        }
        for (xmlNode* channel = node->children; channel; channel = channel->next) {
            if (!isElement(channel, "channel")) continue;
            const std::string id = textAttribute(channel, "id", "unknown");
            process->curves[id] = textAttribute(channel, "curve");
            auto opacityText = attribute(channel, "opacity");
            float opacity = opacityText ? float(parseDouble(*opacityText)) : 1.0f;
            if (opacity == 0.0f) opacity = 1.0f;
            process->opacities[id] = opacity;
        }
        if (list.find(process->name)) continue;
        process->isReserved = isReservedProcessName(process->name);
        list.append(std::move(process));
    }
    return list;
}

std::string writePrintProcessesXml(const std::vector<const PrintProcess*>& processes)
{
    std::string xml = "<root>";
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const PrintProcess& process = *processes[i];
        bool repeated = false;
        for (std::size_t j = 0; j < i && !repeated; ++j) repeated = processes[j]->name == process.name;
        if (repeated) continue;
        xml += "<process name='" + escapeAttribute(process.isDefault ? "_ProjectDefault_" : process.name) + "'>";
        auto allIt = process.curves.find("All");
        const std::string all = allIt == process.curves.end() ? std::string() : allIt->second;
        for (const auto& [channel, curve] : process.curves) {
            if (curve.empty() || (channel != "All" && curve == all)) continue;
            xml += "<channel id='" + escapeAttribute(channel) + "' curve='" + escapeAttribute(curve) + "' opacity='" +
                   streamNumber(process.getChannelOpacity(channel)) + "'/>";
        }
        xml += "</process>";
    }
    xml += "</root>";
    return base64Encode(xml);
}

std::string writePrintProcessesXml(const PrintProcessList& processes)
{
    return writePrintProcessesXml(processes.entries());
}

} // namespace orvane
