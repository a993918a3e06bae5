// Systems declared for automatic creation appear once the first scene has loaded, and only once.
#include "engine/core/AssetDatabase.h"
#include "framework/ecs/BaseSystem.h"
#include "framework/ecs/SystemDeclarations.h"
#include "framework/ecs/SystemsContainer.h"
#include "tests/support/EngineTestSupport.h"

#include <filesystem>
#include <fstream>

using namespace Engine;
using namespace Vantor::Core::ECS;

namespace AutoTests {
class ESAuto : public BaseSystem
{
};
class ESPlaced : public BaseSystem
{
};
// Cannot be instantiated because of its pure virtual method, yet is declared for automatic
// creation like the others, so the creation step has to pass over it.
class ESAbstractBase : public BaseSystem
{
public:
    virtual void Must() = 0;
};
} // namespace AutoTests

// The three declarations cover three outcomes: ESAuto is created, ESPlaced is already present in
// the first scene, and ESAbstractBase is skipped.
VANTOR_REGISTER_SYSTEM(AutoTests::ESAuto, Vantor::Core::ECS::BaseSystem, .RegisterAutomatically(2))
VANTOR_REGISTER_SYSTEM(AutoTests::ESPlaced, Vantor::Core::ECS::BaseSystem, .RegisterAutomatically(1))
VANTOR_REGISTER_SYSTEM(AutoTests::ESAbstractBase, Vantor::Core::ECS::BaseSystem, .RegisterAutomatically())

namespace {

class AutomaticRegistration : public ::testing::Test
{
protected:
    AutomaticRegistration()
    {
        // The process id keeps test processes running at the same time from overwriting or
        // deleting each other's files.
        _root = std::filesystem::temp_directory_path() / ("twirlo-auto-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_root / "scenes");
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before the application is built on them.
        std::ofstream(_root / "project.json") << R"({"scenes": ["First", "Second"]})";
        std::ofstream(_root / "scenes/First.json")
            << R"({"objects": [{"name": "placed", "behaviours": [{"type": "AutoTests::ESPlaced"}]}]})";
        std::ofstream(_root / "scenes/Second.json") << R"({"objects": []})";
        ApplicationDef def;
        def.AssetsRoot = _root;
        App = std::make_unique<Application>(def);
    }
    ~AutomaticRegistration() override
    {
        // The application is shut down before its asset folder is removed.
        App.reset();
        std::filesystem::remove_all(_root);
    }

    // Declared before App and therefore destroyed after it, so it can still record what shutting
    // down logs.
    EngineTest::LogRecorder Logs;
    std::unique_ptr<Application> App;

private:
    std::filesystem::path _root;
};

} // namespace

TEST_F(AutomaticRegistration, CreatedAfterTheFirstSceneOnceAndSurvivingSceneLoads)
{
    App->LoadSceneNow("First");
    auto* container = SystemsContainer::Instance();
    ASSERT_NE(container, nullptr);
    ASSERT_TRUE(container->CheckIfSystemCataloged(typeid(AutoTests::ESAuto)));
    EXPECT_EQ(&container->Find(typeid(AutoTests::ESAuto))->GetSceneObject(), &container->GetSceneObject());
    // The scene's own instance took the catalogue entry, so automatic creation found the class
    // present, logged that and added no second one.
    EXPECT_EQ(container->Find(typeid(AutoTests::ESPlaced))->GetSceneObject().Name(), "placed")
        << "the placed system was catalogued first";
    EXPECT_TRUE(Logs.Contains("System AutoTests::ESPlaced is already registered."));
    EXPECT_EQ(App->GetWorld().FindObjectsOfType<AutoTests::ESPlaced>().size(), 1u);
    EXPECT_FALSE(container->CheckIfSystemCataloged(typeid(AutoTests::ESAbstractBase)))
        << "abstract classes are skipped";

    App->RunFrames(2);
    App->LoadSceneNow("Second");
    // ESAuto shares the container's object and stays through the scene change, while ESPlaced
    // belonged to an object of the first scene.
    EXPECT_TRUE(container->CheckIfSystemCataloged(typeid(AutoTests::ESAuto)));
    EXPECT_FALSE(container->CheckIfSystemCataloged(typeid(AutoTests::ESPlaced))) << "it went with its scene";
    EXPECT_EQ(App->GetWorld().FindObjectsOfType<AutoTests::ESAuto>().size(), 1u) << "not created again";

    App.reset();
    // The count covers the whole test, so the "already registered" message above must have been
    // logged at a level other than warning.
    EXPECT_EQ(Logs.Count(LogLevel::Warning), 0u) << "quitting tidies up without complaints";
}
