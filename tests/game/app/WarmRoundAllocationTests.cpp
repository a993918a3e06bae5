// Once the first round is over, a round of the game allocates nothing, frame after frame: three rounds of
// the shipped levels played by the autoplayer through the real menus, on the virtual clock, with the
// allocations of the main loop counted (operator new and the physics library's own allocator).
//
// A counted frame is a frame of a running round: from the frame after the one the round started in, up to
// and including the frame it ended in (where the reward is kept, analytics reports the finish and the
// round-end window opens and arms its buttons). The menus and level loads between rounds are not counted:
// loading a level builds its objects. Worker threads (analytics uploads, web requests) run at times of their
// own and are not the frame's work; only the main thread's allocations are counted. Sanitizer builds take
// every coroutine frame from the heap by design, so there those frames are left out of the count.
#include "engine/app/Application.h"
#include "engine/async/detail/Promise.h"
#include "engine/backends/bullet/BulletAllocationCounter.h"
#include "engine/core/Log.h"
#include "engine/platform/PointerInput.h"
#include "engine/reactive/SubscriptionBag.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/core/utilities/DontDestroyOnSceneLoad.h"
#include "framework/modules/network/MNetwork.h"
#include "game/app/AutoPlayer.h"
#include "game/app/Events.h"
#include "tests/support/AllocationCounter.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using Vantor::Core::ManagersCore::Managers;

/// Allocations made on this thread so far, as a frame of a normal build counts them.
std::uint64_t FrameAllocations()
{
    return EngineTest::AllocationCountOnThisThread() + Engine::BulletAllocationCount() -
           Engine::detail::PromiseBase::UnrecycledFrames();
}

/// A frame of a round that allocated.
struct AllocatingFrame
{
    int Round = 0;
    int Frame = 0; ///< of its round, the first counted one is 1
    std::uint64_t Allocations = 0;
};

/// The game on MainScene with the autoplayer, its player data in memory (a new player: levels 1, 2, 3).
class AutoplayedGame
{
public:
    AutoplayedGame()
    {
        Engine::Log::SetConsoleOutput(false);
        Engine::ApplicationDef def;
        def.AssetsRoot = TWIRLO_ASSETS_DIR;
        def.VirtualClock = true;
        _app = std::make_unique<Engine::Application>(def);
        _app->Hooks().PollEvents = Engine::RoutePointerInput;
        Engine::SceneObject& player = _app->GetWorld().CreateObject("AutoPlayer");
        player.AddBehaviour<Vantor::Utilities::DontDestroyOnSceneLoad>();
        player.AddBehaviour<Twirlo::App::AutoPlayer>();
        Twirlo::Events::RoundStarted.Subscribe([this] { ++_started; }).AddTo(_subscriptions);
        Twirlo::Events::RoundFinished.Subscribe([this](bool) { ++_finished; }).AddTo(_subscriptions);
        _app->LoadSceneNow("MainScene");
        // The connectivity probe is a web request to the internet every ten seconds: what it costs, and
        // when its answer comes, depends on the machine's network, not on the game.
        if (auto* network = Managers::Resolve<Vantor::Modules::Network::MNetwork>())
            network->_stateAlwaysConnected = true;
    }
    ~AutoplayedGame()
    {
        _subscriptions.Clear();
        _app.reset();
    }
    AutoplayedGame(const AutoplayedGame&) = delete;
    AutoplayedGame& operator=(const AutoplayedGame&) = delete;

    /// Runs the menus until the next round has started; false if none starts within two minutes.
    bool ReachNextRound()
    {
        return _app->RunUntil([this] { return _started > _finished; }, 120.0);
    }

    /// Plays the round that has started to its end; `onFrame(frame, allocations)` after each frame.
    template <class F>
    void PlayRound(F&& onFrame)
    {
        for (int frame = 1; _started > _finished; ++frame)
        {
            const std::uint64_t before = FrameAllocations();
            _app->RunFrames(1);
            onFrame(frame, FrameAllocations() - before);
        }
    }

private:
    std::unique_ptr<Engine::Application> _app;
    Engine::SubscriptionBag _subscriptions;
    int _started = 0;
    int _finished = 0;
};

TEST(WarmRounds, AutoplayedRoundsAllocateNothingFrameByFrameOnceTheFirstIsOver)
{
    AutoplayedGame game;
    std::vector<AllocatingFrame> allocating;
    int counted = 0;
    for (int round = 1; round <= 3; ++round)
    {
        ASSERT_TRUE(game.ReachNextRound()) << "round " << round << " never started";
        game.PlayRound([&](int frame, std::uint64_t allocations) {
            if (round == 1) // the warm-up: every pool, list and frame size of a round is seen here
                return;
            ++counted;
            if (allocations > 0)
                allocating.push_back({round, frame, allocations});
        });
    }
    std::ostringstream where;
    for (const AllocatingFrame& f : allocating)
        where << "\n  round " << f.Round << ", frame " << f.Frame << ": " << f.Allocations;
    EXPECT_TRUE(allocating.empty()) << "frames that allocated, of " << counted << " counted:" << where.str();
}

} // namespace
