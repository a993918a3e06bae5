/*
 * Keeps a catalog with one entry per system class and offers lookup, switching by tag and waiting
 * for start-up on top of it. Entries hold handles, so a destroyed system reads as absent although
 * its entry may remain until it is replaced or removed. Find serves the queries for one class and
 * WithTag those for groups. The awaiters look again after a short delay if they find nothing at
 * first, which gives systems created in the same frame time to be cataloged.
 */
#include "framework/ecs/SystemsContainer.h"

#include "engine/async/Awaitables.h"
#include "engine/app/Application.h"
#include "engine/core/TypeRegistration.h"
#include "framework/ecs/BaseSystem.h"

#include <algorithm>
#include <stdexcept>

namespace Vantor::Core::ECS {

void SystemsContainer::AddSystemToCatalog(BaseSystem* system, std::type_index systemType)
{
    if (!system)
        throw std::invalid_argument("system");
    // The first live instance keeps its place; a second one is reported and stays out of the
    // catalog.
    if (CheckIfSystemCataloged(systemType))
    {
        Engine::Log::Error("[SystemsContainer]: Couldn't add system to catalog " +
                           Engine::TypeRegistry::QualifiedNameOf(systemType) + " -> " +
                           system->GetSceneObject().Name() +
                           "! Another instance of this system is already added.");
        return;
    }
    // Find stops at the first entry of a class, so an empty one left in front would hide the new
    // system.
    std::erase_if(_systemsCatalog, [&](const auto& e) { return e.first == systemType; }); // a destroyed one
    _systemsCatalog.emplace_back(systemType, Engine::Handle<BaseSystem>(system));
}

void SystemsContainer::RemoveSystemFromCatalog(std::type_index systemType)
{
    std::erase_if(_systemsCatalog, [&](const auto& e) { return e.first == systemType; });
}

BaseSystem* SystemsContainer::Find(std::type_index systemType) const
{
    for (const auto& [type, system] : _systemsCatalog)
        if (type == systemType)
            return system.Get();
    return nullptr;
}

bool SystemsContainer::CheckIfSystemCataloged(std::type_index systemType) const
{
    return Find(systemType) != nullptr;
}

bool SystemsContainer::CheckIfSystemEnabled(std::type_index systemType) const
{
    // A system that is not cataloged or is already destroyed counts as not enabled.
    const BaseSystem* s = Find(systemType);
    return s && s->Enabled();
}

std::vector<BaseSystem*> SystemsContainer::Catalog() const
{
    return WithTag(std::nullopt);
}

std::vector<BaseSystem*> SystemsContainer::WithTag(const std::optional<std::string>& tag) const
{
    std::vector<BaseSystem*> out;
    for (const auto& [type, handle] : _systemsCatalog)
    {
        BaseSystem* s = handle.Get();
        // Without a tag every live system passes, which is how Catalog uses this method. The
        // result follows catalog order.
        if (s && (!tag || std::find(s->Tags().begin(), s->Tags().end(), *tag) != s->Tags().end()))
            out.push_back(s);
    }
    return out;
}

void SystemsContainer::EnableSystemsWithTag(const std::string& tag)
{
    // WithTag returns a list of its own, so systems that enter or leave the catalog in reaction to
    // being enabled do not disturb this loop.
    for (BaseSystem* s : WithTag(tag))
        s->SetEnabled(true);
}

void SystemsContainer::DisableSystemsWithTag(const std::string& tag)
{
    for (BaseSystem* s : WithTag(tag))
        s->SetEnabled(false);
}

void SystemsContainer::EnableAllRegisteredSystems()
{
    for (BaseSystem* s : Catalog())
        s->SetEnabled(true);
}

void SystemsContainer::DisableAllRegisteredSystems()
{
    for (BaseSystem* s : Catalog())
        s->SetEnabled(false);
}

namespace {
Engine::AsyncTask<> WaitInitialized(Engine::Handle<BaseSystem> system)
{
    // A system destroyed before its turn is skipped, so it cannot hold up the caller.
    if (BaseSystem* s = system.Get())
        co_await Engine::FirstValue(s->Initialized().AsStream().Where([](bool v) { return v; }));
}
} // namespace

Engine::AsyncTask<> SystemsContainer::AwaitInitialized(std::optional<std::string> tag)
{
    if (WithTag(tag).empty())
        co_await Engine::Delay(1e-7); // one tick of the delay clock: resumes on a later frame
    // Queried again, since the catalog may have changed during the delay. Systems cataloged after
    // this point are not waited for, and if there are still none the task simply completes.
    const std::vector<BaseSystem*> snapshot = WithTag(tag);
    // Raw pointers could dangle while earlier systems are awaited, so handles are kept across the
    // suspensions.
    std::vector<Engine::Handle<BaseSystem>> systems(snapshot.begin(), snapshot.end());
    // Waiting one after another is enough, because the task may complete only when the last system
    // is ready.
    for (const auto& s : systems)
        co_await WaitInitialized(s);
}

Engine::AsyncTask<> SystemsContainer::AllSystemsInitializationAwaiter()
{
    return AwaitInitialized(std::nullopt);
}

Engine::AsyncTask<> SystemsContainer::SystemsWithTagInitializationAwaiter(std::string tag)
{
    return AwaitInitialized(std::move(tag));
}

Engine::AsyncTask<> SystemsContainer::SystemInitializationAwaiter(std::type_index systemType)
{
    if (!CheckIfSystemCataloged(systemType))
        co_await Engine::Delay(1e-7);
    // Looked up after the delay, never before, so the pointer is current. A class that is still
    // absent is logged and the task completes without an exception, so completion alone does not
    // prove that the system exists.
    BaseSystem* s = Find(systemType);
    if (!s)
    {
        Engine::Log::Error("System " + Engine::TypeRegistry::QualifiedNameOf(systemType) +
                           " is not cataloged.");
        co_return;
    }
    co_await WaitInitialized(Engine::Handle<BaseSystem>(s));
}

namespace {
// Automatic systems are created once per application run, right after its first scene has loaded.
[[maybe_unused]] const bool g_registerAutomaticallyHooked =
    (Engine::Application::AddFirstSceneLoadedHook([] { BaseSystem::RegisterAutomatically(); }), true);
} // namespace

} // namespace Vantor::Core::ECS

ENGINE_REGISTER_TYPE(Vantor::Core::ECS::SystemsContainer, Engine::Behaviour)
