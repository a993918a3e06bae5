// A program that links and installs no backend: every service that needs one says which library to link,
// and the ones with a sound fallback keep the game running on it.
#include "engine/app/Application.h"
#include "engine/audio/AudioDevice.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/BackendRegistry.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/KeyValueStoreFactory.h"
#include "engine/platform/MemoryKeyValueStore.h"
#include "engine/platform/Platform.h"
#include "engine/platform/WebRequest.h"
#include "engine/platform/Window.h"
#include "engine/ui/DefaultFonts.h"
#include "engine/ui/FontAtlas.h"
#include "tests/support/EngineTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using namespace Engine;

namespace {

TEST(BackendRegistry, NothingIsInstalledInAProgramThatLinksNoBackend)
{
    EXPECT_EQ(BackendRegistry::Installed().OpenWindow, nullptr);
    EXPECT_EQ(BackendRegistry::Installed().OpenOffscreenWindow, nullptr);
    EXPECT_EQ(BackendRegistry::Installed().MakeFrameRenderer, nullptr);
    EXPECT_EQ(BackendRegistry::Installed().WritePng, nullptr);
    EXPECT_EQ(BackendRegistry::Installed().LoadFontFace, nullptr);
    EXPECT_EQ(BackendRegistry::Installed().OpenAudioDevice, nullptr);
    EXPECT_EQ(BackendRegistry::Installed().OpenHapticsDevice, nullptr);
    EXPECT_EQ(BackendRegistry::Installed().OpenPlayerStore, nullptr);
    EXPECT_EQ(BackendRegistry::Installed().MakePhysicsWorld, nullptr);
    EXPECT_EQ(BackendRegistry::Installed().SystemURLOpener, nullptr);
    EXPECT_EQ(BackendRegistry::Installed().MakeWebTransport, nullptr);
}

TEST(BackendRegistry, AWindowASurfaceAndPhysicsWithoutTheirBackendFailNamingTheLibraryToLink)
{
    struct Case
    {
        const char* Name;
        std::function<void()> Make;
        std::string Expected;
    };
    FrameHooks hooks;
    WindowSettings offscreen;
    offscreen.Offscreen = true;
    const Case cases[] = {
        {"window", [] { Window::Open(WindowSettings{}); },
         "no window backend is installed: link engine_sdl and call Engine::Sdl::Install()"},
        {"off-screen", [&] { Window::Open(offscreen); },
         "no off-screen surface backend is installed: link engine_gl and call Engine::Gl::Install()"},
        {"physics", [&] { CreatePhysicsWorld(hooks); },
         "no physics backend is installed: link engine_bullet and call Engine::Bullet::Install()"},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.Make();
            ADD_FAILURE() << c.Name << " was made without a backend";
        } catch (const std::exception& e)
        {
            EXPECT_EQ(e.what(), c.Expected) << c.Name;
        }
    }
    EXPECT_THROW(Window::Open(WindowSettings{}), DisplayUnavailable) << "the game's no-display path applies";
}

TEST(BackendRegistry, SoundRumbleStoreAndFontsFallBackWithALogEntryNamingTheLibrary)
{
    EngineTest::LogRecorder logs;
    EXPECT_EQ(Audio::UseBackend(AudioBackend::Mixer), AudioBackend::Null);
    EXPECT_TRUE(
        logs.Contains("no sound backend is installed: link engine_mixer and call Engine::Mixer::Install()"));

    EXPECT_EQ(Haptics::UseBackend(HapticsBackend::GameController), HapticsBackend::Null);
    EXPECT_TRUE(logs.Contains("no game-controller backend is installed: link engine_sdl"));

    const auto dir = std::filesystem::temp_directory_path() / "twirlo-backend-registry-tests";
    const auto store = OpenPlayerStore(dir);
    EXPECT_NE(dynamic_cast<MemoryKeyValueStore*>(store.get()), nullptr);
    EXPECT_TRUE(logs.Contains("no key-value store backend is installed: link engine_sqlite"));
    EXPECT_FALSE(std::filesystem::exists(dir)) << "nothing is written without a store backend";

    EXPECT_EQ(FontAtlas::Get(DefaultFonts::Regular(), 16), nullptr);
    EXPECT_TRUE(
        logs.Contains("no font backend is installed: link engine_stb and call Engine::Stb::Install()"));
}

TEST(BackendRegistry, APlayersGameWithoutALauncherRecordsTheAddressAndSaysWhatToLink)
{
    EngineTest::LogRecorder logs;
    ApplicationDef def;
    def.VirtualClock = false;
    Application app(def);
    EXPECT_FALSE(Platform::OpenURL("https://example.com/"));
    ASSERT_FALSE(Platform::OpenedURLs().empty());
    EXPECT_EQ(Platform::OpenedURLs().back(), (URLOpenRequest{"https://example.com/", false}));
    EXPECT_TRUE(logs.Contains("no address launcher backend is installed: link engine_launcher"));
}

TEST(BackendRegistry, WebRequestsAreRefusedAndAnalyticsKeptInMemoryNamingWhatToLink)
{
    EngineTest::LogRecorder logs;
    const auto dir = std::filesystem::temp_directory_path() / "twirlo-backend-registry-analytics";
    ApplicationDef def;
    def.DataDir = dir;
    def.Analytics.Endpoint = "https://127.0.0.1:1/batch"; // somewhere to send to: the queue would go on disk
    {
        Application app(def);
        const WebRequest request = WebRequest::Get("https://example.com/");
        ASSERT_TRUE(request.IsDone());
        EXPECT_EQ(request.Response().Error, WebError::Transport);
        EXPECT_TRUE(logs.Contains("no web request backend is installed: link engine_curl"));

        app.Analytics().ReportEvent("kept", {{"n", 1}});
        EXPECT_TRUE(logs.Contains("no analytics queue backend is installed: link engine_sqlite"));
        EXPECT_EQ(app.Analytics().Stats().Queued, 1u); // waiting for a transport that never comes
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "analytics.db"));
    std::filesystem::remove_all(dir);
}

} // namespace
