// twirlo-collector as a developer runs it: the key checked, malformed batches refused, repeats dropped by
// id, the per-level report, and HTTPS with a self-signed certificate that a client trusts only when told.
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/WebRequest.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/RunningCollector.h"
#include "tests/support/SelfSignedCertificate.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

using namespace Engine;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The process id and the counter keep apart test processes running side by side and repeated calls
// within one process. The path is only named here, not created, and whatever an earlier process
// with the same id left there is deleted first.
fs::path FreshFolder(const char* name)
{
    static int counter = 0;
    const fs::path folder =
        fs::temp_directory_path() / (std::string("twirlo-collector-") + name + "-" +
                                     std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(folder);
    return folder;
}

// Sends one batch and blocks until the answer arrives, for at most 20 seconds. The status is
// returned unjudged, so callers can expect a refusal as well as a success.
WebResponse PostBatch(const std::string& url, const std::string& key, std::string body)
{
    WebRequestDef def;
    def.URL = url;
    def.Method = WebMethod::Post;
    def.Body = std::move(body);
    def.Headers = {{"Content-Type", "application/json"}};
    // An empty key leaves the header out altogether, which makes "no key" a different request from
    // "a wrong key".
    if (!key.empty())
        def.Headers.emplace_back("X-Analytics-Key", key);
    WebRequest request = WebRequest::Start(WebRequest::MakeTransport(), std::move(def));
    EXPECT_TRUE(request.Wait(20s));
    // EXPECT_TRUE records a timeout but does not leave the function, so an unfinished request can
    // get here; a default response then stands in for the one that never came.
    return request.IsDone() ? request.Response() : WebResponse{};
}

// The pieces are joined without escaping: id and name must hold no quotes or backslashes, and
// params must already be a JSON array. Event("a", "x", "[]") gives
// {"id":"a","name":"x","time":1,"params":[]}.
std::string Event(const std::string& id, const std::string& name, const std::string& params)
{
    return R"({"id":")" + id + R"(","name":")" + name + R"(","time":1,"params":)" + params + "}";
}

// Parameters travel as an array of [key, value] pairs, here ending in ["result","lose"],["time",7]
// for a round lost after 7 seconds. That "time" is the round's length and feeds the report's
// median; the event's own time stays 1.
std::string Finish(const std::string& id, const std::string& level, int number, const char* result, int time)
{
    return Event(id, "level_finish",
                 R"([["level_number",)" + std::to_string(number) + R"(],["level_name",")" + level +
                     R"("],["result",")" + result + R"("],["time",)" + std::to_string(time) + "]]");
}

std::string Start(const std::string& id, const std::string& level, int number)
{
    return Event(id, "level_start",
                 R"([["level_number",)" + std::to_string(number) + R"(],["level_name",")" + level + R"("]])");
}

TEST(Collector, RefusesWrongKeysAndMalformedBatchesAndStoresEachEventOnce)
{
    const fs::path folder = FreshFolder("keys");
    EngineTest::RunningCollector collector(folder);
    const std::string batch =
        R"({"events":[)" + Start("e1", "Level 1", 1) + "," + Start("e2", "Level 1", 1) + "]}";

    // An empty Reply means that the body is not compared, only the status.
    struct Case
    {
        const char* Name;
        std::string Key;
        std::string Body;
        long Status;
        std::string Reply;
    };
    const Case cases[] = {
        {"no key", "", batch, 401, ""},
        {"a wrong key", "collector-test-key-7c2e", batch, 401, ""},
        {"not JSON", EngineTest::RunningCollector::Key, "<html>", 400, ""},
        {"an event without an id", EngineTest::RunningCollector::Key,
         R"({"events":[{"name":"x","time":1,"params":[]}]})", 400, ""},
        {"a parameter of another kind", EngineTest::RunningCollector::Key,
         R"({"events":[)" + Event("e9", "x", R"([["k",1.5]])") + "]}", 400, ""},
        {"the batch", EngineTest::RunningCollector::Key, batch, 200, R"({"accepted":2})"},
        {"the batch again", EngineTest::RunningCollector::Key, batch, 200, R"({"accepted":2})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const WebResponse response = PostBatch(collector.URL, c.Key, c.Body);
        EXPECT_EQ(response.Status, c.Status) << response.Body;
        if (!c.Reply.empty())
        {
            EXPECT_EQ(response.Body, c.Reply);
        }
    }
    // The report is a separate command that opens the database file by itself, so the collector is
    // stopped before it runs.
    collector.Stop();
    const auto report =
        EngineTest::RunCommand(TWIRLO_COLLECTOR_EXECUTABLE, "report '" + collector.Db.string() + "'");
    // The batch was accepted twice with two events each, yet the count is 2 and not 4, because e1
    // and e2 came back under the same ids. The reply still says 2 accepted for the repeat, so a
    // client that sends again gets the same answer. With no finished round the median is a dash.
    EXPECT_NE(report.Output.find("Level 1       2            0         0                -"),
              std::string::npos)
        << "two starts, stored once each:\n"
        << report.Output;
    fs::remove_all(folder);
}

// Level 1 has rounds of 7 and 12 seconds, so its median is 9.5, wins and losses together. Level 2
// was left to the menu, which counts as neither completion nor failure and adds no time. Level 10
// has 5, 30 and 41, median 30.0, and comes after Level 2, where sorting by text would put it
// before.
TEST(Collector, ReportsStartsCompletionsFailuresAndTheMedianRoundTimePerLevel)
{
    const fs::path folder = FreshFolder("report");
    EngineTest::RunningCollector collector(folder);
    const std::string batch =
        R"({"events":[)" + Start("a", "Level 1", 1) + "," + Finish("b", "Level 1", 1, "lose", 7) + "," +
        Start("c", "Level 1", 1) + "," + Finish("d", "Level 1", 1, "win", 12) + "," +
        Start("e", "Level 2", 2) + "," + Finish("f", "Level 2", 2, "leaveToMenu", 3) + "," +
        Start("g", "Level 10", 10) + "," + Finish("h", "Level 10", 10, "win", 30) + "," +
        Start("i", "Level 10", 10) + "," + Finish("j", "Level 10", 10, "win", 41) + "," +
        Start("k", "Level 10", 10) + "," + Finish("l", "Level 10", 10, "lose", 5) + "]}";
    ASSERT_EQ(PostBatch(collector.URL, EngineTest::RunningCollector::Key, batch).Status, 200);
    collector.Stop();
    const auto report =
        EngineTest::RunCommand(TWIRLO_COLLECTOR_EXECUTABLE, "report '" + collector.Db.string() + "'");
    EXPECT_EQ(report.ExitCode, 0);
    EXPECT_EQ(report.Output, "level     starts  completions  failures  median time (s)\n"
                             "Level 1        2            1         1              9.5\n"
                             "Level 2        1            0         0                -\n"
                             "Level 10       3            2         1             30.0\n");
    fs::remove_all(folder);
}

TEST(Collector, ReportingAFileThatDoesNotExistSaysSo)
{
    const auto report = EngineTest::RunCommand(TWIRLO_COLLECTOR_EXECUTABLE, "report /nonexistent/events.db");
    EXPECT_EQ(report.ExitCode, 1);
    EXPECT_NE(report.Output.find("/nonexistent/events.db does not exist"), std::string::npos)
        << report.Output;
}

TEST(Collector, OverHttpsASelfSignedCollectorIsRefusedUntilItsCAIsConfigured)
{
    const fs::path folder = FreshFolder("tls");
    // The certificate goes inside the test's folder, so it must be made after FreshFolder, which
    // deletes what is there.
    EngineTest::SelfSignedCertificate certificate(folder / "tls");
    EngineTest::RunningCollector collector(folder, "--cert '" + certificate.Certificate.string() +
                                                       "' --cert-key '" + certificate.Key.string() + "'");
    ASSERT_EQ(collector.URL.rfind("https://", 0), 0u) << collector.URL;

    AnalyticsSettings settings;
    settings.Endpoint = collector.URL;
    settings.Key = EngineTest::RunningCollector::Key;
    // Short waits between tries let several uploads fail within the 1.5 seconds given below; the
    // test needs at least two to see that the client tries again.
    settings.BackoffBaseSeconds = 0.05;
    settings.BackoffMaxSeconds = 0.1;
    {
        AnalyticsClient untrusting(settings, std::make_unique<MemoryAnalyticsQueue>(),
                                   WebRequest::MakeTransport());
        untrusting.ReportEvent("level_start", {{"level_name", "Level 1"}});
        untrusting.SendBufferedEvents();
        EXPECT_FALSE(untrusting.WaitUntilDelivered(1500ms));
        EXPECT_GE(untrusting.Stats().FailedUploads, 2u);
        EXPECT_EQ(untrusting.Stats().Delivered, 0u);
    }
    // The CA file is the one setting that differs from the refused client, so the delivery can be
    // put down to it. The new client has its own empty queue, and the single delivery is its own
    // event.
    settings.CAFile = certificate.Certificate;
    AnalyticsClient trusting(settings, std::make_unique<MemoryAnalyticsQueue>(), WebRequest::MakeTransport());
    trusting.ReportEvent("level_start", {{"level_name", "Level 1"}});
    trusting.SendBufferedEvents();
    EXPECT_TRUE(trusting.WaitUntilDelivered(20s));
    EXPECT_EQ(trusting.Stats().Delivered, 1u);
    collector.Stop();
    fs::remove_all(folder);
}

} // namespace
