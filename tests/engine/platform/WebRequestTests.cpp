// Web requests on the curl backend against a loopback cpp-httplib server: results, bounds, cancelling,
// polling from frames, and TLS verification.
#include "engine/app/Application.h"
#include "engine/async/Awaitables.h"
#include "engine/async/FrameRoutine.h"
#include "engine/platform/BackendRegistry.h"
#include "engine/platform/WebRequest.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SelfSignedCertificate.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <unistd.h>

using namespace Engine;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto Patience = 20s; // only bounds a broken test; every wait ends far sooner

// Runs one request to its end on a transport of its own, blocking the calling thread. If Patience
// runs out, the failure is recorded and a default response is returned, so the caller's checks
// still run.
WebResponse Fetch(WebRequestDef def)
{
    WebRequest request = WebRequest::Start(WebRequest::MakeTransport(), std::move(def));
    EXPECT_TRUE(request.Wait(Patience)) << "the request did not end";
    return request.IsDone() ? request.Response() : WebResponse{};
}

WebRequestDef To(std::string url)
{
    WebRequestDef def;
    def.URL = std::move(url);
    return def;
}

/// Holds a handler until released, so a test controls when (or whether) a reply comes.
class Gate
{
public:
    // Called by the server's handler. It announces that the request has arrived, then blocks until
    // Open. The gate does not close again, so a handler arriving after Open passes straight
    // through.
    void Wait()
    {
        std::unique_lock lock(_mutex);
        _entered = true;
        // Both waits share one condition variable with different predicates, so all waiters are
        // woken and each checks its own flag.
        _changed.notify_all();
        _changed.wait_for(lock, Patience, [this] { return _open; });
    }
    // Returns false when no handler arrived within Patience. An arrival before the call is
    // remembered in _entered and not missed.
    bool WaitEntered()
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, Patience, [this] { return _entered; });
    }
    void Open()
    {
        std::lock_guard lock(_mutex);
        _open = true;
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _entered = false;
    bool _open = false;
};

class WebRequestTest : public ::testing::Test
{
protected:
    WebRequestTest()
    {
        auto& http = Server.Http();
        http.Get("/hello",
                 [](const httplib::Request&, httplib::Response& r) { r.set_content("hi", "text/plain"); });
        // Joins a request header and the body in one reply, so that a single comparison proves
        // both reached the server.
        http.Post("/echo", [](const httplib::Request& q, httplib::Response& r) {
            r.set_content(q.get_header_value("X-Probe") + "|" + q.body, "text/plain");
        });
        http.Get("/fail", [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
        // Four times the 1024 byte bound that the failure test sets.
        http.Get("/big", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(std::string(4096, 'x'), "text/plain");
        });
        http.Get("/loop", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/loop"); });
        http.Get("/moved", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/hello"); });
        http.Get("/held", [this](const httplib::Request&, httplib::Response& r) {
            Held.Wait();
            r.set_content("late", "text/plain");
        });
        // The handlers are all registered before the server starts, so no request can arrive ahead
        // of its route.
        Server.Start();
    }
    // Runs before the members are destroyed, so a handler still blocked in the gate is let go
    // before the server ends. Otherwise it would stay there until Patience ran out.
    ~WebRequestTest() override { Held.Open(); }

    // Declared before Server and so destroyed after it, because the /held handler uses the gate.
    Gate Held;
    EngineTest::LoopbackServer Server;
};

TEST_F(WebRequestTest, GetAndPostCarryBodiesAndHeaders)
{
    const WebResponse got = Fetch(To(Server.URL("/hello")));
    EXPECT_TRUE(got.Succeeded()) << got.Message;
    EXPECT_EQ(got.Status, 200);
    EXPECT_EQ(got.Body, "hi");

    // The header and body must come back joined by a bar, as p1|{"a":1}.
    WebRequestDef post = To(Server.URL("/echo"));
    post.Method = WebMethod::Post;
    post.Body = R"({"a":1})";
    post.Headers = {{"Content-Type", "application/json"}, {"X-Probe", "p1"}};
    const WebResponse posted = Fetch(post);
    EXPECT_TRUE(posted.Succeeded()) << posted.Message;
    EXPECT_EQ(posted.Body, R"(p1|{"a":1})");
}

TEST_F(WebRequestTest, EachFailureEndsWithItsOwnKindOfResult)
{
    // Starting it first reserves a real port, so the address is well formed and only the listener
    // is gone.
    EngineTest::LoopbackServer closed; // bound, then closed: nothing listens on its port
    closed.Start();
    closed.Stop();
    const std::string nothingListens = closed.URL("/");

    // Status is 0 where no HTTP status was received. An empty MessagePart matches any text, so the
    // loop separately requires the message not to be empty.
    struct Case
    {
        const char* Name;
        std::string URL;
        double Timeout;
        int MaxRedirects;
        std::vector<std::pair<std::string, std::string>> Headers;
        WebError Expected;
        long Status;
        const char* MessagePart;
    };
    // The same 302 status ends in two kinds of error. With 3 redirects allowed, /loop exhausts the
    // bound, a transport error; with 0 allowed, /moved is not followed and its 302 is the final
    // answer, an HTTP status error. The oversized body keeps status 200 because the status came
    // before the body was cut off.
    const Case cases[] = {
        {"nothing listens", nothingListens, 5, 3, {}, WebError::NoAnswer, 0, ""},
        {"HTTP 500", Server.URL("/fail"), 5, 3, {}, WebError::HttpStatus, 500, "500"},
        {"reply slower than the time-out", Server.URL("/held"), 0.3, 3, {}, WebError::NoAnswer, 0, ""},
        {"body over the bound", Server.URL("/big"), 5, 3, {}, WebError::Transport, 200, "larger than 1024"},
        {"endless redirects", Server.URL("/loop"), 5, 3, {}, WebError::Transport, 302, ""},
        {"redirect not followed", Server.URL("/moved"), 5, 0, {}, WebError::HttpStatus, 302, "302"},
        {"a header smuggling a line",
         Server.URL("/hello"),
         5,
         3,
         {{"X-A", "1\r\nX-B: 2"}},
         WebError::Transport,
         0,
         "line break"},
        {"not a web address", "ftp://127.0.0.1/", 5, 3, {}, WebError::Transport, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        WebRequestDef def = To(c.URL);
        def.TimeoutSeconds = c.Timeout;
        def.MaxRedirects = c.MaxRedirects;
        // Small enough for /big to break it, with its 4096 bytes, while the short replies of the
        // other handlers fit.
        def.MaxResponseBytes = 1024;
        def.Headers = c.Headers;
        const WebResponse response = Fetch(def);
        EXPECT_EQ(response.Error, c.Expected) << WebErrorName(response.Error) << ": " << response.Message;
        EXPECT_EQ(response.Status, c.Status);
        EXPECT_NE(response.Message.find(c.MessagePart), std::string::npos) << response.Message;
        EXPECT_FALSE(response.Message.empty());
    }
}

TEST_F(WebRequestTest, RedirectsWithinTheBoundAreFollowed)
{
    // The bound is left at its default, which must allow at least the one redirect from /moved to
    // /hello.
    const WebResponse response = Fetch(To(Server.URL("/moved")));
    EXPECT_TRUE(response.Succeeded()) << response.Message;
    EXPECT_EQ(response.Body, "hi");
}

TEST_F(WebRequestTest, DisposingCancelsARequestUnderWay)
{
    // The transport is held separately so that its unfinished count can still be read once the
    // request has been disposed.
    auto transport = WebRequest::MakeTransport();
    WebRequest request = WebRequest::Start(transport, To(Server.URL("/held")));
    // Waits until the server is handling the request, so the cancel meets a transfer under way and
    // not one that was never sent.
    ASSERT_TRUE(Held.WaitEntered());
    EXPECT_EQ(transport->Unfinished(), 1u);
    // The request lets go at once, but the transfer ends on the transport in its own time, so the
    // count is polled. The gate is not opened here: the cancel has to end the transfer, not a
    // reply.
    request.Dispose();
    EXPECT_FALSE(request.IsStarted());
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (transport->Unfinished() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(transport->Unfinished(), 0u) << "the cancelled transfer is still under way";
}

// Looks once per frame and counts the looks that found the request unfinished. Both arguments are
// references kept across suspensions, so they must outlive the routine.
Engine::FrameRoutine PollUntilDone(WebRequest& request, int& framesPolled)
{
    while (!request.IsDone())
    {
        ++framesPolled;
        co_await NextFrame();
    }
}

TEST_F(WebRequestTest, FramesRunWhileARequestWaitsAndSeeItsEndByPolling)
{
    Application app;
    WebRequest request = WebRequest::Get(Server.URL("/held"));
    int framesPolled = 0;
    FrameRoutine routine = PollUntilDone(request, framesPolled);
    ASSERT_TRUE(Held.WaitEntered());
    app.RunFrames(30); // the server holds its reply: no frame waits for it
    // The routine runs up to its first co_await as soon as it is called, which counts 1, and each
    // of the 30 frames adds one more.
    EXPECT_EQ(framesPolled, 31);
    EXPECT_FALSE(request.IsDone());

    Held.Open();
    // Frames do not wait for the network, so the test waits in real time for the transfer to end
    // before running the one frame that should notice it.
    const auto transport = WebRequest::CurrentTransport();
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (transport->Unfinished() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    app.RunFrames(1);
    ASSERT_TRUE(request.IsDone());
    EXPECT_EQ(request.Response().Body, "late");
    // In that frame the loop condition is tested before the counter, so the count stays at 31.
    EXPECT_EQ(framesPolled, 31) << "the frame after the reply sees it";
}

TEST(WebRequestBackend, WithoutOneEveryRequestIsRefusedNamingTheLibraryAndLoggedOnce)
{
    EngineTest::LogRecorder logs;
    // The registry is shared by the whole program, so the installed factory is kept and put back
    // after the application has ended.
    const auto installed = BackendRegistry::Installed().MakeWebTransport;
    BackendRegistry::Installed().MakeWebTransport = nullptr;
    {
        Application app;
        WebRequest first = WebRequest::Get("https://127.0.0.1/");
        WebRequest second = WebRequest::Get("https://127.0.0.1/");
        ASSERT_TRUE(first.IsDone());
        EXPECT_EQ(first.Response().Error, WebError::Transport);
        EXPECT_NE(first.Response().Message.find("engine_curl"), std::string::npos);
        // Neither request is waited for: without a backend both must be done when Get returns.
        EXPECT_TRUE(second.IsDone());
    }
    BackendRegistry::Installed().MakeWebTransport = installed;
    // Two requests were refused, but the error is logged for the first one only.
    EXPECT_EQ(logs.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(logs.Contains("engine_curl"));
}

TEST(WebRequestTls, ASelfSignedPeerIsRefusedUnlessItsCAIsConfigured)
{
    const fs::path folder = fs::temp_directory_path() / ("twirlo-tls-" + std::to_string(::getpid()));
    EngineTest::SelfSignedCertificate certificate(folder);
    EngineTest::LoopbackServer server(certificate.Certificate, certificate.Key);
    server.Http().Get(
        "/", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
    server.Start();

    // No CA file is given, so the certificate is checked against the default authorities, none of
    // which issued it.
    const WebResponse refused = Fetch(To(server.URL("/")));
    EXPECT_EQ(refused.Error, WebError::Transport) << refused.Message;
    EXPECT_NE(refused.Message.find("certificate"), std::string::npos) << refused.Message;

    WebRequestDef trusted = To(server.URL("/"));
    // A self-signed certificate is its own issuer, so the same file serves as the CA that vouches
    // for it.
    trusted.CAFile = certificate.Certificate;
    const WebResponse accepted = Fetch(trusted);
    EXPECT_TRUE(accepted.Succeeded()) << accepted.Message;
    EXPECT_EQ(accepted.Body, "ok");

    // Trusting the CA does not waive the host check: the certificate names 127.0.0.1, not localhost.
    WebRequestDef otherName = To("https://localhost:" + std::to_string(server.Port()) + "/");
    // The same CA as in the accepted request, so the host name is the only thing left that can
    // cause a refusal.
    otherName.CAFile = certificate.Certificate;
    EXPECT_FALSE(Fetch(otherName).Succeeded());
    // The server is stopped before the folder with its certificate and key is removed.
    server.Stop();
    fs::remove_all(folder);
}

} // namespace
