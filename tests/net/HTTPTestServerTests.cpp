#include "support/HTTPTestServer.h"

#include <chrono>
#include <curl/curl.h>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>

namespace {

using fixtures::HTTPResponse;
using fixtures::HTTPTestServer;

// What a plain libcurl client saw.
struct Fetched {
    CURLcode result = CURLE_OK;
    long status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

struct FetchOptions {
    bool followRedirects = false;
    long timeoutMilliseconds = 30'000; // the whole transfer
    std::string userAgent = {};
    bool head = false;
};

Fetched fetch(const std::string& url, const FetchOptions& options = {})
{
    Fetched fetched;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.timeoutMilliseconds);
    if (options.head)
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (!options.userAgent.empty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetched.body);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t count, void* body) {
            static_cast<std::string*>(body)->append(data, count);
            return count;
        });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &fetched.headers);
    curl_easy_setopt(
        curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t, size_t count, void* headers) {
            const std::string line(data, count);
            if (auto colon = line.find(':'); colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (auto& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const auto start = line.find_first_not_of(' ', colon + 1);
                (*static_cast<std::map<std::string, std::string>*>(headers))[name]
                    = line.substr(start, line.find_last_not_of("\r\n") + 1 - start);
            }
            return count;
        });
    fetched.result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &fetched.status);
    curl_easy_cleanup(curl);
    return fetched;
}

// Waits (at most seconds of real time) until the server has read a request to the path.
bool waitForRequest(const HTTPTestServer& server, std::string_view path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.requestCount(path) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class HTTPTestServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.isListening()); }
    HTTPTestServer server;
};

TEST_F(HTTPTestServerTest, ARouteAnswersItsStatusTypeHeadersAndBody)
{
    HTTPResponse page = HTTPResponse::text("<p>gone</p>", "text/html", 410);
    page.headers.emplace_back("X-Extra", "one");
    page.headers.emplace_back("Cache-Control", "no-store");
    server.route("/page.html", page);

    const Fetched fetched = fetch(server.URLForPath("/page.html?x=1"));
    ASSERT_EQ(fetched.result, CURLE_OK);
    EXPECT_EQ(fetched.status, 410);
    EXPECT_EQ(fetched.headers.at("content-type"), "text/html");
    EXPECT_EQ(fetched.headers.at("content-length"), "11");
    EXPECT_EQ(fetched.headers.at("x-extra"), "one");
    EXPECT_EQ(fetched.headers.at("cache-control"), "no-store");
    EXPECT_EQ(fetched.body, "<p>gone</p>");

    const Fetched unknown = fetch(server.URLForPath("/nothing-here"));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body, "Not Found\n");
}

TEST_F(HTTPTestServerTest, ItKeepsTheLastRequestToEachPathWithItsHeaders)
{
    server.route("/a", HTTPResponse::text("a"));
    EXPECT_FALSE(server.lastRequest("/a"));
    fetch(server.URLForPath("/a?first"), { .userAgent = "First/1.0" });
    fetch(server.URLForPath("/a?second"), { .userAgent = "Second/2.0" });
    fetch(server.URLForPath("/b"));

    const auto last = server.lastRequest("/a");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->method, "GET");
    EXPECT_EQ(last->target, "/a?second");
    EXPECT_EQ(last->header("user-agent"), "Second/2.0") << "names are compared without regard to case";
    EXPECT_EQ(server.requestCount("/a"), 2u);
    EXPECT_EQ(server.requestCount("/b"), 1u) << "a path without a route is counted too";
    EXPECT_EQ(server.requestCount("/c"), 0u);
}

TEST_F(HTTPTestServerTest, AGeneratedBodyHasItsLengthAndItsBytes)
{
    constexpr std::uint64_t kLength = 300'000; // several periods of the pattern
    server.route("/big.bin", HTTPResponse::generated(kLength, "audio/mpeg"));
    const Fetched fetched = fetch(server.URLForPath("/big.bin"));
    ASSERT_EQ(fetched.result, CURLE_OK);
    EXPECT_EQ(fetched.headers.at("content-length"), std::to_string(kLength));
    EXPECT_EQ(fetched.headers.at("content-type"), "audio/mpeg");
    ASSERT_EQ(fetched.body.size(), kLength);
    EXPECT_EQ(fetched.body, HTTPTestServer::generatedBody(kLength));
    EXPECT_NE(fetched.body.substr(0, 4096), fetched.body.substr(65536, 4096))
        << "the pattern does not repeat at a power of two";

    const Fetched head = fetch(server.URLForPath("/big.bin"), { .head = true });
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers.at("content-length"), std::to_string(kLength));
    EXPECT_TRUE(head.body.empty());
}

TEST_F(HTTPTestServerTest, AChunkedAnswerHasNoLength)
{
    HTTPResponse chunked = HTTPResponse::generated(100'000);
    chunked.chunked = true;
    server.route("/stream", chunked);
    const Fetched fetched = fetch(server.URLForPath("/stream"));
    ASSERT_EQ(fetched.result, CURLE_OK);
    EXPECT_EQ(fetched.headers.at("transfer-encoding"), "chunked");
    EXPECT_FALSE(fetched.headers.contains("content-length"));
    EXPECT_EQ(fetched.body, HTTPTestServer::generatedBody(100'000));
}

TEST_F(HTTPTestServerTest, ARedirectNamesItsTarget)
{
    server.route("/old", HTTPResponse::redirect("/new", 301));
    server.route("/new", HTTPResponse::text("arrived"));
    const Fetched unfollowed = fetch(server.URLForPath("/old"));
    EXPECT_EQ(unfollowed.status, 301);
    EXPECT_EQ(unfollowed.headers.at("location"), "/new");
    const Fetched followed = fetch(server.URLForPath("/old"), { .followRedirects = true });
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "arrived");
}

TEST_F(HTTPTestServerTest, AStalledAnswerSendsItsHeadAndFirstBytesThenNothing)
{
    HTTPResponse stalled = HTTPResponse::generated(50'000);
    stalled.stallAfter = 1000;
    server.route("/stall", stalled);
    const Fetched fetched = fetch(server.URLForPath("/stall"), { .timeoutMilliseconds = 300 });
    EXPECT_EQ(fetched.result, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.headers.at("content-length"), "50000");
    EXPECT_EQ(fetched.body, HTTPTestServer::generatedBody(1000));
}

TEST_F(HTTPTestServerTest, AReleasedStallSendsTheRest)
{
    HTTPResponse stalled = HTTPResponse::generated(50'000);
    stalled.chunked = true;
    stalled.stallAfter = 20'000;
    server.route("/stall", stalled);
    auto pending = std::async(std::launch::async, [this] { return fetch(server.URLForPath("/stall")); });
    ASSERT_TRUE(waitForRequest(server, "/stall"));
    server.release("/stall");
    const Fetched fetched = pending.get();
    ASSERT_EQ(fetched.result, CURLE_OK);
    EXPECT_EQ(fetched.body, HTTPTestServer::generatedBody(50'000));
    EXPECT_EQ(fetch(server.URLForPath("/stall")).body.size(), 50'000u) << "a released route stalls no more";
}

TEST(HTTPTestServerLifetime, StoppingCutsAStalledConnection)
{
    auto server = std::make_unique<HTTPTestServer>();
    HTTPResponse stalled = HTTPResponse::generated(10'000);
    stalled.stallAfter = 0;
    server->route("/stall", stalled);
    auto pending
        = std::async(std::launch::async, [url = server->URLForPath("/stall")] { return fetch(url); });
    ASSERT_TRUE(waitForRequest(*server, "/stall"));
    server.reset();
    const Fetched fetched = pending.get();
    // Cut before or after the head went out: either way the client is not left waiting.
    EXPECT_TRUE(fetched.result == CURLE_PARTIAL_FILE || fetched.result == CURLE_GOT_NOTHING)
        << curl_easy_strerror(fetched.result);
}

TEST(ClosedPortTest, NothingAnswersThere)
{
    fixtures::ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    EXPECT_EQ(fetch(closed.URLForPath("/x")).result, CURLE_COULDNT_CONNECT);
}

}
