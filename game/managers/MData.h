// MData: the player's settings and progress, kept in the player's store.
//
// Start-up loads every persisted value (or its default) and from then on writes each change to the store at
// once. Persisted: SoundEnabled, VibrationEnabled (default true), Level, Money, TutorialCompleted,
// GamesPlayed, RoundsPlayed, WinsInARow, LosesInARow, under their own names. LevelIndicator is not persisted:
// it starts as the loaded Level.
#pragma once

#include "engine/reactive/ObservableValue.h"
#include "framework/modules/data/DataManager.h"

namespace Twirlo::AppManagers {

class MData final : public Vantor::Modules::Data::DataManager<MData>
{
public:
    Engine::ObservableValue<bool> SoundEnabled{false};
    Engine::ObservableValue<bool> VibrationEnabled{false};
    Engine::ObservableValue<int> Level{0};
    Engine::ObservableValue<int> Money{0};
    Engine::ObservableValue<bool> TutorialCompleted{false};
    Engine::ObservableValue<int> GamesPlayed{0};
    Engine::ObservableValue<int> LevelIndicator{0};
    Engine::ObservableValue<int> RoundsPlayed{0};
    Engine::ObservableValue<int> WinsInARow{0};
    Engine::ObservableValue<int> LosesInARow{0};

protected:
    Engine::AsyncTask<> ManagerInitialization() override;
};

} // namespace Twirlo::AppManagers
