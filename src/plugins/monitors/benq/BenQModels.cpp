/*
 * Recognises BenQ models from their display names by plain, case-sensitive text search. The model
 * tests look for a part anywhere in the name, while sameDisplayModel reduces both names with
 * normalizeDisplayName and compares what is left.
 */
#include "plugins/monitors/benq/BenQModels.h"

#include <algorithm>

#include "foundation/Logger.h"

namespace orvane {

namespace {

bool has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

bool startsWith(const std::string& name, const char* part) { return name.rfind(part, 0) == 0; }

} // namespace

bool isP3200Model(const std::string& name) { return has(name, "3200"); }
bool isSW240Model(const std::string& name) { return has(name, "SW240") && !has(name, "SW2401"); }
bool isSW2700Model(const std::string& name) { return has(name, "SW2700"); }
bool isSW270CModel(const std::string& name) { return has(name, "SW270C"); }
bool isSW271Model(const std::string& name) { return has(name, "SW271") && !has(name, "SW271C"); }
bool isSW271CModel(const std::string& name) { return has(name, "SW271C"); }
bool isSW320Model(const std::string& name) { return has(name, "SW320"); }
bool isSW321CModel(const std::string& name) { return has(name, "SW321C"); }

// A known scaler identification decides alone: an SW270C whose identification begins with "R" is
// not MST. The name counts only when the identification is empty.
bool isMSTModel(const std::string& name, const std::string& scalerId)
{
    if (!scalerId.empty()) return scalerId[0] == 'M';
    return has(name, "SW270C") || has(name, "SW321C") || has(name, "SW271C");
}

std::string normalizeDisplayName(const std::string& in)
{
    std::string name = in;
    // "BenQ" and the blank after it; a name of the word alone leaves nothing.
    if (startsWith(name, "BenQ")) name.erase(0, std::min<std::size_t>(5, name.size()));
    if (startsWith(name, "SW2700PT")) name = "SW2700" + name.substr(8);
    // The longer prefix is tested first: PV3200PT also begins with PV3200, and that branch would
    // leave P3200PT.
    if (startsWith(name, "PV3200PT"))
        name = "P3200" + name.substr(8);
    else if (startsWith(name, "PV3200"))
        name = "P3200" + name.substr(6);
    // The size test keeps a suffix from being the whole name: "_2" stays as it is, "SW2700_2"
    // becomes "SW2700", and "SW2700_5" keeps its ending.
    if (name.size() > 2) {
        const char mark = name[name.size() - 2], digit = name.back();
        if ((mark == ' ' || mark == '_') && digit >= '1' && digit <= '4') name.resize(name.size() - 2);
    }
    return name;
}

bool sameDisplayModel(const std::string& a, const std::string& b)
{
    static const myLogger log(myLoggerSettings{"BenQIdentity", "", true, "", 0});
    log.print("comparing '%s' and '%s'\n", a.c_str(), b.c_str());
    return normalizeDisplayName(a) == normalizeDisplayName(b);
}

bool isOldFirmware(const std::string& name, const std::string& firmware)
{
    if (!has(name, "SW")) return false;
    return firmware != "V002_20160726";
}

} // namespace orvane
