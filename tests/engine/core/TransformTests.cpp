/*
 * Checks the pose arithmetic of parented transforms, and what reparenting does to poses and to the
 * enabled state of behaviours. The tests build small hierarchies in the fixture's world, change
 * one local value or one parent link at a time and read world values in between, so a world pose
 * cached too long would show. Expected numbers come from plain offsets and right angles.
 */
#include "tests/support/EngineTestSupport.h"

#include <glm/gtc/quaternion.hpp>

using namespace Engine;

namespace {

class TransformTest : public EngineTest::EngineTestBase
{
};

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST_F(TransformTest, ChildWorldPoseFollowsParentAndCachesStayFresh)
{
    auto& parent = World().CreateObject("p");
    auto& child = World().CreateObject("c", &parent);
    parent.GetTransform().SetPosition({1, 2, 3});
    child.GetTransform().SetLocalPosition({1, 0, 0});
    ExpectNear(child.GetTransform().Position(), {2, 2, 3});

    // A quarter turn about z carries the child's offset (1, 0, 0) to (0, 1, 0), which puts it at
    // (1, 2, 3) + (0, 1, 0).
    parent.GetTransform().SetLocalEulerAngles({0, 0, 90});
    ExpectNear(child.GetTransform().Position(), {1, 3, 3});
    ExpectNear(child.GetTransform().Right(), {0, 1, 0});

    parent.GetTransform().SetLocalScale(glm::vec3(2));
    ExpectNear(child.GetTransform().Position(), {1, 4, 3});
    ExpectNear(child.GetTransform().InverseTransformPoint(child.GetTransform().Position()), {0, 0, 0});
}

TEST_F(TransformTest, EulerAnglesReadBackAsTheyWereSet)
{
    auto& o = World().CreateObject("o");
    for (const glm::vec3 angles : {glm::vec3(30, 40, 50), glm::vec3(-10, 170, 5), glm::vec3(0, 0, 90)})
    {
        o.GetTransform().SetLocalEulerAngles(angles);
        ExpectNear(o.GetTransform().LocalEulerAngles(), angles, 1e-3f);
    }
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalOneAsAsked)
{
    auto& a = World().CreateObject("a");
    auto& b = World().CreateObject("b");
    auto& c = World().CreateObject("c");
    a.GetTransform().SetPosition({5, 0, 0});
    c.GetTransform().SetPosition({1, 1, 1});

    // True keeps the world pose, so the local one takes up the parent's offset: 1 - 5 = -4 in x.
    c.SetParent(&a, true);
    ExpectNear(c.GetTransform().Position(), {1, 1, 1});
    ExpectNear(c.GetTransform().LocalPosition(), {-4, 1, 1});

    // False keeps the local (-4, 1, 1), and b stands at the origin, so that becomes the world
    // position.
    c.SetParent(&b, false);
    ExpectNear(c.GetTransform().Position(), {-4, 1, 1});
    EXPECT_EQ(a.GetTransform().ChildCount(), 0u);
    EXPECT_EQ(c.Parent(), &b);

    b.SetParent(&c); // would make a cycle: refused
    EXPECT_EQ(b.Parent(), nullptr);
}

TEST_F(TransformTest, ReparentingUnderAnInactiveParentDisablesBehaviours)
{
    struct Flag : Behaviour
    {
        // Enables minus disables: a repeated OnEnable would show 2, a skipped OnDisable would
        // leave 1.
        int Enabled = 0;
        void OnEnable() override { ++Enabled; }
        void OnDisable() override { --Enabled; }
    };
    auto& hidden = World().CreateObject("hidden");
    hidden.SetActive(false);
    auto& o = World().CreateObject("o");
    auto& flag = o.AddBehaviour<Flag>();
    EXPECT_EQ(flag.Enabled, 1);
    o.SetParent(&hidden);
    EXPECT_EQ(flag.Enabled, 0);
    EXPECT_FALSE(flag.IsActiveAndEnabled());
    o.SetParent(nullptr);
    EXPECT_EQ(flag.Enabled, 1);
}
