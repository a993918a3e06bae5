// The UI manager's start-up: its layers, entity creation and registration, resolution by exact class, and
// the entity side of the contract (button clicks, bags cleared on disabling, config validation).
#include "engine/core/AssetError.h"
#include "framework/core/managers/ManagersContainer.h"
#include "tests/framework/ui/UIFrameworkTestSupport.h"

#include <sstream>

using namespace Engine;
using namespace UIFrameworkTest;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Core::ManagersCore::ManagersContainer;

namespace {

class UIManagerStartUp : public UIFrameworkTestBase
{
protected:
    // Goes through the static UIM entry point instead of the manager's own member, so both routes
    // to an entity are exercised in this suite. The caller keeps the returned task, since that is
    // where completion and the result are read; timeOut is in seconds.
    template <class T>
    AsyncTask<T*> Resolve(float timeOut)
    {
        co_return co_await Vantor::Core::UI::UIM::ResolveUIEntityAsync<T>(timeOut);
    }
    // Lists direct children only, in sibling order, so comparing the result with a list checks
    // names, count and order in one step.
    static std::vector<std::string> ChildNames(const SceneObject& o)
    {
        std::vector<std::string> names;
        for (const Transform* c : o.GetTransform().Children())
            names.push_back(c->Owner().Name());
        return names;
    }
};

// The order of the siblings is the rule being kept here: FadeImage comes last so that it draws
// over the windows and panels, and PopUpPanels comes after the other panel layers. Moving a layer
// changes what covers what on screen.
TEST_F(UIManagerStartUp, BuildsItsLayersUnderTheCanvasInDrawingOrderFillingTheScreen)
{
    UIManager& manager = StartStandardUI();
    const SceneObject& root = manager.GetSceneObject();
    EXPECT_EQ(ChildNames(root),
              (std::vector<std::string>{"DefaultParent", "Windows", "WindowDependentPanels",
                                        "SelfDependentPanels", "PopUpPanels", "FadeImage"}));
    for (const Transform* c : root.GetTransform().Children())
    {
        SCOPED_TRACE(c->Owner().Name());
        EXPECT_EQ(c->Owner().Layer(), 5);
        const auto* rect = c->Owner().GetBehaviour<RectTransform>();
        // Asserted rather than expected because the next line dereferences the pointer.
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->ScreenRect(), (Rect2D{{0.0f, 0.0f}, {1080.0f, 1920.0f}}));
    }
    EXPECT_EQ(manager.MainCanvas(), root.GetBehaviour<Canvas>());
    EXPECT_EQ(manager.MainCanvasScaler(), root.GetBehaviour<CanvasScaler>());
    // The fade image and its canvas group have to sit on the same object, the last layer; the two
    // lookups are compared by object name.
    EXPECT_EQ(manager.FadeImage()->GetSceneObject().Name(), "FadeImage");
    EXPECT_EQ(manager.FadeCanvasGroup()->GetSceneObject().Name(), "FadeImage");
}

// The manager picks the parent from the kind of entity, not from the config, which names templates
// only. PPlain, neither a window nor one of the three panel kinds, falls back to DefaultParent.
TEST_F(UIManagerStartUp, EachEntityLandsOnTheLayerOfItsKindAndWaitsInactive)
{
    StartUI({{"WA"}, {"PP"}, {"PSelf"}, {"PPop"}, {"PPlain"}}, R"("_startFaded": false)");
    // Classes are held as std::type_index because a loop cannot vary a template argument; the
    // manager's non-template lookup accepts them.
    struct Case
    {
        const char* Entity;
        std::type_index Class;
        const char* Layer;
    };
    for (const Case& c :
         {Case{"WA", typeid(WA), "Windows"}, Case{"PP", typeid(PP), "WindowDependentPanels"},
          Case{"PSelf", typeid(PSelf), "SelfDependentPanels"}, Case{"PPop", typeid(PPop), "PopUpPanels"},
          Case{"PPlain", typeid(PPlain), "DefaultParent"}})
    {
        SCOPED_TRACE(c.Entity);
        Vantor::Core::UI::UIEntity* entity = M().ResolveUIEntity(c.Class);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->GetSceneObject().Parent()->Name(), c.Layer);
        EXPECT_FALSE(entity->GetSceneObject().ActiveSelf());
        // Each entity is handed the manager that created it, which its own calls such as Close and
        // Display depend on.
        EXPECT_EQ(entity->UIManagerInstance(), &M());
    }
}

// A false beside a template name marks the entry as deferred. With the list PP, WA, PQ, WB, PR the
// two start-up entries are created in frame N although they stand second and fourth, then PP, PQ
// and PR follow in N+1, N+2 and N+3.
TEST_F(UIManagerStartUp, StartUpEntitiesComeInTheFirstFrameAndDeferredOnesOnePerFrameAfter)
{
    // Read before StartUI, because the start-up entities are created inside that call and their
    // frame is the base for the other numbers.
    const std::uint64_t first = Time::FrameCount();
    StartUI({{"PP", false}, {"WA"}, {"PQ", false}, {"WB"}, {"PR", false}}, R"("_startFaded": false)");
    Frames(5);
    const auto& at = Record::Get().CreatedAtFrame;
    EXPECT_EQ(at.at("WA"), first);
    EXPECT_EQ(at.at("WB"), first);
    EXPECT_EQ(at.at("PP"), first + 1) << "deferred entries keep their list order";
    EXPECT_EQ(at.at("PQ"), first + 2);
    EXPECT_EQ(at.at("PR"), first + 3);
}

// The wait of one frame stands between creations, not ahead of the deferred group. With nothing
// created at start-up PP therefore takes frame N itself and PQ takes N+1, one frame earlier than
// in a mixed list.
TEST_F(UIManagerStartUp, DeferredEntitiesStartNextFrameWhenThereAreNoStartUpOnes)
{
    const std::uint64_t first = Time::FrameCount();
    StartUI({{"PP", false}, {"PQ", false}}, R"("_startFaded": false)");
    EXPECT_EQ(Record::Get().CreatedAtFrame.at("PP"), first) << "no start-up entity: no yield before";
    Frames(2);
    EXPECT_EQ(Record::Get().CreatedAtFrame.at("PQ"), first + 1);
}

TEST_F(UIManagerStartUp, AnEntityRegistersWhenItsCreationEndsAndWaitersAreReleasedThen)
{
    // Has to be set before StartUI, since WA's creation begins within that call.
    Record::Get().CreationSeconds["WA"] = 1.0;
    StartUI({{"WA"}, {"PP"}}, R"("_startFaded": false)");
    EXPECT_NE(M().ResolveUIEntity<PP>(), nullptr) << "registration follows creation, not list order";
    EXPECT_EQ(M().ResolveUIEntity<WA>(), nullptr);
    // The limit of 30 seconds is far beyond the one second of creation, so only the registration
    // can release this waiter, not the timeout.
    auto waiting = Resolve<WA>(30.0f);
    // The test clock advances 60 frames per second, so a creation of 1.0 s ends on the 60th frame:
    // after 59 the waiter is still held, and one more frame releases it.
    Frames(59);
    EXPECT_FALSE(waiting.IsCompleted());
    Frames(1);
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(waiting.Result(), M().ResolveUIEntity<WA>());
    EXPECT_NE(waiting.Result(), nullptr);
    auto again = Resolve<PP>(30.0f);
    EXPECT_TRUE(again.IsCompleted()) << "a class registered before the latest one resolves at once";
    EXPECT_EQ(again.Result(), &E<PP>());
}

// Lookup uses the concrete class as its key and does not walk the inheritance chain. With only
// WASub registered, asking for WA or for UIWindow finds nothing, so callers must name the class
// that is attached to the template.
TEST_F(UIManagerStartUp, ResolutionMatchesTheExactClassOnlyAndTimesOutWithAnError)
{
    StartUI({{"WASub"}}, R"("_startFaded": false)");
    struct Case
    {
        const char* Label;
        std::type_index Class;
        const char* Error;
    };
    for (const Case& c :
         {Case{"a base of a registered window", typeid(Vantor::Core::UI::UIWindow),
               "[UIManager]: Awaiting for UI Entity (Vantor::Core::UI::UIWindow) registration "
               "timed out!"},
          Case{"the base of the registered subclass", typeid(WA),
               "[UIManager]: Awaiting for UI Entity (UIFrameworkTest::WA) registration timed out!"}})
    {
        SCOPED_TRACE(c.Label);
        // Cleared for each case so that the error count below covers this case alone. It also
        // covers the immediate lookup on the next line, which must return null without logging.
        Logs.Entries.clear();
        EXPECT_EQ(M().ResolveUIEntity(c.Class), nullptr);
        const double start = Time::RealTimeSinceStartup();
        auto waiting = M().ResolveUIEntityAsync(c.Class, 2.0f);
        // The cap of 5 seconds lies above the timeout of 2, so a wait that fails to end shows up
        // as a failed assertion instead of a hang.
        App->RunUntil([&] { return waiting.IsCompleted(); }, 5.0);
        ASSERT_TRUE(waiting.IsCompleted());
        EXPECT_EQ(waiting.Result(), nullptr);
        // The tolerance is two frames at 60 per second, as a timeout can only be noticed on a
        // frame boundary.
        EXPECT_NEAR(Time::RealTimeSinceStartup() - start, 2.0, 1.0 / 30.0);
        EXPECT_EQ(Logs.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(Logs.Contains(c.Error));
    }
    EXPECT_NE(M().ResolveUIEntity<WASub>(), nullptr);
}

// A class counts as taken from the moment its first entity starts creating, not from its
// registration. Otherwise both WA entries would pass the check during the one second of creation
// and two instances would run OnCreation.
TEST_F(UIManagerStartUp, TheLaterOfTwoEntitiesOfOneClassIsDestroyedEvenWhileTheFirstIsStillCreating)
{
    Record::Get().CreationSeconds["WA"] = 1.0;
    StartUI({{"WA"}, {"WA"}}, R"("_startFaded": false)");
    EXPECT_TRUE(Logs.Contains("[UIManager]: Couldn't register ui entity UIFrameworkTest::WA -> Another "
                              "instance of this entity is already registered."));
    // One second of creation is 60 frames; the extra frame lets the first instance finish before
    // the survivors are counted.
    Frames(61);
    const auto all = World().FindObjectsOfType<WA>(true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(M().ResolveUIEntity<WA>(), all.front());
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "WA.OnCreation"), 1)
        << "the refused instance is never created";
}

// Destruction takes two steps. The manager is out of Managers as soon as StartUI returns, while
// the behaviour stays attached until the frame ends, which is why the pointer is still non-null at
// first and the component is looked for only after a frame.
TEST_F(UIManagerStartUp, WithoutAConfigTheManagerDestroysItselfAndNothingRegisters)
{
    UIManager* manager = StartUI({}, "", false);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(Logs.Contains("[UIManager]: UIConfig should be stated!"));
    EXPECT_TRUE(Logs.Contains("[UIManager]: Self destructed."));
    EXPECT_EQ(Managers::Resolve<UIManager>(), nullptr);
    Frames(1);
    EXPECT_EQ(_uiRoot->GetBehaviour<UIManager>(), nullptr);
    // Only the manager goes; the object that carried it remains, and it must be left without
    // half-built layers.
    EXPECT_TRUE(_uiRoot->GetTransform().Children().empty()) << "no hierarchy is built";
}

// Being resolvable and being catalogued are separate: the manager is found through Managers
// although its type is absent from the container's list. Disabling it takes the registration back
// at once, without waiting for a frame.
TEST_F(UIManagerStartUp, TheManagerRegistersItselfWithoutBeingCataloguedAndUnregistersWhenDisabled)
{
    UIManager& manager = StartStandardUI();
    EXPECT_EQ(Managers::Resolve<UIManager>(), &manager);
    const auto& catalogue = ManagersContainer::Instance()->CatalogedManagerTypes();
    EXPECT_EQ(std::find(catalogue.begin(), catalogue.end(), std::type_index(typeid(UIManager))),
              catalogue.end());
    manager.SetEnabled(false);
    EXPECT_EQ(Managers::Resolve<UIManager>(), nullptr);
}

// Unregistering must compare instances, not just types. If a refused manager removed whatever is
// registered under UIManager when it is disabled, the working one would vanish from Managers.
TEST_F(UIManagerStartUp, ARefusedSecondManagerLeavesTheFirstRegisteredWhenDisabled)
{
    UIManager& first = StartStandardUI();
    SceneObject& second = ObjectTemplate(*_assets, "templates/UIRoot.json").Instantiate(World());
    EXPECT_TRUE(Logs.Contains("Another instance of this manager is already registered."));
    second.GetBehaviour<UIManager>()->SetEnabled(false);
    EXPECT_EQ(Managers::Resolve<UIManager>(), &first);
}

TEST_F(UIManagerStartUp, AnObjectWithoutCanvasGetsOneSoTheLayersStillDraw)
{
    // Both files are written before the template is instantiated, because the manager reads its
    // config while it starts.
    Write("configs/UI.json", R"({"type": "Vantor::Core::UI::UIConfig", "fields": {"UIEntities": []}})");
    Write("templates/Bare.json", R"({"name": "UI", "behaviours": [
        {"type": "Vantor::Core::UI::Manager::UIManager", "fields": {"_uiConfig": "configs/UI.json"}}]})");
    SceneObject& root = ObjectTemplate(*_assets, "templates/Bare.json").Instantiate(World());
    EXPECT_TRUE(Logs.Contains("[UIManager]: There is no Canvas on UI; a default one was added."));
    EXPECT_EQ(M().MainCanvas(), root.GetBehaviour<Canvas>());
    // Only the Canvas is supplied; the scaler stays null, so code that uses MainCanvasScaler must
    // allow for that.
    EXPECT_EQ(M().MainCanvasScaler(), nullptr);
    DrawList2D list;
    Canvas::BuildDrawList(list);
    // Four vertices make one quad. The config has no entities and the template does not turn
    // _startFaded off, so the cover is the only thing to draw.
    EXPECT_EQ(list.Vertices.size(), 4u) << "the start cover draws";
}

// PP is deferred to the frame after WA, so disabling the manager right after StartUI falls between
// the two. What was registered by then stays available, and the rest of the list is dropped.
TEST_F(UIManagerStartUp, ADisabledManagerRegistersNoFurtherEntities)
{
    UIManager* manager = StartUI({{"WA"}, {"PP", false}}, R"("_startFaded": false)");
    manager->SetEnabled(false);
    Frames(3);
    // The saved pointer is used for both lookups because a disabled manager can no longer be
    // resolved through Managers.
    EXPECT_EQ(manager->ResolveUIEntity<PP>(), nullptr);
    EXPECT_NE(manager->ResolveUIEntity<WA>(), nullptr);
}

TEST_F(UIManagerStartUp, InformationLinesAppearOnlyWhenLoggingIsEnabled)
{
    for (const bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled);
        // Each pass needs a fresh world, since a manager left from the first pass would cause the
        // second to be refused. The log is emptied afterwards so that only lines from this
        // start-up are counted.
        Restart();
        Logs.Entries.clear();
        StartUI({{"WA"}},
                std::string(R"("_startFaded": false, "_logEnabled": )") + (enabled ? "true" : "false"));
        EXPECT_EQ(Logs.Contains("[UIManager]: WA => instantiated at "), enabled);
        EXPECT_EQ(Logs.Contains("[UIManager]: WA => registered at "), enabled);
        EXPECT_EQ(Logs.Contains(" -> frame = "), enabled);
        // One entity yields two lines, one when instantiated and one when registered; with logging
        // off not a single Info entry may remain.
        EXPECT_EQ(Logs.Count(LogLevel::Info), enabled ? 2u : 0u);
    }
}

// Two kinds of bad entry are told apart: a template without a UI entity is reported and its
// reference cleared, while an empty template name passes without a message. Neither stops WA,
// which comes after them in the list.
TEST_F(UIManagerStartUp, ValidationDropsTemplatesWithoutAnEntityAndEntriesWithoutTemplateAreSkipped)
{
    Write("templates/Plain.json", R"({"name": "Plain", "behaviours": [{"type": "Engine::RectTransform"}]})");
    StartUI({{"Plain"}, {""}, {"WA"}}, R"("_startFaded": false)");
    EXPECT_TRUE(Logs.Contains("[UIConfig]: Plain should contain attached UIWindow script."));
    const auto* config = _assets->LoadConfig<Vantor::Core::UI::UIConfig>("configs/UI.json");
    // Validation clears the reference but keeps the entry, so the list still has three elements
    // and the indices of later entries do not shift.
    ASSERT_EQ(config->UIEntities.size(), 3u);
    EXPECT_FALSE(config->UIEntities[0].Template.IsValid());
    EXPECT_EQ(World().FindObject("Plain"), nullptr) << "the cleared entry is never instantiated";
    EXPECT_EQ(Logs.Count(LogLevel::Error), 1u) << "the entry without template is skipped silently";
    EXPECT_NE(M().ResolveUIEntity<WA>(), nullptr);
}

// The class names are checked while the template loads, not when the window first opens. The three
// cases are a name that is not registered, a registered class that is a window instead of a panel,
// and a value that is not a string.
TEST_F(UIManagerStartUp, AccompanyingPanelsMustNameRegisteredPanelClasses)
{
    struct Case
    {
        const char* Value;
        const char* Message;
    };
    for (const Case& c :
         {Case{R"(["UIFrameworkTest::PNone"])", "unknown class 'UIFrameworkTest::PNone'"},
          Case{R"(["UIFrameworkTest::WB"])", "'UIFrameworkTest::WB' is not a Vantor::Core::UI::UIPanel"},
          Case{R"([3])", "expected the class name of a UIPanel"}})
    {
        SCOPED_TRACE(c.Value);
        WriteEntity("WA", std::string(R"({"_accompanyingPanels": )") + c.Value + "}");
        // A new database for each case, so that the file just rewritten is read and no template
        // loaded earlier can answer for it.
        auto assets = std::make_unique<AssetDatabase>(_root);
        try
        {
            assets->Template("templates/WA.json");
            ADD_FAILURE() << "the template loaded";
        } catch (const AssetError& e)
        {
            // The message has to lead to the mistake by itself, so it must hold the file, the
            // field and the cause.
            EXPECT_NE(std::string(e.what()).find("templates/WA.json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("_accompanyingPanels"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}

// A simple name and a qualified one give the same class value as UIPanelClass::Of, and the order
// written in the template is kept, which later decides the order in which the panels are shown.
TEST_F(UIManagerStartUp, PanelClassesAreReadBySimpleNameToo)
{
    WriteEntity("WA", R"({"_accompanyingPanels": ["PR", "UIFrameworkTest::PP"]})");
    StartUI({{"WA"}}, R"("_startFaded": false)");
    EXPECT_EQ(E<WA>().AccompanyingPanels(),
              (std::vector<Vantor::Core::UI::UIPanelClass>{Vantor::Core::UI::UIPanelClass::Of<PR>(),
                                                           Vantor::Core::UI::UIPanelClass::Of<PP>()}));
}

/// The ```json blocks of docs/ui.md after `heading`, in order.
std::vector<std::string> DocumentedJson(const std::string& heading)
{
    // If the document cannot be opened the text stays empty, the heading is not found and the
    // result is an empty list; the caller must check the size before indexing.
    std::ifstream in(std::string(TWIRLO_DOCS_DIR) + "/ui.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    std::vector<std::string> blocks;
    const std::string open = "```json\n";
    // The search starts at the heading and runs to the end of the document, past any later
    // headings. A missing heading gives npos at once, so the loop body does not run.
    for (auto at = doc.find(heading); at != std::string::npos;)
    {
        const auto begin = doc.find(open, at);
        // A missing opening fence passes npos on to end, so one check below covers both no further
        // block and a block that is not closed.
        const auto end = begin == std::string::npos ? begin : doc.find("```", begin + open.size());
        if (end == std::string::npos)
            break;
        // The opening marker is 8 characters long. With begin at 100 and end at 150 the block
        // starts at 108 and has 150 - 100 - 8 = 42 characters, and the search goes on at 153,
        // behind the closing fence.
        blocks.push_back(doc.substr(begin + open.size(), end - begin - open.size()));
        at = end + 3;
    }
    return blocks;
}

// Keeps the documentation honest by loading its examples unchanged. The first block after the
// heading is used as the manager's template and the second as its config, so their order in the
// document matters.
TEST_F(UIManagerStartUp, TheDocumentedManagerAndConfigLoadAsWritten)
{
    const auto blocks = DocumentedJson("## The UI framework");
    ASSERT_GE(blocks.size(), 2u);
    std::filesystem::create_directories(_root / "templates/ui");
    // WSolo and PSelf stand in for the screens that the documented config refers to, so they are
    // copied to the paths it uses.
    std::filesystem::copy_file(_root / "templates/WSolo.json", _root / "templates/ui/MainMenu.json");
    std::filesystem::copy_file(_root / "templates/PSelf.json", _root / "templates/ui/RoundEnd.json");
    Write("templates/Documented.json", blocks[0]);
    Write("configs/UI.json", blocks[1]);
    ObjectTemplate(*_assets, "templates/Documented.json").Instantiate(World());
    Frames(2);
    ASSERT_NE(Managers::Resolve<UIManager>(), nullptr);
    EXPECT_NE(M().ResolveUIEntity<WSolo>(), nullptr);
    EXPECT_NE(M().ResolveUIEntity<PSelf>(), nullptr);
    EXPECT_EQ(M().FadeImage()->Color, glm::vec4(1.0f));
    // A field that is misspelt or out of date in the document could still load with a complaint,
    // so warnings count as failures too.
    EXPECT_EQ(Logs.Count(LogLevel::Error) + Logs.Count(LogLevel::Warning), 0u);
}

class UIEntityButtons : public UIFrameworkTestBase
{
protected:
    UIEntityButtons()
    {
        // Must come before the subscription, because M() needs a running manager.
        StartStandardUI();
        _clicks.Add(M().UiButtonClicked.Subscribe([this] { ++Clicks; }));
    }
    int Clicks = 0;
    // Holds the subscription for the length of a test. The handler captures this, and as the bag
    // is declared after Clicks it is destroyed first, so no handler outlives the counter.
    SubscriptionBag _clicks;
};

TEST_F(UIEntityButtons, EveryClickOfAnActiveButtonFiresUiButtonClickedEvenDuringTheShowAnimation)
{
    // A show animation of one second keeps the window between OnShowBegin and OnShowEnd while both
    // taps arrive.
    Record::Get().ShowSeconds["WSolo"] = 1.0;
    auto opening = M().OpenWindow(&E<WSolo>());
    Tap(Centre);
    Tap(Centre);
    EXPECT_EQ(Clicks, 2) << "bound at creation, not at OnShowEnd";
    EXPECT_FALSE(opening.IsCompleted());
    ASSERT_EQ(E<WSolo>().Buttons().size(), 1u) << "the inactive button is not bound";
}

// Buttons are collected once, at creation, and activating one later does not add it. Its own
// OnClick still works, but UiButtonClicked stays silent for it.
TEST_F(UIEntityButtons, AButtonInactiveAtCreationIsNotBound)
{
    auto opening = M().OpenWindow(&E<WSolo>());
    SceneObject* hidden = &E<WSolo>().GetTransform().Children()[1]->Owner();
    hidden->SetActive(true);
    int ownClicks = 0;
    Subscription own = hidden->GetBehaviour<Button>()->OnClick.Subscribe([&] { ++ownClicks; });
    // The second button lies 400 units below or above the centre one on the y axis, so this tap
    // cannot reach the bound button. The count of ownClicks proves that the tap did land.
    Tap(Centre + glm::vec2(0.0f, 400.0f));
    EXPECT_EQ(ownClicks, 1);
    EXPECT_EQ(Clicks, 0);
}

TEST_F(UIEntityButtons, DisablingAShownEntityFromOutsideClearsItsFourBagsInOrder)
{
    auto display = M().DisplayPanel(&E<PSelf>());
    PSelf& panel = E<PSelf>();
    // The callbacks write to the trace when their bag is cleared, which makes the clearing order
    // visible; the entries for the Showtime and Buttons bags come from PSelf itself.
    panel.ShowAnimationDisposables.Add(
        Subscription::FromCallback([] { Record::Get().Note("PSelf.~ShowAnim"); }));
    panel.HideAnimationDisposables.Add(
        Subscription::FromCallback([] { Record::Get().Note("PSelf.~HideAnim"); }));
    TakeTrace();
    // Bypasses HidePanel on purpose: the clean-up hangs on the object being disabled, so
    // subscriptions are released even when other code switches the entity off.
    panel.GetSceneObject().SetActive(false);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"PSelf.~Showtime", "PSelf.~Buttons", "PSelf.~ShowAnim",
                                                 "PSelf.~HideAnim", "PSelf.inactive"}));
}

} // namespace
