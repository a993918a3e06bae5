// Link count and explosion: pickups fill the coil from its spares, removals throw rings off it, the
// explosion bursts every link into a ring and loses the round a second later; the rings are real bodies
// that fall onto the steps and go back to the pool on their own.
#include "engine/core/AssetDatabase.h"
#include "engine/core/Random.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/pool/ObjectPool.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/render/MeshRenderer.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CPoolTimedReturner.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/gameplay/geometry/CoilGeometry.h"
#include "game/gameplay/systems/ESTwirloExplosion.h"
#include "game/gameplay/systems/ESTwirloLinksCount.h"
#include "game/managers/MConfig.h"
#include "tests/support/EngineTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

using namespace Twirlo;
using Twirlo::Components::CPoolTimedReturner;
using Twirlo::Components::CTwirlo;
using Twirlo::Components::CTwirloLink;
using Twirlo::Systems::ESTwirloExplosion;
using Twirlo::Systems::ESTwirloLinksCount;

namespace {

// Length of one frame in seconds. It turns frame counts into time and a force into the speed
// gained in one frame: force / mass * Step.
constexpr float Step = 1.0f / 60.0f;
// The velocity checks divide by this mass, so it has to match the template;
// TheShippedCoilRingAndSceneAreWiredForRings compares the two.
constexpr float RingMass = 5.0f; // templates/fx/RingFx.json
constexpr float Gravity = 9.81f;

/// The shipped configs, materials and templates with MConfig, the pool "MainPool" and both link systems;
/// coils are written per test with the link counts it needs, their links two units apart at height 1.
class LinkCount : public ::testing::Test
{
protected:
    // Gives each test its own copy of the assets, which it may add to or overwrite without
    // changing the shipped ones. The application is made last, when its root folder is complete.
    LinkCount()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep tests that run at the same time out of each other's
        // folders.
        _root = std::filesystem::temp_directory_path() /
                ("twirlo-links-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // A run that was cut short may have left this folder behind, and copying onto existing
        // files would fail.
        std::filesystem::remove_all(_root);
        std::filesystem::create_directories(_root);
        const auto recursive = std::filesystem::copy_options::recursive;
        for (const char* dir : {"templates", "configs", "materials", "scenes", "audio", "sounds"})
            std::filesystem::copy(std::filesystem::path(TWIRLO_ASSETS_DIR) / dir, _root / dir, recursive);
        std::filesystem::copy(TWIRLO_ASSETS_DIR "/project.json", _root / "project.json");
        Write("templates/test/Managers.json", R"({"name": "Managers", "behaviours": [{"type": "MConfig",
            "fields": {"_devConfig": {"asset": "configs/Dev.json"}, "_coreConfig": {"asset": "configs/Core.json"},
                       "_levelsConfig": {"asset": "configs/Levels.json"}}}]})");
        // No stock of rings is stated for this pool, so the tests can count instances from the
        // first spawn.
        Write(
            "templates/test/Pool.json",
            R"({"name": "MainPool", "behaviours": [{"type": "Engine::ObjectPool", "fields": {"PoolName": "MainPool"}}]})");
        Engine::ApplicationDef def;
        def.AssetsRoot = _root;
        // On the virtual clock RunFrames moves game time by fixed steps and not by real time,
        // which lets tests name the exact frame of an event.
        def.VirtualClock = true;
        App = std::make_unique<Engine::Application>(def);
    }
    ~LinkCount() override
    {
        // Subscriptions go first: their callbacks refer to locals of the test body, which are gone
        // by now, so nothing fired during shutdown may reach them. The application then closes
        // before its files are deleted.
        _bag.Clear();
        App.reset();
        std::filesystem::remove_all(_root);
    }

    void Write(const std::string& path, const std::string& text)
    {
        // An output stream does not create folders, so a new path such as templates/test needs its
        // parent made first.
        std::filesystem::create_directories((_root / path).parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // anything loads it.
        std::ofstream(_root / path) << text;
    }

    /// MConfig, the pool and the two systems, before any coil (the order the main scene has them in).
    void PlaceGame()
    {
        Instantiate("templates/test/Managers.json");
        Instantiate("templates/test/Pool.json");
        Engine::SceneObject& systems = App->GetWorld().CreateObject("Systems");
        systems.AddBehaviour<ESTwirloExplosion>();
        systems.AddBehaviour<ESTwirloLinksCount>();
    }

    /// A registered coil with `active` starting and `inactive` spare links, authored Yellow.
    CTwirlo& Coil(int active, int inactive)
    {
        // Link i sits at x = 2 * i, with the starting links first. Coil(4, 3) puts these at 0, 2,
        // 4 and 6 and the spares at 8, 10 and 12.
        std::string links;
        for (int i = 0; i < active + inactive; ++i)
        {
            const std::string id = "l" + std::to_string(i);
            links += std::string(i ? "," : "") + R"({"name": "link)" + std::to_string(i) + R"(", "id": ")" +
                     id + R"(", "active": )" + (i < active ? "true" : "false") + R"(, "position": [)" +
                     std::to_string(2 * i) + R"(, 1, 0], "behaviours": [
                    {"type": "CTwirloLink", "fields": {"MaterialHolder": {"ref": ")" +
                     id + R"("}, "CurrentColor": "Yellow"}},
                    {"type": "Engine::MeshRenderer", "fields": {"Mesh": {"Shape": "Torus", "Radius": 0.3,
                        "TubeRadius": 0.045}, "Material": {"asset": "materials/LinkYellow.json"}}}]})";
        }
        // The counts are part of the file name, so coils of different sizes in one test do not
        // overwrite each other's template. Equal counts write the same text again.
        const std::string path =
            "templates/test/Coil" + std::to_string(active) + "_" + std::to_string(inactive) + ".json";
        Write(path, R"({"name": "Coil", "behaviours": [{"type": "CTwirlo", "fields": {"PerLinkHeight": 0.1,
                "End1": {"ref": "end1"}, "End2": {"ref": "end2"}, "LinksParent": {"ref": "links"}}}],
            "children": [{"name": "End1", "id": "end1", "position": [0, 1, 0]}, {"name": "End2", "id": "end2"},
                         {"name": "Links", "id": "links", "children": [)" +
                        links + "]}]}");
        CTwirlo& coil = *Instantiate(path).GetBehaviour<CTwirlo>();
        // A signal fired before the systems have subscribed would go unheard, so frames run until
        // Explode has a subscriber. This is an EXPECT because ASSERT needs a function that returns
        // void.
        EXPECT_TRUE(App->RunUntil([&] { return coil.Explode.SubscriberCount() > 0; }, 1.0))
            << "both systems take the coil on";
        return coil;
    }

    Engine::SceneObject& Instantiate(const std::string& path)
    {
        return App->Assets().Template(path).Instantiate(App->GetWorld());
    }

    // Reads the materials from the config directly, which gives the tests an expectation that does
    // not pass through the systems. The result is dereferenced, so the colour must have an entry
    // in Core.json.
    const Configs::LinkColorMaterials& Materials(LinkColor color)
    {
        return *App->Assets().LoadConfig<Configs::CoreConfig>("configs/Core.json")->MaterialsOf(color);
    }
    static const Engine::Material* MaterialOf(const Engine::SceneObject& o)
    {
        return o.GetBehaviour<Engine::MeshRenderer>()->GetMaterial();
    }

    // Needs PlaceGame, or a loaded scene with this pool, since the result of Find is dereferenced.
    Engine::ObjectPool& Pool() { return *Engine::ObjectPool::Find("MainPool"); }
    /// The spawned rings, in the order the pool first made them.
    std::vector<Engine::SceneObject*> Rings()
    {
        // A ring is recognised by its CPoolTimedReturner, so a test that counts rings must not
        // place another object with that component.
        std::vector<Engine::SceneObject*> rings;
        for (auto* returner : App->GetWorld().FindObjectsOfType<CPoolTimedReturner>())
            rings.push_back(&returner->GetSceneObject());
        return rings;
    }

    EngineTest::LogRecorder Logs;
    std::unique_ptr<Engine::Application> App;
    Engine::SubscriptionBag _bag;
    std::filesystem::path _root;
};

} // namespace

TEST_F(LinkCount, StartingLinksArePurpleInTheCoilAndSparesKeepTheirLook)
{
    PlaceGame();
    CTwirlo& coil = Coil(4, 2);
    for (CTwirloLink* link : coil.ActiveLinks)
    {
        // The links were authored Yellow, so Purple here shows that a system coloured them.
        EXPECT_EQ(link->CurrentColor, LinkColor::Purple);
        EXPECT_EQ(link->MaterialHolder->GetMaterial(), Materials(LinkColor::Purple).InTwirloMaterial);
        EXPECT_EQ(&link->MaterialHolder->GetSceneObject(), &link->GetSceneObject())
            << "authored by reference";
    }
    for (CTwirloLink* link : coil.InactiveLinks)
        EXPECT_EQ(link->CurrentColor, LinkColor::Yellow) << "spares are coloured when they join";
    EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(LinkCount, PickupsFillTheCoilFromItsSparesAndTheRestAreLost)
{
    PlaceGame();
    CTwirlo& coil = Coil(4, 3);
    // Copied before any pickup, because InactiveLinks is emptied as the links join.
    const std::vector<CTwirloLink*> spares = coil.InactiveLinks;
    std::vector<LinkColor> added;
    _bag.Add(coil.LinkAdded.Subscribe([&](LinkColor c) { added.push_back(c); }));

    const LinkColor colors[] = {LinkColor::Green, LinkColor::Blue, LinkColor::Yellow, LinkColor::Green,
                                LinkColor::Blue};
    // Five pickups meet three spares: the first three colours join in order and the last two find
    // none left.
    for (LinkColor c : colors)
        coil.AddConsumableLinkToFront.Fire(c);

    EXPECT_EQ(coil.ConsumableLinks, spares) << "the first spare first";
    EXPECT_TRUE(coil.InactiveLinks.empty());
    EXPECT_EQ(coil.ActiveLinks.size(), 7u);
    // Seven links of 0.1 each; the height follows the links that joined.
    EXPECT_FLOAT_EQ(coil.Height(), 0.7f);
    EXPECT_EQ(added, std::vector<LinkColor>(colors, colors + 3)) << "the two lost links announce nothing";
    for (std::size_t i = 0; i < spares.size(); ++i)
    {
        EXPECT_TRUE(spares[i]->GetSceneObject().ActiveSelf());
        EXPECT_EQ(spares[i]->CurrentColor, colors[i]);
        EXPECT_EQ(MaterialOf(spares[i]->GetSceneObject()), Materials(colors[i]).InTwirloMaterial);
    }
}

TEST_F(LinkCount, ANewLinkJoinsAtTheLeadEndAndLeads)
{
    PlaceGame();
    // When the coil is reversed, its lead end is the front of ActiveLinks instead of the back, so
    // a new link has to go in at the other end of the list.
    for (const bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed ? "reversed" : "not reversed");
        CTwirlo& coil = Coil(3, 2);
        coil.Reversed = reversed;
        const std::vector<CTwirloLink*> before = coil.ActiveLinks;
        CTwirloLink* spare = coil.InactiveLinks.front();
        coil.AddConsumableLinkToFront.Fire(LinkColor::Blue);

        ASSERT_EQ(coil.ActiveLinks.size(), 4u);
        EXPECT_EQ(reversed ? coil.ActiveLinks.front() : coil.ActiveLinks.back(), spare);
        EXPECT_EQ(coil.LeadLink(), spare);
        std::vector<CTwirloLink*> rest = coil.ActiveLinks;
        // With the new link taken out, the list must equal the old one, which shows that joining
        // did not reorder the others.
        std::erase(rest, spare);
        EXPECT_EQ(rest, before) << "the others keep their order";
    }
}

TEST_F(LinkCount, ARemovedLinkLeavesARingAndGoesBackBehindTheOtherSpares)
{
    PlaceGame();
    CTwirlo& coil = Coil(4, 3);
    const std::vector<CTwirloLink*> spares = coil.InactiveLinks; // s0, s1, s2
    std::vector<LinkColor> removed;
    _bag.Add(coil.LinkRemoved.Subscribe([&](LinkColor c) { removed.push_back(c); }));

    // With no consumable link the signal must do nothing at all: no ring, no announcement and no
    // starting link taken instead.
    coil.RemoveConsumableLink.Fire(); // none to remove
    EXPECT_EQ(Pool().SpawnedCount(), 0u);
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(coil.ActiveLinks.size(), 4u);

    coil.AddConsumableLinkToFront.Fire(LinkColor::Green);
    // Read before the removal, while the link is still part of the coil.
    const glm::vec3 where = spares[0]->Pos();
    coil.RemoveConsumableLink.Fire();

    EXPECT_FALSE(spares[0]->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(coil.ConsumableLinks.empty());
    EXPECT_EQ(coil.ActiveLinks.size(), 4u);
    // The spares work as a queue: s0 was taken from the front and returns to the back, which
    // leaves s1, s2, s0.
    EXPECT_EQ(coil.InactiveLinks, (std::vector<CTwirloLink*>{spares[1], spares[2], spares[0]}));
    EXPECT_EQ(removed, std::vector<LinkColor>{LinkColor::Green});
    const auto rings = Rings();
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]->GetTransform().Position(), where);
    EXPECT_EQ(rings[0]->GetTransform().Rotation(), glm::quat(1, 0, 0, 0)) << "no rotation";
    EXPECT_EQ(MaterialOf(*rings[0]), Materials(LinkColor::Green).NotInTwirloMaterial);

    for (int i = 0; i < 3; ++i)
        coil.AddConsumableLinkToFront.Fire(LinkColor::Blue);
    EXPECT_EQ(coil.ConsumableLinks, (std::vector<CTwirloLink*>{spares[1], spares[2], spares[0]}))
        << "a returned link is reused after the spares before it";
}

// The test makes the same random draws as the system from the same seed, then checks that the
// removal did what those draws say. Changing the number or order of draws in the removal breaks
// it.
TEST_F(LinkCount, ARemovalPicksAtRandomAndThrowsItsRingAlongDepthWithASpin)
{
    PlaceGame();
    using namespace Twirlo::Geometry;
    std::set<std::pair<bool, bool>> branches; // (+Z, about up)
    for (std::uint64_t seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CTwirlo& coil = Coil(2, 3);
        for (int i = 0; i < 3; ++i)
            coil.AddConsumableLinkToFront.Fire(LinkColor::Blue);
        // The draws the removal must make, in order: which link, which way along depth, which spin axis.
        Engine::Random::Seed(seed);
        // The draw is an index into the three consumable links. It has to come before the two
        // yes-or-no draws, as in the removal.
        CTwirloLink* expected = coil.ConsumableLinks[static_cast<std::size_t>(Engine::Random::Range(0, 3))];
        const bool towardsPlusZ = Engine::Random::Value() > 0.5f;
        const bool aboutUp = Engine::Random::Value() > 0.5f;
        branches.insert({towardsPlusZ, aboutUp});
        // Seeding again rewinds the sequence, so the removal receives the values just drawn above.
        Engine::Random::Seed(seed);
        coil.RemoveConsumableLink.Fire();
        // Seeding also resets the count, so 3 covers the removal alone.
        EXPECT_EQ(Engine::Random::DrawCount(), 3u);
        EXPECT_FALSE(expected->GetSceneObject().ActiveSelf()) << "the drawn link left";

        ASSERT_EQ(Rings().size(), 1u);
        Engine::SceneObject& ring = *Rings()[0];
        App->RunFrames(
            1); // the forces act over one step (drag works on the velocity the step starts with: 0)
        const auto* body = ring.GetBehaviour<Engine::Rigidbody>();
        const glm::vec3 v = body->Velocity();
        EXPECT_NEAR(v.z, (towardsPlusZ ? 1 : -1) * ESTwirloLinksCount::RingForce / RingMass * Step, 1e-4f);
        EXPECT_NEAR(v.x, 0.0f, 1e-4f);
        // One frame of gravity gives -9.81 / 60, about -0.16. The throw itself adds nothing
        // upwards.
        EXPECT_NEAR(v.y, -Gravity * Step, 1e-4f);
        const glm::vec3 w = body->AngularVelocity();
        const glm::vec3 axis = aboutUp ? Up : Right;
        EXPECT_GT(glm::dot(w, axis), 1.0f);
        // Taking away the part of the spin along the axis leaves what goes about other axes, which
        // must be nothing.
        EXPECT_NEAR(glm::length(w - glm::dot(w, axis) * axis), 0.0f, 1e-3f) << "spun about one axis";
        // Each seed starts clean: the old coil is gone, its ring is back in the pool for reuse,
        // and one frame lets the destruction take effect. Otherwise the next pass would find more
        // than one ring.
        App->GetWorld().Destroy(coil.GetSceneObject());
        Pool().Despawn(ring); // the next coil's ring spawns where this one is
        App->RunFrames(1);
    }
    // Two yes-or-no draws make four combinations; fewer would mean that a direction or an axis
    // went untested.
    EXPECT_EQ(branches.size(), 4u) << "the seeds reach every branch";
}

TEST_F(LinkCount, TwoExplodeFiringsBurstOnceAndLoseOnceOneSecondAfterTheFirst)
{
    PlaceGame();
    CTwirlo& coil = Coil(4, 2);
    std::vector<double> losses;
    _bag.Add(Events::LoseConditionReached.Subscribe([&] { losses.push_back(Engine::Time::Now()); }));

    const double explodedAt = Engine::Time::Now();
    coil.Explode.Fire();
    EXPECT_EQ(Rings().size(), 4u);
    for (CTwirloLink* link : coil.ActiveLinks)
        EXPECT_FALSE(link->GetSceneObject().ActiveSelf());
    // The second firing comes half a second in. If it restarted the delay, the loss would come at
    // frame 90 and not at frame 60.
    App->RunFrames(30);
    coil.Explode.Fire();
    EXPECT_EQ(Pool().SpawnedCount(), 4u) << "the second firing bursts nothing";
    // 30 + 29 frames are 59/60 of a second, one frame short of the delay; the next frame completes
    // it.
    App->RunFrames(29);
    EXPECT_TRUE(losses.empty()) << "not before a second of game time";
    App->RunFrames(1);
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_NEAR(losses[0] - explodedAt, ESTwirloExplosion::LoseDelay, 1e-5);
    // Two more seconds would show a second loss from the later firing.
    App->RunFrames(120);
    EXPECT_EQ(losses.size(), 1u);
    EXPECT_EQ(coil.ActiveLinks.size(), 4u) << "the lists stay as they are";
}

TEST_F(LinkCount, AnExplosionBurstsEveryActiveLinkAndEveryConsumableLinkAgain)
{
    PlaceGame();
    CTwirlo& coil = Coil(4, 2);
    coil.AddConsumableLinkToFront.Fire(LinkColor::Green);
    coil.AddConsumableLinkToFront.Fire(LinkColor::Blue);
    // One link is turned by 30 degrees, so a ring that ignored its link's rotation would be
    // noticed.
    coil.ActiveLinks[1]->GetTransform().SetRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1)));
    coil.Explode.Fire();

    const auto rings = Rings();
    // A picked-up link stands in both lists and so throws two rings: ActiveLinks holds 4 + 2 and
    // ConsumableLinks the same 2 again, 8 in all.
    ASSERT_EQ(rings.size(), 8u) << "4 + 2 from ActiveLinks, 2 more from ConsumableLinks";
    std::vector<CTwirloLink*> order = coil.ActiveLinks;
    order.insert(order.end(), coil.ConsumableLinks.begin(), coil.ConsumableLinks.end());
    for (std::size_t i = 0; i < rings.size(); ++i)
    {
        EXPECT_EQ(rings[i]->GetTransform().Position(), order[i]->Pos());
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared with 1 rather than the components.
        EXPECT_LT(1.0f - std::abs(glm::dot(rings[i]->GetTransform().Rotation(),
                                           order[i]->GetTransform().Rotation())),
                  1e-6f)
            << "the link's rotation";
        EXPECT_EQ(MaterialOf(*rings[i]), Materials(order[i]->CurrentColor).NotInTwirloMaterial);
    }
    EXPECT_EQ(coil.ConsumableLinks.size(), 2u);
}

TEST_F(LinkCount, ExplosionRingsFlyUpAndSidewaysWithADrawnStrength)
{
    PlaceGame();
    using namespace Twirlo::Geometry;
    CTwirlo& coil = Coil(4, 0); // links two units apart: their rings do not touch
    // Seeded after the coil is set up, so that draws made during setup cannot shift the sequence.
    Engine::Random::Seed(99);
    struct Draw
    {
        float R;
        bool PlusZ, AboutUp;
    };
    std::vector<Draw> draws;
    // Each ring takes its three draws together, strength, then direction, then axis, before the
    // next ring starts. Drawing all strengths first would give other values.
    for (int i = 0; i < 4; ++i)
    {
        const float r = Engine::Random::Range(150.0f, 300.0f);
        const bool plusZ = Engine::Random::Value() > 0.5f;
        draws.push_back({r, plusZ, Engine::Random::Value() > 0.5f});
    }
    Engine::Random::Seed(99);
    coil.Explode.Fire();
    App->RunFrames(1);

    const auto rings = Rings();
    ASSERT_EQ(rings.size(), 4u);
    for (std::size_t i = 0; i < rings.size(); ++i)
    {
        const auto* body = rings[i]->GetBehaviour<Engine::Rigidbody>();
        const glm::vec3 v = body->Velocity();
        const Draw& d = draws[i];
        // A strength of 150 gives 150 / 5 / 60 = 0.5 units per second after one frame, and 300
        // gives 1.0.
        EXPECT_NEAR(v.z, (d.PlusZ ? d.R : -d.R) / RingMass * Step, 1e-4f);
        // The same drawn strength also pushes upwards, with ExtraUpForce added and one frame of
        // gravity taken off.
        EXPECT_NEAR(v.y, ((d.R + ESTwirloExplosion::ExtraUpForce) / RingMass - Gravity) * Step, 1e-4f);
        const glm::vec3 axis = d.AboutUp ? Up : Right;
        const glm::vec3 w = body->AngularVelocity();
        EXPECT_GT(glm::dot(w, axis), 1.0f);
        EXPECT_NEAR(glm::length(w - glm::dot(w, axis) * axis), 0.0f, 1e-3f);
    }
}

TEST_F(LinkCount, AThrownRingFallsOntoTheStepBelowAndComesToRest)
{
    PlaceGame();
    CTwirlo& coil = Coil(2, 1); // the spare sits at (4, 1, 0)
    Engine::SceneObject& step = Instantiate("templates/level/Step.json");
    step.GetTransform().SetPosition({4, 0, 0}); // its top at y = 0.2
    coil.AddConsumableLinkToFront.Fire(LinkColor::Green);
    coil.RemoveConsumableLink.Fire();
    Engine::SceneObject& ring = *Rings().at(0);

    App->RunFrames(24); // 0.4 s: falling
    EXPECT_LT(ring.GetTransform().Position().y, 0.9f);
    App->RunFrames(96); // 2 s after the throw
    const glm::vec3 p = ring.GetTransform().Position();
    // A torus lying flat has its centre one tube radius above the surface: 0.2 + 0.045 = 0.245.
    EXPECT_NEAR(p.y, 0.2f + 0.045f, 0.01f) << "lying flat on the tread, not through it";
    // The absolute value accepts either face of the ring pointing up.
    EXPECT_GT(std::abs(ring.GetTransform().Up().y), 0.99f);
    EXPECT_LT(std::abs(p.z), 1.0f) << "still over the tread";
    EXPECT_NE(p.z, 0.0f) << "thrown along depth";
    EXPECT_LT(glm::length(ring.GetBehaviour<Engine::Rigidbody>()->Velocity()), 0.05f) << "at rest";
}

TEST_F(LinkCount, ARingGoesBackToThePoolAfterItsLifetimeEachTimeItIsSpawned)
{
    PlaceGame();
    const Engine::ObjectTemplate ring = App->Assets().Template("templates/fx/RingFx.json");
    // This first spawn is also the ring that round 0 waits for, which is why the loop spawns only
    // from round 1 on.
    const float lifetime = Pool().Spawn(ring).Owner().GetBehaviour<CPoolTimedReturner>()->Lifetime;
    ASSERT_GT(lifetime, 0.0f);
    // Rounded, because the division may come out just under a whole number and a plain cast would
    // then lose a frame.
    const int frames = static_cast<int>(std::lround(lifetime / Step));
    for (int round = 0; round < 2; ++round)
    {
        if (round)
            Pool().Spawn(ring, {0, 5, 0}, glm::quat(1, 0, 0, 0));
        // One frame before the end the ring must still be out. In round 1 this also shows that the
        // timer starts afresh for a reused instance.
        App->RunFrames(frames - 1);
        EXPECT_EQ(Pool().SpawnedCount(), 1u) << "round " << round;
        App->RunFrames(1);
        EXPECT_EQ(Pool().SpawnedCount(), 0u) << "round " << round;
        // If round 1 had made a new ring instead of reusing the first, two would be idle.
        EXPECT_EQ(Pool().IdleCount(ring), 1u) << "the same instance, reused";
    }

    // A ring made directly from the template has no place in the pool, so when its time is up the
    // pool reports it and it is destroyed. The extra frame below leaves time for that.
    const auto stray = Instantiate("templates/fx/RingFx.json").GetHandle(); // not from the pool
    App->RunFrames(frames + 1);
    EXPECT_FALSE(stray) << "destroyed";
    EXPECT_TRUE(Logs.Contains("was not spawned by pool 'MainPool'"));
}

TEST_F(LinkCount, MissingConfigurationIsReportedAndTheListsStillMove)
{
    // A RingFx that is not stated, and a colour with no materials.
    Write("configs/Core.json", R"({"type": "CoreConfig", "fields": {"LinkColorsMaterials": {
        "Purple": {"InTwirloMaterial": {"asset": "materials/LinkPurple.json"}}}}})");
    // Comes after the config is rewritten, so that the managers load the reduced version.
    PlaceGame();
    CTwirlo& coil = Coil(2, 1);
    coil.AddConsumableLinkToFront.Fire(LinkColor::Green);
    EXPECT_TRUE(Logs.Contains("CoreConfig.LinkColorsMaterials has no entry for Green"));
    EXPECT_EQ(coil.ConsumableLinks.size(), 1u);
    coil.RemoveConsumableLink.Fire();
    EXPECT_TRUE(Logs.Contains("CoreConfig.RingFx is not stated"));
    // The missing ring is only an effect: the link still leaves the coil and returns to the
    // spares.
    EXPECT_TRUE(coil.ConsumableLinks.empty());
    EXPECT_EQ(coil.InactiveLinks.size(), 1u);
}

// Leaves out PlaceGame, so the links stay as authored and the only MainPool is the one the scene
// brings.
TEST_F(LinkCount, TheShippedCoilRingAndSceneAreWiredForRings)
{
    const auto& core = *App->Assets().LoadConfig<Configs::CoreConfig>("configs/Core.json");
    ASSERT_EQ(core.RingFx.Path(), "templates/fx/RingFx.json");
    Engine::SceneObject& ring = core.RingFx.Instantiate(App->GetWorld());
    EXPECT_EQ(ring.GetBehaviour<Engine::MeshRenderer>()->Mesh().Shape, Engine::MeshShape::Torus);
    EXPECT_TRUE(ring.GetBehaviour<Engine::Rigidbody>()->UseGravity);
    EXPECT_NE(ring.GetBehaviour<Engine::Collider>(), nullptr);
    EXPECT_FLOAT_EQ(ring.GetBehaviour<Engine::Rigidbody>()->Mass, RingMass);

    CTwirlo& coil = *Instantiate("templates/level/Coil.json").GetBehaviour<CTwirlo>();
    // Starting and spare links are checked together, since a spare without its renderer would show
    // up only after a pickup.
    std::vector<CTwirloLink*> links = coil.ActiveLinks;
    links.insert(links.end(), coil.InactiveLinks.begin(), coil.InactiveLinks.end());
    ASSERT_EQ(links.size(), 24u);
    for (CTwirloLink* link : links)
    {
        ASSERT_TRUE(link->MaterialHolder) << link->Name();
        EXPECT_EQ(&link->MaterialHolder->GetSceneObject(), &link->GetSceneObject()) << link->Name();
        EXPECT_EQ(link->MaterialHolder->Mesh().Shape, Engine::MeshShape::Torus) << link->Name();
    }

    App->LoadSceneNow("MainScene");
    Engine::ObjectPool* pool = Engine::ObjectPool::Find("MainPool");
    ASSERT_NE(pool, nullptr);
    // An explosion throws a ring for each active link and a second one for each picked-up link, so
    // a full coil of 24 needs more than 24 rings.
    EXPECT_GE(pool->IdleCount(core.RingFx), 42u) << "enough for a full coil's explosion without growing";
}

TEST_F(LinkCount, AReturnerWithoutItsPoolOrWithoutALifetimeSaysSo)
{
    PlaceGame();
    const auto withReturner = [&](const char* pool, float lifetime) -> Engine::SceneObject& {
        Engine::SceneObject& o = App->GetWorld().CreateObject(pool);
        // The object is off while its fields are set, so the returner wakes with the given pool
        // and lifetime and not with its defaults.
        o.SetActive(false);
        auto& returner = o.AddBehaviour<CPoolTimedReturner>();
        returner.PoolName = pool;
        returner.Lifetime = lifetime;
        o.SetActive(true);
        return o;
    };
    const auto lost = withReturner("Nowhere", 1.0f).GetHandle();
    const auto forever = withReturner("MainPool", 0.0f).GetHandle();
    // No frame has run yet: a lifetime of zero is reported when the object is switched on.
    EXPECT_TRUE(Logs.Contains("Lifetime must be a number of seconds above zero"));
    // 61 frames are just over the one second that the first object lives.
    App->RunFrames(61);
    EXPECT_FALSE(lost) << "destroyed rather than left lying";
    EXPECT_TRUE(Logs.Contains("No pool named Nowhere; destroying Nowhere."));
    EXPECT_TRUE(forever) << "kept, never returned inside its own spawn";
}
