/*
 * Picks a colour scheme at start-up and repaints shared materials with it, then lets one of three
 * rules replace it as levels reload. The rules only assign _currentColorScheme; a subscription to
 * that value does the repainting, so every later change takes the same path. Each repaint undoes
 * the previous one from _defaultMatColors before recording new defaults. Subscriptions go into
 * LifetimeDisposables, and disabling the manager restores the recorded colours.
 */
#include "game/managers/MColorSchemes.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistration.h"
#include "framework/core/extensions/EnumExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/app/Events.h"
#include "game/managers/MData.h"
#include "game/managers/MWorld.h"

#include <stdexcept>

namespace Twirlo::AppManagers {

using Configs::ColorSchemeChangeLogic;
using Configs::ColorSchemes;
using Vantor::Core::Extensions::EnumExtension;
using Vantor::Core::ManagersCore::Managers;

namespace {

constexpr std::string_view ColorProperty = Engine::Material::MainColorName;

} // namespace

// Levels advance one scheme per `interval` and wrap around. With three schemes and an interval of
// 3, level 7 gives step 2 and value 2, while level 10 gives step 3 and wraps to value 0. Clamping
// the level keeps the remainder from going negative, and clamping the interval avoids a division
// by zero.
ColorSchemes MColorSchemes::ProgressionScheme(int level, int interval)
{
    const int count = EnumExtension::EntriesCount<ColorSchemes>();
    const int step = (level < 0 ? 0 : level) / (interval < 1 ? 1 : interval);
    return static_cast<ColorSchemes>(step % count);
}

Engine::AsyncTask<> MColorSchemes::ManagerInitialization()
{
    if (!_schemesConfig)
    {
        Engine::Log::Error("[ColorSchemesManager]: color schemes config is not stated");
        AbortRegistration();
        co_return;
    }
    _completedWithoutChange = 0;
    _changePending = false;
    MData* data = co_await Managers::ResolveAsync<MData>();
    _data = data;
    const Configs::ColorSchemesConfig& config = *_schemesConfig;
    // A forced scheme is applied once and start-up ends here, before the subscription and the
    // change rules exist, so nothing replaces it later.
    if (config.ForceSpecificScheme)
    {
        _currentColorScheme = config.ForcedScheme;
        ApplyColorSchemeToMaterials();
        co_return;
    }
    // Without MData the progression starts from level 0. Both random rules share the other branch,
    // since they differ only in when they change the scheme.
    if (config.ChangeLogic == ColorSchemeChangeLogic::ChangeWithLevelProgression)
        _currentColorScheme = ProgressionScheme(data ? data->Level.Value() : 0, config.Interval);
    else
        _currentColorScheme = EnumExtension::RandomFrom<ColorSchemes>();
    ApplyColorSchemeToMaterials();
    bool first = true; // the subscription reports the scheme just applied at once
    _currentColorScheme
        .Subscribe([this, first](ColorSchemes) mutable {
            // The initial report is skipped because the colours were applied just above; `mutable`
            // lets the lambda clear its own copy of the flag.
            if (std::exchange(first, false))
                return;
            ApplyColorSchemeToMaterials();
        })
        .AddTo(LifetimeDisposables);

    // MWorld is resolved before binding because all three rules listen to its LevelReloading
    // event.
    _world = co_await Managers::ResolveAsync<MWorld>();
    switch (config.ChangeLogic)
    {
    case ColorSchemeChangeLogic::RandomEveryLevel:
        BindRandomEveryLevel();
        break;
    case ColorSchemeChangeLogic::RandomEveryXCompletedLevels:
        BindRandomEveryXCompletedLevels();
        break;
    case ColorSchemeChangeLogic::ChangeWithLevelProgression:
        BindChangeWithLevelProgression();
        break;
    default:
        throw std::out_of_range("ChangeLogic " + std::to_string(static_cast<int>(config.ChangeLogic)) +
                                " is not a colour scheme change rule");
    }
}

void MColorSchemes::OnManagerDisable()
{
    RestoreMaterialsDefaultColors();
}

void MColorSchemes::BindRandomEveryLevel()
{
    if (MWorld* world = _world.Get())
        world->LevelReloading.Subscribe([this] { ChangeToAnotherRandomScheme(); }).AddTo(LifetimeDisposables);
}

void MColorSchemes::BindRandomEveryXCompletedLevels()
{
    Events::RoundFinished
        .Subscribe([this](bool won) {
            if (!won)
                return;
            // Reaching the interval only marks a change, so the colours stay put until the next
            // level load. With an interval of 3 the third win sets the flag, and further wins
            // before that load still cause a single change.
            if (++_completedWithoutChange >= _schemesConfig->Interval)
                _changePending = true;
        })
        .AddTo(LifetimeDisposables);
    if (MWorld* world = _world.Get())
        world->LevelReloading
            .Subscribe([this] {
                if (!_changePending)
                    return;
                // The count restarts at the load that makes the change, not at the win that earned
                // it.
                _completedWithoutChange = 0;
                _changePending = false;
                ChangeToAnotherRandomScheme();
            })
            .AddTo(LifetimeDisposables);
}

void MColorSchemes::BindChangeWithLevelProgression()
{
    if (MWorld* world = _world.Get())
        world->LevelReloading
            .Subscribe([this] {
                const MData* data = _data.Get();
                _currentColorScheme =
                    ProgressionScheme(data ? data->Level.Value() : 0, _schemesConfig->Interval);
            })
            .AddTo(LifetimeDisposables);
}

void MColorSchemes::ChangeToAnotherRandomScheme()
{
    _currentColorScheme = EnumExtension::RandomFromWithExclude(_currentColorScheme.Value());
}

void MColorSchemes::CacheMaterialsDefaultColors(const Configs::ColorScheme& scheme)
{
    // This must run while the materials show their own colours, after a restore and before any
    // recolouring; otherwise scheme colours would be recorded as defaults.
    _defaultMatColors.clear();
    for (Engine::Material* material : scheme.ColoredMaterialsList)
        if (material)
            _defaultMatColors.emplace_back(material, material->DrawnColor(ColorProperty));
}

void MColorSchemes::RestoreMaterialsDefaultColors()
{
    for (const auto& [material, color] : _defaultMatColors)
        material->SetColor(ColorProperty, color);
}

void MColorSchemes::ApplyColorSchemeToMaterials()
{
    // Restoring comes first, even when the new scheme has no entry, so materials used only by the
    // old scheme do not keep its colours.
    RestoreMaterialsDefaultColors();
    const Configs::ColorScheme* scheme =
        _schemesConfig ? _schemesConfig->SchemeOf(_currentColorScheme.Value()) : nullptr;
    if (!scheme)
        return;
    CacheMaterialsDefaultColors(*scheme);
    for (const Configs::MaterialColor& entry : scheme->SchemeColors)
        if (entry.TargetMaterial)
            entry.TargetMaterial->SetColor(ColorProperty, entry.ShemeColor.Value());
}

} // namespace Twirlo::AppManagers

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MColorSchemes, Engine::Behaviour, ENGINE_FIELD(_schemesConfig))
