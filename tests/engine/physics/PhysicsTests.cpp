// Physics on the virtual clock: exact queries, layers, colliders following their objects, triggers, bodies,
// and colliders built from templates. One frame is one physics step (60 of each per second).
#include "engine/backends/bullet/BulletAllocationCounter.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reactive/SubscriptionBag.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Engine;

namespace PhysicsTest {

/// A behaviour with a layer mask field, for reading masks from data.
class MaskHolder : public Behaviour
{
public:
    LayerMask Mask;
};

} // namespace PhysicsTest

// Registers the type under its qualified name together with its Mask field. That is how the JSON
// of the template test can name "PhysicsTest::MaskHolder" and fill Mask from a list of layer
// names.
ENGINE_REGISTER_TYPE(PhysicsTest::MaskHolder, Engine::Behaviour, ENGINE_FIELD(Mask))

namespace {

// Length of one physics step in seconds. The velocity expectations below multiply accelerations by
// it, so it has to match the engine's fixed step.
constexpr float Step = 1.0f / 60.0f;
// These numbers repeat the layer table that the fixture writes to project.json; the two must be
// changed together.
constexpr int Ground = 8;
constexpr int Obstacle = 9;
constexpr int FinishStep = 10;
constexpr int Ui = 5;

// Gives each test its own Application on a temporary asset folder, which holds a project file with
// the layer names and whatever the test writes there. The helpers create colliders and bodies in
// that application's world and run sphere queries against it. Tests that need other layers or
// ignored pairs call RestartWithProject before they create anything.
class PhysicsTests : public ::testing::Test
{
protected:
    PhysicsTests()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process id keep test programs that run at the same time out of
        // each other's folders.
        Root = std::filesystem::temp_directory_path() /
               ("twirlo-physics-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // Process ids are reused, so a folder left by a run that was cut short could be found
        // here.
        std::filesystem::remove_all(Root);
        // Written before the Application is made, because the layer names come from this file;
        // RestartWithProject keeps to the same order.
        Write("project.json",
              R"({"layers": {"Default": 0, "UI": 5, "Ground": 8, "Obstacle": 9, "FinishStep": 10,
                                             "TwirloLinks": 11}})");
        ApplicationDef def;
        def.AssetsRoot = Root;
        App = std::make_unique<Application>(def);
    }
    ~PhysicsTests() override
    {
        // The application goes first and its asset folder after it, so it never runs or shuts down
        // on a root that has been removed.
        App.reset();
        std::filesystem::remove_all(Root);
    }

    // Writes a file below Root, creating its folders first. The stream is a temporary, so the file
    // is closed at the end of the statement and can be read at once. Binary mode keeps the text
    // byte for byte.
    void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories((Root / path).parent_path());
        std::ofstream(Root / path, std::ios::binary) << text;
    }

    /// Starts the application again on a project file of `projectJson`.
    void RestartWithProject(const std::string& projectJson)
    {
        // The old application is destroyed before the new one is built, so two never exist side by
        // side. References to objects of the old world dangle after this call, which is why tests
        // make it first.
        App.reset();
        Write("project.json", projectJson);
        ApplicationDef def;
        def.AssetsRoot = Root;
        App = std::make_unique<Application>(def);
    }

    World& TheWorld() { return App->GetWorld(); }

    // Creates an object with one behaviour of type T. The position is a world position even when a
    // parent is given, since SetPosition runs after the parent is attached. Layer and position are
    // set before the behaviour is added, so a collider starts out in its place and on its layer.
    template <class T>
    T& Make(const std::string& name, const glm::vec3& position, int layer = 0, SceneObject* parent = nullptr)
    {
        SceneObject& o = TheWorld().CreateObject(name, parent);
        o.SetLayer(layer);
        o.GetTransform().SetPosition(position);
        return o.AddBehaviour<T>();
    }
    BoxCollider& MakeBox(const std::string& name, const glm::vec3& position, const glm::vec3& size,
                         int layer = 0)
    {
        auto& box = Make<BoxCollider>(name, position, layer);
        box.SetSize(size);
        return box;
    }
    // Puts the sphere collider and the body on the same object and returns the body. Tests reach
    // the collider through GetSceneObject().GetBehaviour<Collider>().
    Rigidbody& MakeBody(const std::string& name, const glm::vec3& position, float radius)
    {
        auto& ball = Make<SphereCollider>(name, position);
        ball.SetRadius(radius);
        return ball.GetSceneObject().AddBehaviour<Rigidbody>();
    }

    static std::vector<Collider*> Overlap(const glm::vec3& center, float radius,
                                          LayerMask mask = LayerMask::Everything(),
                                          QueryTriggers triggers = QueryTriggers::Ignore)
    {
        // Sixteen places are more than the colliders that a test here stacks at one point. A
        // longer result would be cut off, and this helper would not tell.
        std::array<Collider*, 16> found{};
        const int n = Engine::Physics::OverlapSphere(center, radius, found, mask, triggers);
        return {found.begin(), found.begin() + n};
    }
    static bool Contains(const std::vector<Collider*>& hits, const Collider& c)
    {
        return std::find(hits.begin(), hits.end(), &c) != hits.end();
    }
    // Sorts a copy by slot index, the order in which queries report hits. The order of creation
    // cannot stand in for it, because earlier worlds of the same process influence which slots are
    // handed out.
    static std::vector<Collider*> BySlot(std::vector<Collider*> colliders)
    {
        std::sort(colliders.begin(), colliders.end(),
                  [](const Collider* a, const Collider* b) { return a->SlotIndex() < b->SlotIndex(); });
        return colliders;
    }

    EngineTest::LogRecorder Logs; // first in, last out: sees the application's shut-down too
    std::filesystem::path Root;
    std::unique_ptr<Application> App;
};

// Compares component by component. There is no default tolerance, so callers state one; 0 asks for
// exact equality, as the kinematic body test does.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

/// A point on a collider's surface and the outward direction along which the surface is nearest.
struct Probe
{
    // Names the collider and the spot, for failure messages.
    std::string Where;
    const Collider* Target;
    glm::vec3 Surface;
    // Has length 1, so Surface + Out * k lies exactly k away from the shape. At edges and corners
    // it points diagonally outward, where the edge or corner itself is still the nearest point.
    glm::vec3 Out;
};

/// Faces, edges and corners of a box, from its transform as it is now.
std::vector<Probe> BoxProbes(const BoxCollider& box)
{
    const Transform& t = box.GetTransform();
    const glm::quat r = t.Rotation();
    // Half the unscaled size. TransformPoint brings in the scale for the point, while the
    // direction is turned by the rotation alone and so keeps length 1. At an edge or corner any
    // direction between the adjoining face normals will do, so the scale need not enter it.
    const glm::vec3 h = box.Size() * 0.5f;
    const auto probe = [&](const std::string& where, const glm::vec3& sides, const glm::vec3& along) {
        // `sides` picks the faces (+1, -1, 0 per axis); `along` slides the point along the free axes.
        return Probe{box.Name() + " " + where, &box, t.TransformPoint(box.Center() + sides * h + along * h),
                     r * glm::normalize(sides)};
    };
    // For a box of size (1, 0.5, 2) the half size is (0.5, 0.25, 1). "edge +x+y" then gives the
    // local point (0.5, 0.25, 0.5) and the direction (0.707, 0.707, 0). The offsets along free
    // axes stay below 1, so points on faces and edges do not slide onto a corner.
    return {
        probe("face +x", {1, 0, 0}, {0, 0.3f, -0.6f}), probe("face -y", {0, -1, 0}, {0.7f, 0, 0.2f}),
        probe("face +z", {0, 0, 1}, {-0.4f, 0.5f, 0}), probe("edge +x+y", {1, 1, 0}, {0, 0, 0.5f}),
        probe("edge -y+z", {0, -1, 1}, {-0.8f, 0, 0}), probe("edge -x-z", {-1, 0, -1}, {0, 0.1f, 0}),
        probe("corner +++", {1, 1, 1}, {0, 0, 0}),     probe("corner -+-", {-1, 1, -1}, {0, 0, 0}),
    };
}

std::vector<Probe> SphereProbes(const SphereCollider& ball)
{
    const Transform& t = ball.GetTransform();
    const glm::vec3 s = t.LossyScale();
    // The largest axis scales the radius: 0.5 under a scale of (1, 2, 1) gives 1.0. The radius is
    // added in world space after TransformPoint, so the uneven scale does not flatten the probe
    // points.
    const float radius = ball.Radius() * std::max({s.x, s.y, s.z});
    std::vector<Probe> out;
    for (const glm::vec3 d : {glm::vec3(1, 0, 0), glm::vec3(0, -1, 0), glm::normalize(glm::vec3(1, 2, -2))})
        out.push_back({ball.Name() + " surface", &ball, t.TransformPoint(ball.Center()) + d * radius, d});
    return out;
}

std::vector<Probe> CapsuleProbes(const CapsuleCollider& capsule)
{
    const Transform& t = capsule.GetTransform();
    glm::vec3 axis(0);
    // Direction is an axis index, 0 for x, 1 for y and 2 for z.
    axis[capsule.Direction()] = 1;
    glm::vec3 side(0);
    // The next axis, wrapping from 2 to 0, is always perpendicular to the capsule's own.
    side[(capsule.Direction() + 1) % 3] = 1;
    const glm::quat r = t.Rotation();
    const glm::vec3 center = t.TransformPoint(capsule.Center());
    const glm::vec3 a = r * axis;
    const glm::vec3 n = r * side;
    // Distance from the centre to the centre of each round cap, as Height includes the caps.
    // Height 1.5 with radius 0.25 gives 0.75 - 0.25 = 0.5.
    const float end = capsule.Height() * 0.5f - capsule.Radius(); // unscaled capsules only
    // The three points lie on the straight side, at the tip of one cap, and halfway round the
    // opposite cap. The side point is 0.2 along the axis, which is below the 0.5 where the cap
    // begins for the capsule used here.
    return {
        {capsule.Name() + " side", &capsule, center + a * 0.2f + n * capsule.Radius(), n},
        {capsule.Name() + " cap", &capsule, center + a * (end + capsule.Radius()), a},
        {capsule.Name() + " rim", &capsule, center - a * end - glm::normalize(a + n) * capsule.Radius(),
         -glm::normalize(a + n)},
    };
}

} // namespace

// --- exactness --------------------------------------------------------------------------------------------

TEST_F(PhysicsTests, SmallSpheresOverlapExactlyAsTheGeometrySaysAtFacesEdgesAndCornersAlsoAfterMoves)
{
    auto& plain = MakeBox("plain", {3, 1, -2}, {1, 0.5f, 2});
    // Offset, turned and scaled at once, so an error in the order in which centre, rotation and
    // scale are applied moves its surface.
    auto& turned = MakeBox("turned", {-4, 2, 5}, {0.5f, 0.5f, 2});
    turned.SetCenter({0.05f, -0.1f, 0});
    turned.GetTransform().SetLocalEulerAngles({20, 30, 0});
    turned.GetTransform().SetLocalScale({2, 1, 1});
    // The ball hangs under a holder at the same world position, so that moving the holder alone
    // later tests whether a collider follows its parent.
    SceneObject& holder = TheWorld().CreateObject("holder");
    holder.GetTransform().SetPosition({0, 3, 8});
    auto& ball = Make<SphereCollider>("ball", {0, 3, 8}, 0, &holder);
    ball.GetTransform().SetLocalScale({1, 2, 1}); // the largest axis scales the radius: 1.0
    auto& capsule = Make<CapsuleCollider>("capsule", {8, 1, 0});
    capsule.SetRadius(0.25f);
    capsule.SetHeight(1.5f);
    capsule.SetDirection(0);
    capsule.GetTransform().SetLocalEulerAngles({0, 45, 0});

    // gap: from the query sphere's surface to the shape; it overlaps exactly when the gap is not positive.
    constexpr float radius = 0.01f;
    const auto check = [&](const std::vector<Probe>& probes) {
        // A gap of 0.0001 on either side of touching pins the accuracy to a tenth of a millimetre.
        // At -0.0199 the query sphere's centre is already 0.0099 below the surface, so the shape
        // must count as filled and not as a shell.
        for (const float gap : {0.0099f, 0.0001f, -0.0001f, -0.0099f, -0.0199f})
            for (const Probe& p : probes)
            {
                const auto hits = Overlap(p.Surface + p.Out * (radius + gap), radius);
                EXPECT_EQ(Contains(hits, *p.Target), gap <= 0) << p.Where << ", gap " << gap;
                // The shapes stand far apart, so a second hit would mean that some collider
                // answers from a wrong place.
                EXPECT_LE(hits.size(), 1u) << p.Where;
            }
    };
    const auto all = [&] {
        std::vector<Probe> probes = BoxProbes(plain);
        for (const auto& more : {BoxProbes(turned), SphereProbes(ball), CapsuleProbes(capsule)})
            probes.insert(probes.end(), more.begin(), more.end());
        return probes;
    };
    check(all());

    // Moved by code, with no step since: static colliders answer at their new place at once.
    const std::vector<Probe> before = all();
    // The old probes had to be taken before this, because probes are computed from the transforms
    // as they are now. The four shapes move in different ways: own position, own rotation, the
    // parent's position, own local position.
    plain.GetTransform().SetPosition({3, 1, 12});
    turned.GetTransform().SetLocalEulerAngles({-35, 80, 10});
    holder.GetTransform().SetPosition({0, -6, 8});
    capsule.GetTransform().SetLocalPosition({8, 4, 0});
    check(all());
    for (const Probe& p : before)
    {
        if (p.Target != &turned) // turned in place: its old surface may be inside it still
        {
            // Just inside the old surface, where the shape would certainly be hit had it stayed.
            EXPECT_TRUE(Overlap(p.Surface - p.Out * 0.005f, radius).empty())
                << p.Where << " at its old place";
        }
    }
    // The same answers are expected once steps have run, so stepping must not bring back an
    // earlier pose.
    App->RunFrames(2);
    check(all());
}

// --- layers and queries -----------------------------------------------------------------------------------

TEST_F(PhysicsTests, LayerNamesResolveThroughTheProjectAndMasksFilterQueries)
{
    for (const auto& [name, layer] : std::vector<std::pair<const char*, int>>{{"Default", 0},
                                                                              {"UI", 5},
                                                                              {"Ground", 8},
                                                                              {"Obstacle", 9},
                                                                              {"FinishStep", 10},
                                                                              {"TwirloLinks", 11}})
    {
        EXPECT_EQ(LayerMask::NameToLayer(name), layer) << name;
        EXPECT_EQ(LayerMask::LayerToName(layer), name);
    }
    // Each layer contributes the bit of its number, so Ground and Obstacle give bits 8 and 9.
    EXPECT_EQ(LayerMask::GetMask({"Ground", "Obstacle"}).Value(), (1u << 8) | (1u << 9));
    EXPECT_EQ(LayerMask::NameToLayer("Lava"), -1);
    // An unknown name adds no bit and does not spoil the known ones next to it.
    EXPECT_EQ(LayerMask::GetMask({"Lava", "Ground"}), LayerMask::Of(Ground));
    EXPECT_EQ(LayerMask::GetMask({"Lava"}), LayerMask::Nothing());
    std::size_t warnings = 0;
    // "Lava" has been looked up three times by now, once by NameToLayer and twice by GetMask, and
    // one warning is expected for all of them.
    for (const auto& e : Logs.Entries)
        warnings += e.Level == LogLevel::Warning && e.Text.find("'Lava'") != std::string::npos;
    EXPECT_EQ(warnings, 1u) << "an unknown name is warned about once";

    // The four unit boxes are shifted by at most 0.2 and all contain the query point (0.1, 0.1,
    // 0.1), so mask and trigger setting alone decide who is reported.
    auto& ground = MakeBox("ground", {0, 0, 0}, {1, 1, 1}, Ground);
    auto& obstacle = MakeBox("obstacle", {0.2f, 0, 0}, {1, 1, 1}, Obstacle);
    auto& ui = MakeBox("ui", {0, 0.2f, 0}, {1, 1, 1}, Ui);
    auto& sensor = MakeBox("sensor", {0, 0, 0.2f}, {1, 1, 1}, Ground);
    sensor.SetIsTrigger(true);

    struct Case
    {
        const char* Name;
        LayerMask Mask;
        QueryTriggers Triggers;
        std::vector<Collider*> Expected;
    };
    // The sensor shares the Ground layer with a solid box, which separates the two filters: the
    // same mask finds one collider or two, depending on whether triggers are wanted.
    const std::vector<Case> cases = {
        {"everything", LayerMask::Everything(), QueryTriggers::Ignore, {&ground, &obstacle, &ui}},
        {"ground", LayerMask::GetMask({"Ground"}), QueryTriggers::Ignore, {&ground}},
        {"ground with triggers", LayerMask::GetMask({"Ground"}), QueryTriggers::Collide, {&ground, &sensor}},
        {"obstacle and ui", LayerMask::GetMask({"Obstacle", "UI"}), QueryTriggers::Collide, {&obstacle, &ui}},
        {"nothing", LayerMask::Nothing(), QueryTriggers::Collide, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Overlap({0.1f, 0.1f, 0.1f}, 0.01f, c.Mask, c.Triggers), BySlot(c.Expected)) << c.Name;

    // A short buffer gets the first hits by slot; a layer changed by code counts at once.
    std::array<Collider*, 2> two{};
    // Three colliders match but two places are given. The return value is the number written, not
    // the number that matched.
    ASSERT_EQ(Engine::Physics::OverlapSphere({0.1f, 0.1f, 0.1f}, 0.01f, two, LayerMask::Everything()), 2);
    const auto sorted = BySlot({&ground, &obstacle, &ui});
    EXPECT_EQ(std::vector<Collider*>(two.begin(), two.end()),
              std::vector<Collider*>(sorted.begin(), sorted.begin() + 2));
    // No step runs between the change and the query, so the mask test must use the object's
    // present layer.
    ui.GetSceneObject().SetLayer(Obstacle);
    EXPECT_EQ(Overlap({0.1f, 0.1f, 0.1f}, 0.01f, LayerMask::GetMask({"Obstacle"})), BySlot({&obstacle, &ui}));
}

TEST_F(PhysicsTests, RaycastsReportTheClosestHitInTheMaskWithItsPointNormalAndDistance)
{
    auto& near = MakeBox("near", {2.5f, 0, 0}, {1, 1, 1}, Obstacle); // x 2..3, y -0.5..0.5
    auto& far = MakeBox("far", {5.5f, 0, 0}, {1, 2, 1}, Ground);     // x 5..6, y -1..1
    // Spans x 1 to 1.5, in front of both solid boxes. A ray along x would stop here if triggers
    // were not ignored.
    auto& sensor = MakeBox("sensor", {1.25f, 0, 0}, {0.5f, 3, 3}, Ground);
    sensor.SetIsTrigger(true);
    auto& slope = MakeBox("slope", {10, 0, 0}, {1, 1, 1}, Ground);
    slope.GetTransform().SetLocalEulerAngles({0, 0, 45});
    const float inf = std::numeric_limits<float>::infinity();
    const LayerMask all = LayerMask::Everything();
    const LayerMask ground = LayerMask::GetMask({"Ground"});
    // Half the diagonal of a unit square, about 0.707. It is the height of the turned box's upper
    // edge and also both components of the normal of its 45 degree face.
    const float d = std::sqrt(0.5f);

    struct Case
    {
        const char* Name;
        glm::vec3 Origin;
        glm::vec3 Direction;
        float MaxDistance;
        LayerMask Mask;
        QueryTriggers Triggers;
        const Collider* Expected; // nullptr: no hit
        glm::vec3 Point;
        glm::vec3 Normal;
    };
    // The near box begins 2 away from the origin, so a maximum of 1.99 misses and 2.01 hits. The
    // rays at heights 0.4999 and 0.5001 pass on either side of its top at 0.5, and the higher one
    // goes on to the far box, whose top is at 1. A ray that starts inside a box does not report
    // that box. At x = 10.2 the slope has dropped 0.2 below its edge, hence d - 0.2.
    const std::vector<Case> cases = {
        {"closest", {0, 0, 0}, {1, 0, 0}, inf, all, QueryTriggers::Ignore, &near, {2, 0, 0}, {-1, 0, 0}},
        {"direction of any length",
         {0, 0.2f, 0},
         {7, 0, 0},
         20,
         all,
         QueryTriggers::Ignore,
         &near,
         {2, 0.2f, 0},
         {-1, 0, 0}},
        {"masked", {0, 0, 0}, {1, 0, 0}, inf, ground, QueryTriggers::Ignore, &far, {5, 0, 0}, {-1, 0, 0}},
        {"triggers",
         {0, 0, 0},
         {1, 0, 0},
         inf,
         ground,
         QueryTriggers::Collide,
         &sensor,
         {1, 0, 0},
         {-1, 0, 0}},
        {"short", {0, 0, 0}, {1, 0, 0}, 1.99f, all, QueryTriggers::Ignore, nullptr, {}, {}},
        {"just long enough",
         {0, 0, 0},
         {1, 0, 0},
         2.01f,
         all,
         QueryTriggers::Ignore,
         &near,
         {2, 0, 0},
         {-1, 0, 0}},
        {"grazes inside the top",
         {0, 0.4999f, 0},
         {1, 0, 0},
         inf,
         all,
         QueryTriggers::Ignore,
         &near,
         {2, 0.4999f, 0},
         {-1, 0, 0}},
        {"passes over the top",
         {0, 0.5001f, 0},
         {1, 0, 0},
         inf,
         all,
         QueryTriggers::Ignore,
         &far,
         {5, 0.5001f, 0},
         {-1, 0, 0}},
        {"from above",
         {2.3f, 4, 0.2f},
         {0, -1, 0},
         inf,
         all,
         QueryTriggers::Ignore,
         &near,
         {2.3f, 0.5f, 0.2f},
         {0, 1, 0}},
        {"starts inside",
         {2.5f, 0, 0},
         {1, 0, 0},
         inf,
         all,
         QueryTriggers::Ignore,
         &far,
         {5, 0, 0},
         {-1, 0, 0}},
        {"rotated face",
         {10.2f, 5, 0},
         {0, -1, 0},
         inf,
         all,
         QueryTriggers::Ignore,
         &slope,
         {10.2f, d - 0.2f, 0},
         {d, d, 0}},
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, so a field that Raycast failed to set cannot pass on the result
        // of the case before.
        RaycastHit hit;
        const bool found =
            Engine::Physics::Raycast(c.Origin, c.Direction, c.MaxDistance, hit, c.Mask, c.Triggers);
        ASSERT_EQ(found, c.Expected != nullptr) << c.Name;
        if (!found)
            continue;
        EXPECT_EQ(hit.Collider, c.Expected) << c.Name;
        ExpectNear(hit.Point, c.Point, 2e-6f);
        ExpectNear(hit.Normal, c.Normal, 1e-5f);
        // The distance is measured in world units whatever the length of the direction: with (7,
        // 0, 0) the hit is still 2 away.
        EXPECT_NEAR(hit.Distance, glm::distance(c.Origin, c.Point), 2e-6f) << c.Name;
    }

    RaycastHit hit;
    const auto ray = [&](glm::vec3 o, glm::vec3 dir, float max) {
        Engine::Physics::Raycast(o, dir, max, hit, all);
    };
    // Unusable arguments throw instead of counting as a miss: a zero direction, a negative length,
    // NaN, and below a negative or NaN radius. A radius of exactly 0 is allowed, and the template
    // test uses one.
    EXPECT_THROW(ray({0, 0, 0}, {0, 0, 0}, 1), std::invalid_argument);
    EXPECT_THROW(ray({0, 0, 0}, {1, 0, 0}, -1), std::invalid_argument);
    EXPECT_THROW(ray({NAN, 0, 0}, {1, 0, 0}, 1), std::invalid_argument);
    EXPECT_THROW(Overlap({0, 0, 0}, -0.5f), std::invalid_argument);
    EXPECT_THROW(Overlap({0, 0, 0}, NAN), std::invalid_argument);
}

TEST_F(PhysicsTests, CollidersTakePartOnlyWhileEnabledOnActiveObjectsAndFollowTheirFields)
{
    SceneObject& parent = TheWorld().CreateObject("parent");
    auto& box = Make<BoxCollider>("box", {0, 0, 0}, 0, &parent);
    const auto hitsBox = [&](glm::vec3 at) { return Contains(Overlap(at, 0.01f), box); };
    PhysicsWorld& physics = App->GetPhysics();
    ASSERT_TRUE(hitsBox({0.49f, 0, 0}));
    // Counts the colliders that take part at present, so disabling the box brings it to 0 although
    // the object still exists.
    ASSERT_EQ(physics.ColliderCount(), 1u);

    box.SetEnabled(false);
    EXPECT_FALSE(hitsBox({0.49f, 0, 0}));
    EXPECT_EQ(physics.ColliderCount(), 0u);
    box.SetEnabled(true);
    EXPECT_TRUE(hitsBox({0.49f, 0, 0}));
    // The box's own object stays active here. An inactive parent is enough to take it out.
    parent.SetActive(false);
    EXPECT_FALSE(hitsBox({0.49f, 0, 0}));
    parent.SetActive(true);
    EXPECT_TRUE(hitsBox({0.49f, 0, 0}));

    // Fields and the scale of the hierarchy, changed by code, count at the next query.
    box.SetSize({4, 1, 1});
    // Size 4 gives a half extent of 2, so 1.99 is just inside.
    EXPECT_TRUE(hitsBox({1.99f, 0, 0}));
    // The box now spans x -1 to 3, which takes in 2.99 and leaves out -1.2.
    box.SetCenter({1, 0, 0});
    EXPECT_TRUE(hitsBox({2.99f, 0, 0}));
    EXPECT_FALSE(hitsBox({-1.2f, 0, 0}));
    // The parent's scale doubles both the centre offset and the extents, so the box reaches from
    // -2 to 6.
    parent.GetTransform().SetLocalScale({2, 2, 2});
    EXPECT_TRUE(hitsBox({5.99f, 0, 0})); // center 2, half extent 4
    box.SetIsTrigger(true);
    EXPECT_FALSE(hitsBox({5.99f, 0, 0}));
    EXPECT_EQ(Overlap({5.99f, 0, 0}, 0.01f, LayerMask::Everything(), QueryTriggers::Collide),
              std::vector<Collider*>{&box});
    box.SetIsTrigger(false);

    // Bad values are reported once and keep the collider out until fixed.
    box.SetSize({-1, 1, 1});
    // Two queries and three frames meet the bad size, yet the log may hold a single error. A
    // message per use would flood the log of a running game.
    EXPECT_FALSE(hitsBox({2, 0, 0}));
    EXPECT_FALSE(hitsBox({2, 0, 0}));
    App->RunFrames(3);
    EXPECT_EQ(Logs.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(Logs.Contains("Size must be finite and not negative"));
    box.SetSize({1, 1, 1});
    // Centre 1 under a scale of 2 puts the middle of the box at x = 2. A valid size is enough to
    // bring the collider back, without enabling it again.
    EXPECT_TRUE(hitsBox({2, 0, 0}));

    // Destroys the box along with its parent, at the end of the frame. Until then queries still
    // report it.
    TheWorld().Destroy(parent);
    EXPECT_TRUE(hitsBox({2, 0, 0})) << "destruction waits for the end of the frame";
    App->RunFrames(1);
    EXPECT_TRUE(Overlap({2, 0, 0}, 0.01f).empty());
    EXPECT_EQ(physics.ColliderCount(), 0u);
}

TEST_F(PhysicsTests, AFieldSetByCodeIsSeenByTheNextQueryWhateverTheColliderWasDoing)
{
    // Each field case changes one field of a collider at the origin: afterwards `NowIn` is inside it and was
    // not before, `NowOut` (when given) was inside it and is not any more.
    struct Field
    {
        const char* Name;
        // Adds the collider to a given object and returns it with its starting values.
        std::function<Collider&(SceneObject&)> Make;
        std::function<void(Collider&)> Change;
        glm::vec3 NowIn;
        std::optional<glm::vec3> NowOut;
    };
    const auto box = [](glm::vec3 size) {
        // Captures the size by value, because the outer lambda's parameter is gone by the time the
        // returned one runs.
        return [size](SceneObject& o) -> Collider& {
            auto& b = o.AddBehaviour<BoxCollider>();
            b.SetSize(size);
            return b;
        };
    };
    const auto capsule = [](SceneObject& o) -> Collider& {
        auto& c = o.AddBehaviour<CapsuleCollider>();
        c.SetRadius(0.25f);
        c.SetHeight(1.0f);
        return c;
    };
    // The points sit just inside the old or the new surface. A box of (4, 1, 1) holds x = 1.9 and
    // one of (1, 4, 1) holds y = 1.9. The capsule of height 1 reaches 0.5 along its axis, so 0.45
    // changes from inside to outside when the axis turns from y to x. Where a change just makes
    // the shape grow no point leaves it, hence nullopt.
    const std::vector<Field> fields = {
        {"Size",
         box({4, 1, 1}),
         [](Collider& c) {
             static_cast<BoxCollider&>(c).SetSize({1, 4, 1});
         },
         {0, 1.9f, 0},
         glm::vec3(1.9f, 0, 0)},
        {"Center",
         box({1, 1, 1}),
         [](Collider& c) {
             c.SetCenter({3, 0, 0});
         },
         {3, 0, 0},
         glm::vec3(0)},
        {"Radius",
         [](SceneObject& o) -> Collider& { return o.AddBehaviour<SphereCollider>(); },
         [](Collider& c) { static_cast<SphereCollider&>(c).SetRadius(2); },
         {1.5f, 0, 0},
         std::nullopt},
        {"Height",
         capsule,
         [](Collider& c) { static_cast<CapsuleCollider&>(c).SetHeight(4); },
         {0, 1.8f, 0},
         std::nullopt},
        {"Direction",
         capsule,
         [](Collider& c) { static_cast<CapsuleCollider&>(c).SetDirection(0); },
         {0.45f, 0, 0},
         glm::vec3(0, 0.45f, 0)},
        {"capsule Radius",
         capsule,
         [](Collider& c) { static_cast<CapsuleCollider&>(c).SetRadius(1); },
         {0.9f, 0, 0},
         std::nullopt},
    };
    // Each way sets up a collider, changes it with `change` while it is in some state, and brings it back.
    struct Way
    {
        const char* Name;
        // Gets the change as a callback, so that it can be applied in the middle of a sequence of
        // steps and state changes.
        std::function<void(Collider&, const std::function<void()>& change, Application& app)> Apply;
    };
    const std::vector<Way> ways = {
        {"after a query", [](Collider&, const auto& change, Application&) { change(); }},
        {"after a step",
         [](Collider&, const auto& change, Application& app) {
             app.RunFrames(1);
             change();
         }},
        {"twice, the second time back and then again",
         [](Collider&, const auto& change, Application&) {
             // The second call sets the values that are already there. Such an empty change must
             // not make physics forget the first one, which no query has seen yet.
             change();
             change();
         }},
        {"while disabled",
         [](Collider& c, const auto& change, Application&) {
             // While disabled the collider is out of physics, so the new value has to be picked up
             // when it returns.
             c.SetEnabled(false);
             change();
             c.SetEnabled(true);
         }},
        {"as a part of a kinematic body",
         [](Collider& c, const auto& change, Application& app) {
             // Kinematic, so that gravity does not carry the object off during the frame and the
             // probe points stay valid.
             c.GetSceneObject().AddBehaviour<Rigidbody>().IsKinematic = true;
             app.RunFrames(1);
             change();
         }},
        {"as a part of a body whose object was deactivated",
         [](Collider& c, const auto& change, Application& app) {
             c.GetSceneObject().AddBehaviour<Rigidbody>().IsKinematic = true;
             app.RunFrames(1);
             c.GetSceneObject().SetActive(false);
             // A step with the object inactive, so that the body has really left physics before
             // the field is changed.
             app.RunFrames(1);
             change();
             c.GetSceneObject().SetActive(true);
         }},
    };
    // Six fields times six ways, each pair with a new object.
    for (const Field& f : fields)
        for (const Way& w : ways)
        {
            SCOPED_TRACE(std::string(f.Name) + ", " + w.Name);
            SceneObject& o = TheWorld().CreateObject("shape");
            Collider& c = f.Make(o);
            const auto inside = [&c](glm::vec3 at) { return Contains(Overlap(at, 0.01f), c); };
            // These queries do more than check the start: they make physics take in the old shape,
            // which the change then has to replace.
            ASSERT_FALSE(inside(f.NowIn));
            if (f.NowOut)
            {
                ASSERT_TRUE(inside(*f.NowOut));
            }
            w.Apply(
                c, [&] { f.Change(c); }, *App);
            EXPECT_TRUE(inside(f.NowIn));
            if (f.NowOut)
            {
                EXPECT_FALSE(inside(*f.NowOut));
            }
            // The query above saw the new shape at once. The step must not put an older one back.
            App->RunFrames(1);
            EXPECT_TRUE(inside(f.NowIn)) << "after the next step";
            // Removed at once, because the next collider is made at the same place. A plain
            // Destroy would leave this one there until the end of a frame.
            TheWorld().DestroyImmediate(o);
        }

    // A solid collider made a trigger leaves queries that ignore triggers, and a body's shape.
    auto& part = MakeBox("part", {0, 0, 0}, {1, 1, 1});
    Rigidbody& body = part.GetSceneObject().AddBehaviour<Rigidbody>();
    // Without gravity the body stays at the origin through the step, and the queries below can
    // keep asking there.
    body.UseGravity = false;
    ASSERT_TRUE(Contains(Overlap({0, 0, 0}, 0.01f), part));
    App->RunFrames(1);
    part.SetIsTrigger(true);
    EXPECT_FALSE(Contains(Overlap({0, 0, 0}, 0.01f), part));
    EXPECT_TRUE(Contains(Overlap({0, 0, 0}, 0.01f, LayerMask::Everything(), QueryTriggers::Collide), part));
    part.SetIsTrigger(false);
    EXPECT_TRUE(Contains(Overlap({0, 0, 0}, 0.01f), part));
    // None of the changes above may have been reported as a bad value.
    EXPECT_EQ(Logs.Count(LogLevel::Error), 0u);
}

TEST_F(PhysicsTests, AColliderMovedInAnyWayAfterAQuerySawItIsFoundAtItsNewPlaceByTheNextQuery)
{
    // Each case moves the box from x = 0 to x = 5 after a query has taken its pose; the next query must see
    // the move, however it came about and whatever read the transform in between.
    struct Case
    {
        const char* Name;
        // Gets all four transforms; most cases use one or two of them.
        std::function<void(Transform& box, Transform& parent, Transform& grandparent, Transform& other)> Move;
    };
    const std::vector<Case> cases = {
        {"its own position",
         [](Transform& box, Transform&, Transform&, Transform&) {
             box.SetPosition({5, 0, 0});
         }},
        {"its parent's position",
         [](Transform&, Transform& parent, Transform&, Transform&) {
             parent.SetLocalPosition({5, 0, 0});
         }},
        {"its grandparent moved and turned",
         [](Transform&, Transform&, Transform& grandparent, Transform&) {
             // The turn leaves the place as it is, because the box sits at the grandparent's own
             // origin, but it makes the whole pose change and not just the position.
             grandparent.SetLocalPosition({5, 0, 0});
             grandparent.SetLocalEulerAngles({0, 90, 0});
         }},
        {"read by other code between two moves",
         [](Transform& box, Transform&, Transform&, Transform&) {
             box.SetPosition({3, 0, 0});
             (void)box.LocalToWorldMatrix(); // as a renderer would, between the query and the next move
             box.SetPosition({5, 0, 0});
         }},
        {"its parent moved while itself was already moved",
         [](Transform& box, Transform& parent, Transform&, Transform&) {
             // 4 from the box and 1 from its parent make 5. The parent's move arrives when the box
             // is already marked as moved, and must not be dropped for that reason.
             box.SetLocalPosition({4, 0, 0});
             parent.SetLocalPosition({1, 0, 0});
         }},
        {"reparented keeping its local pose",
         [](Transform& box, Transform&, Transform&, Transform& other) { box.SetParent(&other, false); }},
        {"grown by its parent's scale, then moved back into reach",
         [](Transform& box, Transform& parent, Transform&, Transform&) {
             // The scaled offset is 2 × 2.5 = 5. The box is 2 wide by then and spans 4 to 6, so
             // the origin is free.
             parent.SetLocalScale({2, 2, 2});
             box.SetLocalPosition({2.5f, 0, 0});
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        SceneObject& grandparent = TheWorld().CreateObject("grandparent");
        SceneObject& parent = TheWorld().CreateObject("parent", &grandparent);
        SceneObject& other = TheWorld().CreateObject("other");
        other.GetTransform().SetPosition({5, 0, 0});
        auto& box = Make<BoxCollider>("box", {0, 0, 0}, 0, &parent);
        // A step and the query after it make physics hold the pose at x = 0, so what follows
        // depends on the move being noticed.
        App->RunFrames(1);
        ASSERT_TRUE(Contains(Overlap({0, 0, 0}, 0.01f), box));
        c.Move(box.GetTransform(), parent.GetTransform(), grandparent.GetTransform(), other.GetTransform());
        EXPECT_TRUE(Contains(Overlap({5, 0, 0}, 0.01f), box)) << "at once";
        EXPECT_FALSE(Contains(Overlap({0, 0, 0}, 0.01f), box));
        App->RunFrames(1);
        EXPECT_TRUE(Contains(Overlap({5, 0, 0}, 0.01f), box)) << "after a step";
        // Moved again after this query: still followed.
        other.GetTransform().SetPosition({-5, 0, 0});
        // Keeps the local pose, so the local position is set to zero afterwards to bring the box
        // exactly to its new parent at -5.
        box.GetTransform().SetParent(&other.GetTransform(), false);
        box.GetTransform().SetLocalPosition({0, 0, 0});
        EXPECT_TRUE(Contains(Overlap({-5, 0, 0}, 0.01f), box));
        EXPECT_FALSE(Contains(Overlap({5, 0, 0}, 0.01f), box));
        // The box no longer hangs under the grandparent and has to be destroyed by itself; the old
        // parent goes with the grandparent.
        TheWorld().DestroyImmediate(box.GetSceneObject());
        TheWorld().DestroyImmediate(grandparent);
        TheWorld().DestroyImmediate(other);
    }
    // Destroyed colliders must have left physics too, or they would remain in the count.
    EXPECT_EQ(App->GetPhysics().ColliderCount(), 0u);
}

// --- triggers ---------------------------------------------------------------------------------------------

TEST_F(PhysicsTests, TriggerEnterFiresOncePerOverlapStartAfterTheStepInSlotOrder)
{
    auto& gate = MakeBox("gate", {0, 0, 0}, {2, 2, 2}, FinishStep);
    gate.SetIsTrigger(true);
    auto& post = gate.GetSceneObject().AddBehaviour<SphereCollider>(); // its own object's: never heard
    post.SetRadius(0.1f);
    post.SetCenter({0, -0.9f, 0.9f});
    auto& plain = Make<SphereCollider>("plain", {10, 0, 0}); // no body: hears nothing itself
    plain.SetRadius(0.25f);
    Rigidbody& carried = MakeBody("carried", {10, 3, 0}, 0.25f);
    carried.IsKinematic = true;
    Rigidbody& thrown = MakeBody("thrown", {-3.02f, 0, 0}, 0.25f);
    thrown.UseGravity = false;

    // One event with its receiver, the collider it heard and the step in which it came. Names make
    // a failed comparison readable.
    struct Heard
    {
        std::string Receiver;
        std::string Other;
        std::uint64_t Step;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard;
    // Holds the subscriptions. It is declared after the list that the callbacks write to, so it
    // goes first and the callbacks end while the list still exists.
    SubscriptionBag bag;
    for (Collider* c :
         std::vector<Collider*>{&gate, &plain, carried.GetSceneObject().GetBehaviour<Collider>(),
                                thrown.GetSceneObject().GetBehaviour<Collider>()})
        bag.Add(c->OnTriggerEnter().Subscribe([&heard, c](Collider* other) {
            EXPECT_TRUE(Time::InPhysicsStep());
            heard.push_back({c->Name(), other->Name(), Time::PhysicsStepCount()});
        }));

    // One step first, because fields such as UseGravity and IsKinematic are applied before a step.
    App->RunFrames(1);
    thrown.SetVelocity(
        {6, 0, 0}); // 0.1 per step; from -3.02 it first overlaps the gate (x >= -1.25) at step 18
    // Read after the velocity is set and before the next step, so that the difference counts steps
    // of flight. After 17 steps the centre is at -1.32, still short of -1.25, and after 18 it is
    // at -1.22.
    const std::uint64_t start = Time::PhysicsStepCount();
    App->RunUntil([&] { return !heard.empty(); }, 1.0);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].Step - start, 18u) << "the enter fires at the step of the first overlap";
    // Which of the two has the lower slot is not fixed by the test, so the expected order of the
    // two events is worked out from the slots.
    const auto gateFirst = gate.SlotIndex() < thrown.GetSceneObject().GetBehaviour<Collider>()->SlotIndex();
    EXPECT_EQ(heard[gateFirst ? 0 : 1], (Heard{"gate", "thrown", heard[0].Step}));
    EXPECT_EQ(heard[gateFirst ? 1 : 0], (Heard{"thrown", "gate", heard[0].Step}));
    // Stopped inside the gate, so that it neither leaves nor enters again while the next part is
    // watched.
    thrown.SetVelocity({0, 0, 0});
    heard.clear();

    // Two start overlapping in the same step: one event each, ordered by receiver slot, then other slot.
    plain.GetTransform().SetPosition({0.5f, 0, 0});
    carried.GetTransform().SetPosition({-0.5f, 0.5f, 0});
    // Five steps run but one event per pair is expected: staying inside is not a new overlap.
    App->RunFrames(5);
    const Collider& carriedBall = *carried.GetSceneObject().GetBehaviour<Collider>();
    // The gate hears both arrivals. The carried ball hears the gate because it has a body, while
    // the plain one has none and is missing as a receiver.
    std::vector<std::pair<const Collider*, const Collider*>> expected = {
        {&gate, &plain}, {&gate, &carriedBall}, {&carriedBall, &gate}};
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first->SlotIndex(), a.second->SlotIndex()) <
               std::pair(b.first->SlotIndex(), b.second->SlotIndex());
    });
    ASSERT_EQ(heard.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(heard[i], (Heard{expected[i].first->Name(), expected[i].second->Name(), heard[0].Step}))
            << i;
    heard.clear();

    // Leaving and coming back starts a new overlap.
    carried.GetTransform().SetPosition({10, 3, 0});
    App->RunFrames(2);
    // Nothing is heard on leaving, because the event marks the start of an overlap and not its
    // end.
    EXPECT_TRUE(heard.empty());
    carried.GetTransform().SetPosition({0, -0.5f, 0.5f});
    App->RunFrames(2);
    // One event for the gate and one for the carried ball.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].Step, heard[1].Step);

    // A collider disabled while inside leaves, even when enabled again before the next step.
    heard.clear();
    plain.SetEnabled(false);
    plain.SetEnabled(true);
    App->RunFrames(1);
    // The collider was out for no step at all, yet the gate hears it again in the very next one.
    // Disabling has to end the overlap at once, not when the next step compares the pairs.
    EXPECT_EQ(heard, (std::vector<Heard>{{"gate", "plain", Time::PhysicsStepCount()}}));
}

TEST_F(PhysicsTests, ARestingTriggerHearsAColliderLeaveAndComeBackHoweverItLeaves)
{
    // Ignores the pair of TwirloLinks and Ground. The gate is on Ground, so one case below can
    // take the visitor out of its reach by layer alone.
    RestartWithProject(R"({"layers": {"Default": 0, "Ground": 8, "TwirloLinks": 11},
        "ignoredLayerPairs": [["TwirloLinks", "Ground"]]})");
    constexpr int Links = 11;

    // The gate hangs under a holder so that one case can move it through its parent.
    SceneObject& holder = TheWorld().CreateObject("holder");
    auto& gate = Make<BoxCollider>("gate", {0, 0, 0}, Ground, &holder);
    gate.SetSize({2, 2, 2});
    gate.SetIsTrigger(true);
    auto& visitor = MakeBox("visitor", {0.5f, 0, 0}, {0.4f, 0.4f, 0.4f});
    Rigidbody& sleeper = MakeBody("sleeper", {-0.5f, 0, 0}, 0.2f);
    sleeper.UseGravity = false;
    std::vector<std::string> heard;
    // Kept in a variable because the listening lasts as long as the Subscription does.
    const Subscription listening =
        gate.OnTriggerEnter().Subscribe([&heard](Collider* other) { heard.push_back(other->Name()); });
    App->RunFrames(2);
    std::sort(heard.begin(), heard.end()); // in slot order, which earlier worlds of the process decide
    ASSERT_EQ(heard, (std::vector<std::string>{"sleeper", "visitor"}));
    // From here on nothing in the scene moves. Overlaps between resting colliders are the ones
    // that could be lost or reported again.
    ASSERT_TRUE(App->RunUntil([&] { return sleeper.IsSleeping(); }, 10.0));
    App->RunFrames(30);
    EXPECT_EQ(heard.size(), 2u) << "at rest inside: no new enter";

    // Each way out and back in: nothing heard while out, one enter when back.
    struct Case
    {
        const char* Name;
        std::function<void()> Out;
        std::function<void()> In;
        std::vector<std::string> Heard;
    };
    // Each case says which names the gate must hear on the way back. When the holder moves, both
    // guests lose their overlap, so both are heard again.
    const std::vector<Case> cases = {
        {"moved away",
         [&] {
             visitor.GetTransform().SetPosition({5, 0, 0});
         },
         [&] {
             visitor.GetTransform().SetPosition({0.5f, 0, 0});
         },
         {"visitor"}},
        {"the trigger's holder moved away",
         [&] {
             holder.GetTransform().SetPosition({0, 5, 0});
         },
         [&] {
             holder.GetTransform().SetPosition({0, 0, 0});
         },
         {"sleeper", "visitor"}},
        {"its Center moved out and back",
         [&] {
             visitor.SetCenter({5, 0, 0});
         },
         [&] {
             visitor.SetCenter({0, 0, 0});
         },
         {"visitor"}},
        {"to a layer the trigger does not meet and back",
         [&] { visitor.GetSceneObject().SetLayer(Links); },
         [&] { visitor.GetSceneObject().SetLayer(0); },
         {"visitor"}},
        {"disabled and enabled",
         [&] { visitor.SetEnabled(false); },
         [&] { visitor.SetEnabled(true); },
         {"visitor"}},
        {"a sleeping body pushed out and pulled back",
         [&] {
             // 240 per second is 4 per step, which takes the ball well out of the gate, whose side
             // is 1 from its centre, within one step. The push must also wake the body.
             sleeper.AddForce({-240, 0, 0}, ForceMode::VelocityChange);
         },
         [&] {
             // Stopped before it is put back, as it would otherwise fly straight out again.
             sleeper.SetVelocity({0, 0, 0});
             sleeper.GetTransform().SetPosition({-0.5f, 0, 0});
         },
         {"sleeper"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        heard.clear();
        c.Out();
        // More than one step, so that an enter reported late would still be caught.
        App->RunFrames(3);
        EXPECT_TRUE(heard.empty());
        App->RunFrames(10); // at rest outside
        c.In();
        App->RunFrames(3);
        std::sort(heard.begin(), heard.end()); // two in one step come in slot order, decided elsewhere
        EXPECT_EQ(heard, c.Heard);
        // Comparing once more after ten quiet frames shows that the overlap is not reported twice.
        App->RunFrames(10); // at rest inside again
        EXPECT_EQ(heard, c.Heard);
    }
}

TEST_F(PhysicsTests, CollidersThatComeAndGoReturnAsTheyWereWithoutAllocatingAndRebuildOnlyWhenChanged)
{
    auto& ground = MakeBox("ground", {0, 0, 0}, {4, 1, 4}, Ground); // top at y = 0.5
    auto& gate = MakeBox("gate", {0, 3, 0}, {1, 1, 1}, FinishStep);
    gate.SetIsTrigger(true);
    auto& visitor = Make<SphereCollider>("visitor", {0, 3, 0});
    visitor.SetRadius(0.2f);
    Rigidbody& ball = MakeBody("ball", {1, 0.8f, 0}, 0.25f);
    int enters = 0;
    const Subscription heard = gate.OnTriggerEnter().Subscribe([&enters](Collider*) { ++enters; });
    // One second lets the ball drop the last 0.05 and settle at 0.5 + 0.25 = 0.75, and lets the
    // gate hear the visitor at its centre once.
    App->RunFrames(60);
    ASSERT_EQ(enters, 1);
    ASSERT_NEAR(ball.GetTransform().Position().y, 0.75f, 0.02f);

    // A fixed array instead of the Overlap helper, which returns a vector: its allocations would
    // be counted in the loop below.
    std::array<Collider*, 4> found{};
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE(cycle);
        // Read after SCOPED_TRACE and compared before the other expectations, so that the test's
        // own allocations stay out of the count.
        const std::uint64_t before = EngineTest::AllocationCount();
        gate.SetEnabled(false);
        ground.SetEnabled(false);
        const int whileAway = Engine::Physics::OverlapSphere({0, 0, 0}, 0.1f, found, LayerMask::Everything());
        // The ground is away for a single step, too short for the ball to fall out of reach, so it
        // is caught again.
        App->RunFrames(1);
        gate.SetEnabled(true);
        ground.SetEnabled(true);
        App->RunFrames(1);
        const int back = Engine::Physics::OverlapSphere({0, 0, 0}, 0.1f, found, LayerMask::Everything());
        // The first round may still allocate what later rounds reuse; from the second one on
        // nothing may be allocated.
        if (cycle > 0)
        {
            EXPECT_EQ(EngineTest::AllocationCount() - before, 0u) << "coming and going allocates nothing";
        }
        EXPECT_EQ(whileAway, 0) << "a disabled collider answers no query";
        EXPECT_EQ(back, 1);
        EXPECT_EQ(found[0], &ground);
        // One enter came before the loop and one is added per round, so it is 2 after round 0 and
        // 4 after round 2.
        EXPECT_EQ(enters, 2 + cycle) << "the returned trigger hears the overlap start again";
    }

    // Fields changed while away are built anew; a ball resting on a collider that leaves falls.
    ground.SetEnabled(false);
    // Changed while disabled. The half extent grows from 2 to 4, so the hit at 3.5 shows that the
    // stored shape was not simply brought back.
    ground.SetSize({8, 1, 8});
    ground.SetEnabled(true);
    EXPECT_TRUE(Contains(Overlap({3.5f, 0, 0}, 0.1f), ground));
    App->RunFrames(30);
    ground.SetEnabled(false);
    // Half a second of free fall is about 1.2, which takes the ball from 0.75 to below 0. It was
    // at rest, so the ground's leaving has to set it moving.
    App->RunFrames(30);
    EXPECT_LT(ball.GetTransform().Position().y, 0.0f);

    // One destroyed while away is gone for good.
    gate.SetEnabled(false);
    // Destroyed while disabled, when no query or step would come across it. What physics kept for
    // its return must go as well.
    TheWorld().Destroy(gate.GetSceneObject());
    App->RunFrames(2);
    EXPECT_EQ(App->GetPhysics().ColliderCount(), 2u); // visitor and ball
    // The visitor still stands at this spot, so the query is limited to the gate's own layer.
    EXPECT_TRUE(Overlap({0, 3, 0}, 0.6f, LayerMask::Of(FinishStep), QueryTriggers::Collide).empty());
}

TEST_F(PhysicsTests, LayersTheProjectKeepsApartNeitherTriggerNorCollideYetQueriesSeeThem)
{
    constexpr int Links = 11;
    // TwirloLinks meets neither itself nor Ground, but still meets Default.
    RestartWithProject(R"({"layers": {"Default": 0, "Ground": 8, "TwirloLinks": 11},
        "ignoredLayerPairs": [["TwirloLinks", "TwirloLinks"], ["TwirloLinks", "Ground"]]})");

    MakeBox("ground", {0, 0, 0}, {20, 1, 4}, Ground); // top at y = 0.5
    // The two links overlap each other, the pickup and the ground, so the layer rules alone decide
    // which of these pairs are heard.
    auto& link = MakeBox("link", {0, 0.5f, 0}, {0.6f, 0.1f, 0.6f}, Links);
    auto& twin = MakeBox("twin", {0.1f, 0.5f, 0}, {0.6f, 0.1f, 0.6f}, Links);
    auto& pickup = Make<SphereCollider>("pickup", {0.2f, 0.5f, 0});
    for (Collider* trigger : std::initializer_list<Collider*>{&link, &twin, &pickup})
        trigger->SetIsTrigger(true);
    std::vector<std::string> heard;
    SubscriptionBag bag;
    for (Collider* c : std::initializer_list<Collider*>{&link, &twin, &pickup})
        bag.Add(c->OnTriggerEnter().Subscribe(
            [&heard, c](Collider* other) { heard.push_back(c->Name() + " <- " + other->Name()); }));

    // One ball on each side of the matrix falls onto the ground.
    std::vector<Rigidbody*> balls;
    // Same ball, same height, different layer. The ground spans x -10 to 10, so both balls are
    // above it, far from each other and from the triggers.
    for (const int layer : {0, Links})
    {
        SceneObject& o = TheWorld().CreateObject(layer ? "linkBall" : "ball");
        o.SetLayer(layer);
        o.GetTransform().SetPosition({layer ? -5.0f : 5.0f, 2, 0});
        o.AddBehaviour<SphereCollider>().SetRadius(0.25f);
        balls.push_back(&o.AddBehaviour<Rigidbody>());
    }
    // Two seconds: enough for the plain ball to fall 1.25 and settle, and for the other to be far
    // below the ground.
    App->RunFrames(120);

    std::sort(heard.begin(), heard.end());
    // Two triggers that meet hear each other, so the pairs with the pickup appear both ways. The
    // ground is no trigger and appears as the one heard.
    EXPECT_EQ(heard, (std::vector<std::string>{"link <- pickup", "pickup <- ground", "pickup <- link",
                                               "pickup <- twin", "twin <- pickup"}))
        << "links hear neither each other nor the ground";
    EXPECT_NEAR(balls[0]->GetTransform().Position().y, 0.75f, 0.02f) << "the plain ball rests on the ground";
    EXPECT_LT(balls[1]->GetTransform().Position().y, 0.0f) << "the link ball falls through it";
    // Ignored pairs do not limit queries, where the mask and the trigger setting decide.
    EXPECT_TRUE(Contains(Overlap({0, 0.5f, 0}, 0.05f, LayerMask::Of(Links), QueryTriggers::Collide), link));
    EXPECT_TRUE(Contains(Overlap({0, 0.5f, 0}, 0.05f, LayerMask::Of(Ground)),
                         *TheWorld().FindObject("ground")->GetBehaviour<Collider>()));
}

TEST_F(PhysicsTests, TriggersOfALayerThatNeverMeetsItselfNeverPairButMeetEveryOtherLayerBothWays)
{
    constexpr int Links = 11;
    constexpr int Beads = 12;
    // Links and Beads each ignore their own kind, and Links ignores Ground as well, but a link and
    // a bead do meet.
    RestartWithProject(R"({"layers": {"Default": 0, "Ground": 8, "TwirloLinks": 11, "Beads": 12},
        "ignoredLayerPairs": [["TwirloLinks", "TwirloLinks"], ["TwirloLinks", "Ground"], ["Beads", "Beads"]]})");

    // Stores pointers rather than names, because building strings in the callback would allocate
    // within the stretches that are measured.
    std::vector<std::pair<const Collider*, const Collider*>> heard;
    heard.reserve(64); // so that hearing allocates nothing
    SubscriptionBag bag;
    // The callback refers to the collider itself, so that the receiver can be recorded along with
    // the other one.
    const auto listen = [&](Collider& c) {
        bag.Add(
            c.OnTriggerEnter().Subscribe([&heard, &c](Collider* other) { heard.emplace_back(&c, other); }));
    };
    // Turns the recorded pairs into sorted text when a comparison needs it, so the result does not
    // depend on slot order.
    const auto names = [&heard] {
        std::vector<std::string> out;
        for (const auto& [receiver, other] : heard)
            out.push_back(receiver->Name() + " <- " + other->Name());
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto trigger = [&](const std::string& name, glm::vec3 at, int layer) -> BoxCollider& {
        auto& box = MakeBox(name, at, {0.5f, 0.5f, 0.5f}, layer);
        box.SetIsTrigger(true);
        listen(box);
        return box;
    };
    // One pair of overlapping colliders every 10 m along x.
    auto& link = trigger("link", {0, 0, 0}, Links);
    auto& twin = trigger("twin", {0.1f, 0, 0}, Links);
    auto& crossing = trigger("crossing", {10, 0, 0}, Links);
    // On the other layer than "crossing", so this pair must be heard both ways although both
    // layers ignore themselves.
    trigger("bead", {10.2f, -0.2f, 0}, Beads);
    trigger("bead2", {20, 0, 0}, Beads);
    trigger("bead3", {20.1f, 0, 0}, Beads);
    auto& visited = trigger("visited", {30, 0, 0}, Links);
    trigger("pickup", {30.1f, 0, 0}, 0);
    // The wall and the ground box are static and solid. A link hears the first, on Default, but
    // not the second, on the ignored layer.
    trigger("walled", {40, 0, 0}, Links);
    MakeBox("wall", {40.1f, 0, 0}, {0.5f, 0.5f, 0.5f});
    trigger("grounded", {50, 0, 0}, Links);
    MakeBox("ground", {50.1f, 0, 0}, {0.5f, 0.5f, 0.5f}, Ground);
    trigger("passed", {60, 0, 0}, Links);
    auto& ball = Make<SphereCollider>("ball", {60, 2, 0});
    ball.SetRadius(0.1f);
    ball.GetSceneObject().AddBehaviour<Rigidbody>();
    listen(ball);
    // The ball starts at 2 and touches the link at 0.35 after about 0.6 seconds, so one second is
    // enough for it to pass.
    App->RunFrames(60);
    // Missing on purpose are link with twin, bead2 with bead3, and grounded with ground. The wall
    // has no listener, so its pair shows one way.
    EXPECT_EQ(names(), (std::vector<std::string>{"ball <- passed", "bead <- crossing", "crossing <- bead",
                                                 "passed <- ball", "pickup <- visited", "visited <- pickup",
                                                 "walled <- wall"}));

    // Queries see them when they ask for triggers.
    const LayerMask apart = LayerMask::Of(Links) | LayerMask::Of(Beads);
    EXPECT_EQ(BySlot(Overlap({0, 0, 0}, 0.05f, apart, QueryTriggers::Collide)), BySlot({&link, &twin}));
    EXPECT_TRUE(Overlap({0, 0, 0}, 0.05f, apart).empty());
    // Once with a finite length and once with an infinite one, as both must find triggers that
    // never pair with their own kind.
    for (const float reach : {10.0f, std::numeric_limits<float>::infinity()})
    {
        RaycastHit hit;
        ASSERT_TRUE(
            Engine::Physics::Raycast({10, 5, 0}, {0, -1, 0}, reach, hit, apart, QueryTriggers::Collide));
        // The bead also lies under this ray, but its top is at 0.05 and that of the crossing link
        // at 0.25, so the link is closer: 5 - 0.25 = 4.75.
        EXPECT_EQ(hit.Collider, &crossing);
        EXPECT_NEAR(hit.Distance, 4.75f, 1e-4f);
        EXPECT_FALSE(Engine::Physics::Raycast({10, 5, 0}, {0, -1, 0}, reach, hit, apart));
    }

    // A link given a layer that meets links is paired with them; one that comes and goes is heard again, and
    // coming and going allocates nothing.
    heard.clear();
    // Neither collider moves. The change of layer alone must make the two start an overlap, which
    // is heard both ways.
    twin.GetSceneObject().SetLayer(0);
    App->RunFrames(2);
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        const std::uint64_t allocations = EngineTest::AllocationCount();
        // Counts what the physics library allocates, separately from the count above, so both are
        // checked.
        const std::uint64_t library = BulletAllocationCount();
        visited.SetEnabled(false);
        App->RunFrames(1);
        visited.SetEnabled(true);
        App->RunFrames(1);
        if (cycle > 0)
        {
            EXPECT_EQ(EngineTest::AllocationCount() - allocations, 0u);
            EXPECT_EQ(BulletAllocationCount() - library, 0u);
        }
    }
    // One event each way for link and twin, and three each way for the visited link, one per
    // round.
    EXPECT_EQ(names(), (std::vector<std::string>{"link <- twin", "pickup <- visited", "pickup <- visited",
                                                 "pickup <- visited", "twin <- link", "visited <- pickup",
                                                 "visited <- pickup", "visited <- pickup"}));

    // Given back a layer that never meets itself, it stops hearing the link.
    heard.clear();
    twin.GetSceneObject().SetLayer(Links);
    App->RunFrames(1);
    // Still overlapping the link, and moved so that the pair is looked at again: silence has to
    // come from the layers and not from rest.
    twin.GetTransform().SetPosition({-0.1f, 0, 0});
    App->RunFrames(2);
    EXPECT_TRUE(heard.empty());

    // Moved around queries that ignore triggers: the next query for triggers and the next step find it.
    link.GetTransform().SetPosition({30, 5, 0});
    // This query ignores triggers and finds nothing, but it happens between two moves. It must not
    // make physics treat the link as up to date.
    EXPECT_TRUE(Overlap({30, 5, 0}, 0.05f, apart).empty());
    link.GetTransform().SetPosition({30, 0.2f, 0});
    EXPECT_TRUE(Overlap({30, 0.2f, 0}, 0.05f, apart).empty());
    EXPECT_TRUE(Contains(Overlap({30, 0.2f, 0}, 0.05f, apart, QueryTriggers::Collide), link));
    // The link must be gone from the place between the two moves and, in the next check, from
    // where it started.
    EXPECT_FALSE(Contains(Overlap({30, 5, 0}, 0.05f, apart, QueryTriggers::Collide), link));
    EXPECT_FALSE(Contains(Overlap({0, 0, 0}, 0.05f, apart, QueryTriggers::Collide), link));
    App->RunFrames(1);
    // The visited link is at the same place but shares the layer, so the pickup is the one
    // partner.
    EXPECT_EQ(names(), (std::vector<std::string>{"link <- pickup", "pickup <- link"}));
}

TEST_F(PhysicsTests, ALayerChangedByCodeDecidesTheNextPairsEvenOfCollidersThatDidNotMove)
{
    constexpr int Links = 11;
    RestartWithProject(R"({"layers": {"Default": 0, "Ground": 8, "TwirloLinks": 11},
        "ignoredLayerPairs": [["TwirloLinks", "Ground"]]})");

    // Each case: a trigger and a box on layers that do not meet, apart; one of them changes its layer to one
    // that meets the other, then one of them moves onto the other: the trigger hears it.
    struct Case
    {
        const char* Name;
        bool TriggerChanges; // else the box does
        bool TriggerMoves;   // else the box does
    };
    // All four combinations of who changes layer and who moves, so that neither side is relied on
    // to refresh the pair.
    for (const Case& c : {Case{"the box changes, the box moves", false, false},
                          Case{"the box changes, the trigger moves", false, true},
                          Case{"the trigger changes, the box moves", true, false},
                          Case{"the trigger changes, the trigger moves", true, true}})
    {
        SCOPED_TRACE(c.Name);
        // The side that will change starts on TwirloLinks and the other on Ground, which are the
        // two layers that ignore each other. The change is to Default, which meets both.
        auto& gate = MakeBox("gate", {0, 0, 0}, {1, 1, 1}, c.TriggerChanges ? Links : Ground);
        gate.SetIsTrigger(true);
        auto& box = MakeBox("box", {5, 0, 0}, {1, 1, 1}, c.TriggerChanges ? Ground : Links);
        int heard = 0;
        const Subscription listening = gate.OnTriggerEnter().Subscribe([&heard](Collider*) { ++heard; });
        App->RunFrames(5); // both at rest, each in the broadphase with its layer
        (c.TriggerChanges ? gate : box).GetSceneObject().SetLayer(0);
        // Both rest through the change, so the new layer has to be taken in without the help of a
        // move.
        App->RunFrames(5);
        // The mover stops 0.2 from the other one's centre, and both boxes are 1 wide, so they
        // overlap clearly.
        if (c.TriggerMoves)
            gate.GetTransform().SetPosition({4.8f, 0, 0});
        else
            box.GetTransform().SetPosition({0.2f, 0, 0});
        App->RunFrames(2);
        EXPECT_EQ(heard, 1);
        // Both are removed at once, so the next case begins without a collider at the origin or at
        // x = 5.
        TheWorld().DestroyImmediate(gate.GetSceneObject());
        TheWorld().DestroyImmediate(box.GetSceneObject());
    }
}

// --- bodies -----------------------------------------------------------------------------------------------

TEST_F(PhysicsTests, BodiesFallUnderGravityAndComeToRestOnABox)
{
    MakeBox("ground", {0, 0, 0}, {4, 1, 4}, Ground); // top at y = 0.5
    struct Case
    {
        const char* Name;
        ColliderShape Shape;
        // From the centre to the lowest point. The resting height is 0.5 for the ground's top plus
        // this, so 1.0 for the capsule.
        float HalfHeight;
    };
    for (const Case& c : {Case{"box", ColliderShape::Box, 0.25f}, Case{"sphere", ColliderShape::Sphere, 0.3f},
                          Case{"capsule", ColliderShape::Capsule, 0.5f}})
    {
        SceneObject& o = TheWorld().CreateObject(c.Name);
        o.GetTransform().SetPosition({0.1f, 3, -0.2f});
        Rigidbody* body = nullptr;
        // The capsule gets its body before its collider and the other shapes after, so both orders
        // of adding are covered.
        if (c.Shape == ColliderShape::Capsule)
            body = &o.AddBehaviour<Rigidbody>(); // a body first, its collider after
        Collider* collider = nullptr;
        if (c.Shape == ColliderShape::Box)
        {
            auto& box = o.AddBehaviour<BoxCollider>();
            box.SetSize(glm::vec3(0.5f));
            collider = &box;
        }
        else if (c.Shape == ColliderShape::Sphere)
        {
            auto& ball = o.AddBehaviour<SphereCollider>();
            ball.SetRadius(0.3f);
            collider = &ball;
        }
        else
        {
            auto& capsule = o.AddBehaviour<CapsuleCollider>();
            capsule.SetRadius(0.2f);
            capsule.SetHeight(1.0f);
            collider = &capsule;
        }
        if (!body)
            body = &o.AddBehaviour<Rigidbody>();
        body->FreezeRotationX = body->FreezeRotationZ = true; // a capsule standing on its end stays up

        App->RunFrames(30);
        // After half a second, free fall has covered 0.5 × 9.81 × 0.25 = 1.23, so the object
        // should be near 1.77. The limit allows 0.1 more.
        EXPECT_LT(o.GetTransform().Position().y, 3 - 0.5f * 9.81f * 0.25f + 0.1f) << c.Name << " falls";
        App->RunFrames(150);
        const glm::vec3 rest = o.GetTransform().Position();
        EXPECT_NEAR(rest.y, 0.5f + c.HalfHeight, 0.01f) << c.Name << " rests on the box";
        EXPECT_NEAR(glm::length(body->Velocity()), 0, 0.05f) << c.Name;

        // Queries see the body's collider where the body is.
        RaycastHit hit;
        // The ray comes straight down on the centre, so it must meet the top of the shape, one
        // half height above the resting position.
        ASSERT_TRUE(Engine::Physics::Raycast(rest + glm::vec3(0, 5, 0), {0, -1, 0}, 10, hit,
                                             LayerMask::Everything()));
        EXPECT_EQ(hit.Collider, collider) << c.Name;
        EXPECT_NEAR(hit.Point.y, rest.y + c.HalfHeight, 1e-4f) << c.Name;
        EXPECT_EQ(Overlap(rest, 0.01f), std::vector<Collider*>{collider}) << c.Name;

        // Without its body the collider stays where it came to rest, as a static one.
        body->SetEnabled(false);
        App->RunFrames(10);
        // Compared exactly: with the body off nothing may move the object, not even by a rounding.
        EXPECT_EQ(o.GetTransform().Position(), rest) << c.Name;
        // Asks 0.02 below the top, so the collider must have kept both its place and its shape.
        EXPECT_EQ(Overlap(rest + glm::vec3(0, c.HalfHeight - 0.02f, 0), 0.01f),
                  std::vector<Collider*>{collider})
            << c.Name;
        TheWorld().DestroyImmediate(o);
    }
}

TEST_F(PhysicsTests, APooledBodyThatComesAndGoesMovesLikeANewOneAndAllocatesNothingOnceWarm)
{
    MakeBox("ground", {0, 0, 0}, {20, 1, 20}); // top at y = 0.5
    SceneObject& ring = TheWorld().CreateObject("ring");
    ring.SetActive(false); // in the pool: its first throw makes its body
    // Flat, 0.09 thick, so lying on the ground its centre is 0.045 above the top at 0.5.
    ring.AddBehaviour<BoxCollider>().SetSize({0.69f, 0.09f, 0.69f});
    Rigidbody& body = ring.AddBehaviour<Rigidbody>();
    body.Mass = 5;
    body.AngularDrag = 0.5f;
    const auto& collider = *ring.GetBehaviour<Collider>();

    // Each time it is taken from the pool: placed, thrown, and followed for a second and a half.
    std::vector<glm::vec3> path;
    // Room for all 90 points, so that recording them allocates nothing while allocations are
    // counted. clear() keeps this room for the next throw.
    path.reserve(90);
    const auto throwAndFollow = [&] {
        // Pose first, then activation, then velocities. The body thus comes in at the new place,
        // and the velocities are given to a body that is active.
        ring.GetTransform().SetPosition({-1, 3, 0.2f});
        ring.GetTransform().SetLocalEulerAngles({10, 20, 30});
        ring.SetActive(true);
        body.SetVelocity({3, 1, 0});
        body.SetAngularVelocity({0, 0, -4});
        path.clear();
        for (int i = 0; i < 90; ++i)
        {
            App->RunFrames(1);
            path.push_back(ring.GetTransform().Position());
        }
    };
    throwAndFollow();
    const std::vector<glm::vec3> first = path;
    ASSERT_NEAR(first.back().y, 0.5f + 0.045f, 0.01f) << "it lands flat on the ground";
    // The body is put away asleep, and a throw that fails to wake it would leave the path standing
    // still.
    ASSERT_TRUE(App->RunUntil([&] { return body.IsSleeping(); }, 10.0));
    for (int cycle = 1; cycle <= 3; ++cycle)
    {
        SCOPED_TRACE(cycle);
        body.AddForce({0, 500, 0}); // left pending when it goes back: gone with it
        ring.SetActive(false);
        App->RunFrames(2);
        // Taken after the object has been away for two steps, so the counts cover the return and
        // the whole flight.
        const std::uint64_t allocations = EngineTest::AllocationCount();
        const std::uint64_t library = BulletAllocationCount();
        throwAndFollow();
        // The first return may still allocate; from the second on neither the engine nor the
        // physics library may.
        if (cycle > 1)
        {
            EXPECT_EQ(EngineTest::AllocationCount() - allocations, 0u);
            EXPECT_EQ(BulletAllocationCount() - library, 0u) << "shape, body, proxy and pairs are reused";
        }
        ASSERT_EQ(path.size(), first.size());
        // Compares all 90 positions with the first throw, so any speed, force or contact left from
        // an earlier round would show as a growing difference.
        for (std::size_t i = 0; i < path.size(); ++i)
            ASSERT_NEAR(glm::distance(path[i], first[i]), 0.0f, 1e-5f)
                << "step " << i << ": as when it was new";
        EXPECT_FALSE(Overlap(path.back(), 0.01f).empty()) << "queries see it where it landed";
        // A second body would mean that the pooled one was left behind and a new one made.
        EXPECT_EQ(App->GetPhysics().BodyCount(), 1u);
    }

    // Its collider back without its body: a static collider where the object is, which falls with the body.
    ring.SetActive(false);
    // Collider and body are switched separately: the object comes back active with its collider
    // alone.
    body.SetEnabled(false);
    ring.GetTransform().SetPosition({-3, 2, 0});
    ring.SetActive(true);
    App->RunFrames(10);
    // Exactly where it was put: without the body, gravity has no hold on it.
    EXPECT_EQ(ring.GetTransform().Position(), glm::vec3(-3, 2, 0));
    EXPECT_EQ(Overlap({-3, 2, 0}, 0.01f), std::vector<Collider*>{const_cast<Collider*>(&collider)});
    body.SetEnabled(true);
    // Half a second of fall covers about 1.2, from 2 to below 1, which shows that the collider has
    // joined its body again.
    App->RunFrames(30);
    EXPECT_LT(ring.GetTransform().Position().y, 1.0f);
    EXPECT_EQ(App->GetPhysics().BodyCount(), 1u);

    // Destroyed while away, it is let go.
    ring.SetActive(false);
    TheWorld().Destroy(ring);
    App->RunFrames(2);
    // The body is let go although its object was inactive when destroyed; the one collider left is
    // the ground.
    EXPECT_EQ(App->GetPhysics().BodyCount(), 0u);
    EXPECT_EQ(App->GetPhysics().ColliderCount(), 1u);
}

TEST_F(PhysicsTests, ForcesActOverOneStepWhileImpulsesAndVelocityChangesActAtOnce)
{
    Rigidbody& body = MakeBody("body", {0, 10, 0}, 0.25f);
    body.Mass = 2;
    body.UseGravity = false;
    App->RunFrames(1); // fields are applied before a step

    struct Case
    {
        ForceMode Mode;
        float Now;       // x velocity right after AddForce
        float AfterStep; // and after one step
    };
    const glm::vec3 f(4, 0, 0);
    // With mass 2, a force of 4 acting for one step gives 4 / 2 / 60 = 0.033, and nothing before
    // the step. An impulse of 4 gives 4 / 2 = 2 at once. A velocity change of 4 ignores the mass.
    for (const Case& c : {Case{ForceMode::Force, 0, 4 / 2.0f * Step}, Case{ForceMode::Impulse, 2, 2},
                          Case{ForceMode::VelocityChange, 4, 4}})
    {
        body.SetVelocity({0, 0, 0});
        body.AddForce(f, c.Mode);
        EXPECT_NEAR(body.Velocity().x, c.Now, 1e-6f) << static_cast<int>(c.Mode);
        App->RunFrames(1);
        EXPECT_NEAR(body.Velocity().x, c.AfterStep, 1e-6f) << static_cast<int>(c.Mode);
        App->RunFrames(1);
        EXPECT_NEAR(body.Velocity().x, c.AfterStep, 1e-6f) << "forces are cleared after their step";
    }

    // Drag, gravity, frozen rotation, kinematic bodies.
    body.Drag = 3;
    body.SetVelocity({6, 0, 0});
    App->RunFrames(1);
    // Drag divides the speed by 1 + drag × step: 6 / 1.05 = 5.71. A drag that multiplied by 1 -
    // 0.05 would give 5.70 and fail the tolerance.
    EXPECT_NEAR(body.Velocity().x, 6 / (1 + Step * 3), 1e-4f);
    body.Drag = 0;
    body.UseGravity = true;
    body.SetVelocity({0, 0, 0});
    App->RunFrames(1);
    EXPECT_NEAR(body.Velocity().y, -9.81f * Step, 1e-5f);
    // Replaces gravity as a whole, so the velocity after one step has a z part of 20 / 60 and no y
    // part.
    Engine::Physics::SetGravity({0, 0, 20});
    body.SetVelocity({0, 0, 0});
    App->RunFrames(1);
    ExpectNear(body.Velocity(), {0, 0, 20 * Step}, 1e-5f);
    body.FreezeRotationY = true;
    // The frozen axis takes effect with this step, as fields are applied before one.
    App->RunFrames(1);
    body.AddTorque({1, 5, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(body.AngularVelocity().x, 1, 1e-6f);
    // The y part of the torque is dropped entirely, while the x part acts as usual.
    EXPECT_EQ(body.AngularVelocity().y, 0);
    body.IsKinematic = true;
    App->RunFrames(1);
    const glm::vec3 at = body.GetTransform().Position();
    body.AddForce({0, 100, 0}, ForceMode::VelocityChange);
    App->RunFrames(3);
    // A tolerance of 0: a kinematic body must ignore the push altogether, and gravity as well.
    ExpectNear(body.GetTransform().Position(), at, 0);
    EXPECT_THROW(body.AddForce({NAN, 0, 0}), std::invalid_argument);
}

TEST_F(PhysicsTests, ASleepingBodyWakesWhenPushedOrWhenWhatItRestsOnMoves)
{
    auto& ground = MakeBox("ground", {0, 0, 0}, {4, 1, 4});
    // Starts at its resting height, ground top 0.5 plus radius 0.25, so it falls asleep soon.
    Rigidbody& body = MakeBody("ball", {0, 0.75f, 0}, 0.25f);
    const auto rested = [&] { return App->RunUntil([&] { return body.IsSleeping(); }, 10.0); };
    ASSERT_TRUE(rested());
    body.AddForce({0, 300, 0}); // 300 N on 1 kg for one step, against gravity
    // Awake before any step has run, so the push itself wakes it.
    EXPECT_FALSE(body.IsSleeping());
    App->RunFrames(1);
    EXPECT_NEAR(body.Velocity().y, (300 - 9.81f) * Step, 1e-3f);

    struct Case
    {
        const char* Name;
        std::function<void()> Change;
    };
    for (const Case& c : {Case{"moved away",
                               [&] {
                                   ground.GetTransform().SetPosition({10, 0, 0});
                               }},
                          Case{"disabled", [&] { ground.SetEnabled(false); }}})
    {
        // Undoes what the case before did to the ground, so the ball, put back at the end of that
        // case, can come to rest again.
        ground.GetTransform().SetPosition({0, 0, 0});
        ground.SetEnabled(true);
        ASSERT_TRUE(rested()) << c.Name;
        const float y = body.GetTransform().Position().y;
        c.Change();
        // Ten steps of free fall cover about 0.15, so the limit of 0.1 is passed only if the ball
        // wakes at once.
        App->RunFrames(10);
        EXPECT_LT(body.GetTransform().Position().y, y - 0.1f) << c.Name << ": the ball falls";
        body.GetTransform().SetPosition({0, 0.75f, 0});
        body.SetVelocity({0, 0, 0});
    }
}

// --- data -------------------------------------------------------------------------------------------------

TEST_F(PhysicsTests, CollidersAndBodiesBuiltFromATemplateTakePart)
{
    // Type names appear with and without their namespace, and both must resolve. The step's box is
    // 0.5 high with its centre at -0.25, so its top is level with the object's own origin.
    Write("templates/Step.json", R"({
        "name": "Step", "layer": "Ground",
        "behaviours": [{"type": "Engine::BoxCollider", "fields": {"Size": [2, 0.5, 1], "Center": [0, -0.25, 0]}}],
        "children": [
          {"name": "Finish", "layer": "FinishStep", "position": [0, 0.6, 0],
           "behaviours": [{"type": "BoxCollider", "fields": {"Size": [1, 1, 1], "IsTrigger": true}},
                          {"type": "PhysicsTest::MaskHolder", "fields": {"Mask": ["Ground", "TwirloLinks"]}}]},
          {"name": "Ball", "layer": "TwirloLinks", "position": [0, 3, 0],
           "behaviours": [{"type": "SphereCollider", "fields": {"Radius": 0.25}},
                          {"type": "Rigidbody", "fields": {"Mass": 2, "Drag": 0.5, "FreezeRotationY": true}}]},
          {"name": "Post", "layer": "Obstacle", "position": [0.8, 0.5, 0],
           "behaviours": [{"type": "CapsuleCollider", "fields": {"Radius": 0.1, "Height": 1, "Direction": 1}}]}
        ]})");
    const ObjectTemplate step = App->Assets().Template("templates/Step.json");
    // Places the root at z = 5, and the children's positions are relative to it, so the queries
    // below use z = 5.
    SceneObject& root = step.Instantiate(TheWorld(), {0, 0, 5}, glm::quat(1, 0, 0, 0));
    auto& finish = *TheWorld().FindObject("Finish")->GetBehaviour<BoxCollider>();
    auto& ball = *TheWorld().FindObject("Ball")->GetBehaviour<Rigidbody>();
    EXPECT_EQ(ball.Mass, 2);
    EXPECT_TRUE(ball.FreezeRotationY);
    EXPECT_EQ(TheWorld().FindObject("Finish")->GetBehaviour<PhysicsTest::MaskHolder>()->Mask,
              LayerMask::GetMask({"Ground", "TwirloLinks"}));

    const auto ground = LayerMask::GetMask({"Ground"});
    // A query of radius 0 tests a single point, here 0.001 below the step's top and 0.01 inside
    // its end at x = 1.
    EXPECT_EQ(Overlap({0.99f, -0.001f, 5}, 0.0f, ground),
              std::vector<Collider*>{root.GetBehaviour<Collider>()});
    // The sphere's lowest point is 0.0001 above the top, so size and centre from the data must
    // have been taken over exactly.
    EXPECT_TRUE(Overlap({0.99f, 0.0011f, 5}, 0.001f, ground).empty());
    // The post stands at y = 0.5 with height 1, so its upper tip is at 1.0.
    EXPECT_EQ(Overlap({0.8f, 1.0f, 5}, 0.01f, LayerMask::GetMask({"Obstacle"})).size(), 1u)
        << "the post's cap";

    int entered = 0;
    SubscriptionBag bag;
    bag.Add(finish.OnTriggerEnter().Subscribe([&](Collider* other) {
        // The trigger spans y 0.1 to 1.1 and x -0.5 to 0.5, which clears the step below and the
        // post beside it. The ball is the one collider that gets there.
        EXPECT_EQ(other->Name(), "Ball");
        ++entered;
    }));
    App->RunFrames(180);
    // The step's top is at 0 and the radius is 0.25. Coming to rest here also shows that the
    // trigger in between does not hold the ball up.
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.25f, 0.01f) << "the ball rests on the step";
    EXPECT_EQ(entered, 1);

    // Bad data names the file and the field.
    Write("templates/Bad.json",
          R"({"behaviours": [{"type": "CapsuleCollider", "fields": {"Direction": "up"}}]})");
    // A misspelt layer in data is an error, whereas GetMask called from code just warns and leaves
    // the name out.
    Write("templates/BadMask.json",
          R"({"behaviours": [{"type": "PhysicsTest::MaskHolder", "fields": {"Mask": ["Lava"]}}]})");
    for (const auto& [path, message] : std::vector<std::pair<const char*, const char*>>{
             {"templates/Bad.json", "/behaviours/0/fields/Direction"},
             {"templates/BadMask.json", "unknown layer 'Lava'"}})
    {
        try
        {
            // Loading and instantiating are in one expression, so the test accepts the error from
            // either of them.
            App->Assets().Template(path).Instantiate(TheWorld());
            ADD_FAILURE() << path << " loaded";
        } catch (const AssetError& e)
        {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}
