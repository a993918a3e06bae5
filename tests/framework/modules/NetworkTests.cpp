// MNetwork on the virtual clock, probing a loopback server: the first check at 10 s, Connected the frame
// after a request succeeds, NotReachable after the 3 s of retries, the retry after a failed check, the
// always-connected switch, restarting a check by firing the channel, and shutting down mid-check.
#include "framework/core/managers/ManagersContainer.h"
#include "framework/modules/network/MNetwork.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LoopbackServer.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace Engine;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Modules::Network::MNetwork;
using Status = MNetwork::InternetStatus;
namespace fs = std::filesystem;

namespace {

/// An application whose project.json points the probe at a loopback server answering with `status`.
class NetworkTest : public ::testing::Test
{
protected:
    void StartWith(int status)
    {
        Server.Http().Get("/probe", [this, status](const httplib::Request&, httplib::Response& r) {
            ++Hits;
            r.status = status;
        });
        Server.Start();
        Launch(Server.URL("/probe"));
    }

    void Launch(const std::string& probe)
    {
        static int counter = 0;
        Assets = fs::temp_directory_path() /
                 ("twirlo-net-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(Assets);
        std::ofstream(Assets / "project.json")
            << R"({"application": {"networkProbe": ")" << probe << R"("}})";
        ApplicationDef def;
        def.AssetsRoot = Assets;
        App = std::make_unique<Application>(def);
        Network = &App->GetWorld().CreateObject("network").AddBehaviour<MNetwork>();
        ASSERT_TRUE(App->RunUntil([] { return Managers::Resolve<MNetwork>() != nullptr; }, 1.0));
    }

    ~NetworkTest() override
    {
        App.reset();
        Server.Stop();
        fs::remove_all(Assets);
    }

    /// One frame, then the real time the loopback requests need to end: requests outrun no frame.
    void Frame()
    {
        App->RunFrames(1);
        const auto transport = WebRequest::CurrentTransport();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (transport->Unfinished() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    void RunFor(double seconds)
    {
        for (long i = std::lround(seconds * 60); i > 0; --i)
            Frame();
    }
    Status Verdict() const { return Network->Status.Value(); }

    EngineTest::LogRecorder Logs;
    EngineTest::LoopbackServer Server;
    std::atomic<int> Hits{0};
    fs::path Assets;
    std::unique_ptr<Application> App;
    MNetwork* Network = nullptr;
};

TEST_F(NetworkTest, NoneForTenSecondsThenTheTimerChecksAndConnectsTheFrameAfterTheAnswer)
{
    StartWith(200);
    RunFor(9.9);
    EXPECT_EQ(Verdict(), Status::None);
    EXPECT_EQ(Hits, 0) << "no check runs before the first timer firing";

    // The frame of the 10 s firing starts the request; the frame after its answer reads it.
    int frames = 0;
    while (Hits == 0 && frames++ < 30)
        Frame();
    ASSERT_EQ(Hits, 1);
    EXPECT_EQ(Verdict(), Status::None) << "the answer is in, but no frame has read it yet";
    Frame();
    EXPECT_EQ(Verdict(), Status::Connected);
    RunFor(9.5);
    EXPECT_EQ(Hits, 1) << "a successful check makes one request and schedules no retry";
    RunFor(1.0);
    EXPECT_EQ(Hits, 2) << "the fixed timer checks again 10 s later";
}

TEST_F(NetworkTest, SucceedingSetsConnectedInTheFrameAfterTheRequestEnds)
{
    StartWith(200);
    std::vector<Status> seen;
    auto subscription = Network->Status.Subscribe([&](Status s) { seen.push_back(s); });
    Network->UpdateConnectionStatus.Fire(); // the request starts inside the firing
    EXPECT_EQ(Verdict(), Status::None);
    const auto transport = WebRequest::CurrentTransport();
    while (transport->Unfinished() != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    EXPECT_EQ(Verdict(), Status::None);
    App->RunFrames(1);
    EXPECT_EQ(Verdict(), Status::Connected);
    EXPECT_EQ(seen, (std::vector<Status>{Status::None, Status::Connected}));
    subscription.Dispose();
}

TEST_F(NetworkTest, NothingListeningIsNotReachableAfterThreeSecondsOfRetries)
{
    EngineTest::LoopbackServer closed;
    closed.Start();
    closed.Stop();
    Launch(closed.URL("/probe"));
    Network->UpdateConnectionStatus.Fire();
    RunFor(2.95);
    EXPECT_EQ(Verdict(), Status::None);
    RunFor(0.1);
    EXPECT_EQ(Verdict(), Status::NotReachable);
}

TEST_F(NetworkTest, AFailedCheckRetriesFrameByFrameThenAgainAfterTheAutoCheckDelay)
{
    StartWith(500);
    Network->_autoCheckDelay = 4.0f; // sooner than the fixed timer, so the retry is what checks next
    Network->UpdateConnectionStatus.Fire();
    RunFor(3.05);
    EXPECT_EQ(Verdict(), Status::NotReachable);
    const int duringCheck = Hits;
    EXPECT_GT(duringCheck, 60) << "a failed request is made again on the next frame";
    RunFor(3.9);
    EXPECT_EQ(Hits, duringCheck) << "nothing is requested between the checks";
    RunFor(0.2);
    EXPECT_GT(Hits, duringCheck) << "the retry starts a check after the delay";
    EXPECT_EQ(Verdict(), Status::NotReachable);
}

TEST_F(NetworkTest, AlwaysConnectedWarnsAndConnectsAtOnceWithoutARequest)
{
    StartWith(200);
    Network->_stateAlwaysConnected = true;
    Network->UpdateConnectionStatus.Fire();
    EXPECT_EQ(Verdict(), Status::Connected);
    RunFor(10.1); // the timer's check takes the same path
    EXPECT_EQ(Hits, 0);
    std::vector<std::string> warnings;
    for (const auto& entry : Logs.Entries)
        if (entry.Level == LogLevel::Warning)
            warnings.push_back(entry.Text);
    EXPECT_EQ(warnings, (std::vector<std::string>(2, "[MNetwork]: Connection state always is CONNECTED!!!")));
}

TEST_F(NetworkTest, FiringTheChannelMidCheckRestartsItFromTheBeginning)
{
    StartWith(500);
    Network->UpdateConnectionStatus.Fire();
    RunFor(2.0);
    Network->UpdateConnectionStatus.Fire();
    RunFor(2.95);
    EXPECT_EQ(Verdict(), Status::None) << "the restarted check has its full 3 s";
    RunFor(0.1);
    EXPECT_EQ(Verdict(), Status::NotReachable);
}

TEST_F(NetworkTest, ACheckEndsOnTimeWhileGameTimeIsPaused)
{
    StartWith(500);
    Time::SetTimeScale(0.0f); // as the tutorial pauses the game
    Network->UpdateConnectionStatus.Fire();
    RunFor(3.05);
    EXPECT_EQ(Verdict(), Status::NotReachable);
    Time::SetTimeScale(1.0f);
}

TEST_F(NetworkTest, DisablingOrDestroyingMidCheckStopsItAndItsRequest)
{
    StartWith(500);
    Network->UpdateConnectionStatus.Fire();
    RunFor(1.0);
    Network->SetEnabled(false);
    const int hits = Hits;
    RunFor(3.0);
    EXPECT_EQ(Hits, hits);
    EXPECT_EQ(Verdict(), Status::None);

    Network->SetEnabled(true);
    Network->UpdateConnectionStatus.Fire();
    App->GetWorld().Destroy(Network->GetSceneObject());
    Network = nullptr;
    RunFor(4.0); // nothing resumes into the destroyed manager (the sanitizer build would say)
    EXPECT_EQ(WebRequest::CurrentTransport()->Unfinished(), 0u);
}

// A probe that never answers in time (a name lookup that hangs does the same) is one request for as
// long as it is unanswered, not a new one at every check: each abandoned request left its lookup thread.
TEST_F(NetworkTest, AnUnansweredRequestCarriesOnIntoTheNextCheckAndItsAnswerCounts)
{
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    Server.Http().Get("/slow", [this, answered](const httplib::Request&, httplib::Response& r) {
        ++Hits;
        answered.wait_for(std::chrono::seconds(20));
        r.status = 200;
    });
    Server.Start();
    Launch(Server.URL("/slow"));
    const auto waitUntil = [](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };

    Network->UpdateConnectionStatus.Fire();
    waitUntil([this] { return Hits == 1; });
    App->RunFrames(185); // the check's 3 s pass unanswered
    EXPECT_EQ(Verdict(), Status::NotReachable);

    Network->UpdateConnectionStatus.Fire(); // a new check, the first request still under way
    App->RunFrames(30);
    answer.set_value();
    waitUntil([] { return WebRequest::CurrentTransport()->Unfinished() == 0; });
    App->RunFrames(2);
    EXPECT_EQ(Verdict(), Status::Connected);
    EXPECT_EQ(Hits, 1) << "the second check waited for the first request";
}

} // namespace
