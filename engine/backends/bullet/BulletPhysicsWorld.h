// BulletPhysicsWorld: the physics world on the Bullet library (see engine/physics/PhysicsWorld.h).
//
// Representation:
//   - a static collider is a btCollisionObject with its own shape, placed at the object's pose and Center;
//   - a trigger is a btGhostObject (no contact response); a ghost pair callback on the broadphase keeps the
//     list of objects whose bounds overlap it;
//   - a Rigidbody is a btRigidBody whose shape is a compound of its object's solid colliders. Each of those
//     colliders also keeps a stand-in btCollisionObject (outside the world) at its place on the body, so
//     queries and triggers test colliders one by one.
//
// Layers: pairs of layers the project says never meet (ProjectSettings "ignoredLayerPairs") are filtered
// out in the broadphase (no contacts, no trigger candidates) and again before each exact trigger test. Each
// Bullet object carries its object's layer (its second user index, kept up to date through the transform's
// watchers), so the broadphase filter reads it without following pointers.
//
// Triggers of a layer that never meets itself (the links of a coil, packed one over the other) are kept out
// of the broadphase, each in a tree of its layer: the broadphase would walk every overlapping pair of them as
// they move only for its filter to drop each pair. At each trigger pass the broadphase is asked once per such
// layer for what lies in the bounds of all its triggers, and each object found is paired with the layer's
// triggers its bounds overlap (a trigger among them tests them from its side too); such triggers look for
// each other in the trees of the other such layers their layer meets. Queries look in the trees as well.
//
// Exactness: boxes have no collision margin (a margin would round their edges and corners for narrow-phase
// tests; spheres and capsules are exact by construction). Contact tests report points at small positive
// distances too, so a pair touches only when a reported distance is zero or less. Broadphase bounds are
// padded, which only adds candidates.
//
// Disabled bodies: a body whose parts all left with it (a pooled object deactivated) is parked the same way,
// its shape, body and parts kept, its simulation stopped, and comes back as it was when its object returns.
// A body of exactly one part at its origin uses that part's shape itself, so the pairs it meets need no
// compound-shape algorithms (which allocate for every new pair).
//
// Disabled colliders: a static collider or trigger that leaves the world is parked rather than torn
// down: its object stays in the Bullet world with its bounds moved far away, marked so that no pair, query or
// trigger test sees it, and comes back as it was when its collider is enabled again (rebuilt only if its
// fields or its object's body changed meanwhile). A parked collider that is destroyed is let go at the next
// step.
//
// Transforms: each collider and body watches its object's transform (TransformWatcher) and joins a list of
// moved records at the first change after its pose was taken; before each step and each query only the
// records on those lists are updated, in the order of the world's lists. A collider's setters put its record
// on a list of changed records the same way; only those are compared with the fields they were built from, at
// the same times. Nothing allocates once the lists reach their size.
//
// Triggers: each record notes the trigger pass at which its pose or shape last changed; a pair of a trigger
// and a candidate neither of which changed since the last pass keeps that pass's result instead of being
// tested exactly again, so triggers at rest cost no narrow-phase test.
#pragma once

#include "engine/core/ProjectSettings.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <array>
#include <btBulletDynamicsCommon.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
struct BulletLayerFilter;

namespace detail {

struct PhysicsBodyState;

/// A collider's shape with its object's scale applied.
struct ScaledShape
{
    ColliderShape Shape = ColliderShape::Box;
    glm::vec3 HalfExtents{0}; // box
    float Radius = 0;         // sphere, capsule
    float Cylinder = 0;       // capsule: length of the straight part
    int Axis = 1;             // capsule
    glm::vec3 Offset{0};      // Center, scaled
};

enum class ColliderMode : std::uint8_t
{
    Inert,    // bad fields: in no world
    Static,   // a static object in the world
    Trigger,  // a ghost in the world
    BodyPart, // a part of its body's shape
    Pending   // a part of a parked body, enabled again before its body: it waits for the body's return
};

struct PhysicsColliderState final : TransformWatcher
{
    void TransformChanged() override;
    void LayerChanged(int layer) override;

    Collider* Owner = nullptr;
    PhysicsBodyState* Body = nullptr; // the body of the collider's object, when it has one in this world
    ColliderMode Mode = ColliderMode::Inert;
    std::unique_ptr<btCollisionShape> Shape;
    std::unique_ptr<btCollisionObject> Object;      // static object, ghost, or a body part's stand-in
    btTransform Local = btTransform::getIdentity(); // body part: pose in the body's frame
    // What the representation was built from:
    ColliderGeometry Geometry;
    glm::vec3 Center{0};
    bool Trigger = false;
    glm::mat4 World{1};
    ScaledShape Scaled;
    bool ErrorReported = false;
    std::uint32_t Slot = 0;
    std::size_t Index = 0; // in the world's collider list
    // Moves: the list this record joins when its transform changes, and whether it is on it.
    std::vector<PhysicsColliderState*>* MovedList = nullptr;
    bool Moved = false;
    bool FieldsChanged = false;  // on the world's list of records whose fields were set since their sync
    btDbvtNode* Leaf = nullptr;  // a trigger kept apart: its leaf in the tree of its layer
    int ApartLayer = -1;         // the layer of that tree
    std::uint64_t ChangedAt = 0; // the trigger pass before which its pose or shape last changed
    int Layer = -1;              // its object's layer at the last trigger pass that saw it
};

/// A body's fields as last applied.
struct BodySettings
{
    float Mass = 1;
    float Drag = 0;
    float AngularDrag = 0;
    bool UseGravity = true;
    bool Kinematic = false;
    bool FreezeX = false;
    bool FreezeY = false;
    bool FreezeZ = false;

    friend bool operator==(const BodySettings&, const BodySettings&) = default;
};

struct PhysicsBodyState final : TransformWatcher
{
    void TransformChanged() override;
    void LayerChanged(int layer) override;

    Rigidbody* Owner = nullptr;
    std::unique_ptr<btCompoundShape> Shape; // several parts, or one away from the body's origin
    std::unique_ptr<btRigidBody> Body;
    std::vector<PhysicsColliderState*> Colliders;               // on the same object: body parts and triggers
    std::vector<PhysicsColliderState*> Built;                   // the parts the body's shape is made of
    std::vector<std::unique_ptr<PhysicsColliderState>> Retired; // parts left since, still in that shape
    bool ShapeStale = false; // parts left: the shape is made again before the next step or query
    BodySettings Settings;   // as applied
    BodySettings Seen;       // the fields as last read, bad values included
    glm::mat4 World{1};      // the object's matrix at the last pose exchange
    btTransform Pose = btTransform::getIdentity();       // the body's pose at the last exchange
    std::size_t Index = 0;                               // in the world's body list
    std::vector<PhysicsBodyState*>* MovedList = nullptr; // joined when its transform changes
    bool Moved = false;
};

} // namespace detail

class BulletPhysicsWorld final : public PhysicsWorld
{
public:
    explicit BulletPhysicsWorld(FrameHooks& hooks);
    ~BulletPhysicsWorld() override;
    BulletPhysicsWorld(const BulletPhysicsWorld&) = delete;
    BulletPhysicsWorld& operator=(const BulletPhysicsWorld&) = delete;

    void Step(float dt) override;
    glm::vec3 Gravity() const override { return _gravity; }
    void SetGravity(const glm::vec3& gravity) override;

    int OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results, LayerMask mask,
                      QueryTriggers triggers) override;
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                 LayerMask mask, QueryTriggers triggers) override;
    bool SolidBounds(LayerMask mask, Bounds& bounds) override;

    void Add(Collider& collider) override;
    void Remove(Collider& collider) override;
    void Add(Rigidbody& body) override;
    void Remove(Rigidbody& body) override;
    void FieldsChanged(Collider& collider) override;

    glm::vec3 Velocity(const Rigidbody& body) const override;
    void SetVelocity(Rigidbody& body, const glm::vec3& velocity) override;
    glm::vec3 AngularVelocity(const Rigidbody& body) const override;
    void SetAngularVelocity(Rigidbody& body, const glm::vec3& velocity) override;
    void AddForce(Rigidbody& body, const glm::vec3& force, ForceMode mode) override;
    void AddTorque(Rigidbody& body, const glm::vec3& torque, ForceMode mode) override;
    bool IsSleeping(const Rigidbody& body) const override;
    void WakeUp(Rigidbody& body) override;

    std::size_t ColliderCount() const override { return _colliders.size(); }
    std::size_t BodyCount() const override { return _bodies.size(); }

    /// Whether a query with `mask` and `triggers` sees `object` (a static object, ghost or body).
    static bool Accepts(const btCollisionObject& object, LayerMask mask, QueryTriggers triggers);

private:
    struct TriggerPair
    {
        std::uint32_t TriggerSlot;
        std::uint32_t OtherSlot;
        detail::PhysicsColliderState* Trigger;
        detail::PhysicsColliderState* Other;
    };
    struct ParkedCollider
    {
        Handle<Engine::Collider> Owner;
        std::unique_ptr<detail::PhysicsColliderState> State;
    };
    struct ParkedBody
    {
        Handle<Rigidbody> Owner;
        std::unique_ptr<detail::PhysicsBodyState> State;
    };
    struct TriggerEvent
    {
        std::uint32_t ReceiverSlot;
        std::uint32_t OtherSlot;
        Handle<Collider> Receiver;
        Handle<Collider> Other;
    };

    // colliders
    std::unique_ptr<detail::PhysicsColliderState> Unpark(const Collider& collider);
    void Park(std::unique_ptr<detail::PhysicsColliderState> owned);
    void Return(detail::PhysicsColliderState& s);
    void ReleaseParked();
    void Build(detail::PhysicsColliderState& s, bool rebuildBody);
    void Tear(detail::PhysicsColliderState& s, bool rebuildBody);
    void SyncCollider(detail::PhysicsColliderState& s);
    bool SyncFields(detail::PhysicsColliderState& s);
    void NoteFieldsChanged(detail::PhysicsColliderState& s);
    void SyncChangedFields();
    void SyncPose(detail::PhysicsColliderState& s);
    void Watch(detail::PhysicsColliderState& s);
    void Unwatch(detail::PhysicsColliderState& s);
    void Changed(detail::PhysicsColliderState& s) noexcept { s.ChangedAt = _triggerPasses + 1; }
    void PlaceInWorld(detail::PhysicsColliderState& s);
    bool KeepsApart(int layer) const noexcept;
    void AddTrigger(detail::PhysicsColliderState& s);
    void RemoveTrigger(detail::PhysicsColliderState& s);
    void Rehome(detail::PhysicsColliderState& s);
    void FindApart(const btDbvtVolume& box, std::uint32_t layers, std::vector<const btCollisionObject*>& out);
    void PurgePairs(const detail::PhysicsColliderState& s);
    void WakeBodiesNear(const btCollisionObject& object);
    // bodies
    void RebuildBody(detail::PhysicsBodyState& b);
    void MarkStale(detail::PhysicsBodyState& b);
    void RefreshStaleBodies();
    void ParkBody(Rigidbody& owner, std::unique_ptr<detail::PhysicsBodyState> owned);
    bool ResumeBody(Rigidbody& owner);
    std::unique_ptr<detail::PhysicsColliderState> TakeRetiredPart(const Collider& collider);
    void ReleaseParkedBody(std::size_t index);
    void ResolvePending();
    void ApplySettings(detail::PhysicsBodyState& b);
    void ApplyDamping(detail::PhysicsBodyState& b);
    void ApplyGravity(detail::PhysicsBodyState& b);
    void SyncBody(detail::PhysicsBodyState& b);
    void Watch(detail::PhysicsBodyState& b);
    void Unwatch(detail::PhysicsBodyState& b);
    void PlaceParts(detail::PhysicsBodyState& b);
    detail::PhysicsBodyState* BodyOf(const SceneObject& object) const;
    btRigidBody& Simulated(const Rigidbody& body) const;
    // passes
    void SyncAll();
    void WriteBack();
    void DetectTriggers();
    void DetectApart(int layer, const btDbvtVolume& bounds);
    void DetectAcrossApartLayers(detail::PhysicsColliderState& trigger, const btDbvtVolume& box);
    void TestTriggerPair(detail::PhysicsColliderState& trigger, detail::PhysicsColliderState& other,
                         btCollisionObject& object);
    bool TouchedAtLastPass(const detail::PhysicsColliderState& trigger,
                           const detail::PhysicsColliderState& other) const;
    void NoteLayer(detail::PhysicsColliderState& s, int layer);
    static bool BySlots(const TriggerPair& a, const TriggerPair& b) noexcept
    {
        return a.TriggerSlot != b.TriggerSlot ? a.TriggerSlot < b.TriggerSlot : a.OtherSlot < b.OtherSlot;
    }
    void DeliverTriggerEvents();
    bool Touches(btCollisionObject& a, btCollisionObject& b);
    template <class F>
    void ForEachPart(const btCollisionObject& candidate, F&& f);

    FrameHooks* _hooks;
    std::unique_ptr<btDefaultCollisionConfiguration> _configuration;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btGhostPairCallback> _ghostPairs;
    std::unique_ptr<BulletLayerFilter> _layerFilter; // before the broadphase, which calls it
    std::unique_ptr<btDbvtBroadphase> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;
    std::unique_ptr<btSphereShape> _querySphere;
    std::unique_ptr<btCollisionObject> _queryObject;
    std::uint32_t _apartLayers = 0; // layers that never meet themselves: their triggers are kept apart
    std::array<btDbvt, ProjectSettings::LayerCount> _apartTrees;

    std::vector<std::unique_ptr<detail::PhysicsColliderState>> _colliders;
    std::vector<std::unique_ptr<detail::PhysicsBodyState>> _bodies;
    std::vector<ParkedCollider> _parked;   // disabled static colliders and triggers, in the world far away
    std::vector<ParkedBody> _parkedBodies; // disabled bodies with their parts, in the world far away
    std::vector<detail::PhysicsBodyState*> _staleBodies;
    std::size_t _pendingParts = 0;                              // colliders waiting for their parked body
    std::vector<detail::PhysicsColliderState*> _movedColliders; // transforms changed since their last sync
    std::vector<detail::PhysicsBodyState*> _movedBodies;
    // Records whose fields were set since their last sync.
    std::vector<detail::PhysicsColliderState*> _changedColliders;
    std::uint64_t _triggerPasses = 0; // trigger passes run
    glm::vec3 _gravity{0, -9.81f, 0};
    float _dampingDt;

    // Scratch lists kept between calls, so queries and steps do not allocate once they reach their size.
    std::vector<const btCollisionObject*> _candidates;
    std::vector<const btCollisionObject*> _triggerCandidates;
    std::vector<const btCollisionObject*> _apartHits;
    std::vector<detail::PhysicsColliderState*> _hits;
    std::vector<TriggerPair> _pairs; // overlaps found at the last step, by slots
    std::vector<TriggerPair> _newPairs;
    std::vector<TriggerEvent> _events;
};

/// A Bullet world for an Application, stepping through `hooks.SimulatePhysics` (Bullet::Install()).
std::unique_ptr<PhysicsWorld> CreateBulletPhysicsWorld(FrameHooks& hooks);

} // namespace Engine
