// Analytics in the real MainScene, as the player meets it: the managers placed there, the pause panel's
// Main menu reporting the round as left, and the settings panel's toggle switching analytics off.
#include "apps/twirlo-collector/CollectorStore.h"
#include "engine/platform/AnalyticsClient.h"
#include "framework/modules/network/MNetwork.h"
#include "game/managers/AppMetricaHelper.h"
#include "game/managers/MAds.h"
#include "game/managers/MAnalytics.h"
#include "game/managers/ads/ApplovinMaxController.h"
#include "game/ui/UIPPause.h"
#include "game/ui/UIPSettings.h"
#include "tests/game/ui/ScreensFixture.h"
#include "tests/support/RunningCollector.h"

using namespace ScreensTest;
namespace fs = std::filesystem;

namespace {

// Plays the main scene with its analytics pointed at a running collector, then checks what that
// collector stored. The constructor sets up a scratch folder, the collector, the endpoint and the
// key, so they are in place before a test calls Start. Tests drive the UI with taps and frames,
// then read the client's counters or, through Received, the collector's database.
class AnalyticsScreens : public ScreensBase
{
protected:
    // The comma expression wipes whatever an earlier process with the same id left, before the
    // collector gets its path inside the folder.
    AnalyticsScreens()
        : Folder(fs::temp_directory_path() / ("twirlo-analytics-screens-" + std::to_string(::getpid()))),
          Collector((fs::remove_all(Folder), Folder / "collector"))
    {
        Analytics.Endpoint = Collector.URL;
        Analytics.Key = EngineTest::RunningCollector::Key;
    }
    ~AnalyticsScreens() override
    {
        // The application goes first, while the collector still exists: members are destroyed only
        // after this body has run.
        App.reset();
        fs::remove_all(Folder);
    }

    /// The names and results of what the collector holds, in arrival order.
    std::vector<std::string> Received()
    {
        // Reading sooner could miss events still on their way. The check is non-fatal, so after a
        // timeout the list holds just what has arrived.
        EXPECT_TRUE(App->Analytics().WaitUntilDelivered(std::chrono::seconds(20)));
        std::vector<std::string> names;
        Twirlo::Collector::CollectorStore store(Collector.Db);
        for (const auto& e : store.All())
        {
            std::string name = e.Name;
            for (const auto& p : e.Params)
                if (p[0] == "result")
                    name += " " + p[1].get<std::string>();
            names.push_back(name);
        }
        return names;
    }

    // Must stay declared before Collector: members are initialised in declaration order, and the
    // collector's path is built from this one.
    fs::path Folder;
    EngineTest::RunningCollector Collector;
};

TEST_F(AnalyticsScreens, MainSceneHoldsTheAnalyticsNetworkAndAdsManagersAndTheirBehaviours)
{
    Start();
    EXPECT_NE(Managers::Resolve<Twirlo::AppManagers::MAnalytics>(), nullptr);
    EXPECT_NE(Managers::Resolve<Vantor::Modules::Network::MNetwork>(), nullptr);
    EXPECT_NE(Managers::Resolve<Twirlo::AppManagers::MAds>(), nullptr);
    EXPECT_EQ(App->GetWorld().FindObjectsOfType<Twirlo::Analytics::AppMetricaHelper>(true).size(), 1u);
    EXPECT_EQ(App->GetWorld().FindObjectsOfType<Twirlo::AppManagers::Ads::ApplovinMaxController>(true).size(),
              1u);
    EXPECT_TRUE(Twirlo::AppManagers::MAnalytics::LogEnabled());
}

TEST_F(AnalyticsScreens, ThePausePanelsMainMenuReportsTheRoundAsLeftForTheMenu)
{
    Start();
    LaunchRound();
    Frames(150); // 2.5 s of play
    Tap(Entity<UIWGameplay>(), "PauseButton");
    Tap(Entity<Twirlo::UI::UIPPause>(), "MainMenu");
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>(); }, 10.0));
    // Comparing the whole list also fails on an extra, repeated or swapped event.
    EXPECT_EQ(Received(), (std::vector<std::string>{"level_start", "level_finish leaveToMenu"}));
}

TEST_F(AnalyticsScreens, TheSettingsToggleSwitchesAnalyticsOffAndNothingIsQueuedOrSent)
{
    Start();
    auto& settings = Entity<Twirlo::UI::UIPSettings>();
    Tap(settings, "SettingsButton");
    ASSERT_TRUE(settings.IsOpened());
    Tap(settings, "Analytics");
    EXPECT_FALSE(Data().AnalyticsEnabled.Value());
    EXPECT_FALSE(App->Analytics().IsEnabled());

    // Taken after the toggle, so events counted earlier do not matter and only a rise during the
    // round fails.
    const auto reported = App->Analytics().Stats().Reported;
    LaunchRound();
    Frames(60);
    EXPECT_EQ(App->Analytics().Stats().Reported, reported) << "off: nothing is queued";
    EXPECT_EQ(App->Analytics().Stats().Queued, 0u);
    EXPECT_TRUE(Received().empty());
}

} // namespace
