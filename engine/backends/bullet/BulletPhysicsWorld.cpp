/*
 * Mirrors the scene's colliders and rigid bodies into a Bullet world, steps it and writes the
 * resulting poses back to the transforms. Moves and collider edits only queue a state on a list;
 * SyncAll works the lists off before a step or query reads the world. A collider state's mode
 * decides which Bullet object stands for it and who places it. Disabled objects are parked with
 * their shapes kept and picked up again on return. After each step triggers are tested exactly,
 * compared with the last step's pairs, and enter events fire last, when handlers may change the
 * world.
 */
#include "engine/backends/bullet/BulletPhysicsWorld.h"

#include "engine/app/Application.h"
#include "engine/backends/bullet/BulletAllocationCounter.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Engine {

using detail::BodySettings;
using detail::ColliderMode;
using detail::PhysicsBodyState;
using detail::PhysicsColliderState;
using detail::ScaledShape;

namespace {

// What a btCollisionObject's user pointer points at, by its user index.
constexpr int StaticObject = 1;  // PhysicsColliderState
constexpr int TriggerObject = 2; // PhysicsColliderState
constexpr int BodyObject = 3;    // PhysicsBodyState
// The world holds one object for a whole body, but an exact overlap test needs an object for each
// shape, so every part keeps one of its own. PlaceParts moves it and ForEachPart hands it to the
// tests.
constexpr int PartObject = 4;    // PhysicsColliderState (a stand-in, never in the world)
// This index alone hides an object: the layer filter, Accepts and ForEachPart all turn it away,
// while the user pointer stays as it was for the return.
constexpr int ParkedObject = 5;  // PhysicsColliderState of a disabled collider, kept for its return

// Room made up front, so a level with more colliders, or a trigger met by more objects at once (a finish
// step under a whole coil), does not grow a list while a round runs; beyond it the lists still grow.
constexpr std::size_t ColliderRoom = 2048;
constexpr int TriggerOverlapRoom = 64;

/// Where parked objects' bounds are moved: far from any level, so they are no one's candidates, each in a
/// place of its own, so that parking many (a level unloading) never makes them each other's candidates.
btVector3 ParkingPlace(std::size_t index)
{
    // A grid with steps of 4 and 4096 places to a row; parked boxes are 1 wide, so neighbours are
    // 3 apart. Index 5000 is column 904 of row 1 and gives (103616, 100004, 100000).
    return {1e5f + 4.0f * static_cast<float>(index % 4096), 1e5f + 4.0f * static_cast<float>(index / 4096),
            1e5f};
}

// Parked bodies' places start here, apart from the parked colliders'.
constexpr std::size_t ParkedBodyPlaces = 4096 * 1024;

// Bodies moving slower than this (m/s, rad/s) for two seconds go to sleep.
constexpr float LinearSleepThreshold = 0.1f;
constexpr float AngularSleepThreshold = 0.1f;

btVector3 ToBt(const glm::vec3& v)
{
    return {v.x, v.y, v.z};
}
btQuaternion ToBt(const glm::quat& q)
{
    return {q.x, q.y, q.z, q.w};
}
glm::vec3 ToGlm(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}
glm::quat ToGlm(const btQuaternion& q)
{
    // glm's constructor takes w first and Bullet's takes it last, so the order here differs from
    // the one in ToBt.
    return {q.w(), q.x(), q.y(), q.z()};
}

bool IsFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Compares bytes, not values. A NaN therefore equals itself, and a bad field does not look changed
// at every pass; 0 and -0 differ, which costs no more than a needless update. T must have no
// padding, whose bytes could differ between equal values.
template <class T>
bool SameBits(const T& a, const T& b)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Fields the current shape does not use are compared too, so a new Height on a sphere counts as a
// change and rebuilds it.
bool SameGeometry(const ColliderGeometry& a, const ColliderGeometry& b)
{
    return a.Shape == b.Shape && SameBits(a.Size, b.Size) && SameBits(a.Radius, b.Radius) &&
           SameBits(a.Height, b.Height) && a.Direction == b.Direction;
}

bool SameSettings(const BodySettings& a, const BodySettings& b)
{
    return SameBits(a.Mass, b.Mass) && SameBits(a.Drag, b.Drag) && SameBits(a.AngularDrag, b.AngularDrag) &&
           a.UseGravity == b.UseGravity && a.Kinematic == b.Kinematic && a.FreezeX == b.FreezeX &&
           a.FreezeY == b.FreezeY && a.FreezeZ == b.FreezeZ;
}

bool SameVector(const btVector3& a, const btVector3& b)
{
    return SameBits(a.x(), b.x()) && SameBits(a.y(), b.y()) && SameBits(a.z(), b.z());
}

// Exact on purpose: a body the step left alone, such as a sleeping one, compares equal and
// WriteBack leaves its transform untouched.
bool SamePose(const btTransform& a, const btTransform& b)
{
    return SameVector(a.getOrigin(), b.getOrigin()) && SameVector(a.getBasis()[0], b.getBasis()[0]) &&
           SameVector(a.getBasis()[1], b.getBasis()[1]) && SameVector(a.getBasis()[2], b.getBasis()[2]);
}

// Scales computed from a rotated matrix differ in their last bits; such differences keep the built shape.
bool Near(float a, float b)
{
    // The tolerance grows with the larger value but stays at least 1e-6. 1000 and 1000.0005 are
    // near, since 0.001 is allowed there; 0.001 and 0.00101 are not, as they differ by 1e-5. A NaN
    // is near nothing.
    return std::abs(a - b) <= 1e-6f * std::max({1.0f, std::abs(a), std::abs(b)});
}
bool Near(const glm::vec3& a, const glm::vec3& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}
bool SameScaled(const ScaledShape& a, const ScaledShape& b)
{
    return a.Shape == b.Shape && a.Axis == b.Axis && Near(a.HalfExtents, b.HalfExtents) &&
           Near(a.Radius, b.Radius) && Near(a.Cylinder, b.Cylinder) && Near(a.Offset, b.Offset);
}

// The lengths of the matrix's three axis columns, so the result has no sign: an object scaled by
// (-2, 1, 1) yields (2, 1, 1). The shapes' sizes therefore cannot turn negative through the scale.
glm::vec3 LossyScale(const glm::mat4& m)
{
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

std::string Describe(const glm::vec3& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

/// The shape with `scale` applied; an error message (and `out` untouched) when the fields are bad.
std::string ScaleShape(const ColliderGeometry& g, const glm::vec3& center, const glm::vec3& scale,
                       ScaledShape& out)
{
    if (!IsFinite(center))
        return "Center must be finite, got " + Describe(center);
    if (!IsFinite(scale))
        return "the object's scale must be finite, got " + Describe(scale);
    // Filled in a local and copied to `out` at the very end, so each early return above and below
    // leaves the caller's shape as it was.
    ScaledShape s;
    s.Shape = g.Shape;
    switch (g.Shape)
    {
    case ColliderShape::Box:
        if (!IsFinite(g.Size) || g.Size.x < 0 || g.Size.y < 0 || g.Size.z < 0)
            return "Size must be finite and not negative, got " + Describe(g.Size);
        // Bullet's box takes half the edge lengths. Size (2, 4, 1) under scale (3, 1, 1) becomes
        // (3, 2, 0.5).
        s.HalfExtents = 0.5f * g.Size * scale;
        break;
    case ColliderShape::Sphere:
        if (!std::isfinite(g.Radius) || g.Radius < 0)
            return "Radius must be finite and not negative, got " + std::to_string(g.Radius);
        // A sphere stays round under uneven scale, so the largest axis decides: radius 0.5 under
        // (1, 3, 2) becomes 1.5.
        s.Radius = g.Radius * std::max({scale.x, scale.y, scale.z});
        break;
    case ColliderShape::Capsule:
    {
        if (!std::isfinite(g.Radius) || g.Radius < 0)
            return "Radius must be finite and not negative, got " + std::to_string(g.Radius);
        if (!std::isfinite(g.Height) || g.Height < 0)
            return "Height must be finite and not negative, got " + std::to_string(g.Height);
        if (g.Direction < 0 || g.Direction > 2)
            return "Direction must be 0 (x), 1 (y) or 2 (z), got " + std::to_string(g.Direction);
        const int a = g.Direction;
        s.Axis = a;
        // The two axes across the capsule's own: for y, a = 1, they are 2 (z) and 0 (x). The
        // larger scale of the two sets the radius, as for the sphere.
        s.Radius = g.Radius * std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
        // Height counts both round caps, while Bullet wants just the cylinder between them. Height
        // 2 with radius 0.5 leaves 1. Height 0.8 with the same radius would leave -0.2, so it is
        // raised to 0 and the capsule becomes a sphere.
        s.Cylinder = std::max(g.Height * scale[a] - 2 * s.Radius, 0.0f);
        break;
    }
    }
    // The scale goes into the offset here because a body's pose holds rotation and position only,
    // and the part's local placement is taken straight from this value.
    s.Offset = center * scale;
    out = s;
    return {};
}

std::unique_ptr<btCollisionShape> MakeShape(const ScaledShape& s)
{
    switch (s.Shape)
    {
    case ColliderShape::Box:
    {
        auto box = std::make_unique<btBoxShape>(ToBt(s.HalfExtents));
        box->setMargin(0); // keeps the half extents; a margin would round edges and corners
        return box;
    }
    case ColliderShape::Sphere:
        return std::make_unique<btSphereShape>(s.Radius);
    case ColliderShape::Capsule:
        if (s.Axis == 0)
            return std::make_unique<btCapsuleShapeX>(s.Radius, s.Cylinder);
        if (s.Axis == 2)
            return std::make_unique<btCapsuleShapeZ>(s.Radius, s.Cylinder);
        return std::make_unique<btCapsuleShape>(s.Radius, s.Cylinder);
    }
    return nullptr;
}

int LayerOf(const Behaviour& b)
{
    return b.GetSceneObject().Layer();
}

/// The pose of a static collider or trigger: its object's pose, moved to the collider's Center.
btTransform ColliderPose(const Collider& c, const glm::mat4& world, const glm::vec3& center)
{
    // The centre goes through the full matrix so that scale acts on it. The rotation comes from
    // the transform instead, because the matrix's columns still contain the scale, which the shape
    // already has.
    return btTransform(ToBt(c.GetTransform().Rotation()), ToBt(glm::vec3(world * glm::vec4(center, 1))));
}

btTransform ObjectPose(const Transform& t)
{
    return btTransform(ToBt(t.Rotation()), ToBt(t.Position()));
}

/// Each step the velocity is multiplied by 1 / (1 + dt * drag); the library multiplies it by (1 - d)^dt.
float DampingFor(float drag, float dt)
{
    // No drag means no damping; the check on dt also keeps the division below from dividing by
    // zero.
    if (drag <= 0 || dt <= 0)
        return 0;
    // Solves (1 - d)^dt = 1 / (1 + dt * drag) for d. With dt 0.02 and drag 1, 1.02^-50 is about
    // 0.37, so d is about 0.63, and 0.37^0.02 gives back the wanted 0.98. The clamp keeps rounding
    // inside the range Bullet accepts.
    return std::clamp(1.0f - std::pow(1.0f + dt * drag, -1.0f / dt), 0.0f, 1.0f);
}

BodySettings ReadSettings(const Rigidbody& b)
{
    BodySettings s;
    s.Mass = b.Mass;
    s.Drag = b.Drag;
    s.AngularDrag = b.AngularDrag;
    s.UseGravity = b.UseGravity;
    s.Kinematic = b.IsKinematic;
    s.FreezeX = b.FreezeRotationX;
    s.FreezeY = b.FreezeRotationY;
    s.FreezeZ = b.FreezeRotationZ;
    return s;
}

/// `raw` with bad values replaced by the ones of `previous`, each reported.
BodySettings Validated(const BodySettings& raw, const BodySettings& previous, const Rigidbody& b)
{
    // Callers store the raw values in Seen beside this result. The next comparison is made against
    // the raw ones, so a bad value is reported when it is set and not again at every step.
    BodySettings s = raw;
    const auto report = [&](const std::string& what) {
        Log::Error("Rigidbody on '" + b.Name() + "': " + what, &b);
    };
    if (!std::isfinite(raw.Mass) || raw.Mass <= 0)
    {
        report("Mass must be positive and finite, got " + std::to_string(raw.Mass) + "; keeping " +
               std::to_string(previous.Mass));
        s.Mass = previous.Mass;
    }
    if (!std::isfinite(raw.Drag) || raw.Drag < 0)
    {
        report("Drag must be finite and not negative, got " + std::to_string(raw.Drag));
        s.Drag = previous.Drag;
    }
    if (!std::isfinite(raw.AngularDrag) || raw.AngularDrag < 0)
    {
        report("AngularDrag must be finite and not negative, got " + std::to_string(raw.AngularDrag));
        s.AngularDrag = previous.AngularDrag;
    }
    return s;
}

/// Pairs with a trigger get no contact manifolds: triggers are tested exactly after each step instead.
void SkipTriggerPairs(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // Build makes ghost objects for triggers alone, so the type is enough to tell them. Returning
    // here does not empty a ghost's overlap list: that is filled when the broadphase makes the
    // pair, not when the pair is dispatched.
    if (a->getInternalType() == btCollisionObject::CO_GHOST_OBJECT ||
        b->getInternalType() == btCollisionObject::CO_GHOST_OBJECT)
        return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

/// The layer of a broadphase proxy's collider or body; -1 (meets every layer) for anything else.
int LayerOfProxy(const btBroadphaseProxy& proxy)
{
    const auto* object = static_cast<const btCollisionObject*>(proxy.m_clientObject);
    switch (object->getUserIndex())
    {
    case StaticObject:
    case TriggerObject:
    case BodyObject:
        return object->getUserIndex2(); // its object's layer, kept by the watchers
    default:
        return -1;
    }
}

} // namespace

/// Bullet's own filter groups, and then the project's layer matrix: pairs of layers that never meet are
/// never paired, so they cost neither contact manifolds nor trigger candidates.
struct BulletLayerFilter final : btOverlapFilterCallback
{
    // Bit b of Meets[a] is set when layers a and b meet.
    std::array<std::uint32_t, ProjectSettings::LayerCount> Meets;

    // All bits set means every layer meets every layer, which is how it stays when the world is
    // made without a running Application.
    BulletLayerFilter() { Meets.fill(~std::uint32_t{0}); }

    static bool IsParked(const btBroadphaseProxy& proxy)
    {
        return static_cast<const btCollisionObject*>(proxy.m_clientObject)->getUserIndex() == ParkedObject;
    }
    bool Meet(int a, int b) const noexcept
    {
        // An index outside the table meets everything, which covers the -1 of LayerOfProxy. The
        // check also keeps the shift below within the word.
        if (a < 0 || b < 0 || a >= ProjectSettings::LayerCount || b >= ProjectSettings::LayerCount)
            return true;
        // With Meets[a] = 0b0110, b = 2 shifts to 0b01 and the layers meet; b = 3 shifts to 0 and
        // they do not.
        return (Meets[static_cast<std::size_t>(a)] >> b & 1u) != 0;
    }
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override
    {
        // Installing a filter callback replaces Bullet's default test, so that test is repeated
        // here: each side's mask must accept the other's group.
        if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
            (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0)
            return false;
        // Asked when a pair is about to be made, so the index must already say parked before the
        // box is moved. Pairs from before the parking end because the box no longer overlaps
        // anything.
        if (IsParked(*a) || IsParked(*b))
            return false;
        return Meet(LayerOfProxy(*a), LayerOfProxy(*b));
    }
};

namespace {

/// Collects the broadphase's candidates for a box.
struct CandidateCollector final : btBroadphaseAabbCallback
{
    explicit CandidateCollector(std::vector<const btCollisionObject*>& out) : Out(&out) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        // Takes whatever the box test finds, parked objects included; the callers sort them out by
        // user index. The list is appended to, so it has to be cleared beforehand.
        Out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<const btCollisionObject*>* Out;
};

/// Collects the objects of a tree's leaves (triggers kept apart).
struct LeafCollector final : btDbvt::ICollide
{
    explicit LeafCollector(std::vector<const btCollisionObject*>& out) : Out(&out) {}
    void Process(const btDbvtNode* leaf) override
    {
        // A leaf's data is the state AddTrigger gave to the tree. Its Object must exist for as
        // long as the leaf does, which is why Tear takes the trigger out before it resets the
        // object.
        Out->push_back(static_cast<const PhysicsColliderState*>(leaf->data)->Object.get());
    }
    std::vector<const btCollisionObject*>* Out;
};

/// A trigger's bounds, padded as the broadphase pads the bounds of the objects in it.
btDbvtVolume TriggerBox(const PhysicsColliderState& s)
{
    btVector3 lo;
    btVector3 hi;
    s.Shape->getAabb(s.Object->getWorldTransform(), lo, hi);
    const btVector3 pad(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    return btDbvtVolume::FromMM(lo - pad, hi + pad);
}

/// True once a contact at distance zero or less is reported (positive distances are near misses).
struct TouchCallback final : btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        if (point.getDistance() <= 0)
            Touching = true;
        return 0;
    }
    bool Touching = false;
};

/// The closest ray hit among the objects a query accepts.
struct ClosestRay final : btCollisionWorld::RayResultCallback
{
    ClosestRay(LayerMask mask, QueryTriggers triggers) : Mask(mask), Triggers(triggers) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        // Takes the place of Bullet's group and mask test, so the query's own layer mask and
        // trigger choice decide what the ray can hit.
        return BulletPhysicsWorld::Accepts(*static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                           Mask, Triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        // Lowering the closest fraction makes Bullet pass over farther hits, so what is stored
        // after the last call belongs to the nearest one. This also holds when the same callback
        // is handed to several ray tests in turn, as Raycast does.
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        // For a compound (a body), the shape info names the child that was hit.
        Child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        Normal = normalInWorldSpace
                     ? result.m_hitNormalLocal
                     : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        return result.m_hitFraction;
    }

    LayerMask Mask;
    QueryTriggers Triggers;
    int Child = -1;
    btVector3 Normal{0, 0, 0};
};

} // namespace

// The hooks must outlive the world: it sets SimulatePhysics in them now and clears it in its
// destructor.
std::unique_ptr<PhysicsWorld> CreateBulletPhysicsWorld(FrameHooks& hooks)
{
    return std::make_unique<BulletPhysicsWorld>(hooks);
}

void detail::PhysicsColliderState::TransformChanged()
{
    // Only queues; the pose is read at the next sync, so many moves in between cost one update.
    // Moved keeps the state from entering the list twice, and a null MovedList means the world is
    // not watching it.
    if (Moved || !MovedList)
        return;
    Moved = true;
    MovedList->push_back(this);
}

void detail::PhysicsColliderState::LayerChanged(int layer)
{
    // Parts are left out: the broadphase knows only their body, whose own LayerChanged keeps the
    // index up to date.
    if (Object && (Mode == ColliderMode::Static || Mode == ColliderMode::Trigger))
        Object->setUserIndex2(layer);
    if (Mode == ColliderMode::Trigger)
        TransformChanged(); // the next sync moves it into or out of the trees of layers kept apart
}

void detail::PhysicsBodyState::LayerChanged(int layer)
{
    if (Body)
        Body->setUserIndex2(layer);
}

void detail::PhysicsBodyState::TransformChanged()
{
    if (Moved || !MovedList)
        return;
    Moved = true;
    MovedList->push_back(this);
}

// ---------------------------------------------------------------------------------------------------------
// The world

BulletPhysicsWorld::BulletPhysicsWorld(FrameHooks& hooks) : _hooks(&hooks), _dampingDt(Time::FixedDeltaTime())
{
    // Comes before the first Bullet object below, so that the allocations of the world itself are
    // counted too.
    detail::InstallBulletAllocationCounter();
    _configuration = std::make_unique<btDefaultCollisionConfiguration>();
    _dispatcher = std::make_unique<btCollisionDispatcher>(_configuration.get());
    _dispatcher->setNearCallback(&SkipTriggerPairs);
    _ghostPairs = std::make_unique<btGhostPairCallback>();
    _broadphase = std::make_unique<btDbvtBroadphase>();
    // Without this callback ghost objects never learn what overlaps them, and DetectTriggers would
    // find empty lists for the triggers in the broadphase.
    _broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(_ghostPairs.get());
    _layerFilter = std::make_unique<BulletLayerFilter>();
    if (Application::HasCurrent())
    {
        const ProjectSettings& settings = Application::Current().Assets().Settings();
        for (int layer = 0; layer < ProjectSettings::LayerCount; ++layer)
        {
            _layerFilter->Meets[static_cast<std::size_t>(layer)] = settings.LayersMetBy(layer);
            // A layer that does not meet itself gets a tree of its own for its triggers, so a
            // large number of them never become each other's candidates. With layers 3 and 5 kept
            // apart the mask is 8 + 32 = 40.
            if (!_layerFilter->Meet(layer, layer))
                _apartLayers |= 1u << layer;
        }
    }
    _broadphase->getOverlappingPairCache()->setOverlapFilterCallback(_layerFilter.get());
    _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    _world = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                       _configuration.get());
    _world->setGravity(ToBt(_gravity));
    // Static colliders and triggers are placed by this world when they move; sleeping bodies do not move.
    _world->setForceUpdateAllAabbs(false);
    // One sphere and one object serve every OverlapSphere call; just the radius and the position
    // change. The object is not added to the world, so no other query can find it.
    _querySphere = std::make_unique<btSphereShape>(0.0f);
    _queryObject = std::make_unique<btCollisionObject>();
    _queryObject->setCollisionShape(_querySphere.get());
    _colliders.reserve(ColliderRoom);
    _candidates.reserve(256);
    _triggerCandidates.reserve(256);
    _apartHits.reserve(256);
    _hits.reserve(256);
    _pairs.reserve(64);
    _newPairs.reserve(64);
    _events.reserve(64);
    _movedColliders.reserve(256);
    _movedBodies.reserve(64);
    _changedColliders.reserve(64);
    // The hook captures this world's address, so it may not stay set after the world is gone.
    hooks.SimulatePhysics = [this](float dt) { Step(dt); };
}

BulletPhysicsWorld::~BulletPhysicsWorld()
{
    // Cleared first, so that no step can be asked for while the world is being taken apart.
    _hooks->SimulatePhysics = nullptr;
    // Every behaviour normally left before this; unbind any that did not, so none points here afterwards.
    for (auto& b : _bodies)
    {
        // Bodies leave before the colliders, because a body's shape is made of its parts' shapes
        // or is the single part's shape itself.
        Unwatch(*b);
        Bind(*b->Owner, nullptr, nullptr);
        if (b->Body)
            _world->removeRigidBody(b->Body.get());
        b->Body.reset();
        b->Shape.reset();
    }
    for (auto& parked : _parkedBodies) // before the parts waiting for them, whose shapes they use
    {
        _world->removeRigidBody(parked.State->Body.get());
        parked.State->Body.reset();
    }
    for (auto& s : _colliders)
    {
        Unwatch(*s);
        Bind(*s->Owner, nullptr, nullptr);
        if (s->Mode == ColliderMode::Static)
            _world->removeCollisionObject(s->Object.get());
        else if (s->Mode == ColliderMode::Trigger)
            RemoveTrigger(*s);
    }
    _colliders.clear();
    for (auto& parked : _parked)
        if (parked.State->Mode == ColliderMode::Trigger)
            RemoveTrigger(*parked.State);
        else
            _world->removeCollisionObject(parked.State->Object.get());
    _parked.clear();
    _parkedBodies.clear();
    _bodies.clear();
}

void BulletPhysicsWorld::SetGravity(const glm::vec3& gravity)
{
    // Checked before anything is written, so a refused value leaves the old gravity in force
    // everywhere.
    if (!IsFinite(gravity))
        throw std::invalid_argument("Physics::SetGravity: gravity must be finite, got " + Describe(gravity));
    _gravity = gravity;
    _world->setGravity(ToBt(gravity));
    // Bullet hands a new world gravity to active bodies only, so each body is given it again here.
    // Those that use gravity are also woken, as one asleep would go on resting under the old pull.
    for (auto& b : _bodies)
    {
        ApplyGravity(*b);
        if (b->Settings.UseGravity)
            b->Body->activate(true);
    }
}

void BulletPhysicsWorld::Step(float dt)
{
    // Written as a negation so that NaN is turned away together with zero and negative steps.
    if (!(dt > 0) || !std::isfinite(dt))
        return;
    // The damping factors are derived from the step length, so a new length makes the stored ones
    // wrong for every body.
    if (dt != _dampingDt)
    {
        _dampingDt = dt;
        for (auto& b : _bodies)
            ApplyDamping(*b);
    }
    // The order matters: destroyed owners are let go first, then parts whose body did not return
    // are built, then bodies that lost a part are rebuilt. After that each listed body has an
    // up-to-date shape for its settings to be applied to.
    ReleaseParked();
    ResolvePending();
    RefreshStaleBodies();
    for (std::size_t i = 0; i < _bodies.size(); ++i)
        ApplySettings(*_bodies[i]);
    // Runs after the settings because a change of IsKinematic rebuilds the body, and the sync then
    // compares poses with what the rebuilt one recorded.
    SyncAll();
    // Zero substeps makes Bullet take exactly one step of dt, with no time carried over and no
    // interpolation, so the poses read next are the simulated ones.
    _world->stepSimulation(dt, 0, dt);
    WriteBack();
    DetectTriggers();
    DeliverTriggerEvents();
}

void BulletPhysicsWorld::SyncAll()
{
    // Structure first, then fields, then poses: the first three calls may replace Bullet objects,
    // and the pose pass must find the final ones. It also leaves no collider pending, which
    // SyncPose and SolidBounds count on.
    ResolvePending();
    RefreshStaleBodies();
    SyncChangedFields();
    // The usual way out when a query follows another with nothing moved in between.
    if (_movedBodies.empty() && _movedColliders.empty())
        return;
    // In the order of the world's lists, as a pass over all of them would place them.
    std::sort(_movedBodies.begin(), _movedBodies.end(),
              [](const PhysicsBodyState* a, const PhysicsBodyState* b) { return a->Index < b->Index; });
    for (PhysicsBodyState* b : _movedBodies)
    {
        // Dropped before the sync so that the next move can queue the body again; the list itself
        // is emptied after the loop.
        b->Moved = false;
        SyncBody(*b);
    }
    _movedBodies.clear();
    std::sort(
        _movedColliders.begin(), _movedColliders.end(),
        [](const PhysicsColliderState* a, const PhysicsColliderState* b) { return a->Index < b->Index; });
    for (PhysicsColliderState* s : _movedColliders)
    {
        s->Moved = false;
        // A layer change arrives through this same list without any movement. SyncPose would
        // return at once for an unmoved trigger, so the tree is settled beforehand.
        if (s->Mode == ColliderMode::Trigger)
            Rehome(*s);
        SyncPose(*s);
    }
    _movedColliders.clear();
}

void BulletPhysicsWorld::SyncChangedFields()
{
    if (_changedColliders.empty())
        return;
    // In the order of the world's list, as a comparison of every collider's fields would rebuild them.
    std::sort(
        _changedColliders.begin(), _changedColliders.end(),
        [](const PhysicsColliderState* a, const PhysicsColliderState* b) { return a->Index < b->Index; });
    for (PhysicsColliderState* s : _changedColliders)
    {
        // The collider reads its current fields in SyncFields, so several edits since the last
        // sync lead to one rebuild at most.
        s->FieldsChanged = false;
        SyncFields(*s);
    }
    _changedColliders.clear();
}

void BulletPhysicsWorld::WriteBack()
{
    for (auto& owned : _bodies)
    {
        PhysicsBodyState& b = *owned;
        // A kinematic body is driven by its transform; writing back would turn that around.
        if (b.Settings.Kinematic)
            continue;
        const btTransform& pose = b.Body->getWorldTransform();
        if (SamePose(pose, b.Pose))
            continue;
        b.Pose = pose;
        Transform& t = b.Owner->GetTransform();
        t.SetPosition(ToGlm(pose.getOrigin()));
        t.SetRotation(ToGlm(pose.getRotation()));
        // Setting the transform can queue this body as moved. Since World now holds the very
        // matrix the transform reports, the next SyncBody sees no difference and does not wake the
        // body or reset its motion.
        b.World = t.LocalToWorldMatrix();
        // Triggers look for candidates in the broadphase: it must know where the body is now.
        _world->updateSingleAabb(b.Body.get());
        // Parts and the triggers riding on the body are placed right away, because DetectTriggers
        // runs next with no sync in between. Their World is set for the same reason as the body's:
        // the move counts as handled.
        PlaceParts(b);
        for (PhysicsColliderState* s : b.Colliders)
        {
            s->World = b.World;
            if (s->Mode == ColliderMode::Trigger)
                PlaceInWorld(*s);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Colliders

void BulletPhysicsWorld::Add(Collider& collider)
{
    if (StateOf(collider))
        return;
    // The state comes from one of three places: a parked static or trigger, a part waiting with
    // its parked body, or a new one. Just the new one is certain to need shapes built.
    std::unique_ptr<PhysicsColliderState> owned = Unpark(collider);
    const bool parked = owned != nullptr;
    if (!parked)
        if (std::unique_ptr<PhysicsColliderState> part = TakeRetiredPart(collider))
        {
            // Its body comes back next, or the next sync builds it as it is then (ResolvePending).
            PhysicsColliderState& s = *part;
            // Pending means: in the list, but not yet part of any body in the world. Body still
            // points at the parked body the part belongs to, set by TakeRetiredPart, and the part
            // keeps the shape that body uses.
            s.Mode = ColliderMode::Pending;
            s.Index = _colliders.size();
            Bind(collider, this, &s);
            _colliders.push_back(std::move(part));
            Watch(s);
            NoteFieldsChanged(s); // its fields may have been set while it was away
            ++_pendingParts;
            return;
        }
    if (!parked)
    {
        owned = std::make_unique<PhysicsColliderState>();
        owned->Owner = &collider;
        owned->Slot = collider.SlotIndex();
    }
    PhysicsColliderState& s = *owned;
    s.Index = _colliders.size();
    // Set for triggers as well as solid colliders: WriteBack carries a body's triggers along
    // through this list, and DetectTriggers lets a collider on a body hear of the triggers it
    // enters.
    s.Body = BodyOf(collider.GetSceneObject());
    if (s.Body)
        s.Body->Colliders.push_back(&s);
    Bind(collider, this, &s);
    _colliders.push_back(std::move(owned));
    Watch(s);
    if (!parked)
        Build(s, true);
    else if (s.Mode == ColliderMode::Static && s.Body) // its object has gained a body: now a part of it
    {
        // Body is already set, so Build now takes the body part branch and rebuilds the body with
        // this collider in it.
        Tear(s, true);
        Build(s, true);
    }
    else
        Return(s);
}

std::unique_ptr<PhysicsColliderState> BulletPhysicsWorld::Unpark(const Collider& collider)
{
    for (std::size_t i = 0; i < _parked.size(); ++i)
    {
        // Compares through the handle, which is null once the collider is destroyed. The state's
        // plain Owner pointer could equal the address of a newer collider.
        if (_parked[i].Owner.Get() != &collider)
            continue;
        std::unique_ptr<PhysicsColliderState> s = std::move(_parked[i].State);
        // The last entry fills the gap, as the order of parked states has no meaning.
        _parked[i] = std::move(_parked.back());
        _parked.pop_back();
        return s;
    }
    return nullptr;
}

void BulletPhysicsWorld::Park(std::unique_ptr<PhysicsColliderState> owned)
{
    PhysicsColliderState& s = *owned;
    if (s.Mode == ColliderMode::Static)
        WakeBodiesNear(*s.Object); // what rested on it falls
    // Marked before the box is moved, since the filter reads this index while the broadphase looks
    // for new pairs at the far place.
    s.Object->setUserIndex(ParkedObject);
    if (s.Leaf)
    {
        // Moved rather than taken out, so its leaf is kept for its return.
        const btVector3 place = ParkingPlace(_parked.size());
        btDbvtVolume box = btDbvtVolume::FromMM(place, place + btVector3(1, 1, 1));
        _apartTrees[static_cast<std::size_t>(s.ApartLayer)].update(s.Leaf, box);
        _parked.push_back({Handle<Collider>(s.Owner), std::move(owned)});
        return;
    }
    btBroadphaseProxy* proxy = s.Object->getBroadphaseHandle();
    // Frees the contact data of the object's pairs; the pairs themselves go once the broadphase
    // sees that the boxes are apart. Until then a trigger may still list the object, and
    // ForEachPart passes over it by its index.
    _broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, _dispatcher.get());
    const btVector3 place = ParkingPlace(_parked.size());
    _broadphase->setAabb(proxy, place, place + btVector3(1, 1, 1), _dispatcher.get());
    _parked.push_back({Handle<Collider>(s.Owner), std::move(owned)});
}

void BulletPhysicsWorld::Return(PhysicsColliderState& s)
{
    s.Object->setUserIndex(s.Mode == ColliderMode::Static ? StaticObject : TriggerObject);
    s.Object->setUserIndex2(LayerOf(*s.Owner)); // its layer may have changed while it was away
    // Works from the layer written just above, so this comes after it.
    if (s.Mode == ColliderMode::Trigger)
        Rehome(s);
    // No matrix equals this one, so the sync places the object (the broadphase pairs it again), or rebuilds
    // it when its fields or scale changed while it was away.
    s.World = glm::mat4(std::numeric_limits<float>::quiet_NaN());
    // Fields are compared first, because edits made while the collider was away left no note: it
    // had no bound state to mark.
    SyncCollider(s);
}

void BulletPhysicsWorld::ReleaseParked()
{
    // A parked collider that was destroyed never returns.
    for (std::size_t i = 0; i < _parked.size();)
    {
        if (_parked[i].Owner.Get())
        {
            ++i;
            continue;
        }
        PhysicsColliderState& s = *_parked[i].State;
        if (s.Mode == ColliderMode::Trigger)
            RemoveTrigger(s);
        else
            _world->removeCollisionObject(s.Object.get());
        // The index is not advanced here: the entry moved into the gap has not been looked at yet.
        _parked[i] = std::move(_parked.back());
        _parked.pop_back();
    }
    for (std::size_t i = 0; i < _parkedBodies.size();)
        if (_parkedBodies[i].Owner.Get())
            ++i;
        else
            ReleaseParkedBody(i);
}

void BulletPhysicsWorld::Remove(Collider& collider)
{
    PhysicsColliderState* s = StateOf(collider);
    if (!s)
        return;
    // Static colliders and triggers are parked, shapes and objects kept, so a collider that comes and goes
    // (a pooled effect, a link of the coil) costs no allocation. A body's part stays in its body's shape
    // until the body is made again without it or parks with it; a waiting part goes back to its parked body.
    const ColliderMode mode = s->Mode;
    const bool park = mode == ColliderMode::Static || mode == ColliderMode::Trigger;
    PhysicsBodyState* body = s->Body;
    Unwatch(*s);
    // The list holds plain pointers, so the state has to leave it before it is parked or handed
    // over.
    if (std::exchange(s->FieldsChanged, false))
        std::erase(_changedColliders, s);
    if (mode == ColliderMode::Inert)
        Tear(*s, true);
    // Forgetting the pairs is what makes a collider that returns inside a trigger count as
    // entering it anew.
    PurgePairs(*s);
    // A pending part is not in its body's Colliders yet; ResumeBody would have put it there.
    if (body && mode != ColliderMode::Pending)
        std::erase(body->Colliders, s);
    // A pending part keeps the link to its parked body, so the two still belong together when it
    // goes back to Retired.
    s->Body = mode == ColliderMode::Pending ? body : nullptr;
    if (mode == ColliderMode::Pending)
        --_pendingParts;
    const std::size_t index = s->Index;
    Bind(collider, nullptr, nullptr);
    if (index + 1 != _colliders.size())
    {
        std::swap(_colliders[index], _colliders.back());
        // Index is how a state finds its own entry and how the sync lists are sorted, so the entry
        // that moved must be told its new place.
        _colliders[index]->Index = index;
    }
    std::unique_ptr<PhysicsColliderState> owned = std::move(_colliders.back());
    _colliders.pop_back();
    if (park)
        Park(std::move(owned));
    else if (mode == ColliderMode::BodyPart)
    {
        // The body's shape still points at this part's shape. Retired keeps it alive until
        // RebuildBody makes a shape without it, or until the body parks with it.
        body->Retired.push_back(std::move(owned));
        MarkStale(*body);
    }
    else if (mode == ColliderMode::Pending)
        body->Retired.push_back(std::move(owned));
}

void BulletPhysicsWorld::Build(PhysicsColliderState& s, bool rebuildBody)
{
    const Collider& c = *s.Owner;
    // Marks the collider as altered, so the next trigger pass tests it exactly instead of
    // repeating the last answer.
    Changed(s);
    // Geometry, Center, Trigger and World record what this build was made from. SyncFields and
    // SyncPose compare against them to decide whether anything has to be redone.
    s.Geometry = c.Geometry();
    s.Center = c.Center();
    s.Trigger = c.IsTrigger();
    s.World = c.GetTransform().LocalToWorldMatrix();
    const std::string error = ScaleShape(s.Geometry, s.Center, LossyScale(s.World), s.Scaled);
    if (!error.empty())
    {
        // Bad fields leave the collider listed but without shape or object. SyncPose tries again
        // whenever it moves, since the scale may have been at fault, and SyncFields whenever its
        // fields change.
        s.Mode = ColliderMode::Inert;
        PurgePairs(s);
        // The flag outlasts rebuilds with the same fields, so an object that moves with a bad
        // Radius logs once. SyncFields clears it when new values arrive.
        if (!std::exchange(s.ErrorReported, true))
            Log::Error(c.TypeName() + " on '" + c.Name() + "': " + error +
                           "; it takes no part in physics until fixed",
                       &c);
        return;
    }
    s.ErrorReported = false;
    s.Shape = MakeShape(s.Scaled);
    // For a hit on a body, Raycast gets from the shape back to the collider through this pointer.
    s.Shape->setUserPointer(&s);
    if (s.Trigger)
    {
        auto ghost = std::make_unique<btGhostObject>();
        ghost->getOverlappingPairs().reserve(TriggerOverlapRoom);
        s.Object = std::move(ghost);
        s.Object->setCollisionShape(s.Shape.get());
        s.Object->setCollisionFlags(s.Object->getCollisionFlags() |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
        s.Object->setUserPointer(&s);
        s.Object->setUserIndex(TriggerObject);
        s.Object->setUserIndex2(LayerOf(c));
        s.Mode = ColliderMode::Trigger;
        // Placed before it is added, because the bounds under which it enters the tree or the
        // broadphase are taken from this pose.
        PlaceInWorld(s);
        AddTrigger(s);
    }
    else if (s.Body)
    {
        s.Object = std::make_unique<btCollisionObject>();
        s.Object->setCollisionShape(s.Shape.get());
        s.Object->setUserPointer(&s);
        s.Object->setUserIndex(PartObject);
        // Collider and body sit on the same object, so they differ by the scaled Center and not by
        // any rotation.
        s.Local = btTransform(btQuaternion::getIdentity(), ToBt(s.Scaled.Offset));
        s.Mode = ColliderMode::BodyPart;
        // Callers pass false when they rebuild the body themselves afterwards, so that a body with
        // five parts is built once and not five times.
        if (rebuildBody)
            RebuildBody(*s.Body);
    }
    else
    {
        s.Object = std::make_unique<btCollisionObject>();
        s.Object->setCollisionShape(s.Shape.get());
        s.Object->setCollisionFlags(s.Object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        // Asleep like the library's own static bodies: pairs of a static and a sleeping body are skipped.
        s.Object->setActivationState(ISLAND_SLEEPING);
        s.Object->setUserPointer(&s);
        // Index and layer are set before the object is added: adding makes the pairs, and the
        // filter reads both to decide on them.
        s.Object->setUserIndex(StaticObject);
        s.Object->setUserIndex2(LayerOf(c));
        s.Mode = ColliderMode::Static;
        PlaceInWorld(s);
        // Statics meet everything but other statics. Triggers are added in another group, so a
        // static that lies in one is still found.
        _world->addCollisionObject(s.Object.get(), btBroadphaseProxy::StaticFilter,
                                   btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        // Sleeping bodies would otherwise not react to a collider that appears in or beside them.
        WakeBodiesNear(*s.Object);
    }
}

void BulletPhysicsWorld::Tear(PhysicsColliderState& s, bool rebuildBody)
{
    // The mode changes before the body is rebuilt, because RebuildBody gathers the colliders in
    // BodyPart mode and must no longer find this one.
    const ColliderMode mode = std::exchange(s.Mode, ColliderMode::Inert);
    Changed(s);
    if (mode == ColliderMode::Static)
        WakeBodiesNear(*s.Object); // what rested on it falls
    if (mode == ColliderMode::Static)
        _world->removeCollisionObject(s.Object.get());
    else if (mode == ColliderMode::Trigger)
        RemoveTrigger(s);
    else if (mode == ColliderMode::BodyPart && rebuildBody)
        RebuildBody(*s.Body); // without this part, before its shape goes
    // The object points at the shape, so it goes first.
    s.Object.reset();
    s.Shape.reset();
}

void BulletPhysicsWorld::PlaceInWorld(PhysicsColliderState& s)
{
    Changed(s);
    s.Object->setWorldTransform(ColliderPose(*s.Owner, s.World, s.Center));
    // A trigger in a tree has a leaf and anything in Bullet's world has a proxy. During Build
    // there is neither yet, and the pose alone is set.
    if (s.Leaf)
    {
        btDbvtVolume box = TriggerBox(s);
        _apartTrees[static_cast<std::size_t>(s.ApartLayer)].update(s.Leaf, box);
    }
    else if (s.Object->getBroadphaseHandle())
        _world->updateSingleAabb(s.Object.get());
}

bool BulletPhysicsWorld::KeepsApart(int layer) const noexcept
{
    return layer >= 0 && layer < ProjectSettings::LayerCount && (_apartLayers >> layer & 1u) != 0;
}

void BulletPhysicsWorld::AddTrigger(PhysicsColliderState& s)
{
    const int layer = s.Object->getUserIndex2();
    // An ordinary trigger goes into the broadphase with a mask that accepts every group, statics
    // included, and leaves the rest to the layer filter.
    if (!KeepsApart(layer))
    {
        _world->addCollisionObject(s.Object.get(), btBroadphaseProxy::SensorTrigger,
                                   btBroadphaseProxy::AllFilter);
        return;
    }
    s.ApartLayer = layer;
    // A trigger kept here is unknown to Bullet's world: it gets no pairs and world ray tests miss
    // it. OverlapSphere, Raycast and DetectApart therefore look into the trees themselves.
    s.Leaf = _apartTrees[static_cast<std::size_t>(layer)].insert(TriggerBox(s), &s);
}

void BulletPhysicsWorld::RemoveTrigger(PhysicsColliderState& s)
{
    if (!s.Leaf)
    {
        _world->removeCollisionObject(s.Object.get());
        return;
    }
    // The tree is found by ApartLayer, the layer at the time of adding, as the object's present
    // layer may already be another.
    _apartTrees[static_cast<std::size_t>(s.ApartLayer)].remove(s.Leaf);
    s.Leaf = nullptr;
    s.ApartLayer = -1;
}

void BulletPhysicsWorld::Rehome(PhysicsColliderState& s)
{
    // A trigger whose layer changed may belong in another tree, or in the broadphase, or the other way round.
    const int layer = s.Object->getUserIndex2();
    // -1 stands for the broadphase. A trigger that moves between two layers not kept apart stays
    // where it is, while one going from tree 3 to layer 5, also kept apart, is taken out and added
    // again.
    if ((KeepsApart(layer) ? layer : -1) == s.ApartLayer)
        return;
    RemoveTrigger(s);
    AddTrigger(s);
    Changed(s);
}

void BulletPhysicsWorld::FindApart(const btDbvtVolume& box, std::uint32_t layers,
                                   std::vector<const btCollisionObject*>& out)
{
    LeafCollector collect(out);
    // Walks the set bits from the lowest up: 40 (0b101000) gives tree 3, then clears that bit and
    // gives tree 5. Hits are appended, so a caller can join them to what the broadphase found.
    for (std::uint32_t bits = layers & _apartLayers; bits != 0; bits &= bits - 1)
    {
        const btDbvt& tree = _apartTrees[static_cast<std::size_t>(std::countr_zero(bits))];
        tree.collideTV(tree.m_root, box, collect);
    }
}

void BulletPhysicsWorld::SyncCollider(PhysicsColliderState& s)
{
    // A rebuild reads the current matrix as well, so the pose needs no look of its own after one.
    if (!SyncFields(s))
        SyncPose(s);
}

bool BulletPhysicsWorld::SyncFields(PhysicsColliderState& s)
{
    const Collider& c = *s.Owner;
    if (SameGeometry(c.Geometry(), s.Geometry) && SameBits(c.Center(), s.Center) &&
        c.IsTrigger() == s.Trigger)
        return false;
    s.ErrorReported = false; // new values: report them if they are bad
    Tear(s, true);
    Build(s, true);
    return true;
}

void BulletPhysicsWorld::FieldsChanged(Collider& collider)
{
    // A collider without a state is out of the world; its fields are compared or built when it is
    // added.
    if (PhysicsColliderState* s = StateOf(collider))
        NoteFieldsChanged(*s);
}

void BulletPhysicsWorld::NoteFieldsChanged(PhysicsColliderState& s)
{
    if (!std::exchange(s.FieldsChanged, true))
        _changedColliders.push_back(&s);
}

void BulletPhysicsWorld::SyncPose(PhysicsColliderState& s)
{
    const glm::mat4& world = s.Owner->GetTransform().LocalToWorldMatrix();
    // The stored matrix was recorded at the last build or placement, so equal bytes mean that
    // nothing is left to do.
    if (SameBits(world, s.World))
        return;
    ScaledShape scaled;
    // Moving and turning keep the shape. It is built again just when the scale alters the scaled
    // sizes, is no longer usable, or when the collider had no shape at all.
    if (s.Mode == ColliderMode::Inert ||
        !ScaleShape(s.Geometry, s.Center, LossyScale(world), scaled).empty() || !SameScaled(scaled, s.Scaled))
    {
        Tear(s, true);
        Build(s, true);
        return;
    }
    s.World = world;
    if (s.Mode == ColliderMode::Static)
    {
        WakeBodiesNear(*s.Object); // at the old place and the new
        PlaceInWorld(s);
        WakeBodiesNear(*s.Object);
    }
    else if (s.Mode == ColliderMode::Trigger)
        PlaceInWorld(s);
    // A body part moves with its body (SyncBody).
}

void BulletPhysicsWorld::WakeBodiesNear(const btCollisionObject& object)
{
    // Spares the broadphase query when there is nobody to wake, as while a level of plain statics
    // is loaded.
    if (_bodies.empty())
        return;
    btVector3 lo;
    btVector3 hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    // The queries use this same list, so they have to sync before they fill it: a sync can end up
    // here and would wipe their candidates.
    _candidates.clear();
    CandidateCollector collect(_candidates);
    _broadphase->aabbTest(lo, hi, collect);
    for (const btCollisionObject* candidate : _candidates)
        if (candidate->getUserIndex() == BodyObject)
            static_cast<const PhysicsBodyState*>(candidate->getUserPointer())->Body->activate(true);
}

void BulletPhysicsWorld::Watch(PhysicsColliderState& s)
{
    // Set before watching starts, as TransformChanged drops any notice while the list is null.
    s.MovedList = &_movedColliders;
    s.Owner->GetTransform().Watch(s);
}

void BulletPhysicsWorld::Unwatch(PhysicsColliderState& s)
{
    s.Owner->GetTransform().Unwatch(s);
    s.MovedList = nullptr;
    // A state still queued would leave a dangling pointer behind once it is destroyed, and a
    // parked one would be synced while away.
    if (std::exchange(s.Moved, false))
        std::erase(_movedColliders, &s);
}

void BulletPhysicsWorld::Watch(PhysicsBodyState& b)
{
    b.MovedList = &_movedBodies;
    b.Owner->GetTransform().Watch(b);
}

void BulletPhysicsWorld::Unwatch(PhysicsBodyState& b)
{
    b.Owner->GetTransform().Unwatch(b);
    b.MovedList = nullptr;
    // The same as for colliders: nothing may stay queued for a body that is parked or destroyed.
    if (std::exchange(b.Moved, false))
        std::erase(_movedBodies, &b);
}

void BulletPhysicsWorld::PurgePairs(const PhysicsColliderState& s)
{
    // Erasing keeps the others in order, which the binary search in TouchedAtLastPass relies on. A
    // rebuild with good fields does not come here, so a resized trigger does not fire again for
    // what it still touches.
    std::erase_if(_pairs, [&](const TriggerPair& p) { return p.Trigger == &s || p.Other == &s; });
}

// ---------------------------------------------------------------------------------------------------------
// Bodies

PhysicsBodyState* BulletPhysicsWorld::BodyOf(const SceneObject& object) const
{
    // The first Rigidbody with a state in this world wins. The check against _bodies makes sure
    // the state is listed here, and so leaves out one that belongs to another world.
    for (std::size_t i = 0; i < object.BehaviourCount(); ++i)
        if (auto* rb = dynamic_cast<Rigidbody*>(&object.BehaviourAt(i)))
            if (PhysicsBodyState* b = StateOf(*rb);
                b && b->Index < _bodies.size() && _bodies[b->Index].get() == b)
                return b;
    return nullptr;
}

btRigidBody& BulletPhysicsWorld::Simulated(const Rigidbody& body) const
{
    // Meant for a body that has been added to the world: it has no answer for one without a state.
    return *StateOf(body)->Body;
}

void BulletPhysicsWorld::Add(Rigidbody& body)
{
    if (StateOf(body))
        return;
    SceneObject& object = body.GetSceneObject();
    if (BodyOf(object))
    {
        Log::Error("'" + object.Name() +
                       "' has more than one enabled Rigidbody; only the first one is simulated",
                   &object);
        return;
    }
    // A parked body that can be taken up as it was saves making a new body and shape. If it
    // cannot, it has been released by now and its waiting parts are ordinary colliders, which the
    // loop below adopts.
    if (ResumeBody(body))
        return;
    auto owned = std::make_unique<PhysicsBodyState>();
    PhysicsBodyState& b = *owned;
    b.Owner = &body;
    b.Index = _bodies.size();
    const BodySettings raw = ReadSettings(body);
    // There are no earlier values to keep yet, so bad ones fall back to the defaults of
    // BodySettings.
    b.Settings = Validated(raw, BodySettings{}, body);
    b.Seen = raw;
    Bind(body, this, &b);
    _bodies.push_back(std::move(owned));
    Watch(b);
    // The object's colliders become the body's parts.
    for (std::size_t i = 0; i < object.BehaviourCount(); ++i)
    {
        auto* c = dynamic_cast<Collider*>(&object.BehaviourAt(i));
        PhysicsColliderState* s = c ? StateOf(*c) : nullptr;
        if (!s || s->Index >= _colliders.size() || _colliders[s->Index].get() != s)
            continue;
        b.Colliders.push_back(s);
        if (s->Mode == ColliderMode::Static)
        {
            // Between leaving the world as a static and being built again the collider gets its
            // body, which is what makes Build choose a part. Both calls leave the body alone,
            // since it is rebuilt once after the loop.
            Tear(*s, false);
            s->Body = &b;
            Build(*s, false);
        }
        else
            s->Body = &b;
    }
    RebuildBody(b);
}

void BulletPhysicsWorld::Remove(Rigidbody& body)
{
    PhysicsBodyState* b = StateOf(body);
    if (!b)
        return;
    Unwatch(*b);
    if (!b->Settings.Kinematic)
    {
        // Kept on the component so that the motion goes on when the body is added again:
        // RebuildBody and ResumeBody both start from these values.
        StoredVelocity(body) = ToGlm(b->Body->getLinearVelocity());
        StoredAngularVelocity(body) = ToGlm(b->Body->getAngularVelocity());
    }
    std::erase(_staleBodies, b);
    // True when no part is still attached, that is, when the colliders left before the body did.
    const bool partsLeft =
        std::none_of(b->Colliders.begin(), b->Colliders.end(),
                     [](const PhysicsColliderState* s) { return s->Mode == ColliderMode::BodyPart; });
    const std::size_t index = b->Index;
    // Every part in the shape must have gone to Retired. A body built from three parts parks when
    // all three are waiting there; if one is still enabled, the body is taken apart instead.
    if (partsLeft && !b->Built.empty() && b->Retired.size() == b->Built.size())
    {
        // Its object went away with it (a pooled object deactivated): kept whole for its return.
        Bind(body, nullptr, nullptr);
        if (index + 1 != _bodies.size())
        {
            std::swap(_bodies[index], _bodies.back());
            _bodies[index]->Index = index;
        }
        std::unique_ptr<PhysicsBodyState> owned = std::move(_bodies.back());
        _bodies.pop_back();
        ParkBody(body, std::move(owned));
        return;
    }
    _world->removeRigidBody(b->Body.get());
    b->Body.reset();
    b->Shape.reset();
    // After the body and its compound, which pointed at these parts' shapes.
    b->Retired.clear();
    b->Built.clear();
    // Its parts become static colliders again.
    for (PhysicsColliderState* s : b->Colliders)
    {
        const bool part = s->Mode == ColliderMode::BodyPart;
        s->Body = nullptr;
        if (part)
        {
            // The body is already gone, so there is nothing to rebuild; with Body null, Build
            // makes the part a static collider.
            Tear(*s, false);
            Build(*s, false);
        }
    }
    Bind(body, nullptr, nullptr);
    if (index + 1 != _bodies.size())
    {
        std::swap(_bodies[index], _bodies.back());
        _bodies[index]->Index = index;
    }
    _bodies.pop_back();
}

void BulletPhysicsWorld::ParkBody(Rigidbody& owner, std::unique_ptr<PhysicsBodyState> owned)
{
    PhysicsBodyState& b = *owned;
    for (PhysicsColliderState* s : b.Colliders) // triggers on its object stay, without a body
        s->Body = nullptr;
    b.Colliders.clear();
    btRigidBody& body = *b.Body;
    btBroadphaseProxy* proxy = body.getBroadphaseHandle();
    // Set before the move, for the same reason as in Park: the filter must already refuse new
    // pairs.
    body.setUserIndex(ParkedObject);
    _broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, _dispatcher.get());
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    // Forced, because the plain setter does not leave the state that keeps kinematic bodies awake.
    // ResumeBody has to force its way back as well.
    body.forceActivationState(DISABLE_SIMULATION);
    // Marked static while away: the step's damping and motion prediction visit every body that is not,
    // whatever its activation state, so a parked body would cost as much as a flying one.
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    const btVector3 place = ParkingPlace(ParkedBodyPlaces + _parkedBodies.size());
    _broadphase->setAabb(proxy, place, place + btVector3(1, 1, 1), _dispatcher.get());
    _parkedBodies.push_back({Handle<Rigidbody>(&owner), std::move(owned)});
}

std::unique_ptr<PhysicsColliderState> BulletPhysicsWorld::TakeRetiredPart(const Collider& collider)
{
    for (ParkedBody& parked : _parkedBodies)
    {
        const Rigidbody* body = parked.Owner.Get();
        // The body must still exist and sit on the same object as the collider; otherwise the part
        // has nothing to wait for.
        if (!body || &body->GetSceneObject() != &collider.GetSceneObject())
            continue;
        auto& retired = parked.State->Retired;
        for (std::size_t i = 0; i < retired.size(); ++i)
            if (retired[i]->Owner == &collider)
            {
                std::unique_ptr<PhysicsColliderState> s = std::move(retired[i]);
                retired.erase(retired.begin() + static_cast<std::ptrdiff_t>(i));
                s->Slot = collider.SlotIndex();
                s->Body = parked.State.get(); // the body it waits for
                return s;
            }
    }
    return nullptr;
}

bool BulletPhysicsWorld::ResumeBody(Rigidbody& owner)
{
    std::size_t at = 0;
    while (at < _parkedBodies.size() && _parkedBodies[at].Owner.Get() != &owner)
        ++at;
    if (at == _parkedBodies.size())
        return false;
    PhysicsBodyState& parked = *_parkedBodies[at].State;
    // As it was only if every part it was made of is back and waiting, and no other solid collider joined.
    const SceneObject& object = owner.GetSceneObject();
    // Retired is empty once each part has been taken back, which happens when the colliders are
    // enabled before the body.
    bool same = parked.Retired.empty();
    // Triggers and inert colliders do not touch the shape and are let through. A static that
    // joined meanwhile, or a part waiting for another body, means that the kept shape no longer
    // fits.
    for (std::size_t i = 0; same && i < object.BehaviourCount(); ++i)
        if (auto* c = dynamic_cast<Collider*>(&object.BehaviourAt(i)))
            if (const PhysicsColliderState* s = StateOf(*c))
                same = s->Mode == ColliderMode::Trigger || s->Mode == ColliderMode::Inert ||
                       (s->Mode == ColliderMode::Pending && s->Body == &parked);
    if (!same)
    {
        // Releasing turns the waiting parts into colliders of their own again; Add then goes on
        // and makes a new body from what is on the object.
        ReleaseParkedBody(at);
        return false;
    }
    std::unique_ptr<PhysicsBodyState> owned = std::move(_parkedBodies[at].State);
    _parkedBodies[at] = std::move(_parkedBodies.back());
    _parkedBodies.pop_back();
    PhysicsBodyState& b = *owned;
    b.Index = _bodies.size();
    Bind(owner, this, &b);
    _bodies.push_back(std::move(owned));
    Watch(b);
    for (std::size_t i = 0; i < object.BehaviourCount(); ++i)
        if (auto* c = dynamic_cast<Collider*>(&object.BehaviourAt(i)))
            if (PhysicsColliderState* s = StateOf(*c))
            {
                if (s->Mode == ColliderMode::Pending)
                {
                    // The shape and the Built list were kept, so a change of mode is enough to
                    // make the part whole again.
                    s->Mode = ColliderMode::BodyPart;
                    --_pendingParts;
                }
                s->Body = &b;
                b.Colliders.push_back(s);
            }
    // Back where its object is now, at rest, with the velocities it was given meanwhile.
    btRigidBody& body = *b.Body;
    body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    body.setUserIndex(BodyObject);
    body.setUserIndex2(LayerOf(owner)); // its layer may have changed while it was away
    b.World = owner.GetTransform().LocalToWorldMatrix();
    b.Pose = ObjectPose(owner.GetTransform());
    body.setWorldTransform(b.Pose);
    // Bullet works out a kinematic body's speed from the distance between this pose and the
    // current one. Setting both keeps the trip back from the parking place from counting as a very
    // fast move.
    body.setInterpolationWorldTransform(b.Pose);
    body.updateInertiaTensor(); // for its new rotation, as a new body's is
    body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    body.forceActivationState(b.Settings.Kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    body.setDeactivationTime(0);
    // Gravity and the step length may have changed while it was away, as SetGravity and Step go
    // through the bodies in the list and not the parked ones.
    ApplyGravity(b);
    ApplyDamping(b);
    if (!b.Settings.Kinematic)
    {
        body.setLinearVelocity(ToBt(StoredVelocity(owner)));
        body.setAngularVelocity(ToBt(StoredAngularVelocity(owner)) * body.getAngularFactor());
    }
    // Brings the bounds back from the far place, which lets the broadphase pair the body again;
    // the user index was restored above, so the filter accepts it.
    _world->updateSingleAabb(&body);
    PlaceParts(b);
    return true;
}

void BulletPhysicsWorld::ReleaseParkedBody(std::size_t index)
{
    std::unique_ptr<PhysicsBodyState> owned = std::move(_parkedBodies[index].State);
    _parkedBodies[index] = std::move(_parkedBodies.back());
    _parkedBodies.pop_back();
    PhysicsBodyState& b = *owned;
    // The body goes before the parts below are torn down, because their shapes are the ones it
    // uses.
    _world->removeRigidBody(b.Body.get());
    b.Body.reset();
    b.Shape.reset();
    // Its parts waiting in the world are built anew, as they are now; the others go with it.
    for (PhysicsColliderState* s : b.Built)
    {
        // Parts still in Retired are disabled and are destroyed with it at the end. The others
        // were enabled again and must stay in the world.
        const bool retired =
            std::any_of(b.Retired.begin(), b.Retired.end(), [s](const auto& r) { return r.get() == s; });
        if (retired)
            continue;
        --_pendingParts;
        Tear(*s, false);
        // Another body may by now be on the object. If so, the part joins it; if not, it becomes a
        // static collider.
        s->Body = BodyOf(s->Owner->GetSceneObject());
        if (s->Body)
            s->Body->Colliders.push_back(s);
        Build(*s, true);
    }
    b.Retired.clear();
}

void BulletPhysicsWorld::ResolvePending()
{
    // Parts enabled again whose body did not follow: their parked body is let go, they are built as they are.
    for (std::size_t i = 0; _pendingParts > 0 && i < _colliders.size(); ++i)
    {
        PhysicsColliderState& s = *_colliders[i];
        if (s.Mode != ColliderMode::Pending)
            continue;
        for (std::size_t p = 0; p < _parkedBodies.size(); ++p)
            if (_parkedBodies[p].State.get() == s.Body)
            {
                // One release settles all the waiting parts of that body, so the count can drop by
                // several here and end the loop early.
                ReleaseParkedBody(p);
                break;
            }
    }
}

void BulletPhysicsWorld::MarkStale(PhysicsBodyState& b)
{
    // The rebuild waits for the next sync. When an object is disabled its parts may leave one by
    // one, and rebuilding each time would both waste work and empty Retired, which the body needs
    // in full to be parked.
    if (std::exchange(b.ShapeStale, true))
        return;
    _staleBodies.push_back(&b);
}

void BulletPhysicsWorld::RefreshStaleBodies()
{
    // A body rebuilt for another reason since it was marked has the flag cleared and is passed
    // over.
    for (PhysicsBodyState* b : _staleBodies)
        if (b->ShapeStale)
            RebuildBody(*b);
    _staleBodies.clear();
}

void BulletPhysicsWorld::RebuildBody(PhysicsBodyState& b)
{
    Rigidbody& owner = *b.Owner;
    btVector3 linear = ToBt(StoredVelocity(owner));
    btVector3 angular = ToBt(StoredAngularVelocity(owner));
    if (b.Body)
    {
        // The live velocity is newer than the stored one, so a rebuild in flight, after a part was
        // added for example, does not alter the motion.
        linear = b.Body->getLinearVelocity();
        angular = b.Body->getAngularVelocity();
        _world->removeRigidBody(b.Body.get());
        b.Body.reset();
    }
    // Built records which parts the shape is made of. Remove compares it with Retired to see
    // whether the body can be parked whole.
    b.Built.clear();
    for (PhysicsColliderState* s : b.Colliders)
        if (s->Mode == ColliderMode::BodyPart)
            b.Built.push_back(s);
    btCollisionShape* shape = nullptr;
    // A lone part centred on its object lends the body its own shape, which spares a compound.
    // Raycast must then tell the two kinds apart. A body without any part gets an empty compound.
    if (b.Built.size() == 1 && SameVector(b.Built[0]->Local.getOrigin(), btVector3(0, 0, 0)))
    {
        b.Shape.reset();
        shape = b.Built[0]->Shape.get();
    }
    else
    {
        b.Shape = std::make_unique<btCompoundShape>(false); // few children: no tree, no allocation per ray
        for (PhysicsColliderState* s : b.Built)
            b.Shape->addChildShape(s->Local, s->Shape.get());
        shape = b.Shape.get();
    }

    const bool kinematic = b.Settings.Kinematic;
    // To Bullet a mass of zero means that forces and contacts cannot move the body.
    const btScalar mass = kinematic ? 0 : b.Settings.Mass;
    btVector3 inertia(0, 0, 0);
    if (!kinematic)
    {
        if (!b.Built.empty())
            shape->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.1f * mass); // a shapeless body turns like a ball of radius 0.5
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    b.World = owner.GetTransform().LocalToWorldMatrix();
    b.Pose = ObjectPose(owner.GetTransform());
    info.m_startWorldTransform = b.Pose;
    b.Body = std::make_unique<btRigidBody>(info);
    b.Body->setUserPointer(&b);
    // As with statics, index and layer must be there before the body is added, since adding it
    // already asks the filter.
    b.Body->setUserIndex(BodyObject);
    b.Body->setUserIndex2(LayerOf(owner));
    b.Body->setSleepingThresholds(LinearSleepThreshold, AngularSleepThreshold);
    if (kinematic)
    {
        b.Body->setCollisionFlags(b.Body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A sleeping kinematic body would have its moves passed over, so it is kept from falling
        // asleep.
        b.Body->setActivationState(DISABLE_DEACTIVATION);
    }
    _world->addRigidBody(b.Body.get());
    ApplyGravity(b); // after adding: adding sets the world's gravity
    ApplyDamping(b);
    // Set before the velocities: the angular one is multiplied by this factor so that frozen axes
    // start at rest.
    b.Body->setAngularFactor(
        btVector3(b.Settings.FreezeX ? 0 : 1, b.Settings.FreezeY ? 0 : 1, b.Settings.FreezeZ ? 0 : 1));
    if (!kinematic)
    {
        b.Body->setLinearVelocity(linear);
        b.Body->setAngularVelocity(angular * b.Body->getAngularFactor());
    }
    PlaceParts(b);
    b.ShapeStale = false;
    b.Retired.clear(); // parts that left: no longer in any shape
}

void BulletPhysicsWorld::ApplySettings(PhysicsBodyState& b)
{
    const BodySettings raw = ReadSettings(*b.Owner);
    // The usual case: the component's fields are read anew at every step, and equal values cost
    // nothing more than this comparison.
    if (SameSettings(raw, b.Seen))
        return;
    b.Seen = raw;
    const BodySettings next = Validated(raw, b.Settings, *b.Owner);
    const BodySettings previous = std::exchange(b.Settings, next);
    // Kinematic and simulated bodies differ in mass, collision flags and activation state, all of
    // which RebuildBody sets up; it covers the other settings as well.
    if (next.Kinematic != previous.Kinematic)
    {
        RebuildBody(b);
        return;
    }
    btRigidBody& body = *b.Body;
    if (!next.Kinematic && next.Mass != previous.Mass)
    {
        // For a body without parts, the inertia of a ball of radius 0.5, 2/5 * m * r^2 = 0.1 * m,
        // as in RebuildBody: mass 3 gives 0.3 on each axis. With parts the shape's own value
        // replaces it.
        btVector3 inertia = btVector3(1, 1, 1) * (0.1f * next.Mass);
        if (!b.Built.empty())
            body.getCollisionShape()->calculateLocalInertia(next.Mass, inertia);
        body.setMassProps(next.Mass, inertia);
        body.updateInertiaTensor();
    }
    ApplyGravity(b);
    ApplyDamping(b);
    body.setAngularFactor(btVector3(next.FreezeX ? 0 : 1, next.FreezeY ? 0 : 1, next.FreezeZ ? 0 : 1));
    // A sleeping body would not show the new gravity or mass until something else woke it.
    body.activate(true);
}

void BulletPhysicsWorld::ApplyGravity(PhysicsBodyState& b)
{
    btRigidBody& body = *b.Body;
    if (b.Settings.Kinematic)
        return;
    if (b.Settings.UseGravity)
    {
        // The flag decides whether the world may hand its gravity to this body. A body without
        // gravity needs both the flag and the zero, or the next change of world gravity would make
        // it fall.
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(_gravity));
    }
    else
    {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

void BulletPhysicsWorld::ApplyDamping(PhysicsBodyState& b)
{
    b.Body->setDamping(DampingFor(b.Settings.Drag, _dampingDt),
                       DampingFor(b.Settings.AngularDrag, _dampingDt));
}

void BulletPhysicsWorld::SyncBody(PhysicsBodyState& b)
{
    const Transform& t = b.Owner->GetTransform();
    const glm::mat4& world = t.LocalToWorldMatrix();
    // Also true right after WriteBack, which stores the matrix it caused, so the simulation's own
    // moves stop here.
    if (SameBits(world, b.World))
        return;
    // Moved by code: the body goes there (a kinematic body gets the velocity of the move at the next step).
    b.World = world;
    b.Pose = ObjectPose(t);
    btRigidBody& body = *b.Body;
    body.setWorldTransform(b.Pose);
    // A simulated body jumps, so its interpolation pose jumps with it. A kinematic one keeps the
    // old pose there, and Bullet gets its speed from the difference.
    if (!b.Settings.Kinematic)
        body.setInterpolationWorldTransform(b.Pose);
    body.activate(true);
    _world->updateSingleAabb(&body);
    PlaceParts(b);
}

void BulletPhysicsWorld::PlaceParts(PhysicsBodyState& b)
{
    for (PhysicsColliderState* s : b.Colliders)
        if (s->Mode == ColliderMode::BodyPart)
        {
            Changed(*s);
            // The body's pose times the part's offset: a body at (10, 0, 0) turned by 90 degrees
            // about y puts a part with offset (1, 0, 0) at (10, 0, -1).
            s->Object->setWorldTransform(b.Pose * s->Local);
        }
}

glm::vec3 BulletPhysicsWorld::Velocity(const Rigidbody& body) const
{
    return ToGlm(Simulated(body).getLinearVelocity());
}

void BulletPhysicsWorld::SetVelocity(Rigidbody& body, const glm::vec3& velocity)
{
    // A kinematic body's velocity follows from how its transform moves, so one set by hand is
    // ignored.
    if (StateOf(body)->Settings.Kinematic)
        return;
    btRigidBody& b = Simulated(body);
    b.setLinearVelocity(ToBt(velocity));
    b.activate(true);
}

glm::vec3 BulletPhysicsWorld::AngularVelocity(const Rigidbody& body) const
{
    return ToGlm(Simulated(body).getAngularVelocity());
}

void BulletPhysicsWorld::SetAngularVelocity(Rigidbody& body, const glm::vec3& velocity)
{
    if (StateOf(body)->Settings.Kinematic)
        return;
    btRigidBody& b = Simulated(body);
    // The factor is 0 on frozen axes, so those components are dropped.
    b.setAngularVelocity(ToBt(velocity) * b.getAngularFactor());
    b.activate(true);
}

void BulletPhysicsWorld::AddForce(Rigidbody& body, const glm::vec3& force, ForceMode mode)
{
    if (StateOf(body)->Settings.Kinematic)
        return;
    btRigidBody& b = Simulated(body);
    b.activate(true); // a sleeping body ignores forces
    switch (mode)
    {
    case ForceMode::Force:
        b.applyCentralForce(ToBt(force)); // cleared after the next step
        break;
    case ForceMode::Impulse:
        // Divided by the mass: an impulse of 4 on a body of mass 2 adds 2 m/s, where
        // VelocityChange would add 4 whatever the mass.
        b.applyCentralImpulse(ToBt(force));
        break;
    case ForceMode::VelocityChange:
        b.setLinearVelocity(b.getLinearVelocity() + ToBt(force) * b.getLinearFactor());
        break;
    }
}

void BulletPhysicsWorld::AddTorque(Rigidbody& body, const glm::vec3& torque, ForceMode mode)
{
    if (StateOf(body)->Settings.Kinematic)
        return;
    btRigidBody& b = Simulated(body);
    b.activate(true);
    switch (mode)
    {
    case ForceMode::Force:
        // Gathers up until the next step as a force does, while the impulse below changes the spin
        // at once through the inertia.
        b.applyTorque(ToBt(torque));
        break;
    case ForceMode::Impulse:
        b.applyTorqueImpulse(ToBt(torque));
        break;
    case ForceMode::VelocityChange:
        b.setAngularVelocity(b.getAngularVelocity() + ToBt(torque) * b.getAngularFactor());
        break;
    }
}

bool BulletPhysicsWorld::IsSleeping(const Rigidbody& body) const
{
    return Simulated(body).getActivationState() == ISLAND_SLEEPING;
}

void BulletPhysicsWorld::WakeUp(Rigidbody& body)
{
    Simulated(body).activate(true);
}

// ---------------------------------------------------------------------------------------------------------
// Queries

bool BulletPhysicsWorld::Accepts(const btCollisionObject& object, LayerMask mask, QueryTriggers triggers)
{
    // The user index says what the pointer may be cast to. A body answers with its own layer for
    // all its parts, which share its object; parts and parked objects fall to the default and are
    // refused.
    switch (object.getUserIndex())
    {
    case StaticObject:
        return mask.Contains(
            LayerOf(*static_cast<const PhysicsColliderState*>(object.getUserPointer())->Owner));
    case TriggerObject:
        return triggers == QueryTriggers::Collide &&
               mask.Contains(
                   LayerOf(*static_cast<const PhysicsColliderState*>(object.getUserPointer())->Owner));
    case BodyObject:
        return mask.Contains(LayerOf(*static_cast<const PhysicsBodyState*>(object.getUserPointer())->Owner));
    default:
        return false;
    }
}

// Goes from what the broadphase knows to the colliders behind it, calling f with each collider's
// state and the object that carries its shape and pose. Parked objects yield nothing.
template <class F>
void BulletPhysicsWorld::ForEachPart(const btCollisionObject& candidate, F&& f)
{
    switch (candidate.getUserIndex())
    {
    case StaticObject:
    case TriggerObject:
    {
        auto* s = static_cast<PhysicsColliderState*>(candidate.getUserPointer());
        f(*s, *s->Object);
        break;
    }
    case BodyObject:
        // The list also holds triggers on the body's object. They are found by themselves, so
        // visiting them here would report them twice.
        for (PhysicsColliderState* s : static_cast<PhysicsBodyState*>(candidate.getUserPointer())->Colliders)
            if (s->Mode == ColliderMode::BodyPart)
                f(*s, *s->Object);
        break;
    default:
        break;
    }
}

bool BulletPhysicsWorld::Touches(btCollisionObject& a, btCollisionObject& b)
{
    // Runs the exact test on these two at their present poses. Neither has to be in the world, so
    // it works for the query sphere and for body parts.
    TouchCallback touch;
    _world->contactPairTest(&a, &b, touch);
    return touch.Touching;
}

int BulletPhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results,
                                      LayerMask mask, QueryTriggers triggers)
{
    if (!IsFinite(center))
        throw std::invalid_argument("Physics::OverlapSphere: the center must be finite, got " +
                                    Describe(center));
    if (!std::isfinite(radius) || radius < 0)
        throw std::invalid_argument(
            "Physics::OverlapSphere: the radius must be finite and not negative, got " +
            std::to_string(radius));
    // Comes before the candidates are gathered, both to see the latest poses and because the sync
    // may use the same list.
    SyncAll();
    _querySphere->setUnscaledRadius(radius);
    _queryObject->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    _candidates.clear();
    CandidateCollector collect(_candidates);
    _broadphase->aabbTest(ToBt(center - glm::vec3(radius)), ToBt(center + glm::vec3(radius)), collect);
    // Triggers in the trees are not in the broadphase, so they are added from there when the
    // caller wants triggers at all.
    if (triggers == QueryTriggers::Collide)
        FindApart(btDbvtVolume::FromMM(ToBt(center - glm::vec3(radius)), ToBt(center + glm::vec3(radius))),
                  mask.Value(), _candidates);
    _hits.clear();
    for (const btCollisionObject* candidate : _candidates)
        if (Accepts(*candidate, mask, triggers))
            ForEachPart(*candidate, [&](PhysicsColliderState& s, btCollisionObject& object) {
                if (Touches(*_queryObject, object))
                    _hits.push_back(&s);
            });
    // The trees return candidates in an order that depends on their history; sorting by slot gives
    // the same result for the same scene.
    std::sort(_hits.begin(), _hits.end(),
              [](const PhysicsColliderState* a, const PhysicsColliderState* b) { return a->Slot < b->Slot; });
    // With five hits and room for three, the three lowest slots are returned and the rest are left
    // out without notice.
    const std::size_t count = std::min(_hits.size(), results.size());
    for (std::size_t i = 0; i < count; ++i)
        results[i] = _hits[i]->Owner;
    return static_cast<int>(count);
}

bool BulletPhysicsWorld::SolidBounds(LayerMask mask, Bounds& bounds)
{
    SyncAll();
    bool any = false;
    for (const auto& owned : _colliders)
    {
        const PhysicsColliderState& s = *owned;
        if (s.Mode == ColliderMode::Inert || s.Mode == ColliderMode::Trigger ||
            !mask.Contains(LayerOf(*s.Owner)))
            continue;
        btVector3 lo;
        btVector3 hi;
        // A part is placed from its body here, which is the same product PlaceParts stores in the
        // part's object.
        const btTransform pose = s.Mode == ColliderMode::BodyPart
                                     ? s.Body->Body->getWorldTransform() * s.Local
                                     : s.Object->getWorldTransform();
        s.Shape->getAabb(pose, lo, hi);
        // The first collider replaces whatever the caller passed in, and later ones widen it. When
        // nothing matches, bounds stays untouched and the result is false.
        bounds.Min = any ? glm::min(bounds.Min, ToGlm(lo)) : ToGlm(lo);
        bounds.Max = any ? glm::max(bounds.Max, ToGlm(hi)) : ToGlm(hi);
        any = true;
    }
    return any;
}

bool BulletPhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                 RaycastHit& hit, LayerMask mask, QueryTriggers triggers)
{
    if (!IsFinite(origin))
        throw std::invalid_argument("Physics::Raycast: the origin must be finite, got " + Describe(origin));
    const float length = glm::length(direction);
    // The negated comparison also catches a NaN length, and the last test a direction so long that
    // its length overflows. An infinite maxDistance, in contrast, is allowed and handled below.
    if (!IsFinite(direction) || !(length > 0) || !std::isfinite(length))
        throw std::invalid_argument("Physics::Raycast: the direction must be finite and not zero, got " +
                                    Describe(direction));
    if (std::isnan(maxDistance) || maxDistance < 0)
        throw std::invalid_argument("Physics::Raycast: maxDistance must not be negative, got " +
                                    std::to_string(maxDistance));
    SyncAll();
    const glm::vec3 unit = direction / length;
    float reach = maxDistance;
    if (!std::isfinite(reach))
    {
        // No collider lies beyond the broadphase's bounds: a longer ray would only lose precision.
        btVector3 lo;
        btVector3 hi;
        _broadphase->getBroadphaseAabb(lo, hi);
        for (const btDbvt& tree : _apartTrees)
            if (tree.m_root)
            {
                lo.setMin(tree.m_root->volume.Mins());
                hi.setMax(tree.m_root->volume.Maxs());
            }
        // The farther of the two faces on each axis, so its length reaches past every corner of
        // the bounds. From (0, 0, 0) with bounds (-10, 0, -5) to (4, 3, 5), far is (10, 3, 5),
        // about 11.6 long, and the ray reaches 12.6.
        const glm::vec3 far = glm::max(glm::abs(origin - ToGlm(lo)), glm::abs(ToGlm(hi) - origin));
        reach = glm::length(far) + 1.0f;
    }
    if (reach <= 0)
        return false;
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + unit * reach);
    // Both passes share this callback, so a trigger from the trees counts only when it is nearer
    // than what the world's ray test found.
    ClosestRay ray(mask, triggers);
    _world->rayTest(from, to, ray);
    if (triggers == QueryTriggers::Collide && (mask.Value() & _apartLayers) != 0)
    {
        // The box around the ray from end to end picks the leaves worth testing; setMin and setMax
        // sort the corners for a ray that runs in a negative direction.
        btVector3 lo = from;
        btVector3 hi = from;
        lo.setMin(to);
        hi.setMax(to);
        _candidates.clear();
        FindApart(btDbvtVolume::FromMM(lo, hi), mask.Value(), _candidates);
        const btTransform start(btQuaternion::getIdentity(), from);
        const btTransform end(btQuaternion::getIdentity(), to);
        for (const btCollisionObject* candidate : _candidates)
            if (Accepts(*candidate, mask, triggers))
                btCollisionWorld::rayTestSingle(start, end, const_cast<btCollisionObject*>(candidate),
                                                candidate->getCollisionShape(),
                                                candidate->getWorldTransform(), ray);
    }
    if (!ray.hasHit())
        return false;
    const PhysicsColliderState* s = nullptr;
    const btCollisionObject& object = *ray.m_collisionObject;
    if (object.getUserIndex() == BodyObject)
    {
        // A body's user pointer leads to the body, but the caller wants the collider that was hit,
        // so it is looked up through the shape.
        const btCollisionShape& shape = *object.getCollisionShape();
        if (!shape.isCompound())
            s = static_cast<const PhysicsColliderState*>(shape.getUserPointer()); // a one-part body
        else
        {
            const auto& compound = static_cast<const btCompoundShape&>(shape);
            if (ray.Child < 0 || ray.Child >= compound.getNumChildShapes())
                return false;
            s = static_cast<const PhysicsColliderState*>(compound.getChildShape(ray.Child)->getUserPointer());
        }
    }
    else
        s = static_cast<const PhysicsColliderState*>(object.getUserPointer());
    // The fraction is relative to the ray actually cast: 0.25 of a reach of 20 is a distance of 5.
    const float distance = ray.m_closestHitFraction * reach;
    hit.Point = origin + unit * distance;
    hit.Normal = glm::normalize(ToGlm(ray.Normal));
    hit.Distance = distance;
    hit.Collider = s->Owner;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Triggers

void BulletPhysicsWorld::DetectTriggers()
{
    // The ghosts' lists hold every object whose (padded) bounds overlap; the exact test decides.
    _newPairs.clear();
    // Triggers in the trees do not search the broadphase one by one. Their boxes are joined into
    // one for each layer, and DetectApart searches once with that.
    std::array<btDbvtVolume, ProjectSettings::LayerCount> apartBounds;
    std::uint32_t apartPresent = 0; // layers kept apart with a trigger in play, whose bounds are above
    for (auto& owned : _colliders)
    {
        PhysicsColliderState& trigger = *owned;
        if (trigger.Mode != ColliderMode::Trigger)
            continue;
        // A layer may have changed since the pair was made: the matrix is asked again before the exact test.
        NoteLayer(trigger, LayerOf(*trigger.Owner));
        if (trigger.Leaf)
        {
            const btDbvtVolume box = TriggerBox(trigger);
            const auto layer = static_cast<std::size_t>(trigger.ApartLayer);
            if (apartPresent >> layer & 1u)
                Merge(apartBounds[layer], box, apartBounds[layer]);
            else
                apartBounds[layer] = box;
            apartPresent |= 1u << layer;
            // Meetings between two layers kept apart are in neither the ghosts' lists nor
            // DetectApart's search, so they are looked for here.
            DetectAcrossApartLayers(trigger, box);
            continue;
        }
        const auto& ghost = static_cast<const btGhostObject&>(*trigger.Object);
        for (int i = 0; i < ghost.getNumOverlappingObjects(); ++i)
            ForEachPart(*ghost.getOverlappingObject(i),
                        [&](PhysicsColliderState& other, btCollisionObject& object) {
                            TestTriggerPair(trigger, other, object);
                        });
    }
    for (std::uint32_t bits = apartPresent; bits != 0; bits &= bits - 1)
    {
        const int layer = std::countr_zero(bits);
        DetectApart(layer, apartBounds[static_cast<std::size_t>(layer)]);
    }
    // Raised after all tests, so every pair of this pass is judged against the same number.
    ++_triggerPasses;
    // TouchedAtLastPass and the walk below both need this order.
    std::sort(_newPairs.begin(), _newPairs.end(), BySlots);

    // Entered: overlapping now, not at the last step.
    _events.clear();
    // Both lists are sorted, so one walk finds what is new. With (1, 4) and (2, 7) before and (1,
    // 4), (2, 5) and (2, 7) now, just (2, 5) makes an event.
    auto old = _pairs.begin();
    for (const TriggerPair& p : _newPairs)
    {
        while (old != _pairs.end() && BySlots(*old, p))
            ++old;
        // Neither sorts before the other, so the pair was already there at the last step.
        if (old != _pairs.end() && !BySlots(p, *old))
            continue;
        _events.push_back({p.TriggerSlot, p.OtherSlot, Handle<Collider>(p.Trigger->Owner),
                           Handle<Collider>(p.Other->Owner)});
        // A collider on a body hears of the trigger it enters, so the same meeting is sent the
        // other way as well.
        if (p.Other->Body)
            _events.push_back({p.OtherSlot, p.TriggerSlot, Handle<Collider>(p.Other->Owner),
                               Handle<Collider>(p.Trigger->Owner)});
    }
    // This pass becomes the last one for the next step, and the swap keeps the room of both lists.
    _pairs.swap(_newPairs);

    const auto eventOrder = [](const TriggerEvent& a, const TriggerEvent& b) {
        return a.ReceiverSlot != b.ReceiverSlot ? a.ReceiverSlot < b.ReceiverSlot : a.OtherSlot < b.OtherSlot;
    };
    // Handlers then run in slot order whatever order the pairs were found in. It also puts equal
    // events side by side, without which the removal below would miss some.
    std::sort(_events.begin(), _events.end(), eventOrder);
    // Two triggers on bodies hear each other through both rules; each hears it once.
    _events.erase(std::unique(_events.begin(), _events.end(),
                              [](const TriggerEvent& a, const TriggerEvent& b) {
                                  return a.ReceiverSlot == b.ReceiverSlot && a.OtherSlot == b.OtherSlot;
                              }),
                  _events.end());
}

void BulletPhysicsWorld::DetectApart(int layer, const btDbvtVolume& bounds)
{
    // One look into the broadphase for the bounds of all the layer's triggers; each object found there is
    // paired with the triggers of the layer its own bounds overlap. A trigger in the broadphase cannot see
    // them there, so it is tested from its side too.
    _triggerCandidates.clear();
    CandidateCollector collect(_triggerCandidates);
    _broadphase->aabbTest(bounds.Mins(), bounds.Maxs(), collect);
    const btDbvt& tree = _apartTrees[static_cast<std::size_t>(layer)];
    for (const btCollisionObject* candidate : _triggerCandidates)
    {
        const btBroadphaseProxy* proxy = candidate->getBroadphaseHandle();
        if (!proxy || candidate->getUserIndex() == ParkedObject)
            continue;
        _apartHits.clear();
        LeafCollector leaves(_apartHits);
        // Searches with the box the broadphase holds for the object. For a body it encloses all
        // the parts, so the exact test has to settle which of them touches.
        tree.collideTV(tree.m_root, btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax), leaves);
        for (const btCollisionObject* leaf : _apartHits)
        {
            if (leaf->getUserIndex() != TriggerObject)
                continue; // parked
            auto& trigger = *static_cast<PhysicsColliderState*>(leaf->getUserPointer());
            ForEachPart(*candidate, [&](PhysicsColliderState& other, btCollisionObject& object) {
                TestTriggerPair(trigger, other, object);
                if (other.Mode == ColliderMode::Trigger)
                    TestTriggerPair(other, trigger, *trigger.Object);
            });
        }
    }
}

void BulletPhysicsWorld::DetectAcrossApartLayers(PhysicsColliderState& trigger, const btDbvtVolume& box)
{
    // Triggers of the other layers kept apart that this one's layer meets; each of them finds this one too.
    const std::uint32_t others =
        _layerFilter->Meets[static_cast<std::size_t>(trigger.ApartLayer)] & _apartLayers;
    // The trigger's own layer cannot be among them, because a layer kept apart does not meet
    // itself.
    if (others == 0)
        return;
    _triggerCandidates.clear();
    FindApart(box, others, _triggerCandidates);
    for (const btCollisionObject* candidate : _triggerCandidates)
        ForEachPart(*candidate, [&](PhysicsColliderState& other, btCollisionObject& object) {
            TestTriggerPair(trigger, other, object);
        });
}

void BulletPhysicsWorld::TestTriggerPair(PhysicsColliderState& trigger, PhysicsColliderState& other,
                                         btCollisionObject& object)
{
    const SceneObject& self = trigger.Owner->GetSceneObject();
    const SceneObject& owner = other.Owner->GetSceneObject();
    // Colliders on one object do not trigger each other.
    if (&owner == &self)
        return;
    // Both layers are noted before the matrix is asked: a changed one marks its collider, and the
    // shortcut below is then not taken for it.
    NoteLayer(trigger, self.Layer());
    NoteLayer(other, owner.Layer());
    if (!_layerFilter->Meet(trigger.Layer, other.Layer))
        return;
    // When neither side has changed since the last pass, the last answer still holds and the
    // costly exact test is skipped. For triggers lying among statics that is the case step after
    // step.
    const bool resting = trigger.ChangedAt <= _triggerPasses && other.ChangedAt <= _triggerPasses;
    if (resting ? TouchedAtLastPass(trigger, other) : Touches(*trigger.Object, object))
        _newPairs.push_back({trigger.Slot, other.Slot, &trigger, &other});
}

bool BulletPhysicsWorld::TouchedAtLastPass(const PhysicsColliderState& trigger,
                                           const PhysicsColliderState& other) const
{
    // The order goes by the slots, so the key can do without the two states.
    const TriggerPair key{trigger.Slot, other.Slot, nullptr, nullptr};
    const auto found = std::lower_bound(_pairs.begin(), _pairs.end(), key, BySlots);
    // The states are compared as well, so that equal slots alone do not pass for the same pair.
    // _pairs still holds the last pass here, as the swap comes after all tests.
    return found != _pairs.end() && found->Trigger == &trigger && found->Other == &other;
}

void BulletPhysicsWorld::NoteLayer(PhysicsColliderState& s, int layer)
{
    if (layer == s.Layer)
        return;
    s.Layer = layer;
    Changed(s); // pairs the matrix kept apart may meet now, and the other way round
}

void BulletPhysicsWorld::DeliverTriggerEvents()
{
    // Handlers may enable, disable or destroy colliders: the list is read by index, its entries by handle.
    for (std::size_t i = 0; i < _events.size(); ++i)
    {
        Collider* receiver = _events[i].Receiver.Get();
        Collider* other = _events[i].Other.Get();
        // Asked again for every event, because a handler called a moment ago may have disabled
        // either side after the events were gathered.
        if (receiver && other && receiver->IsActiveAndEnabled() && other->IsActiveAndEnabled())
            receiver->OnTriggerEnter().Fire(other);
    }
    _events.clear();
}

} // namespace Engine
