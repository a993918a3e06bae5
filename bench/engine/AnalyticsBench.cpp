// Reporting an analytics event: what the calling (main) thread pays, while the worker commits the event to
// analytics.db and uploads it to a loopback collector. Read against the cost of committing one event to the
// queue file directly, which is what the main thread would wait for without the worker.
#include "engine/backends/sqlite/SqliteAnalyticsQueue.h"
#include "engine/platform/AnalyticsClient.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::vector<Engine::AnalyticsParameter>& LevelFinish()
{
    static const std::vector<Engine::AnalyticsParameter> parameters{
        {"level_number", 3}, {"level_name", "Level03_Steps"}, {"level_count", 12}, {"level_diff", 0},
        {"level_loop", 0},   {"level_random", false},         {"result", "win"},   {"time", 12}};
    return parameters;
}

fs::path Folder(const char* name)
{
    const fs::path folder =
        fs::temp_directory_path() / (std::string("twirlo-bench-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// ReportEvent and SendBufferedEvents, as AppMetricaHelper::Track calls them after every event.
void BM_ReportEventOnTheCallingThread(benchmark::State& state)
{
    httplib::Server collector;
    collector.Post("/v1/batch", [](const httplib::Request& q, httplib::Response& r) {
        const auto batch = nlohmann::json::parse(q.body);
        r.set_content(nlohmann::json{{"accepted", batch["events"].size()}}.dump(), "application/json");
    });
    const int port = collector.bind_to_any_port("127.0.0.1");
    std::thread serving([&collector] { collector.listen_after_bind(); });
    const fs::path folder = Folder("report");
    {
        Engine::AnalyticsSettings settings;
        settings.Endpoint = "http://127.0.0.1:" + std::to_string(port) + "/v1/batch";
        settings.Key = "bench";
        Engine::AnalyticsClient client(settings, Engine::SqliteAnalyticsQueue::Open(folder / "analytics.db"),
                                       Engine::WebRequest::MakeTransport());
        for (auto _ : state)
        {
            client.ReportEvent("level_finish", LevelFinish());
            client.SendBufferedEvents();
        }
        state.counters["delivered"] = static_cast<double>(client.Stats().Delivered);
    }
    while (!collector.is_running())
        std::this_thread::yield();
    collector.stop();
    serving.join();
    fs::remove_all(folder);
}
BENCHMARK(BM_ReportEventOnTheCallingThread);

// The same event committed to the queue file by the calling thread: the wait the worker takes off it.
void BM_CommitOneEventToTheQueueFile(benchmark::State& state)
{
    const fs::path folder = Folder("commit");
    {
        auto queue = Engine::SqliteAnalyticsQueue::Open(folder / "analytics.db");
        const std::vector<std::string> one{Engine::AnalyticsClient::EventJson(
            "00112233445566778899aabbccddeeff", "level_finish", 0, LevelFinish())};
        for (auto _ : state)
            queue->Append(one, 10000);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_CommitOneEventToTheQueueFile);

} // namespace
