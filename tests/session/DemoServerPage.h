#pragma once

// The demo proof server (tools/proof-server) with its page side run in node:
// the scripts the client sends to the page are run against the live server
// and the page's bridge calls come back to the test's handlers.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SessionFakes.h"
#include "session/AsyncCalls.h"
#include "support/DemoProofServer.h"

namespace orvane::test {

using nlohmann::json;

class DemoServer : public DemoProofServer {
public:
    DemoServer() : DemoProofServer(ORVANE_PROOF_SERVER_BIN, {"--log", (tempRoot() / "demo-calls.log").string()}) {}
};

/// The demo server with a live page that runs the client's page scripts.
struct DemoServerPage {
    // Runs every script recorded so far in the live page, then hands each
    // bridge call to its handler, until no handler sends anything new.
    std::vector<json> pump(const std::map<std::string, std::function<void(const json&)>>& handlers)
    {
        std::vector<json> seen;
        for (int round = 0; round < 50; ++round) {
            std::vector<std::string> scripts = recorder.scripts();
            if (scripts.size() == sent) break;
            std::vector<std::string> fresh(scripts.begin() + std::ptrdiff_t(sent), scripts.end());
            sent = scripts.size();
            const std::string input = (tempRoot() / "live-input.json").string();
            writeFile(input, json{{"server", server.url},
                                        {"proxyScript", ORVANE_SESSION_PROXY_SCRIPT},
                                        {"scripts", fresh}}
                                       .dump());
            const std::string command = std::string("'") + ORVANE_NODE_PROGRAM + "' '" +
                                        fixturePath("live-page.js") + "' '" + input + "'";
            std::FILE* pipe = ::popen(command.c_str(), "r");
            std::string output;
            char buffer[4096];
            std::size_t n;
            while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
            if (pipe) ::pclose(pipe);
            const json page = json::parse(output, nullptr, false);
            EXPECT_FALSE(page.is_discarded()) << output;
            if (page.is_discarded()) break;
            if (std::getenv("DEMO_TRACE")) std::fprintf(stderr, "page: %s\n", page.dump().substr(0, 2000).c_str());
            for (const json& event : page["events"]) {
                seen.push_back(event);
                EXPECT_FALSE(event.contains("error")) << event.dump();
                EXPECT_FALSE(event.contains("alert")) << event.dump();
                if (!event.contains("bridge")) continue;
                auto it = handlers.find(event["bridge"]);
                if (it != handlers.end()) it->second(event["args"]);
            }
        }
        return seen;
    }

    std::string fetchProof(int proofID)
    {
        std::string xml;
        proofFetch().resetAttempts();
        callS_APIGetCompleteProofXMLString(proofID, "~update()");
        pump({{"viewer_getProofDataReturned", [&](const json& args) { xml = args[0].get<std::string>(); }}});
        return xml;
    }

    DemoServer server;
    ScriptRecorder recorder;
    std::size_t sent = 0;
};

} // namespace orvane::test
