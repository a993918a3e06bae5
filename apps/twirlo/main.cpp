// twirlo: the game executable. Boots the first scene of the project and runs the main loop, or plays a
// scripted round headless (--scenario, apps/twirlo/ScenarioRunner.h).
#include "apps/twirlo/GameOptions.h"
#include "apps/twirlo/ScenarioRunner.h"
#include "engine/core/Application.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Time.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    Twirlo::GameOptions options;
    if (const auto exit = Twirlo::ParseGameOptions(argc, argv, options))
        return *exit;
    if (options.Scenario)
        return Twirlo::Scenarios::RunScenario(options);

    try
    {
        Engine::ApplicationDef def;
        def.AssetsRoot = options.AssetsDir;
        def.DataDir = options.DataDir;
        def.Seed = options.Seed;
        def.VirtualClock = options.Headless;
        Engine::Application app(def);

        const auto firstScene = app.Assets().Settings().FirstScene();
        if (!firstScene)
        {
            std::fprintf(stderr, "twirlo: %s lists no scenes; the first one is the scene the game boots.\n",
                         (options.AssetsDir / "project.json").c_str());
            return 2;
        }
        app.LoadSceneNow(*firstScene);
        if (!options.Headless)
        {
            Engine::Log::Info("twirlo: no window backend is built in yet; running without a display.");
            Engine::Time::SetTargetFrameRate(60);
        }
        return app.Run(options.Frames);
    } catch (const Engine::AssetError& e)
    {
        std::fprintf(stderr, "twirlo: bad game data: %s\n", e.what());
        return 2;
    } catch (const std::exception& e)
    {
        std::fprintf(stderr, "twirlo: %s\n", e.what());
        return 1;
    }
}
