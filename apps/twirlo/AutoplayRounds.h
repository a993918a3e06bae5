// AutoplayRounds: `twirlo --autoplay [--rounds N]`. The game's simple player plays through the real menus;
// with --rounds it stops once N rounds have ended and the main menu is back, and prints one JSON line read
// from the player's data:
//
//   {"rounds":N,"wins":W,"losses":L,"level":K,"money":M}
//
// where K is the zero-based index of the level to be played next (MData::Level) and M the coin balance.
#pragma once

#include "engine/reactive/SubscriptionBag.h"

#include <cstdint>
#include <optional>

namespace Engine {
class Application;
}

namespace Twirlo {

class AutoplayRounds
{
public:
    /// Puts the autoplayer into `app` (it survives scene loads) and, with `rounds`, counts them.
    AutoplayRounds(Engine::Application& app, std::optional<std::uint64_t> rounds);

    /// Runs the game until the rounds asked for have ended and the main menu is on screen again, then
    /// prints the summary line; the exit code (1 when the rounds did not end within a generous limit).
    int Play(Engine::Application& app);

    /// Game-time frames one round may take at most before the run gives up.
    static constexpr std::uint64_t FramesPerRoundLimit = 60 * 60 * 5;

private:
    bool Done() const;
    void PrintSummary() const;

    std::optional<std::uint64_t> _rounds;
    std::uint64_t _wins = 0;
    std::uint64_t _losses = 0;
    Engine::SubscriptionBag _subscriptions;
};

} // namespace Twirlo
