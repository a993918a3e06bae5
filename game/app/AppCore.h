// AppCore: the start-up of the main scene.
//
//   {"type": "Twirlo::AppCore::AppCore"}   (on the main scene, beside AppParameters)
//
// On its first frame, one step after the other: SetAppParameters(); the preload operation; every catalogued
// manager registered (or timed out, 30 s each); every system initialised; with
// AppParameters::LoadLevelInMenu, the level loaded behind the menu; AppInitialized set; the developer panel with the
// game's pages (game/app/DevPanel.h) if DevConfig::EnableDevPanel or --dev-panel asks for it; the main menu opened; the fade cover cleared over 1 s; the fade
// colour set to opaque black for every later fade. The loading screen (AppLoader) waits for AppInitialized.
// An error of any step ends the start-up there (reported as unhandled): AppInitialized stays false.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/reactive/ContextChannels.h"
#include "framework/base/MBWithLog.h"

namespace Twirlo::AppCore {

class AppCore final : public Vantor::Utilities::MBWithLog
{
public:
    static constexpr int TargetFrameRate = 60;
    /// Seconds over which the fade cover clears once the main menu is open.
    static constexpr float MenuFadeOutDuration = 1.0f;

    /// Set true once per application when start-up has reached the main menu; never reset by the game.
    static inline const Engine::ContextObservableValue<bool> AppInitialized{false};

    /// Frame rate 60; in a release build also multi-touch and the log off (one touch; no log entries).
    static void SetAppParameters();

protected:
    void OnFirstFrame() override { StartUp().Forget(); }

private:
    Engine::AsyncTask<> StartUp();
};

} // namespace Twirlo::AppCore
