// MAnalytics and AppMetricaHelper::Track end to end: rounds of the game flow reported to a running
// twirlo-collector, in order, with the exact names, keys, kinds and texts; the log echo; GamesPlayed; the
// round time in whole seconds; the ad reports and their connection; the result texts and their range.
#include "apps/twirlo-collector/CollectorStore.h"
#include "engine/platform/AnalyticsClient.h"
#include "framework/modules/network/MNetwork.h"
#include "game/app/Events.h"
#include "game/managers/AppMetricaHelper.h"
#include "game/managers/MAnalytics.h"
#include "tests/game/app/GameFlowFixture.h"
#include "tests/support/RunningCollector.h"

#include <nlohmann/json.hpp>

using namespace GameFlowTest;
using nlohmann::json;
using Twirlo::Events;
using Twirlo::Analytics::AppMetricaHelper;
using Twirlo::Analytics::RoundResults;
using Twirlo::AppManagers::MAnalytics;
namespace fs = std::filesystem;

namespace {

/// The game flow with MAnalytics and AppMetricaHelper placed beside the managers, reporting to a collector.
class AnalyticsFlow : public GameFlow
{
protected:
    // The comma expression empties Folder before the collector is built inside it, so events left
    // by an earlier run under the same process id cannot be counted. It relies on Folder being
    // declared before Collector, since members are initialised in declaration order.
    AnalyticsFlow()
        : Folder(fs::temp_directory_path() / ("twirlo-analytics-flow-" + std::to_string(::getpid()))),
          Collector((fs::remove_all(Folder), Folder / "collector"))
    {
    }
    ~AnalyticsFlow() override
    {
        // App belongs to the base class and would otherwise outlive Collector, a member of this
        // class. Resetting it here ends the application while the collector still exists and
        // before the folder is deleted.
        App.reset();
        fs::remove_all(Folder);
    }

    // Writes the scene template, starts the application on it and waits for the managers and
    // windows that the tests use. `extraObjects` is pasted in as raw JSON right after the
    // Analytics object, so a non-empty value has to begin with a comma.
    void StartReporting(bool logEnabled, const std::string& extraObjects = "")
    {
        Assets.Write("templates/Game.json", R"({"name": "Game", "children": [)" + GameObjects(false) +
                                                R"(, {"name": "Analytics", "behaviours": [
                         {"type": "Twirlo::AppManagers::MAnalytics", "fields": {"_logEnabled": )" +
                                                (logEnabled ? "true" : "false") + R"(}},
                         {"type": "Twirlo::Analytics::AppMetricaHelper"}]})" +
                                                extraObjects + "]}");
        Engine::ApplicationDef def;
        def.AssetsRoot = Assets.Root();
        def.Analytics.Endpoint = Collector.URL;
        def.Analytics.Key = EngineTest::RunningCollector::Key;
        App = std::make_unique<Engine::Application>(def);
        App->Assets().Template("templates/Game.json").Instantiate(App->GetWorld());
        ASSERT_TRUE(App->RunUntil(
            [] {
                UIManager* ui = Managers::Resolve<UIManager>();
                return Managers::Resolve<MGame>() && Managers::Resolve<MAnalytics>() && ui &&
                       ui->ResolveUIEntity<Twirlo::UI::UIWRoundEnd>() &&
                       ui->ResolveUIEntity<Twirlo::UI::UIWMain>();
            },
            5.0));
        Vantor::Core::UI::UIM::FadeOut(0.0f).Forget();
        // Both times are game time taken as the events fire, so round lengths can be checked
        // without depending on how fast the test machine runs.
        Events::RoundStarted.Subscribe([this] { StartedAt = Engine::Time::Now(); }).AddTo(Bag);
        Events::RoundFinished.Subscribe([this](bool) { FinishedAt = Engine::Time::Now(); }).AddTo(Bag);
    }

    void Launch()
    {
        auto launch = Game().LaunchRound();
        ASSERT_TRUE(App->RunUntil([&launch] { return launch.IsCompleted(); }, 5.0));
    }

    /// Plays a round that ends, with `won`, `seconds` of game time after it started (the flow waits
    /// 0.5 s between the condition and RoundFinished).
    void PlayRound(bool won, double seconds)
    {
        Launch();
        // Cleared after the launch because an earlier round leaves its own finish time here, and
        // the wait below would then end at once.
        FinishedAt = -1;
        // Leaves out the flow's half second: for a round of 2.5 s, 2.0 s of frames run before the
        // condition fires. `seconds` must therefore be at least 0.5.
        Frames(FramesOf(seconds - 0.5));
        (won ? Events::WinConditionReached : Events::LoseConditionReached).Fire();
        ASSERT_TRUE(App->RunUntil([this] { return FinishedAt >= 0; }, 5.0));
        EXPECT_NEAR(FinishedAt - StartedAt, seconds, 0.02);
    }

    /// What the collector holds, in arrival order, as {name, params}; after every event was delivered.
    std::vector<json> Received()
    {
        EXPECT_TRUE(App->Analytics().WaitUntilDelivered(std::chrono::seconds(20)));
        App->RunFrames(1); // the client's notices reach the log
        // Each call also checks that no warning or error has been logged so far, so a delivery
        // problem fails the test even when the events match.
        EXPECT_EQ(Logs.Count(Engine::LogLevel::Warning) + Logs.Count(Engine::LogLevel::Error), 0u);
        std::vector<json> events;
        // The store is read from the start on each call, so a later call returns the earlier
        // events again: in the first test level_start shows up in both results.
        Twirlo::Collector::CollectorStore store(Collector.Db);
        for (const auto& e : store.All())
            events.push_back(json{{"name", e.Name}, {"params", e.Params}});
        return events;
    }

    std::vector<std::string> Echoes() const
    {
        std::vector<std::string> lines;
        // A report is echoed as one heading line and one line per parameter, the latter starting
        // with a tab and a space; other log lines are left out.
        for (const auto& e : Logs.Entries)
            if (e.Text.starts_with("[AppMetrica]: ") || e.Text.starts_with("\t "))
                lines.push_back(e.Text);
        return lines;
    }

    fs::path Folder;
    EngineTest::RunningCollector Collector;
    // -1 means not yet: game time is never negative, so waiting for a value of 0 or more tells
    // when the event has fired.
    double StartedAt = -1;
    double FinishedAt = -1;
    Engine::SubscriptionBag Bag;
};

// Parameters are an array of [key, value] pairs and not an object, so comparing two events also
// compares the order of their keys.
json Event(const char* name, const char* params)
{
    return json{{"name", name}, {"params", json::parse(params)}};
}

// The closing bracket is left off on purpose: a test adds "]" for level_start, or more pairs and
// then "]" for level_finish.
constexpr const char* FirstLevel =
    R"([["level_number",1],["level_name","Small_0"],["level_count",1],["level_diff",0],["level_loop",0],["level_random",false])";

TEST_F(AnalyticsFlow, AFreshInstallsFirstRoundWonAfter12Point9SecondsReachesTheCollectorInOrder)
{
    StartReporting(true);
    Launch();
    EXPECT_EQ(Received(), (std::vector<json>{Event("level_start", (std::string(FirstLevel) + "]").c_str())}))
        << "a round start reports level_start alone";
    EXPECT_EQ(Data().GamesPlayed.Value(), 1);

    FinishedAt = -1;
    // 12.4 s of frames and the flow's 0.5 s make 12.9 s, which must be reported as 12; rounding to
    // the nearest second would give 13.
    Frames(FramesOf(12.4));
    Events::WinConditionReached.Fire();
    ASSERT_TRUE(App->RunUntil([this] { return FinishedAt >= 0; }, 5.0));
    EXPECT_NEAR(FinishedAt - StartedAt, 12.9, 0.02);
    EXPECT_EQ(Received(), (std::vector<json>{
                              Event("level_start", (std::string(FirstLevel) + "]").c_str()),
                              Event("level_finish",
                                    (std::string(FirstLevel) + R"(,["result","win"],["time",12]])").c_str()),
                              Event("level_completed", R"([["level",0]])"),
                          }));
    // The echo writes the boolean as False, while the event sent carries the JSON value false.
    EXPECT_EQ(Echoes(),
              (std::vector<std::string>{
                  "[AppMetrica]: level_start", "\t level_number = 1", "\t level_name = Small_0",
                  "\t level_count = 1", "\t level_diff = 0", "\t level_loop = 0", "\t level_random = False",
                  "[AppMetrica]: level_finish", "\t level_number = 1", "\t level_name = Small_0",
                  "\t level_count = 1", "\t level_diff = 0", "\t level_loop = 0", "\t level_random = False",
                  "\t result = win", "\t time = 12", "[AppMetrica]: level_completed", "\t level = 0"}));
}

TEST_F(AnalyticsFlow, ALossReportsLoseAndLevelFailedWithTheUnchangedProgress)
{
    StartReporting(true);
    PlayRound(false, 3.99);
    const auto events = Received();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1],
              Event("level_finish", (std::string(FirstLevel) + R"(,["result","lose"],["time",3]])").c_str()));
    // The level here is the stored progress, counted from 0, whereas level_number in the same
    // round is 1.
    EXPECT_EQ(events[2], Event("level_failed", R"([["level",0]])"));
    EXPECT_EQ(Data().Level.Value(), 0);
}

TEST_F(AnalyticsFlow, EveryRoundStartCountsGamesPlayedAndReportsItAsLevelCount)
{
    StartReporting(false);
    for (int round = 0; round < 3; ++round)
        PlayRound(false, 1.0);
    EXPECT_EQ(Data().GamesPlayed.Value(), 3);
    std::vector<int> counts;
    for (const json& e : Received())
        if (e["name"] == "level_start")
            counts.push_back(e["params"][2][1].get<int>());
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
}

TEST_F(AnalyticsFlow, WithTheLogOffNothingIsEchoedButEveryEventIsSent)
{
    StartReporting(false);
    PlayRound(true, 2.5);
    EXPECT_EQ(Received().size(), 3u);
    EXPECT_TRUE(Echoes().empty());
    // Wider than the check on Echoes: it also catches a line that mentions the name without the
    // usual prefix.
    EXPECT_FALSE(Logs.Contains("AppMetrica"));
}

TEST_F(AnalyticsFlow, TheAdReportsCarryTheirResultsAndTheConnection)
{
    StartReporting(false);
    Launch(); // the ad watch report carries the level in play
    MAnalytics& analytics = *Managers::Resolve<MAnalytics>();
    analytics.TrackAdTryShow("rewarded", "shop", true);
    analytics.TrackAdTryShow("rewarded", "shop", false);
    analytics.TrackAdShow("interstitial", "round_end");
    analytics.TrackAdWatch("rewarded", "shop", false);
    auto events = Received();
    // One level_start from the launch and one event for each of the four calls.
    ASSERT_EQ(events.size(), 5u);
    events.erase(events.begin()); // level_start
    EXPECT_EQ(events[0],
              Event("video_ads_available",
                    R"([["ad_type","rewarded"],["placement","shop"],["result","success"],["connection",1]])"))
        << "no network manager counts as connected";
    EXPECT_EQ(events[1]["params"][2], json::parse(R"(["result","not_available"])"));
    EXPECT_EQ(
        events[2],
        Event(
            "video_ads_started",
            R"([["ad_type","interstitial"],["placement","round_end"],["result","start"],["connection",1]])"));
    EXPECT_EQ(events[3]["name"], "video_ads_watch");
    EXPECT_EQ(events[3]["params"][2], json::parse(R"(["result","canceled"])"));
    // Four ad parameters come first, then the six level parameters of FirstLevel, which is why
    // level_number is at index 4.
    EXPECT_EQ(events[3]["params"].size(), 10u);
    EXPECT_EQ(events[3]["params"][4], json::parse(R"(["level_number",1])"));
}

TEST_F(AnalyticsFlow, TheConnectionIsZeroOnlyWhileTheNetworkManagerSaysNotConnected)
{
    // A network manager that has not checked yet (None) is not Connected.
    StartReporting(
        false, R"(, {"name": "MNetwork", "behaviours": [{"type": "Vantor::Modules::Network::MNetwork"}]})");
    // StartReporting waits only for the objects common to all the tests, so the added network
    // manager needs its own wait.
    ASSERT_TRUE(App->RunUntil(
        [] { return Managers::Resolve<Vantor::Modules::Network::MNetwork>() != nullptr; }, 5.0));
    EXPECT_EQ(MAnalytics::GetConnection(), 0);
    // The flag is set before the update is fired, and no frame runs before the next check, so the
    // new state has to be visible at once.
    Managers::Resolve<Vantor::Modules::Network::MNetwork>()->_stateAlwaysConnected = true;
    Managers::Resolve<Vantor::Modules::Network::MNetwork>()->UpdateConnectionStatus.Fire();
    EXPECT_EQ(MAnalytics::GetConnection(), 1);
}

TEST(RoundResultsText, EachResultHasItsWireTextAndAnyOtherValueNamesTheArgument)
{
    EXPECT_EQ(AppMetricaHelper::Track::ParseResult(RoundResults::Win), "win");
    EXPECT_EQ(AppMetricaHelper::Track::ParseResult(RoundResults::Lose), "lose");
    EXPECT_EQ(AppMetricaHelper::Track::ParseResult(RoundResults::Leave), "leaveToMenu");
    try
    {
        // 3 is none of the three named results. Only std::out_of_range is caught, so an exception
        // of another type fails the test, as does returning normally.
        AppMetricaHelper::Track::ParseResult(static_cast<RoundResults>(3));
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e)
    {
        EXPECT_NE(std::string(e.what()).find("\"result\""), std::string::npos) << e.what();
    }
}

} // namespace
