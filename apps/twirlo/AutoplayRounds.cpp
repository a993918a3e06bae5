/*
 * Puts an automatic player into the application and, when a number of rounds is set, ends the run
 * once they are over. The constructor creates the player object and subscribes to finished rounds,
 * whose results go into two counters. Play adds a check on each late tick that quits the
 * application when Done agrees, then turns the way the run ended into an exit code and, on
 * success, a JSON line on standard output.
 */
#include "apps/twirlo/AutoplayRounds.h"

#include "apps/twirlo/GameOptions.h"
#include "engine/app/Application.h"
#include "engine/reactive/Ticks.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/core/utilities/DontDestroyOnSceneLoad.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWindow.h"
#include "game/app/AutoPlayer.h"
#include "game/app/Events.h"
#include "game/managers/MData.h"
#include "game/ui/UIWMain.h"

#include <cstdio>
#include <limits>

namespace Twirlo {

using Vantor::Core::ManagersCore::Managers;

AutoplayRounds::AutoplayRounds(Engine::Application& app, std::optional<std::uint64_t> rounds)
    : _rounds(rounds)
{
    Engine::SceneObject& player = app.GetWorld().CreateObject("AutoPlayer");
    player.AddBehaviour<Vantor::Utilities::DontDestroyOnSceneLoad>();
    player.AddBehaviour<App::AutoPlayer>();
    Events::RoundFinished.Subscribe([this](bool won) { ++(won ? _wins : _losses); }).AddTo(_subscriptions);
}

int AutoplayRounds::Play(Engine::Application& app)
{
    static_assert(FramesPerRoundLimit <= std::numeric_limits<std::uint64_t>::max() / GameOptions::MaxRounds,
                  "the frame limit of the most rounds --rounds accepts must not wrap");
    // With 3 rounds the limit is 3 * 18,000 = 54,000 frames.
    const std::uint64_t limit = FramesPerRoundLimit * _rounds.value_or(1);
    Engine::Ticks::EveryLateTick()
        .Subscribe([this, &app] {
            if (Done())
                app.Quit();
        })
        .AddTo(_subscriptions);
    app.Run(limit);
    if (app.DataError())
        return 2; // the caller reports the bad data, alone
    // Run also returns at the frame limit or after a quit from elsewhere, so its return alone does
    // not prove that the rounds ended.
    if (!Done())
    {
        std::fprintf(stderr, "twirlo: the autoplayer did not finish %llu rounds within %llu frames\n",
                     static_cast<unsigned long long>(_rounds.value_or(1)),
                     static_cast<unsigned long long>(limit));
        return 1;
    }
    PrintSummary();
    return 0;
}

bool AutoplayRounds::Done() const
{
    // The total may pass the number asked for, because play goes on until the main menu shows:
    // hence a comparison and not a test for equality.
    if (!_rounds || _wins + _losses < *_rounds)
        return false;
    // The round-end window pays the reward as it hides, when the main menu opens.
    const auto* ui = Managers::Resolve<Vantor::Core::UI::Manager::UIManager>();
    const Vantor::Core::UI::UIWindow* window = ui ? ui->CurrentWindow().Value().Get() : nullptr;
    // A missing UI manager or no current window gives a null pointer here, which the cast passes
    // on as null: not done yet.
    return dynamic_cast<const UI::UIWMain*>(window) != nullptr;
}

void AutoplayRounds::PrintSummary() const
{
    const auto* data = Managers::Resolve<AppManagers::MData>();
    std::printf("{\"rounds\":%llu,\"wins\":%llu,\"losses\":%llu,\"level\":%d,\"money\":%d}\n",
                static_cast<unsigned long long>(_wins + _losses), static_cast<unsigned long long>(_wins),
                static_cast<unsigned long long>(_losses), data ? data->Level.Value() : 0,
                data ? data->Money.Value() : 0);
    std::fflush(stdout);
}

} // namespace Twirlo
