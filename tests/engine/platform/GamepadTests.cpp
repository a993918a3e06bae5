// The game controller's left stick as the engine keeps it: clamped to full travel, rest jitter read as 0.
#include "engine/platform/Gamepad.h"
#include "tests/support/EngineTestSupport.h"

using Engine::Gamepad;

TEST(Gamepad, TheLeftStickIsClampedAndReadsZeroInsideTheDeadZone)
{
    Engine::Application app(Engine::ApplicationDef{});
    EXPECT_EQ(Gamepad::LeftStick(), glm::vec2(0.0f)) << "no controller";
    struct Case
    {
        glm::vec2 Set, Read;
    };
    for (const Case c : {Case{{0.1f, -0.14f}, {0, 0}}, Case{{0.1f, 0.5f}, {0.1f, 0.5f}},
                         Case{{-0.2f, 0.0f}, {-0.2f, 0}}, Case{{2.0f, -3.0f}, {1, -1}}, Case{{0, 0}, {0, 0}}})
    {
        Gamepad::SetLeftStick(c.Set);
        EXPECT_EQ(Gamepad::LeftStick(), c.Read) << c.Set.x << ", " << c.Set.y;
    }
    Gamepad::SetLeftStick({1, 1});
    Engine::Application next(Engine::ApplicationDef{});
    EXPECT_EQ(Gamepad::LeftStick(), glm::vec2(0.0f)) << "a new run starts at rest";
}
