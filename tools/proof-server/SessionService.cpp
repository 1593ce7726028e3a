/*
 * Serves a demo proof session over HTTP from one JSON document held in memory, together with the
 * proof's files. addSessionRoutes loads the document and a proxy script, builds one SessionStore
 * and shares it between its handlers; a posted call goes through SessionStore::call, which sends
 * "ws" operations on to webService and answers the rest itself. Edits to notes, images, profiles,
 * libraries and substrates change that in-memory state and are not written back to disk. The store
 * guards its state with one mutex, while the server address has its own, because it is set from
 * outside the store and read while proof XML is built. The helpers above the store do the XML,
 * Base64, MD5 and colour conversions its answers need.
 */
#include "SessionService.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <httplib.h>
#include <lcms2.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "foundation/TextConv.h"

namespace {

using nlohmann::json;

// Works in one pass over the input, so the ampersands it writes are not escaped again: "a<b" gives
// "a&lt;b". Both quote characters are covered because the XML built below uses single and double
// quotes around attributes.
std::string escapeXml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// Gives a JSON value as plain text, so that ids may come as numbers or strings: 7 and "7" both
// give "7". Null, which callers use as the default for a missing member, becomes the empty string.
std::string text(const json& value)
{
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

// One element with the object's members as attributes (arrays and objects
// are left to the caller).
std::string element(const std::string& name, const json& attributes, const std::string& content = {})
{
    // Attribute values are escaped here, but content goes in as it stands, so the caller must pass
    // finished XML.
    std::string out = "<" + name;
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (it.value().is_array() || it.value().is_object()) continue;
        out += " " + it.key() + "=\"" + escapeXml(text(it.value())) + "\"";
    }
    return content.empty() ? out + "/>" : out + ">" + content + "</" + name + ">";
}

// Lower-case hex, two digits a byte, so an MD5 has 32 characters. Fingerprints are compared as
// text, so a digest sent by a client has to be in the same form to match.
std::string md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string base64Decode(const std::string& text)
{
    std::string out;
    // "bits" counts the bits waiting beyond one whole byte, so it starts at -8. For "TWE=": T (19)
    // and W (22) make 1238 with bits at 4, and 1238 >> 4 is 77, "M"; bits falls to -4, E (4)
    // brings it to 2 and yields 97, "a"; the "=" then ends the loop.
    int value = 0, bits = -8;
    for (unsigned char c : text) {
        int d;
        // Characters outside the alphabet, line breaks for instance, are skipped rather than
        // refused, and the first "=" ends the text.
        if (c >= 'A' && c <= 'Z') d = c - 'A';
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
        else if (c >= '0' && c <= '9') d = c - '0' + 52;
        else if (c == '+') d = 62;
        else if (c == '/') d = 63;
        else if (c == '=') break;
        else continue;
        value = (value << 6) | d;
        bits += 6;
        if (bits >= 0) {
            out += char((value >> bits) & 0xFF);
            bits -= 8;
        }
    }
    return out;
}

std::string base64Encode(const std::string& bytes)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size, not i < size - 2, because the size is unsigned and would wrap for
    // inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to unsigned char matter: a byte above 127 in a signed char would extend its
        // sign over the neighbouring bytes.
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += {digits[v >> 18], digits[v >> 12 & 63], digits[v >> 6 & 63], digits[v & 63]};
    }
    // One or two bytes may be left over: one gives two digits and "==", two give three digits and
    // "=". "Ma" becomes "TWE=".
    if (i + 1 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += {digits[v >> 18], digits[v >> 12 & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += {digits[v >> 18], digits[v >> 12 & 63], digits[v >> 6 & 63], '='};
    }
    return out;
}

// The ids of a "profilesId" list: decimal integers only, anything else dropped.
std::vector<int> idList(const std::string& text)
{
    std::vector<int> ids;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        // Nine digits at most keep the number within an int, so atoi cannot overflow. "12,x,-3,7"
        // yields 12 and 7.
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos) continue;
        ids.push_back(std::atoi(part.c_str()));
    }
    return ids;
}

// Splits the comma-separated "companies" member: "4,7" gives {4, 7}. A missing or empty member
// gives an empty list, which is a profile assigned to no company, not a shared one.
std::vector<int> companiesOf(const json& profile)
{
    std::vector<int> out;
    std::stringstream in(text(profile.value("companies", json(""))));
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty()) out.push_back(std::atoi(part.c_str()));
    return out;
}

// The reverse of companiesOf: {4, 7} gives "4,7" and an empty list the empty string. The comma
// goes before an id once something has been written.
std::string companiesText(const std::vector<int>& companies)
{
    std::string out;
    for (int id : companies) out += orvane::joinText({out.empty() ? "" : ",", std::to_string(id)});
    return out;
}

// Every company sees a profile whose companies are exactly "0".
bool sharedProfile(const json& profile) { return companiesOf(profile) == std::vector<int>{0}; }

// The shared profile every demo session has: Debian colord's sRGB.
const char* const kSharedProfileFile = "/usr/share/color/icc/colord/sRGB.icc";

// The demo's print process "Demo Flexo": flexo-like gain in the highlights
// and the shadows, its own cyan and spot curves, each made here from its
// gain at a few tone values. The mid-tones the chart's flat patch prints
// (cyan 40, magenta and yellow 30, black 10) are kept, so that the tour's
// check of that patch against lcms2 holds with the process applied.
std::string demoCurve(const std::vector<std::pair<int, double>>& gains)
{
    // Turns (tone, gain) pairs into "tone|printed tone|" text: {2, 3} becomes "2|5|" and {5, 3.5}
    // becomes "5|8.5|". The last point ends in a bar too.
    std::string curve;
    for (const auto& [x, gain] : gains) {
        const double y = std::clamp(x + gain, 0.0, 100.0);
        std::ostringstream point;
        point << x << "|" << y << "|";
        curve += point.str();
    }
    return curve;
}

// Base64 uses no character that XML reserves, so the constructor can put this result into the
// preferences as element content without escaping it.
std::string demoProcessesXml()
{
    // The zero gains at 10 and 30 here, and at 40 in the cyan curve, are the tone values that have
    // to stay as they are.
    const std::string all = demoCurve({{0, 0}, {2, 3}, {5, 3.5}, {10, 0}, {30, 0}, {50, 4}, {70, 5}, {90, 3}, {100, 0}});
    const std::string cyan = demoCurve({{0, 0}, {5, 4}, {10, 4.5}, {20, 3}, {40, 0}, {60, 6}, {80, 5}, {100, 0}});
    const std::string spots = demoCurve({{0, 0}, {10, 7}, {30, 10}, {50, 12}, {70, 9}, {90, 4}, {100, 0}});
    return base64Encode("<root><process name='Demo Flexo'><channel id='All' curve='" + all +
                        "' opacity='1'/><channel id='C' curve='" + cyan + "' opacity='1'/><channel id='Spots' curve='" +
                        spots + "' opacity='1'/></process></root>");
}


// Lab (D50) and sRGB 0xRRGGBB, for the demo's colour libraries.
double srgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
// Undoes srgbToLinear. The straight piece covers the darkest values, and the two pieces meet at
// 0.0031308, which is 0.04045 on the encoded side.
double linearToSrgb(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }
// Both directions divide or multiply by this same white, so that white maps to L 100 with a and b
// near 0, and back to 0xFFFFFF.
constexpr double kWhiteD50[3] = {0.9642, 1.0, 0.8249};
// sRGB's primaries adapted to D50 (Bradford), and back.
constexpr double kRgbToXyz[9] = {0.4360747, 0.3850649, 0.1430804, 0.2225045, 0.7168786,
                                 0.0606169, 0.0139322, 0.0971045, 0.7141733};
// Stored row by row like the matrix above: entries 3*i to 3*i+2 make output channel i. The two
// matrices must stay inverses of each other, or colours would drift between Lab and RGB.
constexpr double kXyzToRgb[9] = {3.1338561, -1.6168667, -0.4906146, -0.9787684, 1.9161415,
                                 0.0334540, 0.0719453, -0.2289914, 1.4052427};

// Decodes each channel to linear light, goes to XYZ relative to the D50 white, then to Lab.
// 0xFFFFFF gives t = 1 for each axis, so L = 116 - 16 = 100; black gives f = 16/116 and L = 0.
std::array<double, 3> labOfRgb(unsigned rgb)
{
    const double c[3] = {srgbToLinear((rgb >> 16 & 255) / 255.0), srgbToLinear((rgb >> 8 & 255) / 255.0),
                         srgbToLinear((rgb & 255) / 255.0)};
    double f[3];
    for (int i = 0; i < 3; ++i) {
        const double t = (kRgbToXyz[3 * i] * c[0] + kRgbToXyz[3 * i + 1] * c[1] + kRgbToXyz[3 * i + 2] * c[2]) / kWhiteD50[i];
        // CIE Lab replaces the cube root by a straight line near black. The pieces join at t =
        // 216/24389, where both give f = 6/29.
        f[i] = t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    }
    return {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}

// Walks labOfRgb backwards. L 100, a 0, b 0 gives f = 1 on each axis, hence the white point and
// 0xFFFFFF.
unsigned rgbOfLab(double L, double a, double b)
{
    const double fy = (L + 16) / 116, f[3] = {fy + a / 500, fy, fy - b / 200};
    double xyz[3];
    for (int i = 0; i < 3; ++i)
        xyz[i] = kWhiteD50[i] * (f[i] * f[i] * f[i] > 216.0 / 24389 ? f[i] * f[i] * f[i] : (116 * f[i] - 16) * 27 / 24389);
    unsigned out = 0;
    for (int i = 0; i < 3; ++i) {
        const double v = kXyzToRgb[3 * i] * xyz[0] + kXyzToRgb[3 * i + 1] * xyz[1] + kXyzToRgb[3 * i + 2] * xyz[2];
        // Lab reaches colours sRGB cannot show, so each channel is clipped to 0..1 first; a
        // negative one turned unsigned would spill into its neighbours. Shifting by 8 each round
        // leaves red on top, then green, then blue.
        out = out << 8 | unsigned(std::lround(std::clamp(linearToSrgb(std::clamp(v, 0.0, 1.0)), 0.0, 1.0) * 255));
    }
    return out;
}

// Rounds to two decimals and drops trailing zeros: 48.126 gives "48.13" and 64 gives "64".
std::string number(double value)
{
    std::ostringstream out;
    out << std::round(value * 100) / 100;
    return out.str();
}

// A library name as the server keys it: "<company>/<name>" or a bare name (shared).
std::pair<int, std::string> libraryPath(const std::string& path)
{
    // "4/Brand Colors" gives {4, "Brand Colors"}. The part before the first slash must be one to
    // nine digits, which also keeps atoi in range; otherwise the whole text is a shared library's
    // name, so "a/b" gives {0, "a/b"}.
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos || slash == 0 || slash > 9 ||
        path.find_first_not_of("0123456789") != slash)
        return {0, path};
    return {std::atoi(path.substr(0, slash).c_str()), path.substr(slash + 1)};
}

// The name on its own, without the kind's suffix.
std::string bareLibraryName(const std::string& name)
{
    // Lets callers name a library with or without its suffix: "X11 Colors__colorLib" and "X11
    // Colors" both give "X11 Colors". A suffix alone gives an empty name, which the create and
    // import calls refuse.
    for (const char* suffix : {"__colorLib", "__paperLib"}) {
        const std::string end = suffix;
        if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
            return name.substr(0, name.size() - end.size());
    }
    return name;
}

// The sample session names its server by this address; the real one has a port.
const std::string kSampleServer = "http://127.0.0.1/ProofServer";

// Guards theServerAddress, which may be changed while request threads are reading it.
std::mutex theAddressMutex;
std::string theServerAddress = kSampleServer;

// Returns a copy taken under the lock, so the caller can use it after the lock is gone.
std::string serverAddress()
{
    std::lock_guard lock(theAddressMutex);
    return theServerAddress;
}

// Puts the current address in place of the sample one throughout the text. The address is read
// once, so one answer cannot mix two addresses.
std::string withServerAddress(std::string text)
{
    const std::string address = serverAddress();
    // The search resumes behind the inserted address. Until another address is set, the
    // replacement equals the text it replaces, and searching again from the same spot would never
    // end.
    for (std::size_t at = text.find(kSampleServer); at != std::string::npos;
         at = text.find(kSampleServer, at + address.size()))
        text.replace(at, kSampleServer.size(), address);
    return text;
}

// Reads in binary, so that lengths and MD5 sums fit the file on disk. A file that cannot be opened
// gives an empty string, which is why callers test for a regular file first.
std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Holds the whole session. call and substrateImage are the ways in after construction and both
// take myMutex; the private methods expect it held and must not take it, since a std::mutex cannot
// be locked twice by one thread. The find methods return pointers into the JSON or the library
// vector, valid until that container grows or shrinks.
class SessionStore {
public:
    // The order of the steps counts: fingerprints are computed first because the default profile's
    // preference copies one of them, and the counters and preferences must be ready before the
    // first call arrives.
    SessionStore(json sample, const std::filesystem::path& proof) : mySample(std::move(sample)), myProof(proof)
    {
        // The profiles the proof carries are what their fingerprints name.
        for (auto& profile : mySample["profiles"]) {
            // A profile whose file is not in the proof folder keeps whatever fingerprint the
            // sample gave it.
            const auto file = proof / "Profiles" / (profile.value("ProfileID", "") + ".icc");
            std::error_code missing;
            if (std::filesystem::is_regular_file(file, missing)) profile["Fingerprint"] = md5Hex(readBytes(file));
        }
        // Notes and sign-offs share the ids the server gives.
        for (auto& proof : mySample["proofs"])
            for (auto& image : proof["images"])
                for (const char* list : {"notes", "signoffs"})
                    for (auto& note : image[list]) {
                        // An entry without a NoteID reads as 0 and so cannot lower the counter.
                        // With a stored id of 5120, the next note gets 5121.
                        const int id = std::atoi(text(note.value("NoteID", json())).c_str());
                        myNextId = std::max(myNextId, id + 1);
                    }
        // The fallback is an empty but complete element, because the insertions below look for its
        // closing tag.
        myPrefs = mySample.value("serverPrefs", "<xmlPrefs></xmlPrefs>");
        // The server knows its default CMYK profile by its content, as it names it.
        const std::string nameTag = "<defaultProfileName>", nameEnd = "</defaultProfileName>";
        const std::size_t from = myPrefs.find(nameTag), to = myPrefs.find(nameEnd);
        const std::size_t close = myPrefs.find("</xmlPrefs>");
        // Added when the preferences name a default profile but carry no fingerprint for it; a
        // fingerprint already there wins. Without a complete name element or a closing tag the
        // text is left alone.
        if (myPrefs.find("<defaultProfileFingerprint>") == std::string::npos && from != std::string::npos &&
            to != std::string::npos && to > from && close != std::string::npos) {
            const std::string name = myPrefs.substr(from + nameTag.size(), to - from - nameTag.size());
            for (const auto& profile : mySample["profiles"])
                if (profile.value("Name", "") == name) {
                    // "close" is still a valid position, as nothing has changed myPrefs since it
                    // was found. The first profile of that name is used.
                    myPrefs.insert(close, "<defaultProfileFingerprint>" + profile.value("Fingerprint", "") +
                                              "</defaultProfileFingerprint>");
                    break;
                }
        }
        // Without this file on the machine the session simply has no shared profile. Its companies
        // value "0" is what makes assignProfiles and removeProfiles leave it in place.
        std::error_code missing;
        if (std::filesystem::is_regular_file(kSharedProfileFile, missing))
            mySample["profiles"].push_back({{"ProfileID", "20"},
                                            {"Name", "sRGB"},
                                            {"Fingerprint", md5Hex(readBytes(kSharedProfileFile))},
                                            {"companies", "0"}});
        // The stored processes, and the first proof's images printed with "Demo Flexo".
        const std::string processes = demoProcessesXml();
        // Preferences that bring their own processes keep them.
        if (myPrefs.find("<defaultProcessesV6>") == std::string::npos) {
            const std::size_t end = myPrefs.rfind("</xmlPrefs>");
            if (end != std::string::npos) myPrefs.insert(end, "<defaultProcessesV6>" + processes + "</defaultProcessesV6>");
        }
        // An image counts as having no process when the member is missing or holds the word
        // "null"; one with its own process is not touched.
        if (json* proof = firstProof())
            for (auto& image : (*proof)["images"])
                if (image.value("printProcesses", "null") == "null") image["printProcesses"] = processes;
        // Comes after the sample is in place, since one library belongs to the sample's company.
        makeLibraries();
    }

    // Holds the lock for the whole call, so that a read and the change that follows from it cannot
    // be split by another request. Names not listed get an answer with ok false, not an exception.
    json call(const std::string& name, const json& params)
    {
        std::lock_guard lock(myMutex);
        if (name == "ws") return webService(params.value("op", ""), params.value("params", json::object()));
        if (name == "appendImageNote") return appendNote(params);
        if (name == "updateImageNote") return updateNote(params);
        if (name == "deleteImageNotes") return deleteNotes(params);
        // The flag is stored as text, so it is compared with "true". An unknown image reads as an
        // empty string and counts as not locked.
        if (name == "checkImageIsLocked") return {{"locked", imageField(params.value("proofImageID", 0), "locked") == "true"}};
        if (name == "calculateSignoffsAndUpdate") return {{"texts", signoffTexts(params.value("proofID", 0))}};
        if (name == "updateProofImage") return updateImage(params);
        if (name == "proofXML") return {{"xml", proofXml(params.value("proofID", 0))}};
        if (name == "imageNotes") return {{"xml", imageNotesXml(params.value("proofImageID", 0))}};
        return {{"ok", false}, {"error", "unknown call " + name}};
    }

    /// A substrate's image as a company lists it: an imported one's upload,
    /// else the sample proof's picture of the server's own substrate (a
    /// shared one under every company).
    bool substrateImage(int company, const std::string& folder, std::string& bytes)
    {
        // The image is copied into "bytes" while the lock is held, since an import on another
        // thread may replace the stored one right afterwards.
        std::lock_guard lock(myMutex);
        // The key has to be built as importSubstrate builds it, for instance "4/My_Foil".
        const auto found = mySubstrateImages.find(std::to_string(company) + "/" + folder);
        if (found != mySubstrateImages.end()) {
            bytes = found->second;
            return true;
        }
        const auto& all = substrates();
        // The folder name must belong to a substrate this company may see before it becomes part
        // of a file path.
        const bool listed = std::any_of(all.begin(), all.end(),
                                        [&](const Substrate& s) { return s.folder == folder && listedFor(s, company); });
        const std::filesystem::path file = myProof / "Substrates" / folder / "icon.jpg";
        std::error_code missing;
        if (!listed || !std::filesystem::is_regular_file(file, missing)) return false;
        bytes = readBytes(file);
        return true;
    }

private:
    // Null when there is no proof or the first one has no image array, so that the constructor can
    // skip its step.
    json* firstProof()
    {
        auto& proofs = mySample["proofs"];
        if (!proofs.is_array() || proofs.empty() || !proofs[0]["images"].is_array()) return nullptr;
        return &proofs[0];
    }

    // Ids are stored as text in the sample, so the number is turned into text to compare: 12
    // matches "12". Null when no proof has the id.
    json* findProof(int proofID)
    {
        for (auto& proof : mySample["proofs"])
            if (proof["proof"].value("id", "") == std::to_string(proofID)) return &proof;
        return nullptr;
    }

    // Looks through the images of all proofs, since callers pass an image id without its proof.
    json* findImage(int proofImageID)
    {
        for (auto& proof : mySample["proofs"])
            for (auto& image : proof["images"])
                if (image.value("proofImageID", "") == std::to_string(proofImageID)) return &image;
        return nullptr;
    }

    // Gives an empty string both for an unknown image and for a field the image lacks; callers
    // cannot tell the two apart.
    std::string imageField(int proofImageID, const std::string& field)
    {
        json* image = findImage(proofImageID);
        return image ? image->value(field, "") : std::string();
    }

    // "name" says which parameter carries the ticket, as some operations send it as
    // "adminSecurityTicket". The company's ticket and the server administrator's are both accepted
    // under either name, so an operation meant for the latter needs a further check.
    bool ticketOk(const json& params, const char* name = "securityTicket")
    {
        const std::string ticket = params.value(name, "");
        return ticket == mySample.value("ticket", "") || ticket == mySample.value("adminTicket", "");
    }

    // Stricter than ticketOk: the company's own ticket does not pass here.
    bool serverAdmin(const json& params) const
    {
        return params.value("adminSecurityTicket", "") == mySample.value("adminTicket", "");
    }

    // Compares ids as numbers, so an entry may hold its id as text or as a number.
    json* findProfile(int id)
    {
        for (auto& profile : mySample["profiles"])
            if (std::atoi(text(profile.value("ProfileID", json())).c_str()) == id) return &profile;
        return nullptr;
    }

    // Lists the profiles of all companies, with their "companies" attribute, so the reader can
    // sort out who has which.
    std::string favoriteProfilesXml()
    {
        std::string profiles;
        for (const auto& profile : mySample.value("profiles", json::array())) profiles += element("profile", profile);
        return "<favorites><profiles>" + profiles + "</profiles></favorites>";
    }

    // A company administrator changes the assignments of their own company;
    // the server administrator those of any company. Shared profiles stay.
    bool assignProfiles(const json& params, bool assign)
    {
        const int company = std::atoi(text(params.value("companyId", json())).c_str());
        // Text that is no number becomes 0 and is refused here. Company 0 stands for "shared" and
        // cannot be assigned.
        if (company <= 0) return false;
        if (!serverAdmin(params) && company != mySample.value("companyId", 0)) return false;
        for (int id : idList(params.value("profilesId", ""))) {
            json* profile = findProfile(id);
            // Unknown ids and shared profiles are passed over; the rest of the list is still
            // carried out and the call still succeeds.
            if (!profile || sharedProfile(*profile)) continue;
            std::vector<int> companies = companiesOf(*profile);
            const auto at = std::find(companies.begin(), companies.end(), company);
            // Assigning twice adds the company once, and removing one that is absent does nothing.
            // From "4", assigning 7 gives "4,7"; removing 4 then gives "7".
            if (assign && at == companies.end()) companies.push_back(company);
            if (!assign && at != companies.end()) companies.erase(at);
            (*profile)["companies"] = companiesText(companies);
        }
        return true;
    }

    // Builds a new array of what stays, so nothing is erased while the loop runs over the old one.
    // Shared profiles are kept even if their id is listed.
    bool removeProfiles(const json& params)
    {
        if (!serverAdmin(params)) return false;
        const std::vector<int> ids = idList(params.value("profilesId", ""));
        json kept = json::array();
        for (auto& profile : mySample["profiles"]) {
            const int id = std::atoi(text(profile.value("ProfileID", json())).c_str());
            if (sharedProfile(profile) || std::find(ids.begin(), ids.end(), id) == ids.end()) kept.push_back(profile);
        }
        mySample["profiles"] = kept;
        return true;
    }

    // -- colour libraries -------------------------------------------------------
    struct Colour {
        std::string name;
        double L = 100, a = 0, b = 0;
        // The same colour as 0xRRGGBB. librariesXml writes it as a decimal number, so white
        // appears as 16777215.
        unsigned rgb = 0xFFFFFF;
    };
    // A library is identified by its company, its bare name and whether it holds papers, so one
    // company may have a colour library and a paper library of the same name.
    struct Library {
        std::string name;  // with its suffix
        int company = 0;   // 0: shared
        bool paper = false;
        std::vector<Colour> colours;
    };

    // Derives the RGB value from the Lab values, so that the two agree in the stored colour.
    static Colour colourOfLab(const std::string& name, double L, double a, double b)
    {
        return {name, L, a, b, rgbOfLab(L, a, b)};
    }

    void makeLibraries()
    {
        // The shared "X11 Colors" from x11-common's rgb.txt (one name per colour).
        Library x11{"X11 Colors__colorLib", 0, false, {}};
        // Without this file the library is still listed, with no colours in it.
        std::ifstream rgb("/usr/share/X11/rgb.txt");
        std::string line;
        std::vector<std::string> seen;
        while (std::getline(rgb, line)) {
            if (line.empty() || line[0] == '!') continue;
            std::istringstream in(line);
            unsigned r = 0, g = 0, b = 0;
            // A line that does not start with three numbers is skipped.
            if (!(in >> r >> g >> b)) continue;
            std::string name;
            // std::ws drops the blanks and tabs between the numbers and the name, so "255 250 250
            // snow" leaves "snow".
            std::getline(in >> std::ws, name);
            // Names with blanks repeat their one-word forms.
            if (name.empty() || name.find(' ') != std::string::npos) continue;
            const unsigned value = r << 16 | g << 8 | b;
            const auto lab = labOfRgb(value);
            // Keeps the RGB value from the file itself; going through Lab and back could shift it
            // by a step.
            x11.colours.push_back({name, lab[0], lab[1], lab[2], value});
        }
        myLibraries.push_back(std::move(x11));
        // The fallback of 4 is the one substrates() uses too, so the demo's library and substrate
        // stay with one company.
        const int company = mySample.value("companyId", 4);
        myLibraries.push_back({"Brand Colors__colorLib", company, false,
                               {colourOfLab("Orange", 64, 48, 66), colourOfLab("Violet", 36, 38, -48)}});
        // Paper whites from bright blue-white to cream.
        Library papers{"Demo Papers__paperLib", 0, true, {}};
        const std::pair<const char*, std::array<double, 3>> whites[] = {
            {"Bright White", {96.5, 1.5, -6}}, {"Coated White", {95, 0.5, -2}}, {"Natural", {93.5, 0.2, 3.5}},
            {"Recycled", {90, 0.4, 5}},       {"Cream", {92, 1, 9}},           {"Newsprint", {85, 0.3, 6.5}},
        };
        for (const auto& [name, lab] : whites) papers.colours.push_back(colourOfLab(name, lab[0], lab[1], lab[2]));
        myLibraries.push_back(std::move(papers));
    }

    // Matches bare names, so either form of the name finds the library. The company must fit
    // exactly: a shared library is not found under a company's number.
    Library* findLibrary(int company, const std::string& name, bool paper)
    {
        for (Library& library : myLibraries)
            if (library.company == company && library.paper == paper &&
                bareLibraryName(library.name) == bareLibraryName(name))
                return &library;
        return nullptr;
    }

    // For callers that do not say which kind they mean: a colour library is tried before a paper
    // library of the same path.
    Library* findLibraryByPath(const std::string& path)
    {
        const auto [company, name] = libraryPath(path);
        for (bool paper : {false, true})
            if (Library* library = findLibrary(company, name, paper)) return library;
        return nullptr;
    }

    // The server administrator changes any company's libraries and the shared
    // ones; a company administrator only their own company's.
    bool mayChange(const json& params, int company, const char* ticket = "securityTicket")
    {
        // "ticket" names the parameter to read. The second test looks at the company number and
        // not at the ticket, so this relies on webService having run ticketOk first. With company
        // 0 the server administrator alone gets through.
        if (params.value(ticket, "") == mySample.value("adminTicket", "")) return true;
        return company > 0 && company == mySample.value("companyId", 0);
    }

    // Lists the libraries of exactly this company; the shared ones come with company 0. Each
    // library's colours are an XML list of their own, Base64-encoded into the "data" attribute,
    // and webService encodes the whole answer once more, so a reader has two layers to undo.
    std::string librariesXml(int company, bool paper)
    {
        std::string libs;
        for (const Library& library : myLibraries) {
            if (library.company != company || library.paper != paper) continue;
            std::string list;
            for (const Colour& colour : library.colours)
                list += "<p n=\"" + escapeXml(colour.name) + "\" c=\"" + std::to_string(colour.rgb) + "\" o=\"1\"/>";
            libs += "<spotlib name=\"" + escapeXml(library.name) + "\" data=\"" + base64Encode("<list>" + list + "</list>") +
                    "\"/>";
        }
        return "<root><manifest><spotlibs>" + libs + "</spotlibs></manifest></root>";
    }

    // A new library needs the rights on its company; one that exists already
    // is there when it holds colours (the adapted colours' library is made by
    // its first colour).
    bool createLibrary(const json& params)
    {
        const auto [company, name] = libraryPath(params.value("libraryName", ""));
        const bool paper = params.value("isPaper", false);
        if (bareLibraryName(name).empty()) return false;
        // Answered before the rights are looked at, because nothing is changed for a library that
        // exists.
        if (const Library* existing = findLibrary(company, name, paper)) return !existing->colours.empty();
        if (!mayChange(params, company)) return false;
        myLibraries.push_back({name, company, paper, {}});
        return true;
    }

    // "name[L,a,b]" into the library, which a first colour makes; a second
    // colour of the name replaces the first.
    bool addLabColour(const json& params)
    {
        const std::string path = params.value("libraryPath", ""), definition = params.value("colorDef", "");
        // Takes the last "[", so a name may contain brackets itself. "Orange[64,48,66]" has it at
        // 6, which leaves "Orange" as the name.
        const std::size_t open = definition.rfind('[');
        if (path.empty() || open == std::string::npos || open == 0 || definition.back() != ']') return false;
        Library* library = findLibraryByPath(path);
        if (!library) {
            const auto [company, name] = libraryPath(path);
            myLibraries.push_back({name, company, false, {}});
            // Taken anew after the insertion, because push_back may move the libraries in memory.
            library = &myLibraries.back();
        }
        double lab[3];
        // The length leaves out both brackets: 16 characters with "[" at 6 give 16 - 6 - 2 = 8,
        // which is "64,48,66".
        std::istringstream in(definition.substr(open + 1, definition.size() - open - 2));
        // Receives whatever single character stands between the numbers; it is not checked to be a
        // comma.
        char comma = 0;
        if (!(in >> lab[0] >> comma >> lab[1] >> comma >> lab[2])) return false;
        putColour(*library, colourOfLab(definition.substr(0, open), lab[0], lab[1], lab[2]));
        return true;
    }

    // A colour of a name the library holds replaces it.
    static void putColour(Library& library, Colour colour)
    {
        auto& colours = library.colours;
        // Names must match exactly, including case. A replaced colour moves to the end of the
        // library.
        colours.erase(std::remove_if(colours.begin(), colours.end(), [&](const Colour& c) { return c.name == colour.name; }),
                      colours.end());
        colours.push_back(std::move(colour));
    }

    bool addLibraryToCompany(const json& params)
    {
        const int company = std::atoi(text(params.value("companyId", json())).c_str());
        const bool paper = params.value("isPaper", false);
        const auto [from, name] = libraryPath(params.value("libraryName", ""));
        if (company <= 0 || !mayChange(params, company, "adminSecurityTicket")) return false;
        const Library* source = findLibrary(from, name, paper);
        // A name the given company does not have is looked up among the shared libraries instead.
        if (!source) source = findLibrary(0, name, paper);
        // A library the company already has is not overwritten or merged.
        if (!source || findLibrary(company, name, paper)) return false;
        // Copied before push_back, since "source" points into the vector that may move. From then
        // on the two libraries change independently.
        Library copy = *source;
        copy.company = company;
        myLibraries.push_back(std::move(copy));
        return true;
    }

    // Answers the three values joined by bars, "64|48|66" for the demo's Orange, rounded by
    // number(). An unknown library or colour gives ok false.
    json colourLab(const json& params)
    {
        const Library* library = findLibraryByPath(params.value("libraryPath", ""));
        const std::string name = params.value("colorName", "");
        if (library)
            for (const Colour& colour : library->colours)
                if (colour.name == name)
                    return json{{"ok", true},
                                {"res", number(colour.L) + "|" + number(colour.a) + "|" + number(colour.b)},
                                {"text", ""}};
        return json{{"ok", false}};
    }

    // Substrates: shared ones and the demo company's own, each a folder
    // under "/Substrates/<company>/".
    struct Substrate {
        // "folder" is the name with blanks turned to underscores; it is what the URLs, the image
        // keys and the removal call use.
        std::string name, folder;
        int company = 0;
    };
    std::vector<Substrate>& substrates()
    {
        // The list is filled on the first call, so the other methods must come through here
        // instead of reading mySubstrates directly.
        if (mySubstrates.empty())
            for (const auto& [name, company] : std::vector<std::pair<std::string, int>>{
                     {"Gloss Label", 0}, {"Kraft Paper", 0}, {"Clear Film", 0}, {"Demo Foil", mySample.value("companyId", 4)}}) {
                std::string folder = name;
                std::replace(folder.begin(), folder.end(), ' ', '_');
                mySubstrates.push_back({name, folder, company});
            }
        return mySubstrates;
    }

    // A company sees the shared substrates and its own; company 0 sees all.
    static bool listedFor(const Substrate& s, int company) { return s.company == 0 || s.company == company || company == 0; }

    // The "url" attribute holds just the folder name, and "shared" tells a shared substrate from
    // the company's own.
    std::string substratesXml(int company)
    {
        std::string out;
        for (const Substrate& s : substrates()) {
            if (!listedFor(s, company)) continue;
            out += "<substrate name=\"" + escapeXml(s.name) + "\" url=\"" + escapeXml(s.folder) + "\" shared=\"" +
                   (s.company == 0 ? "true" : "false") + "\"/>";
        }
        return "<root><manifest><substrates>" + out + "</substrates></manifest></root>";
    }

    // An uploaded CGATS file's named Lab rows join the library (made if the
    // caller may).
    bool importColourFile(const json& params)
    {
        // The chunk uploads file their bytes under "file:" and the file name, so the import must
        // follow the upload and pass that same name as "filePath".
        const auto upload = myUploads.find("file:" + params.value("filePath", ""));
        if (upload == myUploads.end() || upload->second.bytes.empty()) return false;
        const auto [company, name] = libraryPath(params.value("libraryName", ""));
        const bool paper = params.value("isPaper", false);
        if (bareLibraryName(name).empty()) return false;
        std::vector<Colour> read;
        // A context of its own keeps the silent error handler below from affecting other users of
        // lcms2 in the process.
        cmsContext context = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(context, [](cmsContext, cmsUInt32Number, const char*) {});
        const std::string& bytes = upload->second.bytes;
        // Text that lcms2 cannot parse gives a null handle; "read" then stays empty and the import
        // is refused further down.
        if (cmsHANDLE it8 = cmsIT8LoadFromMem(context, bytes.data(), cmsUInt32Number(bytes.size()))) {
            const int rows = int(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
            // cmsIT8FindDataFormat gives a negative number for a missing column. SAMPLE_NAME is
            // preferred as the colour's name, and SAMPLE_ID serves when it is absent.
            int label = cmsIT8FindDataFormat(it8, "SAMPLE_NAME");
            if (label < 0) label = cmsIT8FindDataFormat(it8, "SAMPLE_ID");
            const int columns[3] = {cmsIT8FindDataFormat(it8, "LAB_L"), cmsIT8FindDataFormat(it8, "LAB_A"),
                                    cmsIT8FindDataFormat(it8, "LAB_B")};
            const bool usable = label >= 0 && columns[0] >= 0 && columns[1] >= 0 && columns[2] >= 0;
            // The row count comes from the file itself, hence the fixed ceiling.
            for (int row = 0; usable && row < rows && row < 100000; ++row) {
                const char* named = cmsIT8GetDataRowCol(it8, row, label);
                const double L = cmsIT8GetDataRowColDbl(it8, row, columns[0]);
                const double a = cmsIT8GetDataRowColDbl(it8, row, columns[1]);
                const double b = cmsIT8GetDataRowColDbl(it8, row, columns[2]);
                // A row with no name, a value that is not finite, or an L outside 0 to 100 is left
                // out; the other rows are still read.
                if (!named || !*named || !std::isfinite(L) || !std::isfinite(a) || !std::isfinite(b) || L < 0 || L > 100)
                    continue;
                // The name is copied into a string here, which is needed because its memory
                // belongs to the table freed below.
                read.push_back(colourOfLab(named, L, a, b));
            }
            cmsIT8Free(it8);
        }
        cmsDeleteContext(context);
        // Refused before any library is made, so a useless file leaves no empty library behind.
        if (read.empty()) return false;
        Library* library = findLibrary(company, name, paper);
        if (library && !mayChange(params, library->company)) return false;
        if (!library) {
            if (!mayChange(params, company)) return false;
            myLibraries.push_back({name, company, paper, {}});
            library = &myLibraries.back();
        }
        // Goes through putColour, so a name repeated in the file ends with its last values, and
        // colours already in the library under other names stay.
        for (Colour& colour : read) putColour(*library, std::move(colour));
        return true;
    }

    // An uploaded image becomes a substrate of the company, in a folder named
    // after it (one plain name: no separators, no "..").
    bool importSubstrate(const json& params)
    {
        const auto upload = myUploads.find("file:" + params.value("filePath", ""));
        if (upload == myUploads.end() || upload->second.bytes.empty()) return false;
        const int company = std::atoi(text(params.value("companyId", json())).c_str());
        const std::string name = params.value("substrateName", "");
        // The name becomes part of a key and a URL path, so separators, "..", a leading dot and
        // control characters are refused. The test takes unsigned bytes, so UTF-8 letters above
        // 0x7F pass.
        if (name.empty() || name.size() > 200 || name.find_first_of("/\\") != std::string::npos ||
            name.find("..") != std::string::npos || name.front() == '.' ||
            std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
            return false;
        if (!mayChange(params, company)) return false;
        std::string folder = name;
        std::replace(folder.begin(), folder.end(), ' ', '_');
        auto& all = substrates();
        // Importing the same folder again replaces the company's own entry; a shared substrate of
        // that folder stays. "My Foil" and "My_Foil" share a folder, so the later one replaces the
        // earlier.
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [&](const Substrate& s) { return s.folder == folder && s.company == company; }),
                  all.end());
        all.push_back({name, folder, company});
        mySubstrateImages[std::to_string(company) + "/" + folder] = upload->second.bytes;
        return true;
    }

    bool removeColour(const json& params)
    {
        // The rights are checked against the library's own company, which is known once the
        // library has been found.
        Library* library = findLibraryByPath(params.value("libraryPath", ""));
        if (!library || !mayChange(params, library->company)) return false;
        auto& colours = library->colours;
        const std::string name = params.value("colorName", "");
        const auto kept = std::remove_if(colours.begin(), colours.end(), [&](const Colour& c) { return c.name == name; });
        // A name the library does not hold is reported as a failure, not as a removal of nothing.
        if (kept == colours.end()) return false;
        colours.erase(kept, colours.end());
        return true;
    }

    bool removeLibrary(const json& params)
    {
        const auto [company, name] = libraryPath(params.value("libraryPath", ""));
        const bool paper = params.value("isPaper", false);
        const Library* library = findLibrary(company, name, paper);
        if (!library || !mayChange(params, company)) return false;
        // findLibrary returns a pointer into the vector, so subtracting the start of its data
        // gives the index to erase.
        myLibraries.erase(myLibraries.begin() + (library - myLibraries.data()));
        return true;
    }

    bool removeSubstrate(const json& params)
    {
        const int company = std::atoi(text(params.value("companyId", json())).c_str());
        if (!mayChange(params, company)) return false;
        auto& all = substrates();
        const std::string folder = params.value("substrateFolder", "");
        // A company number removes that company's own substrate and leaves a shared one of the
        // same folder alone. Company 0, which mayChange grants to the server administrator,
        // removes the folder from every company.
        const auto kept = std::remove_if(all.begin(), all.end(), [&](const Substrate& s) {
            return s.folder == folder && (s.company == company || company == 0);
        });
        if (kept == all.end()) return false;
        all.erase(kept, all.end());
        return true;
    }

    std::vector<Substrate> mySubstrates;
    std::map<std::string, std::string> mySubstrateImages; // "<company>/<folder>" -> the uploaded image
    std::vector<Library> myLibraries;

    // The companies become numbered multiRef elements, id0, id1 and so on, in the order of the
    // sample.
    static std::string companiesSoap(const json& companies)
    {
        std::string out = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>";
        int ref = 0;
        for (const auto& company : companies)
            out += "<multiRef id=\"id" + std::to_string(ref++) + "\"><id>" + escapeXml(text(company.value("id", json()))) +
                   "</id><name>" + escapeXml(company.value("name", "")) + "</name></multiRef>";
        return out + "</soapenv:Body></soapenv:Envelope>";
    }

    // A chain of tests in which the order matters: the version and the profile lookup are answered
    // without a ticket, then the ticket is checked, and the operations after that rely on it. An
    // unknown operation is refused.
    json webService(const std::string& op, const json& params)
    {
        const json ok = {{"ok", true}};
        auto answer = [](json res, std::string textAnswer = {}) {
            return json{{"ok", true}, {"res", std::move(res)}, {"text", std::move(textAnswer)}};
        };
        const json refused = {{"ok", false}};
        if (op == "version") return answer(mySample.value("version", ""));
        if (op == "S_APIGetProfileIDV6") {
            // Finds profiles whose upload has finished; 0 tells the client that the server has
            // none with this MD5.
            auto it = myProfiles.find(params.value("MD5Hex", ""));
            return answer(it == myProfiles.end() ? 0 : it->second);
        }
        // Decides which parameter carries the ticket, not which rights are needed. A new operation
        // that sends "adminSecurityTicket" has to be added here, or its ticket will be looked for
        // under the other name.
        const bool admin = op == "S_IsValidServerAdminTicket" || op == "S_IsValidCompanyAdminTicket" ||
                           op == "S_getServerPrefs" || op == "S_updateServerPrefs" ||
                           op == "S_APIAssignProfiles2Company" || op == "S_APIUnAssignProfilesFromCompany" ||
                           op == "S_APIRemoveSelectedProfilesFromServer" || op == "S_APIGetSpotColorLibrariesXML" ||
                           op == "S_APIGetSubstratesXML" ||
                           op == "S_APIAddColorLibraryToCompany";
        if (!ticketOk(params, admin ? "adminSecurityTicket" : "securityTicket")) return refused;
        if (op == "S_APIAuthenticateTicket")
            return answer(nullptr, "<user><username>" + escapeXml(mySample.value("username", "")) + "</username></user>");
        if (op == "S_APIGetCompanyIdFromTicket") return answer(mySample.value("companyId", 0));
        if (op == "S_IsValidServerAdminTicket")
            return params.value("adminSecurityTicket", "") == mySample.value("adminTicket", "") ? ok : refused;
        // Nothing left to test: ticketOk has accepted the ticket just above.
        if (op == "S_IsValidCompanyAdminTicket") return ok;
        if (op == "S_APIGetCompanies") return answer(nullptr, companiesSoap(mySample.value("companies", json::array())));
        if (op == "S_APIGetFavoriteProfilesXML") return answer(base64Encode(favoriteProfilesXml()));
        if (op == "S_APIAssignProfiles2Company") return assignProfiles(params, true) ? ok : refused;
        if (op == "S_APIUnAssignProfilesFromCompany") return assignProfiles(params, false) ? ok : refused;
        if (op == "S_APIRemoveSelectedProfilesFromServer") return removeProfiles(params) ? ok : refused;
        if (op == "S_APIGetColorLAB") return colourLab(params);
        if (op == "S_APIGetSpotColorLibrariesXML")
            return answer(base64Encode(librariesXml(std::atoi(text(params.value("companyId", json())).c_str()),
                                                    params.value("papers", false))));
        if (op == "S_APIGetSubstratesXML")
            return answer(base64Encode(substratesXml(std::atoi(text(params.value("companyId", json())).c_str()))));
        if (op == "S_CreateColorLibrary") return createLibrary(params) ? ok : refused;
        if (op == "S_APIRemoveColorFromColorLibrary") return removeColour(params) ? ok : refused;
        if (op == "S_APIRemoveColorLibrary") return removeLibrary(params) ? ok : refused;
        if (op == "S_APIRemoveSubstrateFromCompany") return removeSubstrate(params) ? ok : refused;
        if (op == "S_APIAddLabColorToLibrary") return addLabColour(params) ? ok : refused;
        if (op == "S_APIAddColorLibraryToCompany") return addLibraryToCompany(params) ? ok : refused;
        // Reports success without sending anything.
        if (op == "S_APISendArbitraryEmailEx") return ok;
        if (op == "S_getServerPrefs") return answer(myPrefs);
        if (op == "S_updateServerPrefs") {
            // Without a "newPrefsXML" parameter the old text is kept. The new text replaces the
            // old one whole, including what the constructor added.
            myPrefs = params.value("newPrefsXML", myPrefs);
            return ok;
        }
        if (op == "S_APIGetCompleteProofXMLString") {
            const std::string xml = proofXml(std::atoi(text(params.value("inProofID", json())).c_str()));
            // proofXml gives an empty string for an unknown proof.
            return xml.empty() ? refused : answer(xml);
        }
        if (op == "S_APIAddProfileRecordV6") {
            // Hands out the id and notes the expected MD5 and name. The profile is not listed
            // until its last chunk has arrived.
            const int id = myNextProfile++;
            myUploads["profile:" + std::to_string(id)] = {params.value("MD5Hex", ""), "", params.value("profileName", "")};
            return answer(id);
        }
        if (op == "S_APIUploadProfileChunkV6" || op == "S_APIUploadColorFileChunk" ||
            op == "S_APIUploadSubstrateFileChunk") {
            // The prefix keeps profile ids and file names apart in one map. text() makes the id
            // 700 and "700" lead to the same key.
            const std::string key = op == "S_APIUploadProfileChunkV6" ? "profile:" + text(params.value("profileID", json()))
                                                                      : "file:" + params.value("filename", "");
            Upload& upload = myUploads[key];
            // Chunk 0 starts the file afresh, so a repeated upload does not add to the earlier
            // one. The others are appended as they arrive, so they must be sent in order.
            if (params.value("current", -1) == 0) upload.bytes.clear();
            upload.bytes += base64Decode(params.value("chunk64", ""));
            // "current" counts from 0, so with a total of 3 the last chunk is number 2. The
            // profile is registered when the joined bytes have the MD5 announced with its record;
            // an id that has no record has an empty MD5 and cannot match.
            if (op == "S_APIUploadProfileChunkV6" && params.value("current", 0) + 1 == params.value("total", 0) &&
                md5Hex(upload.bytes) == upload.md5) {
                const int id = std::atoi(text(params.value("profileID", json())).c_str());
                myProfiles[upload.md5] = id;
                // The uploaded profile is the server's from now on, with no company yet.
                if (!findProfile(id))
                    mySample["profiles"].push_back({{"ProfileID", std::to_string(id)},
                                                    {"Name", upload.name},
                                                    {"Fingerprint", upload.md5},
                                                    {"companies", ""}});
            }
            // The size of the upload so far, not of this chunk. It is given on an MD5 mismatch as
            // well, so the profile lookup is what tells whether the upload was accepted.
            return answer(int(upload.bytes.size()));
        }
        if (op == "S_APIImportColorLibrary") return importColourFile(params) ? ok : refused;
        if (op == "S_APIImportSubstrate") return importSubstrate(params) ? ok : refused;
        return refused;
    }

    // Copies the listed members as text and drops the rest, so a page cannot supply the user name
    // or the dates.
    json noteFrom(const json& params)
    {
        json note = params.value("note", json::object());
        json stored = json::object();
        for (const char* key : {"ParentNoteID", "ObjectID", "noteType", "markupXML", "signoffStatus", "NoteID"})
            if (note.contains(key)) stored[key] = text(note[key]);
        return stored;
    }

    json appendNote(const json& params)
    {
        json* image = findImage(params.value("proofImageID", 0));
        // A page that has not been told the image yet files it on the proof's first one.
        json* proof = findProof(params.value("proofID", 0));
        // Just for an unknown image: with a known proof that has images, the note goes to the
        // first of them.
        if (!image && proof && !(*proof)["images"].empty()) image = &(*proof)["images"][0];
        if (!image) return {{"ok", false}};
        json note = noteFrom(params);
        const int id = myNextId++;
        // Overwrites any id the page sent, so the counter decides.
        note["NoteID"] = std::to_string(id);
        note["Username"] = mySample.value("username", "");
        note["createDate"] = note["modDate"] = "2026-12-21 12:00:00";
        // markupXML travels Base64-encoded inside the element.
        note["markupXML"] = base64Decode(note.value("markupXML", ""));
        // The note's type picks the list, and the list matters later: summary reads "signoffs",
        // while deleteNotes and imageNotesXml work on "notes".
        const bool signoff = note.value("noteType", "") == "pageSignoff";
        (*image)[signoff ? "signoffs" : "notes"].push_back(note);
        return {{"ok", true}, {"id", id}};
    }

    json updateNote(const json& params)
    {
        json note = noteFrom(params);
        // An update carries the note's id but its image is not consulted, so both lists of every
        // image are searched. The differing defaults, "" and "-", keep two notes without ids from
        // matching.
        for (auto& proof : mySample["proofs"])
            for (auto& image : proof["images"])
                for (const char* list : {"notes", "signoffs"})
                    for (auto& stored : image[list])
                        if (stored.value("NoteID", "") == note.value("NoteID", "-")) {
                            // Both fields are replaced together, so one that the page leaves out
                            // ends up empty.
                            stored["markupXML"] = base64Decode(note.value("markupXML", ""));
                            stored["signoffStatus"] = note.value("signoffStatus", "");
                            stored["modDate"] = "2026-12-21 12:30:00";
                            return {{"ok", true}};
                        }
        return {{"ok", false}};
    }

    // Removes from the "notes" lists and leaves sign-offs alone. Unknown ids are ignored, and the
    // answer gives the number really removed, which may be 0.
    json deleteNotes(const json& params)
    {
        std::vector<std::string> ids;
        for (const auto& id : params.value("ids", json::array())) ids.push_back(text(id));
        int removed = 0;
        for (auto& proof : mySample["proofs"])
            for (auto& image : proof["images"]) {
                json kept = json::array();
                for (auto& note : image["notes"]) {
                    if (std::find(ids.begin(), ids.end(), note.value("NoteID", "")) != ids.end()) ++removed;
                    else kept.push_back(note);
                }
                image["notes"] = kept;
            }
        return {{"ok", true}, {"removed", removed}};
    }

    json updateImage(const json& params)
    {
        json* image = findImage(params.value("proofImageID", 0));
        if (!image) return {{"ok", false}};
        for (const auto& field : params.value("fields", json::array())) {
            const std::string name = field.value("name", ""), value = field.value("value", "");
            // Viewers are collected, not replaced: "A" followed by "B" gives "A,B". Any other
            // field is overwritten, or added if new.
            if (name == "viewedBy") {
                std::string viewed = image->value("viewedBy", "");
                (*image)["viewedBy"] = viewed.empty() ? value : viewed + "," + value;
            } else if (!name.empty() && name != "proofImageID") {
                (*image)[name] = value;
            }
        }
        return {{"ok", true}};
    }

    // Starts from "Pending" or "None", then lets each sign-off that is not void and has a status
    // override the one before, so the last one counts: Approved followed by Rejected gives
    // Rejected.
    static std::string summary(const json& image)
    {
        std::string status = image.value("requiresSignoff", "") == "true" ? "Pending" : "None";
        for (const auto& signoff : image.value("signoffs", json::array()))
            if (signoff.value("void", "") != "true" && !signoff.value("signoffStatus", "").empty())
                status = signoff.value("signoffStatus", "");
        return "<totalSignoffStatus status='" + escapeXml(status) + "' statusV62='" + escapeXml(status) + "'/>";
    }

    // The order of the array is its format: the proof's status first, then the image ids joined by
    // bars, such as "11|12", then one status element an image in that same order.
    json signoffTexts(int proofID)
    {
        json* proof = findProof(proofID);
        if (!proof) return json::array();
        std::string ids, proofStatus = "None";
        json perImage = json::array();
        for (const auto& image : (*proof)["images"]) {
            if (!ids.empty()) ids += "|";
            ids += image.value("proofImageID", "");
            perImage.push_back(summary(image));
            // Searches with the quotes, so that just the whole word matches. One approved image is
            // enough to make the proof's status "Approved".
            if (summary(image).find("'Approved'") != std::string::npos) proofStatus = "Approved";
        }
        json texts = json::array({"<totalSignoffStatus status='" + proofStatus + "'/>", ids});
        for (auto& item : perImage) texts.push_back(item);
        return texts;
    }

    /// One image's notes as a refresh hands them to the viewer.
    std::string imageNotesXml(int proofImageID)
    {
        json* image = findImage(proofImageID);
        if (!image) return {};
        std::string notes;
        for (const auto& note : image->value("notes", json::array())) notes += element("note", note);
        return "<root><image proofImageID='" + std::to_string(proofImageID) + "'><notes>" + notes +
               "</notes></image></root>";
    }

    // Assembles the complete viewer document: credentials, the proof, users, profiles and the
    // images with their notes and sign-offs. An unknown proof gives an empty string.
    std::string proofXml(int proofID)
    {
        json* proof = findProof(proofID);
        if (!proof) return {};
        std::string images;
        for (const auto& image : (*proof)["images"]) {
            std::string notes, signoffs;
            for (const auto& note : image.value("notes", json::array())) notes += element("note", note);
            for (const auto& signoff : image.value("signoffs", json::array())) signoffs += element("signoff", signoff);
            // Works on a copy, so the computed status does not end up in the stored image. The
            // note arrays in the copy are passed over by element(), which is why they are written
            // as content instead.
            json attributes = image;
            attributes["xmlSignoffStatus"] = summary(image);
            images += element("image", attributes, "<notes>" + notes + "</notes><signoffs>" + signoffs + "</signoffs>");
        }
        std::string users, profiles;
        for (const auto& user : mySample.value("users", json::array())) users += element("user", user);
        for (const auto& profile : mySample.value("profiles", json::array())) profiles += element("profile", profile);
        json credentials = mySample.value("credentials", json::object());
        // The preferences kept in myPrefs go in here, so an update by S_updateServerPrefs shows in
        // the next document.
        credentials["serverPrefs"] = myPrefs;
        // Replacing after assembly reaches the address wherever it occurs. It still matches then,
        // because it holds no character that escapeXml changes.
        return withServerAddress("<viewerParameters>" + element("credentials", credentials) +
                                 element("proof", (*proof)["proof"]) + "<users>" + users + "</users><profiles>" +
                                 profiles + "</profiles><images>" + images + "</images></viewerParameters>");
    }

    // An upload being put together from chunks. "md5" and "name" are set for profiles by
    // S_APIAddProfileRecordV6 and stay empty for colour files and substrate images.
    struct Upload {
        std::string md5;
        std::string bytes;
        std::string name;
    };

    std::mutex myMutex;
    json mySample;
    std::filesystem::path myProof; // the sample proof: its substrate pictures
    std::string myPrefs;
    int myNextId = 5000;
    int myNextProfile = 700;
    // MD5 to profile id, filled when an upload is complete.
    std::map<std::string, int> myProfiles;
    // Keyed "profile:<id>" or "file:<name>".
    std::map<std::string, Upload> myUploads;
};

} // namespace

// May be called while the server is running; proof documents built afterwards carry the new
// address.
void setSessionServerAddress(const std::string& address)
{
    std::lock_guard lock(theAddressMutex);
    theServerAddress = address;
}

void addProofFileRoutes(httplib::Server& server, const std::filesystem::path& proof)
{
    // Also at the origin, where the widgets fetch a profile by its id.
    server.Get(R"((?:/ProofServer)?/((?:Images|Profiles)/[A-Za-z0-9_.\-/]+))",
               [proof](const httplib::Request& req, httplib::Response& res) {
                   const std::string relative = req.matches[1];
                   // Only names below the folder: no step up, no hidden file.
                   if (relative.find("/.") != std::string::npos || relative.find("..") != std::string::npos) {
                       res.status = 404;
                       return;
                   }
                   const std::filesystem::path file = proof / relative;
                   // With an error_code a missing file gives false instead of an exception. A
                   // folder fails the test too and also ends in 404.
                   std::error_code missing;
                   if (!std::filesystem::is_regular_file(file, missing)) {
                       res.status = 404;
                       return;
                   }
                   // The comparison minds the case, so ".JPG" is sent as plain bytes.
                   const std::string extension = file.extension().string();
                   const char* type = extension == ".xml"   ? "text/xml"
                                      : extension == ".jpg" ? "image/jpeg"
                                      : extension == ".tif" ? "image/tiff"
                                      : extension == ".icc" ? "application/vnd.iccprofile"
                                                            : "application/octet-stream";
                   res.set_content(readBytes(file), type);
               });
}

bool addSessionRoutes(httplib::Server& server, const std::filesystem::path& web, const std::filesystem::path& proof,
                      std::function<void(const std::string&)> log)
{
    // Both files are read once, here, so a change to them shows after a restart. If either is
    // missing or the JSON does not parse, the function returns false before adding a route.
    std::ifstream sampleFile(web / "sample-session.json");
    std::ifstream scriptFile(web / "session-proxy.js");
    if (!sampleFile || !scriptFile) return false;
    // The third argument turns exceptions off; bad JSON comes back as a discarded value, tested
    // next.
    json sample = json::parse(sampleFile, nullptr, false);
    if (sample.is_discarded()) return false;
    std::ostringstream script;
    script << scriptFile.rdbuf();
    // Shared by the two handlers below, which keep the store alive after this function has
    // returned.
    auto store = std::make_shared<SessionStore>(std::move(sample), proof);
    const std::string proxyScript = script.str();

    server.Get("/session/session-proxy.js", [proxyScript](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(proxyScript, "text/javascript; charset=utf-8");
    });
    // An imported substrate's picture, at the origin where the widgets fetch it.
    server.Get(R"((?:/ProofServer)?/Substrates/([0-9]+)/([A-Za-z0-9_.\-]+)/icon\.jpg)",
               [store](const httplib::Request& req, httplib::Response& res) {
                   std::string bytes;
                   if (!store->substrateImage(std::atoi(std::string(req.matches[1]).c_str()), req.matches[2], bytes)) {
                       res.status = 404;
                       return;
                   }
                   res.set_content(bytes, "image/jpeg");
               });
    server.Post(R"(/session/call/([A-Za-z]+))", [store, log](const httplib::Request& req, httplib::Response& res) {
        json params = json::parse(req.body, nullptr, false);
        // A body that is not JSON counts as an empty object, so the call still gets an answer,
        // with its parameters at their defaults.
        if (params.is_discarded()) params = json::object();
        const json answer = store->call(req.matches[1], params);
        if (log) {
            // Some answers, such as the one with "locked", have no "ok" member and are logged as
            // successful. Of the parameters just "op" is written, so tickets and uploaded data
            // stay out of the log.
            json line = {{"session", std::string(req.matches[1])}, {"ok", answer.value("ok", true)}};
            if (params.contains("op")) line["op"] = params["op"];
            log(line.dump());
        }
        res.set_content(answer.dump(), "application/json");
    });
    return true;
}
