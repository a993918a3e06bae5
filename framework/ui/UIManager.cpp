// The UI manager's start-up, layer hierarchy, entity creation, registration, resolution and logging.
// Window and panel switching live in UIManagerSwitching.cpp, the screen fade in UIManagerFade.cpp.
#include "framework/ui/UIManager.h"

#include "engine/async/Awaitables.h"
#include "engine/core/AssetError.h"
#include "engine/core/DataErrors.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"

#include <filesystem>
#include <sstream>

namespace Vantor::Core::UI::Manager {
namespace {

// Builds the UI layers, turns the templates of the UIConfig into live entities and keeps them
// findable by class. Initialize sets up the canvas, the layers and a subscription to _newEntity,
// and has to run before CreateEntities. CreateEntity then places each instance and publishes it
// through _newEntity, whose subscriber starts AddEntity; that awaits the entity's OnCreation and
// stores it in _registeredEntities under its exact class. ResolveUIEntity reads that map, and the
// async form also waits on _newRegisteredEntity. A missing config sets _selfDestructed, which
// skips entity creation and the manager's own registration.
constexpr int UILayer = 5;

std::string FullName(std::type_index type)
{
    return Engine::TypeRegistry::QualifiedNameOf(type);
}

// Drops the folders and the last extension, so a path such as "ui/Shop.prefab" is logged as
// "Shop".
std::string TemplateName(const Engine::ObjectTemplate& tmpl)
{
    return std::filesystem::path(tmpl.Path()).stem().string();
}

/// " at <real time> -> frame = <frame count>", the time stamp of the manager's information lines.
std::string Stamp()
{
    std::ostringstream out;
    out << " at " << Engine::Time::RealTimeSinceStartup() << " -> frame = " << Engine::Time::FrameCount();
    return out.str();
}

} // namespace

UIManager::UIManager() = default;

void UIManager::OnCreate()
{
    Initialize();
    if (!_selfDestructed)
        Extensions::AsyncTaskExtension::RunParallel(CreateEntities());
}

void UIManager::OnEnable()
{
    if (_selfDestructed)
        return;
    if (auto* container = ManagersCore::ManagersContainer::Instance())
        container->RegisterManager<UIManager>(this);
}

void UIManager::OnDisable()
{
    // Only this manager's own registration is removed: a refused duplicate must not unregister the first.
    if (auto* container = ManagersCore::ManagersContainer::Existing())
        if (container->Resolve<UIManager>() == this)
            container->UnregisterManager<UIManager>(this);
    _lifetimeDisposables.Clear();
}

void UIManager::Initialize()
{
    if (!_uiConfig)
    {
        LogError("UIConfig should be stated!");
        LogError("Self destructed.");
        // OnCreate carries on after Initialize returns and OnEnable tests the same flag, so
        // without it CreateEntities would go on to read the null config.
        _selfDestructed = true;
        GetSceneObject().GetWorld().Destroy(*this);
        return;
    }
    _uiConfig->Validate();
    _mainCanvas = GetSceneObject().GetBehaviour<Engine::Canvas>();
    if (!_mainCanvas)
    {
        LogWarning("There is no Canvas on " + GetSceneObject().Name() + "; a default one was added.");
        _mainCanvas = &GetSceneObject().AddBehaviour<Engine::Canvas>();
    }
    // Unlike the canvas, a missing scaler is not added, so MainCanvasScaler() can return nullptr.
    _mainCanvasScaler = GetSceneObject().GetBehaviour<Engine::CanvasScaler>();
    // The filter drops the default NewEntity, whose class is typeid(void), and entities already
    // destroyed. Each AddEntity runs as a task of its own, so a slow OnCreation does not hold up
    // the entities after it.
    _lifetimeDisposables.Add(
        _newEntity.AsStream()
            .Where([](const NewEntity& e) { return e.Class != typeid(void) && e.Entity; })
            .Subscribe(
                [this](const NewEntity& e) { Extensions::AsyncTaskExtension::RunParallel(AddEntity(e)); }));
    CreateHierarchy();
    _windowsStack.clear();
    // Every opening pushes its window (CloseWindow pops): room for the openings of many rounds.
    _windowsStack.reserve(WindowsStackRoom);
    // Needs the cover that CreateHierarchy made. A duration of 0 takes FadeTo's immediate branch,
    // so the screen starts at alpha 1 with the pointer caught, or at alpha 0 with it let through,
    // without any animation.
    if (_startFaded)
        Extensions::AsyncTaskExtension::RunParallel(Fade(0.0f));
    else
        Extensions::AsyncTaskExtension::RunParallel(FadeOut(0.0f));
}

Engine::SceneObject& UIManager::CreateLayerObject(const std::string& name)
{
    Engine::SceneObject& object = GetSceneObject().GetWorld().CreateObject(name, &GetSceneObject());
    object.SetLayer(UILayer);
    AddAsElementsParent(object);
    return object;
}

void UIManager::CreateHierarchy()
{
    _defaultEntitiesParent = &CreateLayerObject("DefaultParent");
    for (const auto& [object, entityClass] : GetHierarchyStructure())
    {
        object->SetLayer(UILayer);
        AddAsElementsParent(*object);
        _showHierarchy.emplace_back(entityClass, object->GetHandle());
    }
    Engine::SceneObject& fade = CreateLayerObject("FadeImage");
    _fadeCG = &fade.AddBehaviour<Engine::CanvasGroup>();
    Engine::Image& cover = fade.AddBehaviour<Engine::Image>();
    cover.RaycastTarget = false;
    // The colour's own alpha is forced to 1 because the CanvasGroup carries the opacity. With the
    // default _startFadeColor of (0, 0, 0, 0) the cover becomes (0, 0, 0, 1); kept at 0 it would
    // stay invisible even at group alpha 1.
    cover.Color = glm::vec4(glm::vec3(_startFadeColor), 1.0f);
    _fadeImage = &cover;
}

// Braced initialisers are evaluated left to right, so the objects are created in the order listed,
// which is also their drawing order. An override only has to create its objects: CreateHierarchy
// sets their layer, stretches them and records their class.
std::vector<std::pair<Engine::SceneObject*, std::type_index>> UIManager::GetHierarchyStructure()
{
    Engine::World& world = GetSceneObject().GetWorld();
    return {
        {&world.CreateObject("Windows", &GetSceneObject()), typeid(UIWindow)},
        {&world.CreateObject("WindowDependentPanels", &GetSceneObject()), typeid(UIWindowDependentPanel)},
        {&world.CreateObject("SelfDependentPanels", &GetSceneObject()), typeid(UISelfDependentPanel)},
        {&world.CreateObject("PopUpPanels", &GetSceneObject()), typeid(UIPopUpPanel)},
    };
}

void UIManager::AddAsElementsParent(Engine::SceneObject& object)
{
    object.SetParent(&GetSceneObject(), false);
    auto* rect = object.GetBehaviour<Engine::RectTransform>();
    if (!rect)
        rect = &object.AddBehaviour<Engine::RectTransform>();
    // Anchors at (0, 0) and (1, 1) tie the edges to the parent's corners, and the zero offsets
    // below leave no margin, so the layer follows the canvas at whatever size it has.
    rect->SetAnchors(glm::vec2(0.0f), glm::vec2(1.0f));
    rect->SetPivot(glm::vec2(0.5f));
    object.GetTransform().SetLocalPosition(glm::vec3(0.0f));
    object.GetTransform().SetLocalScale(glm::vec3(1.0f));
    rect->SetOffsetMin(glm::vec2(0.0f));
    rect->SetOffsetMax(glm::vec2(0.0f));
}

// The first matching entry wins, so a hierarchy that lists both a class and its base must put the
// derived class first. Layers that have been destroyed are passed over.
Engine::SceneObject* UIManager::LayerFor(std::type_index entityClass) const
{
    for (const auto& [layerClass, layer] : _showHierarchy)
        if (layer && IsSameOrSubclass(entityClass, layerClass))
            return layer.Get();
    return _defaultEntitiesParent.Get();
}

Engine::AsyncTask<> UIManager::CreateEntities()
{
    // A copy: the entries stay as they were when creation began.
    std::vector<UIEntityData> candidates;
    for (const UIEntityData& entry : _uiConfig->UIEntities)
        if (entry.Template.IsValid())
            candidates.push_back(entry);
    bool createdAtStartUp = false;
    for (const UIEntityData& entry : candidates)
        if (entry.LoadAtStartUp)
        {
            CreateEntity(entry);
            createdAtStartUp = true;
        }
    // The pause separates the start-up batch from the deferred entities. With two start-up and
    // three deferred entries, the two are created together and the three follow on successive
    // frames; with no start-up entry the first deferred one is created without waiting.
    if (createdAtStartUp)
        co_await Engine::NextFrame();
    for (const UIEntityData& entry : candidates)
        if (!entry.LoadAtStartUp)
        {
            CreateEntity(entry);
            co_await Engine::NextFrame();
        }
}

void UIManager::CreateEntity(const UIEntityData& entry)
{
    Engine::World& world = GetSceneObject().GetWorld();
    Engine::SceneObject* instance = nullptr;
    try
    {
        instance = &entry.Template.Instantiate(world, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                               _defaultEntitiesParent.Get());
    } catch (const Engine::AssetError& e)
    {
        // A template that fails to load costs only its own entity: the error ends here and
        // CreateEntities goes on with the next entry. The line is logged only when Stop returns
        // false.
        if (!Engine::DataErrors::Stop(e))
            LogError(std::string("Couldn't instantiate ") + TemplateName(entry.Template) + ": " + e.what());
        return;
    }
    Log(TemplateName(entry.Template) + " => instantiated" + Stamp());
    UIEntity* entity = instance->GetBehaviour<UIEntity>();
    if (!entity)
    {
        LogError(TemplateName(entry.Template) + " has no UIEntity on its root. Destroyed.");
        world.Destroy(*instance);
        return;
    }
    // typeid on the dereferenced pointer gives the most derived class, not UIEntity. This becomes
    // the registration key, so lookups have to name that same class.
    const std::type_index entityClass = typeid(*entity);
    Engine::SceneObject* layer = LayerFor(entityClass);
    // The class is known only once the instance exists, which is why it is created under the
    // default parent and moved afterwards.
    if (layer && layer != _defaultEntitiesParent.Get())
        instance->SetParent(layer, true);
    // The serial takes part in the comparison of NewEntity values, so two publications never
    // compare equal. AddEntity draws from the same counter for its registrations.
    _newEntity = NewEntity{entityClass, entity, ++_entitySerial};
}

// Takes the entry by value because the coroutine outlives the subscriber's call: a reference
// parameter could dangle once OnCreation suspends.
Engine::AsyncTask<> UIManager::AddEntity(NewEntity entry)
{
    UIEntity* entity = entry.Entity.Get();
    if (!entity)
        co_return;
    // An entity still in its OnCreation counts as registered already, so the later of two instances of a
    // class is the one refused, whichever finishes its creation first.
    if (ResolveUIEntity(entry.Class) || _pendingEntities.contains(entry.Class))
    {
        LogError("Couldn't register ui entity " + FullName(entry.Class) +
                 " -> Another instance of this entity is already registered.");
        GetSceneObject().GetWorld().Destroy(entity->GetSceneObject());
        co_return;
    }
    _pendingEntities.insert(entry.Class);
    // Entities stay inactive from here on, through their creation and after it, until OpenWindow
    // or DisplayPanel activates them.
    entity->GetSceneObject().SetActive(false);
    try
    {
        co_await entity->OnCreation();
    } catch (...)
    {
        // Without this a failed OnCreation would leave its class pending, and each later instance
        // of it would be refused as a duplicate.
        _pendingEntities.erase(entry.Class);
        throw;
    }
    _pendingEntities.erase(entry.Class);
    // Read again from the handle, as the entity may have been destroyed while its OnCreation was
    // suspended.
    entity = entry.Entity.Get();
    if (!entity)
        co_return;
    // Assignment rather than insertion: a destroyed entity leaves its old entry behind, which
    // resolves to nullptr and passes the duplicate check, and the new instance must replace it.
    // The map is filled before the registration is published, so whoever is woken by it can
    // already resolve the entity.
    _registeredEntities[entry.Class] = entry.Entity;
    _newRegisteredEntity = Registration{entry.Entity, ++_entitySerial};
    Log(entity->GetSceneObject().Name() + " => registered" + Stamp());
}

UIEntity* UIManager::ResolveUIEntity(std::type_index entityClass) const
{
    const auto it = _registeredEntities.find(entityClass);
    return it == _registeredEntities.end() ? nullptr : it->second.Get();
}

Engine::AsyncTask<UIEntity*> UIManager::ResolveUIEntityAsync(std::type_index entityClass, float timeOut)
{
    if (UIEntity* found = ResolveUIEntity(entityClass))
        co_return found;
    // Real time keeps the limit independent of game time, so a wait still ends while the game is
    // paused or slowed.
    auto timeout = Engine::CancellationSource::WithTimeout(timeOut, Engine::TimeKind::Real);
    // Matching is by exact class: a subclass registering does not answer a wait for its base.
    auto registered = _newRegisteredEntity.AsStream().Where([entityClass](const Registration& r) {
        const UIEntity* e = r.Entity.Get();
        return e && std::type_index(typeid(*e)) == entityClass;
    });
    UIEntity* result = nullptr;
    bool timedOut = false;
    try
    {
        result = (co_await Engine::FirstValue(registered, timeout.Token())).Entity.Get();
    } catch (const Engine::OperationCanceled&)
    {
        timedOut = true;
    }
    // The flag lets success and time-out both come through this clean-up before the result is
    // reported; after a time-out the result is still nullptr.
    timeout.Dispose();
    if (timedOut)
        LogError("Awaiting for UI Entity (" + FullName(entityClass) + ") registration timed out!");
    co_return result;
}

bool UIManager::IsSameOrSubclass(std::type_index a, std::type_index b)
{
    // Equality is settled first, so identical types match without the registry being asked.
    return a == b || Engine::TypeRegistry::IsSameOrSubclass(a, b);
}

void UIManager::Log(const std::string& message) const
{
    // Callers build the message before this test, so its text, including any Stamp(), is put
    // together even with logging off.
    if (_logEnabled)
        Engine::Log::Info("[UIManager]: " + message);
}

void UIManager::LogWarning(const std::string& message) const
{
    Engine::Log::Warning("[UIManager]: " + message);
}

void UIManager::LogError(const std::string& message) const
{
    Engine::Log::Error("[UIManager]: " + message);
}

} // namespace Vantor::Core::UI::Manager

// These are the members grouped as editor data in the class; the remaining state is built at run
// time.
ENGINE_REGISTER_TYPE(Vantor::Core::UI::Manager::UIManager, Engine::Behaviour,
                     ENGINE_FIELD(_uiConfig) ENGINE_FIELD(_startFaded) ENGINE_FIELD(_startFadeColor)
                         ENGINE_FIELD(_logEnabled))
