// MVibrations and Vibrations: haptic feedback by occasion, obeying the player's vibration setting.
//
//   {"type": "Twirlo::AppManagers::MVibrations",
//    "fields": {"_vibrationsConfig": {"asset": "configs/Vibrations.json"}, "_enableLog": false}}
//
// PlayVibration(type) plays the entry of the vibrations config for `type`: a custom one (UseCustom) for its
// Duration in milliseconds at its Strength (1..255 of the platform's amplitude range), or else a fixed
// 10 ms pulse at strength 10. Fixed pulses are throttled: one requested within 0.011 s of game time after
// the previous request (vibrating or not) plays nothing. Nothing plays while VibrationsEnabled is false,
// which follows MData::VibrationEnabled once the manager has started.
//
// Start-up without the config logs "VibrationsConfig is not stated" and "Couldn't initialize due to errors"
// and gives up registration. Vibrations::PlayVibration reaches the registered manager from anywhere.
#pragma once

#include "engine/core/Reflect.h"
#include "engine/reactive/ObservableValue.h"
#include "framework/core/managers/Manager.h"
#include "game/managers/configs/VibrationsConfig.h"

namespace Twirlo::AppManagers {

class MVibrations final : public Vantor::Core::ManagersCore::Manager<MVibrations>
{
public:
    /// Length of the fixed pulse, in milliseconds, and its strength (of 255).
    static constexpr int FixedPulseDuration = 10;
    static constexpr int FixedPulseStrength = 10;
    /// Game seconds that must pass after a request before a fixed pulse plays again.
    static constexpr double FixedPulseInterval = 0.011;
    /// The strongest strength: the platform's full amplitude.
    static constexpr int MaxStrength = 255;

    /// Vibrations may play.
    Engine::ObservableValue<bool> VibrationsEnabled{false};

    void PlayVibration(VibrationsTypes type) { PlayVibrationImplementation(type); }

protected:
    Engine::AsyncTask<> ManagerInitialization() override;
    void OnManagerDisable() override {}

private:
    template <class>
    friend struct ::Engine::Reflect;

    void PlayVibrationImplementation(VibrationsTypes type);
    /// Asks the platform for `durationMs` milliseconds at `strength` of MaxStrength.
    static void Vibrate(int durationMs, int strength);

    const Configs::VibrationsConfig* _vibrationsConfig = nullptr;
    bool _enableLog = false;
    /// Game time of the latest request that reached the config, in seconds.
    double _lastVibrationStartTime = 0.0;
};

/// Vibrations without holding the manager.
struct Vibrations
{
    /// MVibrations::PlayVibration on the registered manager; without one, logs
    /// "[MVibration]: Action failed. Vibration Manager is not initialized yet." and plays nothing.
    static void PlayVibration(VibrationsTypes type);
};

} // namespace Twirlo::AppManagers
