// Delivery to a running twirlo-collector through faults of whole processes: the collector down for a while
// and up again, and the game killed with SIGKILL during an upload and started again. Every event arrives
// at least once, and after the collector's dedupe none is stored twice; the key is in none of the game's
// output.
#include "apps/twirlo-collector/CollectorStore.h"
#include "engine/backends/sqlite/SqliteAnalyticsQueue.h"
#include "engine/platform/AnalyticsClient.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RunningCollector.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace Engine;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The upper limit of each long wait, not its expected length: the waits end as soon as their
// condition holds, so a generous value costs time only when a test fails.
constexpr auto Patience = 60s;

// The process id keeps test programs running side by side out of each other's folders, and the
// removal clears what an earlier process with the same id may have left.
fs::path FreshFolder(const char* name)
{
    const fs::path folder = fs::temp_directory_path() /
                            (std::string("twirlo-delivery-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Opens the store anew at each call, so a polling caller sees what the running collector has
// written since the last look.
std::set<std::string> CollectedIds(const fs::path& db)
{
    std::set<std::string> ids;
    Twirlo::Collector::CollectorStore store(db);
    for (const auto& e : store.All())
        ids.insert(e.Id);
    return ids;
}

// std::includes needs both ranges sorted, which std::set guarantees. An empty `part` counts as
// included, so callers must check separately that the set they look for has something in it.
bool Includes(const std::set<std::string>& all, const std::set<std::string>& part)
{
    return std::includes(all.begin(), all.end(), part.begin(), part.end());
}

TEST(AnalyticsDelivery, EventsReportedWhileTheCollectorIsDownAllArriveOnceItIsUpAgain)
{
    const fs::path folder = FreshFolder("down");
    EngineTest::RunningCollector collector(folder);
    AnalyticsSettings settings;
    settings.Endpoint = collector.URL;
    settings.Key = EngineTest::RunningCollector::Key;
    // Short retry delays let the three failures awaited below come quickly and keep the wait after
    // the restart small.
    settings.BackoffBaseSeconds = 0.05;
    settings.BackoffMaxSeconds = 0.2;
    AnalyticsClient client(settings, std::make_unique<MemoryAnalyticsQueue>(), WebRequest::MakeTransport());

    client.ReportEvent("before", {{"n", 0}});
    client.SendBufferedEvents();
    // The first event has to be stored before the collector stops, so that the final count also
    // shows that the database outlives the restart.
    ASSERT_TRUE(client.WaitUntilDelivered(Patience));
    collector.Stop();
    for (int n = 1; n <= 20; ++n)
    {
        client.ReportEvent("while_down", {{"n", n}});
        client.SendBufferedEvents();
    }
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    // At least three failures show that the client went on retrying during the outage. The loop
    // may also end at the deadline, hence the assertion after it.
    while (client.Stats().FailedUploads < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE(client.Stats().FailedUploads, 3u) << "the uploads fail while nothing listens";

    collector.Restart();
    ASSERT_TRUE(client.WaitUntilDelivered(Patience));
    Twirlo::Collector::CollectorStore store(collector.Db);
    const auto events = store.All();
    // One event from before the stop and twenty from during it.
    ASSERT_EQ(events.size(), 21u);
    // Event i was reported with n equal to i, "before" being 0, so comparing the first parameter's
    // value with the index checks the order as well as the content.
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].Params[0][1], i) << "in the order reported";
    fs::remove_all(folder);
}

/// A collector stand-in that keeps every batch it is sent and never answers until released.
class HoldingCollector
{
public:
    HoldingCollector()
    {
        _server.Http().Post("/v1/batch", [this](const httplib::Request& q, httplib::Response& r) {
            std::unique_lock lock(_mutex);
            _bodies.push_back(q.body);
            _changed.notify_all();
            // Waiting gives up the mutex, so FirstBatch can read the stored body while this
            // request is still held open.
            _changed.wait(lock, [this] { return _released; });
            // An error status, so that even a sender still alive at the release does not take its
            // batch as delivered.
            r.status = 503;
        });
        _server.Start();
    }
    ~HoldingCollector()
    {
        {
            // The handlers are released before the server stops, so that none is still blocked in
            // its wait at that point.
            std::lock_guard lock(_mutex);
            _released = true;
        }
        _changed.notify_all();
        _server.Stop();
    }
    std::string URL() const { return _server.URL("/v1/batch"); }
    /// The first batch's body, once one came.
    std::string FirstBatch(std::chrono::seconds timeout)
    {
        // Gives an empty string when no batch came in time, which the caller has to check for.
        std::unique_lock lock(_mutex);
        _changed.wait_for(lock, timeout, [this] { return !_bodies.empty(); });
        return _bodies.empty() ? std::string() : _bodies.front();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::string> _bodies;
    bool _released = false;
    // Declared last and so destroyed first, while the mutex, the condition variable and the bodies
    // its handler uses still exist.
    EngineTest::LoopbackServer _server;
};

// Both output streams go into `log`, so the search for the key at the end of the test covers
// errors as well as normal output.
std::string GameCommand(const fs::path& dataDir, const std::string& endpoint, const fs::path& log)
{
    return "env TWIRLO_ANALYTICS_ENDPOINT='" + endpoint + "' TWIRLO_ANALYTICS_KEY='" +
           EngineTest::RunningCollector::Key + "' '" + TWIRLO_EXECUTABLE +
           "' --headless --autoplay --assets '" + TWIRLO_SOURCE_ASSETS_DIR + "' --data-dir '" +
           dataDir.string() + "' > '" + log.string() + "' 2>&1";
}

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Both runs use the same data folder, which is how the second one finds the queue the killed one
// left behind. The ids are followed through three places: the held batch, the queue on disk and
// the collector's store.
TEST(AnalyticsDelivery, AGameKilledDuringAnUploadSendsEveryEventAgainOnItsNextRunAndNoneIsStoredTwice)
{
    const fs::path folder = FreshFolder("kill");
    const fs::path dataDir = folder / "player";
    std::set<std::string> held;
    {
        HoldingCollector holding;
        EngineTest::BackgroundProgram game(GameCommand(dataDir, holding.URL(), folder / "first.log"));
        const std::string batch = holding.FirstBatch(Patience);
        ASSERT_FALSE(batch.empty()) << "no upload came: " << ReadFile(folder / "first.log");
        std::this_thread::sleep_for(200ms); // more rounds are played and queued meanwhile
        game.Signal(SIGKILL);
        // A death by signal is expected as the negative signal number, here -9, so a game that had
        // already exited by itself fails this check.
        EXPECT_EQ(game.Wait(), -SIGKILL);
        const json parsed = json::parse(batch);
        for (const json& e : parsed["events"])
            held.insert(e["id"].get<std::string>());
    }
    ASSERT_FALSE(held.empty()) << ReadFile(folder / "first.log");

    // What the killed game had reported and not seen acknowledged: its queue, the held batch included.
    std::set<std::string> queued;
    // The queue is opened only after the game has died, so nothing is still changing it. The limit
    // is meant to exceed any queue this short run can build, so that all of it is read.
    for (const auto& e :
         SqliteAnalyticsQueue::Open(dataDir / SqliteAnalyticsQueue::FileName)->Oldest(1'000'000))
        queued.insert(json::parse(e.Json)["id"].get<std::string>());
    EXPECT_TRUE(Includes(queued, held)) << "an unacknowledged batch stays queued";

    EngineTest::RunningCollector collector(folder / "collector");
    EngineTest::BackgroundProgram again(GameCommand(dataDir, collector.URL, folder / "second.log"));
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    // The second run reports events of its own too, so the test asks whether the queued ids are
    // included, not whether the sets are equal.
    while (!Includes(CollectedIds(collector.Db), queued) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    again.Signal(SIGTERM);
    // The game must have ended before the store is counted below, or its new events could change
    // the total between the two counts.
    again.Wait();
    const auto collected = CollectedIds(collector.Db);
    EXPECT_TRUE(Includes(collected, queued)) << "every event of the killed run arrives";

    // The killed upload may have reached a collector before the game died: sending it again stores nothing.
    Twirlo::Collector::CollectorStore store(collector.Db);
    const std::size_t stored = store.All().size();
    std::vector<Twirlo::Collector::StoredEvent> repeats;
    // Only the id is taken from the real event and the other values are fillers, so the store has
    // to recognise the repeats by id alone.
    for (const std::string& id : held)
        repeats.push_back({id, "level_start", 0, json::array()});
    EXPECT_EQ(store.Add(repeats), 0u);
    EXPECT_EQ(store.All().size(), stored);

    for (const char* log : {"first.log", "second.log"})
        EXPECT_EQ(ReadFile(folder / log).find(EngineTest::RunningCollector::Key), std::string::npos) << log;
    fs::remove_all(folder);
}

} // namespace
