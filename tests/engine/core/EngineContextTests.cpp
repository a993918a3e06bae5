// The engine context: typed slots made on first use and destroyed newest first, one fresh context per
// application, and the engine state a test changes going away with the application it changed it in.
#include "engine/app/Application.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Platform.h"
#include "engine/platform/PointerInput.h"
#include "engine/platform/Screen.h"
#include "engine/reactive/Ticks.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Engine;

namespace {

std::vector<std::string> g_destroyed;

struct First
{
    int Value = 0;
    ~First() { g_destroyed.push_back("First"); }
};

struct Second
{
    ~Second() { g_destroyed.push_back("Second"); }
};

/// Reaches a slot destroyed before it while it goes.
struct LateUser
{
    EngineContext* Owner = nullptr;
    ~LateUser()
    {
        g_destroyed.push_back("LateUser");
        Owner->Get<First>().Value = 7;
    }
};

TEST(EngineContext, SlotsAreMadeOnFirstUsePerContextAndDestroyedNewestFirst)
{
    g_destroyed.clear();
    {
        EngineContext a;
        EngineContext b;
        a.Get<LateUser>().Owner = &a;
        EXPECT_FALSE(a.Has<First>());
        a.Get<First>().Value = 3;
        EXPECT_EQ(&a.Get<First>(), &a.Get<First>()) << "one T per context";
        EXPECT_EQ(b.Get<First>().Value, 0) << "another context has its own";
        a.Get<Second>();
    }
    // b goes first (declared last), then a newest first: Second, First, LateUser, and the First that
    // LateUser made again on its way out.
    const std::vector<std::string> order = {"First", "Second", "First", "LateUser", "First"};
    EXPECT_EQ(g_destroyed, order);
}

TEST(EngineContext, AnApplicationMakesAFreshContextCurrentAndRestoresThePreviousOne)
{
    EngineContext& before = EngineContext::Current();
    {
        Application app;
        EXPECT_EQ(&EngineContext::Current(), &app.Context());
        EXPECT_NE(&app.Context(), &before);
        {
            Application nested;
            EXPECT_EQ(&EngineContext::Current(), &nested.Context());
            EXPECT_EQ(&Application::Current(), &nested);
        }
        EXPECT_EQ(&EngineContext::Current(), &app.Context());
        EXPECT_EQ(&Application::Current(), &app);
    }
    EXPECT_EQ(&EngineContext::Current(), &before);
}

TEST(EngineContext, CurrentApplicationWithNoneAliveFailsWithAClearError)
{
    ASSERT_FALSE(Application::HasCurrent());
    try
    {
        Application::Current();
        FAIL() << "expected an error";
    } catch (const std::logic_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("no Application exists"), std::string::npos) << e.what();
    }
}

TEST(EngineContext, WhatOneApplicationChangesTheNextDoesNotSee)
{
    const int finger = PointerInput::FirstTouchPointerId;
    {
        Application app;
        app.RunFrames(10);
        Random::NextU64();
        Screen::SetSize(640, 480);
        Platform::SetMultiTouchEnabled(false);
        Platform::SetDesktop(false);
        Haptics::Vibrate(0.1f, 0.5f);
        PointerInput::Push({PointerPhase::Press, {1, 1}, finger});
        static_cast<void>(Ticks::EveryFrame().Subscribe([] {})); // never disposed: goes with the context
    }
    Application app;
    EXPECT_EQ(Time::FrameCount(), 0u);
    EXPECT_EQ(Time::Now(), 0.0);
    EXPECT_EQ(Random::DrawCount(), 0u);
    EXPECT_EQ(Screen::Width(), Screen::DefaultWidth);
    EXPECT_EQ(Screen::Height(), Screen::DefaultHeight);
    EXPECT_TRUE(Platform::MultiTouchEnabled());
    EXPECT_TRUE(Platform::IsDesktop());
    EXPECT_EQ(Haptics::RequestCount(), 0u);
    EXPECT_TRUE(PointerInput::Pending().empty());
    EXPECT_EQ(Ticks::EveryFrame().SubscriberCount(), 0u);
    // The finger of the first application is not down here: with multi-touch off a second one is admitted.
    Platform::SetMultiTouchEnabled(false);
    PointerInput::Push({PointerPhase::Press, {1, 1}, finger + 1});
    EXPECT_EQ(PointerInput::Pending().size(), 1u);
}

} // namespace
