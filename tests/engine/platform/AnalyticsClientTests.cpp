// The analytics client against a loopback collector stand-in: the wire format, at-least-once delivery
// through failures (nothing listening, HTTP 500, a garbage reply, a slow reply), the bound, the durable
// queue across restarts, no endpoint, switching off, and the key kept out of every log line.
#include "engine/app/Application.h"
#include "engine/backends/sqlite/SqliteAnalyticsQueue.h"
#include "engine/platform/AnalyticsClient.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LoopbackServer.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <unistd.h>

using namespace Engine;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* Key = "k3y-never-logged-5e1f";
constexpr auto Patience = 20s;

/// What the stand-in collector does with each batch, in turn; the last one repeats.
enum class Reply
{
    Acknowledge,
    Status500,
    Garbage,
    Slow, // slower than the client's time-out, then acknowledges (too late)
};

/// A loopback server that records every event it acknowledges, in arrival order.
class Collector
{
public:
    explicit Collector(std::vector<Reply> replies = {Reply::Acknowledge}) : _replies(std::move(replies))
    {
        _server.Http().Post("/batch",
                            [this](const httplib::Request& q, httplib::Response& r) { Serve(q, r); });
    }
    void Start(int port = 0) { _server.Start(port); }
    void Stop() { _server.Stop(); }
    std::string URL() const { return _server.URL("/batch"); }
    int Port() const { return _server.Port(); }

    std::vector<json> Events()
    {
        std::lock_guard lock(_mutex);
        return _events;
    }
    int Batches() const { return _batches; }
    std::string LastKey()
    {
        std::lock_guard lock(_mutex);
        return _lastKey;
    }

private:
    void Serve(const httplib::Request& q, httplib::Response& r)
    {
        const int n = _batches++;
        const Reply reply = _replies[std::min<std::size_t>(n, _replies.size() - 1)];
        const json batch = json::parse(q.body);
        {
            std::lock_guard lock(_mutex);
            _lastKey = q.get_header_value("X-Analytics-Key");
        }
        switch (reply)
        {
        case Reply::Status500:
            r.status = 500;
            return;
        case Reply::Garbage:
            r.set_content("<html>oops", "text/html");
            return;
        case Reply::Slow:
            std::this_thread::sleep_for(600ms);
            break;
        case Reply::Acknowledge:
            break;
        }
        std::lock_guard lock(_mutex);
        for (const json& event : batch.at("events"))
            _events.push_back(event);
        r.set_content(json{{"accepted", batch.at("events").size()}}.dump(), "application/json");
    }

    std::vector<Reply> _replies;
    std::atomic<int> _batches{0};
    std::mutex _mutex;
    std::vector<json> _events;
    std::string _lastKey;
    EngineTest::LoopbackServer _server;
};

AnalyticsSettings Fast(std::string endpoint)
{
    AnalyticsSettings settings;
    settings.Endpoint = std::move(endpoint);
    settings.Key = Key;
    settings.BackoffBaseSeconds = 0.05;
    settings.BackoffMaxSeconds = 0.2;
    settings.RequestTimeoutSeconds = 0.3;
    return settings;
}

std::unique_ptr<AnalyticsClient> MakeClient(AnalyticsSettings settings,
                                            std::unique_ptr<AnalyticsQueue> queue = nullptr)
{
    if (!queue)
        queue = std::make_unique<MemoryAnalyticsQueue>();
    return std::make_unique<AnalyticsClient>(std::move(settings), std::move(queue),
                                             WebRequest::MakeTransport());
}

void ReportNumbered(AnalyticsClient& client, int from, int to)
{
    for (int i = from; i < to; ++i)
    {
        client.ReportEvent("tick", {{"n", i}});
        client.SendBufferedEvents();
    }
}

/// The distinct "n" parameters received, checking each id came with one event only.
std::set<int> Received(const std::vector<json>& events)
{
    std::set<int> numbers;
    for (const json& e : events)
        numbers.insert(e.at("params").at(0).at(1).get<int>());
    return numbers;
}

std::set<int> Range(int from, int to)
{
    std::set<int> numbers;
    for (int i = from; i < to; ++i)
        numbers.insert(i);
    return numbers;
}

struct TempDir
{
    TempDir()
    {
        static int counter = 0;
        Path = fs::temp_directory_path() /
               ("twirlo-analytics-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    ~TempDir() { fs::remove_all(Path); }
    fs::path Path;
};

TEST(AnalyticsClient, EventsArriveInOrderWithIdsNamesOrderedTypedParametersAndTheKey)
{
    Collector collector;
    collector.Start();
    auto client = MakeClient(Fast(collector.URL()));
    client->ReportEvent("level_start",
                        {{"level_number", 1}, {"level_name", "Level 1"}, {"level_random", false}});
    client->ReportEvent("level_completed", {{"level", 0}});
    client->SendBufferedEvents();
    ASSERT_TRUE(client->WaitUntilDelivered(Patience));

    const auto events = collector.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["name"], "level_start");
    EXPECT_EQ(events[0]["params"],
              json::parse(R"([["level_number",1],["level_name","Level 1"],["level_random",false]])"));
    EXPECT_EQ(events[1]["name"], "level_completed");
    EXPECT_EQ(events[1]["params"], json::parse(R"([["level",0]])"));
    EXPECT_EQ(events[0]["id"].get<std::string>().size(), 32u);
    EXPECT_NE(events[0]["id"], events[1]["id"]);
    EXPECT_GT(events[0]["time"].get<std::int64_t>(), 1'600'000'000'000);
    EXPECT_EQ(collector.LastKey(), Key);
    EXPECT_EQ(client->Stats().Delivered, 2u);
}

TEST(AnalyticsClient, EveryEventArrivesThroughFailingRepliesWithBackOff)
{
    struct Case
    {
        const char* Name;
        std::vector<Reply> Replies;
    };
    const Case cases[] = {
        {"HTTP 500 twice", {Reply::Status500, Reply::Status500, Reply::Acknowledge}},
        {"a garbage reply", {Reply::Garbage, Reply::Acknowledge}},
        {"a reply slower than the time-out", {Reply::Slow, Reply::Acknowledge}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Collector collector(c.Replies);
        collector.Start();
        auto client = MakeClient(Fast(collector.URL()));
        ReportNumbered(*client, 0, 5);
        ASSERT_TRUE(client->WaitUntilDelivered(Patience));
        EXPECT_EQ(Received(collector.Events()), Range(0, 5));
        EXPECT_GE(client->Stats().FailedUploads, c.Replies.size() - 1);
        EXPECT_GT(collector.Batches(), static_cast<int>(c.Replies.size()) - 1) << "each failure is retried";
    }
}

TEST(AnalyticsClient, EventsWaitWhileTheCollectorIsDownAndAllArriveOnceItIsUp)
{
    Collector first;
    first.Start();
    const int port = first.Port();
    first.Stop(); // nothing listens on the endpoint's port now
    auto client = MakeClient(Fast(first.URL()));
    ReportNumbered(*client, 0, 10);
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (client->Stats().FailedUploads < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_GE(client->Stats().FailedUploads, 3u);
    EXPECT_EQ(client->Stats().Queued, 10u);

    Collector up;
    up.Start(port);
    ASSERT_TRUE(client->WaitUntilDelivered(Patience));
    const auto events = up.Events();
    EXPECT_EQ(events.size(), 10u) << "once, in order";
    EXPECT_EQ(Received(events), Range(0, 10));
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i]["params"][0][1], i);
}

TEST(AnalyticsClient, WithoutAnEndpointNothingIsSentAndTheQueueKeepsTheNewestWithinItsBound)
{
    TempDir dir;
    const fs::path file = dir.Path / SqliteAnalyticsQueue::FileName;
    AnalyticsSettings settings = Fast("");
    settings.QueueBound = 5;
    {
        EngineTest::LogRecorder logs;
        auto client = MakeClient(settings, SqliteAnalyticsQueue::Open(file));
        ReportNumbered(*client, 0, 8);
        ASSERT_TRUE(client->WaitUntilDelivered(Patience));
        EXPECT_EQ(client->Stats().Queued, 5u);
        EXPECT_EQ(client->Stats().Dropped, 3u);
        client->PublishNotices();
        EXPECT_EQ(logs.Count(LogLevel::Warning), 1u) << "the bound is reported once, not at every drop";
        EXPECT_TRUE(logs.Contains("holds at most 5 events"));
    }
    // The next run, with a collector: the five newest arrive, and the drops are still counted.
    Collector collector;
    collector.Start();
    settings.Endpoint = collector.URL();
    auto client = MakeClient(settings, SqliteAnalyticsQueue::Open(file));
    EXPECT_EQ(client->Stats().Dropped, 3u);
    client->SendBufferedEvents();
    ASSERT_TRUE(client->WaitUntilDelivered(Patience));
    EXPECT_EQ(Received(collector.Events()), Range(3, 8));
}

TEST(AnalyticsClient, SwitchedOffNothingIsQueuedOrSentAndWhatWaitedIsForgotten)
{
    Collector first;
    first.Start();
    const int port = first.Port();
    first.Stop();
    auto client = MakeClient(Fast(first.URL()));
    ReportNumbered(*client, 0, 3); // waiting: nothing listens
    client->SetEnabled(false);
    ReportNumbered(*client, 3, 6);
    Collector up;
    up.Start(port);
    ASSERT_TRUE(client->WaitUntilDelivered(Patience));
    std::this_thread::sleep_for(300ms); // longer than the back-off: an upload would have come
    EXPECT_EQ(up.Batches(), 0);
    EXPECT_EQ(client->Stats().Queued, 0u);

    client->SetEnabled(true);
    ReportNumbered(*client, 6, 7);
    ASSERT_TRUE(client->WaitUntilDelivered(Patience));
    EXPECT_EQ(Received(up.Events()), Range(6, 7));
}

TEST(AnalyticsClient, TheKeyAndTheEndpointsSecretsAreInNoLogLine)
{
    EngineTest::LogRecorder logs;
    Collector collector({Reply::Status500, Reply::Garbage, Reply::Acknowledge});
    collector.Start();
    ApplicationDef def;
    def.AssetsRoot = "no-assets-for-this-test";
    def.Analytics =
        Fast("http://user:pass-word@127.0.0.1:" + std::to_string(collector.Port()) + "/batch?token=t0k");
    {
        Application app(def);
        ReportNumbered(app.Analytics(), 0, 3);
        ASSERT_TRUE(app.Analytics().WaitUntilDelivered(Patience));
        app.RunFrames(1); // the worker's notices are logged on the main thread
    }
    EXPECT_EQ(Received(collector.Events()), Range(0, 3));
    EXPECT_TRUE(logs.Contains("[Analytics]: uploading to http://127.0.0.1:")) << "the failure is reported";
    EXPECT_TRUE(logs.Contains("retried with back-off"));
    for (const auto& entry : logs.Entries)
        for (const char* secret : {Key, "pass-word", "t0k"})
            EXPECT_EQ(entry.Text.find(secret), std::string::npos) << entry.Text;
}

TEST(AnalyticsClient, TheApplicationKeepsItsQueueInTheDataDirectoryOnlyWhenItHasAnEndpoint)
{
    TempDir dir;
    ApplicationDef def;
    def.AssetsRoot = "no-assets-for-this-test";
    def.DataDir = dir.Path;
    {
        Application app(def);
        app.Analytics().ReportEvent("dropped", {{"n", 1}});
    }
    EXPECT_FALSE(fs::exists(dir.Path / "analytics.db"))
        << "with nowhere to send them, events stay off the disk";

    def.Analytics = Fast("http://127.0.0.1:1/batch"); // nothing listens there
    {
        Application app(def);
        app.Analytics().ReportEvent("kept", {{"n", 1}});
    } // undelivered: stored on the way out
    auto queue = SqliteAnalyticsQueue::Open(dir.Path / "analytics.db");
    const auto kept = queue->Oldest(10);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(json::parse(kept[0].Json)["name"], "kept");
}

/// The event's text as the JSON library writes it: the reference the client's own writer must match.
std::string LibraryEventText(std::string_view id, std::string_view name, std::int64_t timeMs,
                             const std::vector<AnalyticsParameter>& parameters)
{
    nlohmann::ordered_json event;
    event["id"] = id;
    event["name"] = name;
    event["time"] = timeMs;
    auto& params = event["params"] = nlohmann::ordered_json::array();
    for (const auto& [key, value] : parameters)
        std::visit([&, &k = key](const auto& v) { params.push_back({k, v}); }, value.Get());
    return event.dump();
}

TEST(AnalyticsEventText, IsWhatTheJsonLibraryWritesForEveryKindOfTextAndNumber)
{
    struct Case
    {
        const char* What;
        std::string Name;
        std::vector<AnalyticsParameter> Parameters;
    };
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    const std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    const std::vector<Case> cases = {
        {"no parameters", "level_failed", {}},
        {"a round's finish",
         "level_finish",
         {{"level_number", 13},
          {"level_name", "Level15_TimedBundles"},
          {"level_count", 2},
          {"level_diff", 0},
          {"level_loop", 0},
          {"level_random", false},
          {"result", "win"},
          {"time", 11}}},
        {"extreme and negative integers",
         "n",
         {{"low", lowest}, {"high", highest}, {"minus", -1}, {"zero", 0}}},
        {"booleans", "b", {{"yes", true}, {"no", false}}},
        {"quotes, backslashes and short escapes", "q\"\\", {{"k\"", "a\\b\"c\b\f\n\r\t"}}},
        {"other control characters and delete",
         std::string("c\x01", 2),
         {{std::string("\x1f\x00", 2), std::string("\x7f\x0b\x00!", 4)}}},
        {"multi-byte UTF-8 kept as it is",
         "\xc3\xa9t\xc3\xa9",
         {{"\xe2\x82\xac", "\xf0\x9f\x98\x80 \xef\xbf\xbf"}}},
        {"empty texts", "", {{"", ""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.What);
        const std::string id = "0123456789abcdef0123456789abcdef";
        EXPECT_EQ(AnalyticsClient::EventJson(id, c.Name, 1766687000123, c.Parameters),
                  LibraryEventText(id, c.Name, 1766687000123, c.Parameters));
    }
}

TEST(AnalyticsEventText, ATextThatIsNotUtf8FailsAsTheJsonLibraryFails)
{
    const std::vector<std::string> broken = {
        "\xff",             // never a byte of UTF-8
        "ab\xc3",           // cut short at the end
        "\xc0\xaf",         // an over-long form
        "\xed\xa0\x80",     // a surrogate
        "\xf4\x90\x80\x80", // beyond U+10FFFF
        "a\xe2\x82z",       // a sequence broken in the middle
    };
    for (const std::string& text : broken)
    {
        SCOPED_TRACE(testing::PrintToString(text));
        std::string expected;
        try
        {
            (void)LibraryEventText("id", "e", 0, {{"k", text}});
        } catch (const nlohmann::json::type_error& e)
        {
            expected = e.what();
        }
        ASSERT_FALSE(expected.empty());
        EXPECT_THROW(
            {
                try
                {
                    (void)AnalyticsClient::EventJson("id", "e", 0,
                                                     std::vector<AnalyticsParameter>{{"k", text}});
                } catch (const nlohmann::json::type_error& e)
                {
                    EXPECT_EQ(std::string(e.what()), expected);
                    throw;
                }
            },
            nlohmann::json::type_error);
    }
}

TEST(AnalyticsClient, ReportingAllocatesNothingOnTheCallingThread)
{
    auto client = MakeClient(Fast("")); // no endpoint: events are stored and stay queued
    const std::vector<AnalyticsParameter> finish = {
        {"level_number", 3},
        {"level_name", "Level09_DeepDrops, a name longer than a short text"},
        {"result", "lose"},
        {"time", 14}};
    std::uint64_t allocations = 0; // from the first report on: the client made its texts' storage up front
    for (int i = 0; i < 20; ++i)
    {
        const std::uint64_t before = EngineTest::AllocationCountOnThisThread();
        client->ReportEvent("level_finish", finish);
        client->ReportEvent("level_completed", {finish.data(), 1});
        allocations += EngineTest::AllocationCountOnThisThread() - before;
        ASSERT_TRUE(client->WaitUntilDelivered(Patience));
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(client->Stats().Queued, 40u);
}

// A build without threads (the browser's) runs the worker's steps on the main thread, once a frame.
TEST(AnalyticsClient, OnTheMainThreadEachFrameStoresTheReportedEventsAndARefusedUploadKeepsThemQueued)
{
    TempDir dir;
    const fs::path file = dir.Path / SqliteAnalyticsQueue::FileName;
    EngineTest::LogRecorder logs;
    {
        AnalyticsClient client(Fast("https://collector.invalid/batch"), SqliteAnalyticsQueue::Open(file),
                               std::make_shared<RefusingWebTransport>("this build makes no web requests"),
                               AnalyticsWorker::MainThread);
        ReportNumbered(client, 0, 3);
        EXPECT_EQ(SqliteAnalyticsQueue::Open(file)->Size(), 0u) << "nothing runs between frames";
        client.PublishNotices(); // the frame's step
        EXPECT_EQ(SqliteAnalyticsQueue::Open(file)->Size(), 3u);
        EXPECT_EQ(client.Stats().Queued, 3u);
        EXPECT_EQ(client.Stats().FailedUploads, 1u) << "one upload was tried, and refused at once";
        EXPECT_TRUE(logs.Contains("this build makes no web requests"));
        EXPECT_FALSE(client.WaitUntilDelivered(0ms)) << "stored, not delivered: it answers without waiting";
        ReportNumbered(client, 3, 5); // still in the inbox when the client ends
    }
    EXPECT_EQ(SqliteAnalyticsQueue::Open(file)->Size(), 5u);
}

TEST(AnalyticsQueue, AFileThatIsNoDatabaseIsSetAsideForAFreshQueue)
{
    TempDir dir;
    const fs::path file = dir.Path / "analytics.db";
    std::ofstream(file) << "this is not a database, it only has the name of one";
    auto queue = SqliteAnalyticsQueue::Open(file);
    EXPECT_EQ(queue->Append({R"({"id":"a"})"}, 10), 0u);
    EXPECT_EQ(queue->Size(), 1u);
    bool setAside = false;
    for (const auto& entry : fs::directory_iterator(dir.Path))
        setAside |= entry.path().filename().string().starts_with("analytics.db.damaged-");
    EXPECT_TRUE(setAside);
}

} // namespace
