/*
 * Turns a vibration kind into a length and an amplitude for the platform's haptics. The static
 * Vibrations::PlayVibration finds the registered manager on each call and hands the kind over; the
 * manager then checks the player's setting, looks up the config entry and chooses between the
 * entry's own values and the throttled fixed pulse.
 */
#include "game/managers/MVibrations.h"

#include "engine/core/EnumNames.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/platform/Haptics.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MData.h"

#include <algorithm>
#include <string>

namespace Twirlo::AppManagers {

using Vantor::Core::ManagersCore::Managers;

namespace {

std::string NameOf(VibrationsTypes type)
{
    const std::string_view name = Engine::EnumNames<VibrationsTypes>::NameOf(type);
    return name.empty() ? std::to_string(static_cast<int>(type)) : std::string(name);
}

} // namespace

Engine::AsyncTask<> MVibrations::ManagerInitialization()
{
    if (!_vibrationsConfig)
    {
        LogError("VibrationsConfig is not stated");
        LogError("Couldn't initialize due to errors");
        AbortRegistration();
        co_return;
    }
    MData* data = co_await Managers::ResolveAsync<MData>();
    if (!data)
    {
        LogError("MData is not resolved: vibrations stay off");
        co_return;
    }
    LifetimeDisposables.Add(data->VibrationEnabled.Subscribe([this](bool on) { VibrationsEnabled = on; }));
}

void MVibrations::PlayVibrationImplementation(VibrationsTypes type)
{
    // Requests refused here, like those without an entry below, leave _lastVibrationStartTime
    // alone and so do not hold back a later fixed pulse.
    if (!VibrationsEnabled.Value() || !_vibrationsConfig)
        return;
    const auto entry = _vibrationsConfig->Vibrations.find(type);
    if (entry == _vibrationsConfig->Vibrations.end())
    {
        LogError(NameOf(type) + " vibration is missing");
        return;
    }
    const Configs::VibrationParameters& p = entry->second;
    const double now = Engine::Time::Now();
    if (p.UseCustom)
        Vibrate(p.Duration, p.Strength);
    else if (now - _lastVibrationStartTime > FixedPulseInterval)
        Vibrate(FixedPulseDuration, FixedPulseStrength);
    // Moved on by custom and suppressed requests as well, so a dense stream stays throttled: of
    // fixed pulses asked for at 1.000, 1.010 and 1.020 s after a long gap, only the first plays,
    // since each later one comes 0.010 s after its predecessor.
    _lastVibrationStartTime = now;
    if (_enableLog)
        Log("Played " + NameOf(type) + " vibration");
}

void MVibrations::Vibrate(int durationMs, int strength)
{
    // The cast applies before the division, which would otherwise be an integer one and give 0 for
    // anything below 255. Strength 10 becomes about 0.039, 300 is clamped to 1.0 and a negative
    // value to 0.
    const float amplitude = static_cast<float>(std::clamp(strength, 0, MaxStrength)) / MaxStrength;
    Engine::Haptics::Vibrate(static_cast<float>(durationMs) / 1000.0f, amplitude);
}

void Vibrations::PlayVibration(VibrationsTypes type)
{
    auto* manager = Managers::Resolve<MVibrations>();
    if (!manager)
    {
        Engine::Log::Error("[MVibration]: Action failed. Vibration Manager is not initialized yet.");
        return;
    }
    manager->PlayVibration(type);
}

} // namespace Twirlo::AppManagers

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MVibrations, Engine::Behaviour,
                     ENGINE_FIELD(_vibrationsConfig) ENGINE_FIELD(_enableLog))
