// The demo proof server as the client and the demo script use it.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "foundation/Base64.h"
#include "foundation/Digest.h"
#include "support/DemoProofServer.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Each case gets a server of its own, with its call log in a fresh folder. A case that needs other
// arguments stops that server and starts another, and makes its HTTP client only afterwards,
// because the address is read anew at each start.
class ProofServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        myDir = test::freshDir("proof-server");
        start({});
    }

    // The extra arguments follow the log option, so every server started here writes its calls to
    // the same calls.log under the case's folder.
    void start(std::vector<std::string> extra)
    {
        std::vector<std::string> args = {"--log", (myDir / "calls.log").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        myServer = std::make_unique<test::DemoProofServer>(ORVANE_PROOF_SERVER, args);
        myUrl = myServer->url;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: the address must be the loopback one and carry a port.
        ASSERT_EQ(myUrl.rfind("http://127.0.0.1:", 0), 0u) << myUrl;
    }
    void stop() { myServer.reset(); }

    std::filesystem::path myDir;
    std::string myUrl;
    // Declared last, so it is destroyed first, before the address and the folder path it was
    // started with.
    std::unique_ptr<test::DemoProofServer> myServer;
};

TEST_F(ProofServer, servesTheApplicationAndTheProbeImageOnLoopbackOnly)
{
    httplib::Client client(myUrl);
    const auto app = client.Get("/spa");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->status, 200);
    EXPECT_NE(app->body.find("viewer_openProof"), std::string::npos);

    const auto probe = client.Get("/ProofServer/images/Empty%20Folder.png");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 200);
    // A PNG file opens with the byte 0x89 and then the letters PNG, hence the three characters
    // from index 1.
    EXPECT_EQ(probe->body.substr(1, 3), "PNG");
    EXPECT_EQ(client.Get("/nothing")->status, 404);
}

TEST_F(ProofServer, logsEveryReportedBridgeCallOnOneLine)
{
    httplib::Client client(myUrl);
    // The body has a line break between its two members; the log must not keep it, or one call
    // would spread over two lines.
    ASSERT_TRUE(client.Post("/bridge-log", "{\"name\":\"loadURLs\",\n\"args\":[]}", "application/json"));
    ASSERT_TRUE(client.Post("/bridge-log", "{\"name\":\"viewer_openProof\",\"args\":[\"1\",7]}", "application/json"));
    // The log is read as soon as the posts are answered, so the server has to have written a call
    // out by the time it replies.
    const std::string log = test::readFile(myDir / "calls.log");
    // Sent as a comma and a line break, looked for as a comma and a space.
    const std::size_t first = log.find("\"name\":\"loadURLs\", \"args\":[]");
    const std::size_t second = log.find("viewer_openProof");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
}

// The sample proof the build makes, as the client fetches it: the
// descriptions, tiles, icons and profiles under the session's server address,
// and 404 for what the server does not have.
// The tour's cues, each set by a POST of the demo's runner and read by the page.
TEST_F(ProofServer, keepsTheToursCuesApart)
{
    httplib::Client client(myUrl);
    // A cue that nobody has set reads as 0, not as a missing page.
    for (const char* cue : {"/tour/calibrate", "/tour/calibrate-booth"}) EXPECT_EQ(client.Get(cue)->body, "0") << cue;
    // The display's path is the beginning of the booth's path. Setting the longer one first shows
    // that the server compares whole paths: a match by prefix would turn the display's cue to 1 as
    // well.
    ASSERT_EQ(client.Post("/tour/calibrate-booth", "", "text/plain")->status, 204);
    EXPECT_EQ(client.Get("/tour/calibrate-booth")->body, "1");
    EXPECT_EQ(client.Get("/tour/calibrate")->body, "0") << "the display's cue is its own";
    ASSERT_EQ(client.Post("/tour/calibrate", "", "text/plain")->status, 204);
    EXPECT_EQ(client.Get("/tour/calibrate")->body, "1");
}

TEST_F(ProofServer, servesTheSampleProofUnderTheSessionsServerAddress)
{
    httplib::Client client(myUrl);
    struct Row { std::string path; int status; std::string head; };
    // The heads are the files' opening bytes: II* for a little-endian TIFF, FF D8 FF for a JPEG.
    // The two paths with parent steps, one plain and one percent-encoded, both resolve to
    // Profiles/12.icc, which the table also asks for directly and gets. Their 404 therefore means
    // the path was refused, not that the file is absent.
    const Row rows[] = {
        {"/ProofServer/Images/31.tiles/ImageProperties.xml", 200, "<?xml"},
        {"/ProofServer/Images/31.tiles/TIF/L02_Q0_Y00256_X00512.tif", 200, "II*"},
        {"/ProofServer/Images/31.tiles/TIF/L99_Q0_Y00000_X00000.tif", 200, "II*"},
        {"/ProofServer/Images/32.tiles/TIF/L00_Q0_Y00768_X00768.tif", 200, "II*"},
        {"/ProofServer/Images/31.tiles/icon.jpg", 200, "\xFF\xD8\xFF"},
        {"/ProofServer/Profiles/12.icc", 200, ""},
        {"/ProofServer/Profiles/11.icc", 200, ""},
        {"/ProofServer/Images/31.tiles/TIF/L00_Q0_Y00256_X00256.tif", 404, ""},   // left out
        {"/ProofServer/Images/31.tiles/SpotDefinitions.CIE", 404, ""},
        {"/ProofServer/Profiles/13.icc", 404, ""},
        {"/ProofServer/Images/../Profiles/12.icc", 404, ""},
        {"/ProofServer/Images/31.tiles/%2e%2e/%2e%2e/Profiles/12.icc", 404, ""},
        {"/ProofServer/Other/12.icc", 404, ""},
    };
    std::string press;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const auto answer = client.Get(row.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, row.status);
        if (row.status == 200) {
            // An empty head compares zero characters and passes, which leaves the profiles to the
            // check below.
            EXPECT_EQ(answer->body.compare(0, row.head.size(), row.head), 0);
        }
        if (row.path.find(".icc") != std::string::npos && row.status == 200) {
            // An ICC profile carries the signature acsp at bytes 36 to 39 of its header.
            EXPECT_EQ(answer->body.substr(36, 4), "acsp");
        }
        // Kept so that the fingerprints below are worked out from the bytes the client really
        // receives.
        if (row.path == "/ProofServer/Profiles/12.icc") press = answer->body;
    }
    const auto description = client.Get("/ProofServer/Images/31.tiles/ImageProperties.xml");
    // The image description and the session's XML must both name the MD5 of the served profile; a
    // profile changed without its descriptions fails here.
    EXPECT_NE(description->body.find("PROFILEFINGERPRINT=\"" + md5Hex(press) + "\""), std::string::npos);
    EXPECT_NE(description->body.find("VERSION=\"0.999\""), std::string::npos);

    // The session names the images, the profiles and itself by the address it listens on.
    const auto session = client.Post("/session/call/proofXML", "{\"proofID\":1}", "application/json");
    ASSERT_TRUE(session);
    // A reply without the xml member gives an empty string, so the searches below fail with a
    // message rather than an exception.
    const std::string xml = nlohmann::json::parse(session->body).value("xml", "");
    const std::string server = myUrl + "/ProofServer";
    EXPECT_NE(xml.find("server=\"" + server + "\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("imageLocation=\"" + server + "/Images/31.tiles\""), std::string::npos);
    EXPECT_NE(xml.find("srcProfID=\"12\""), std::string::npos);
    EXPECT_NE(xml.find("width=\"3264\""), std::string::npos);
    EXPECT_NE(xml.find("height=\"2448\""), std::string::npos);
    EXPECT_NE(xml.find("Fingerprint=\"" + md5Hex(press) + "\""), std::string::npos);
    EXPECT_EQ(xml.find("127.0.0.1/ProofServer"), std::string::npos) << "no address without the port";
}

TEST_F(ProofServer, servesAProofFolderItIsGiven)
{
    // Needed before the next start: the assignment there builds the new server before it frees the
    // old one, so without this both would exist at once, with the same log file.
    stop();
    const auto proof = myDir / "fixture";
    test::writeFile(proof / "Images" / "7.tiles" / "ImageProperties.xml", "<IMAGE_PROPERTIES/>");
    test::writeFile(proof / "Profiles" / "12.icc", "not a profile");
    // This file really exists where Images/../../secret.txt leads from the proof folder, so the
    // 404 below shows that the server does not step out of the folder it was given.
    test::writeFile(myDir / "secret.txt", "outside");
    start({"--proof", proof.string()});
    httplib::Client client(myUrl);
    EXPECT_EQ(client.Get("/ProofServer/Images/7.tiles/ImageProperties.xml")->body, "<IMAGE_PROPERTIES/>");
    // The given folder replaces the sample proof instead of adding to it.
    EXPECT_EQ(client.Get("/ProofServer/Images/31.tiles/ImageProperties.xml")->status, 404);
    EXPECT_EQ(client.Get("/ProofServer/Images/../../secret.txt")->status, 404);
    const auto session = client.Post("/session/call/proofXML", "{\"proofID\":1}", "application/json");
    // This searches the raw JSON reply, where the quotes of the XML are still escaped, hence the
    // backslashes. The fingerprint is the MD5 of the file's bytes even though they are no profile.
    EXPECT_NE(session->body.find("Fingerprint=\\\"" + md5Hex("not a profile") + "\\\""), std::string::npos);
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// The adapted colours' library: a colour is added by name (a second add of
// the name replaces it), and only a library that holds colours is created.
TEST_F(ProofServer, keepsAdaptedColoursInTheirLibrary)
{
    httplib::Client client(myUrl);
    // Adds the ticket to the parameters and gives true only when an answer came and its ok member
    // is true; a missing ok counts as a refusal.
    const auto call = [&](const std::string& op, nlohmann::json params) {
        params["securityTicket"] = "demo-ticket";
        const nlohmann::json body = {{"op", op}, {"params", params}};
        const auto answer = client.Post("/session/call/ws", body.dump(), "application/json");
        return answer && nlohmann::json::parse(answer->body).value("ok", false);
    };
    // Refused because no colour has been added yet; the same call succeeds further down, once the
    // library holds one.
    EXPECT_FALSE(call("S_CreateColorLibrary", {{"libraryName", "77/ADAPTED__colorLib"}, {"isPaper", false}}));
    // The definition is a name followed by its Lab values in brackets: here Blue^Spot_++_(adapted)
    // with L 50, a 10 and b -20. The caret, plus signs and parentheses belong to the name.
    EXPECT_TRUE(call("S_APIAddLabColorToLibrary",
                     {{"libraryPath", "77/ADAPTED__colorLib"}, {"colorDef", "Blue^Spot_++_(adapted)[50,10,-20]"}}));
    // Values without a name in front are refused, and so is a named colour without a library path.
    EXPECT_FALSE(call("S_APIAddLabColorToLibrary", {{"libraryPath", "77/ADAPTED__colorLib"}, {"colorDef", "[1,2,3]"}}));
    EXPECT_FALSE(call("S_APIAddLabColorToLibrary", {{"libraryPath", ""}, {"colorDef", "A[1,2,3]"}}));
    EXPECT_TRUE(call("S_CreateColorLibrary", {{"libraryName", "77/ADAPTED__colorLib"}, {"isPaper", false}}));
    const std::string log = test::readFile(myDir / "calls.log");
    EXPECT_NE(log.find("\"op\":\"S_APIAddLabColorToLibrary\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"op\":\"S_CreateColorLibrary\""), std::string::npos) << log;
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// Imports: an uploaded CGATS file's named Lab rows join a library, an
// uploaded image becomes a substrate; nothing without the upload, the rows or
// the rights, and no substrate name that could name another folder.
TEST_F(ProofServer, importsUploadedColourFilesAndSubstrates)
{
    httplib::Client client(myUrl);
    // Returns the whole reply, for the cases that look at more than its ok member.
    const auto post = [&](const std::string& op, nlohmann::json params) {
        params["securityTicket"] = "demo-ticket";
        const nlohmann::json body = {{"op", op}, {"params", params}};
        const auto answer = client.Post("/session/call/ws", body.dump(), "application/json");
        return answer ? nlohmann::json::parse(answer->body) : nlohmann::json{};
    };
    const auto call = [&](const std::string& op, nlohmann::json params) {
        return post(op, std::move(params)).value("ok", false);
    };
    const auto upload = [&](const std::string& op, const std::string& file, const std::string& bytes) {
        // Sends the file as a single Base64 chunk: number 0 of a total of 1.
        return call(op, {{"filename", file}, {"current", 0}, {"total", 1}, {"chunk64", base64Encode(bytes)}});
    };
    // Three rows of a name and L, a, b. Sky and Brick are within range; Bad has an L of 140 and
    // must be left out without spoiling the import of the others.
    const std::string cgats = "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_NAME LAB_L LAB_A LAB_B\n"
                              "END_DATA_FORMAT\nNUMBER_OF_SETS 3\nBEGIN_DATA\n"
                              "Sky 70.5 -10 -30\nBrick 45 40 30\nBad 140 0 0\nEND_DATA\n";
    ASSERT_TRUE(upload("S_APIUploadColorFileChunk", "brand.txt", cgats));
    // Has a format section but no data, so the upload succeeds and only the import can fail.
    ASSERT_TRUE(upload("S_APIUploadColorFileChunk", "empty.txt", "CGATS.17\nBEGIN_DATA_FORMAT\nEND_DATA_FORMAT\n"));
    // The number before the slash is the company. The file brand.txt is used for two of them, so
    // the refusal for company 9 comes from the rights and not from the upload.
    struct Row {
        std::string file, library;
        bool imported;
    } rows[] = {
        {"brand.txt", "4/Imported__colorLib", true},
        {"missing.txt", "4/Other__colorLib", false},  // never uploaded
        {"empty.txt", "4/Empty__colorLib", false},    // no rows
        {"brand.txt", "9/Foreign__colorLib", false},  // another company's, without the admin ticket
    };
    for (const Row& row : rows)
        EXPECT_EQ(call("S_APIImportColorLibrary", {{"filePath", row.file}, {"libraryName", row.library}, {"isPaper", false}}),
                  row.imported)
            << row.file << " into " << row.library;
    const nlohmann::json sky = post("S_APIGetColorLAB", {{"libraryPath", "4/Imported__colorLib"}, {"colorName", "Sky"}});
    EXPECT_EQ(sky.value("res", ""), "70.5|-10|-30") << sky.dump();
    // The default is true here, so a reply without an ok member fails the check instead of passing
    // as a refusal.
    EXPECT_FALSE(post("S_APIGetColorLAB", {{"libraryPath", "4/Imported__colorLib"}, {"colorName", "Bad"}}).value("ok", true))
        << "L outside 0..100 is no colour";

    // Only the first three bytes are those of a JPEG. The text after them lets the icon check
    // below tell that the upload comes back byte for byte.
    ASSERT_TRUE(upload("S_APIUploadSubstrateFileChunk", "foil.jpg", "\xFF\xD8\xFF not much of a picture"));
    // The upload exists and the company is the right one, so the name alone is what gets these
    // refused.
    for (const char* bad : {"", "../Gloss", "a/b", ".hidden"})
        EXPECT_FALSE(call("S_APIImportSubstrate", {{"filePath", "foil.jpg"}, {"substrateName", bad}, {"companyId", 4}}))
            << bad;
    // Each of the two refusals differs from the accepted import in what matters by one thing: a
    // file never uploaded, then a company that is not the caller's.
    EXPECT_FALSE(call("S_APIImportSubstrate", {{"filePath", "none.jpg"}, {"substrateName", "Silver"}, {"companyId", 4}}));
    EXPECT_FALSE(call("S_APIImportSubstrate", {{"filePath", "foil.jpg"}, {"substrateName", "Silver"}, {"companyId", 9}}));
    EXPECT_TRUE(call("S_APIImportSubstrate", {{"filePath", "foil.jpg"}, {"substrateName", "Silver Foil"}, {"companyId", 4}}));
    // The list is asked with the ticket the widgets pass for it.
    const std::string listed = base64Decode(
        post("S_APIGetSubstratesXML", {{"companyId", 4}, {"adminSecurityTicket", "demo-ticket"}}).value("res", ""));
    // The shown name keeps its space, while the url has an underscore in its place; that url is
    // the folder name in the icon's address below.
    EXPECT_NE(listed.find("name=\"Silver Foil\" url=\"Silver_Foil\" shared=\"false\""), std::string::npos) << listed;
    const auto icon = client.Get("/Substrates/4/Silver_Foil/icon.jpg");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200);
    EXPECT_EQ(icon->body, "\xFF\xD8\xFF not much of a picture");
    // The substrate belongs to company 4 alone, so the same folder name under company 9 finds
    // nothing.
    EXPECT_EQ(client.Get("/Substrates/9/Silver_Foil/icon.jpg")->status, 404);
    EXPECT_EQ(client.Get("/Substrates/4/../icon.jpg")->status, 404);
}

// The server's own substrates come with the icons the build made from the
// sample photograph, under each company that lists them: the shared ones
// under every company, the demo company's own under it (and company 0).
TEST_F(ProofServer, servesItsOwnSubstratesIconsToTheCompaniesThatListThem)
{
    httplib::Client client(myUrl);
    // The paths come with and without the /ProofServer prefix, and both forms must be answered.
    // Demo_Foil is the substrate that depends on the company: found under 4 and 0, not under 9.
    struct Row {
        std::string path;
        int status;
    } rows[] = {
        {"/ProofServer/Substrates/0/Gloss_Label/icon.jpg", 200}, {"/ProofServer/Substrates/4/Gloss_Label/icon.jpg", 200},
        {"/Substrates/4/Kraft_Paper/icon.jpg", 200},             {"/ProofServer/Substrates/9/Clear_Film/icon.jpg", 200},
        {"/ProofServer/Substrates/4/Demo_Foil/icon.jpg", 200},   {"/ProofServer/Substrates/0/Demo_Foil/icon.jpg", 200},
        {"/ProofServer/Substrates/9/Demo_Foil/icon.jpg", 404},   {"/ProofServer/Substrates/4/Matte/icon.jpg", 404},
        {"/ProofServer/Substrates/4/Gloss_Label/other.jpg", 404},
    };
    std::vector<std::string> pictures;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const auto answer = client.Get(row.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, row.status);
        // Only found icons are collected, in table order: 0 and 1 are Gloss_Label, 2 is
        // Kraft_Paper, 3 is Clear_Film, 4 and 5 are Demo_Foil. The indexes below rely on this, so
        // a row added or moved changes them.
        if (row.status != 200) continue;
        EXPECT_EQ(answer->body.substr(0, 3), "\xFF\xD8\xFF");
        EXPECT_EQ(answer->get_header_value("Content-Type"), "image/jpeg");
        EXPECT_GT(answer->body.size(), 2000u) << "a picture, not a placeholder";
        pictures.push_back(answer->body);
    }
    // Stops the case before the indexing below could run past the end of the list.
    ASSERT_EQ(pictures.size(), 6u);
    EXPECT_EQ(pictures[0], pictures[1]) << "one shared substrate, one picture";
    // Index 5 is left out because it is Demo_Foil again, asked for under company 0.
    for (std::size_t i : {2u, 3u, 4u}) EXPECT_NE(pictures[i], pictures[0]) << "each stock its own";
}

} // namespace
} // namespace orvane
