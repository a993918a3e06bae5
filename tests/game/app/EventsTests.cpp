/*
 * Fires the round events directly, without an application, checking that a subscriber receives
 * both outcomes in order and that channels given no subscriber here can still fire.
 */
#include "game/app/Events.h"

#include <gtest/gtest.h>

TEST(Events, RoundFinishedCarriesTheOutcomeAndAnEmptyChannelFiresHarmlessly)
{
    std::vector<bool> outcomes;
    auto s = Twirlo::Events::RoundFinished.Subscribe([&](bool won) { outcomes.push_back(won); });
    Twirlo::Events::RoundFinished.Fire(true);
    Twirlo::Events::RoundFinished.Fire(false);
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));
    Twirlo::Events::WinConditionReached.Fire();
    Twirlo::Events::LoseConditionReached.Fire();
    Twirlo::Events::RoundStarted.Fire();
}
