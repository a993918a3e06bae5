/*
 * Forwards a window's open and close requests to the UI manager, and turns panel class names in
 * asset data into type indices. When HasManager returns false the task simply completes, so
 * awaiting it does not prove that the window changed.
 */
#include "framework/ui/UIWindow.h"

#include "engine/core/TypeRegistration.h"
#include "framework/ui/UIManager.h"

namespace Vantor::Core::UI {

Engine::AsyncTask<> UIWindow::Open()
{
    if (HasManager("open the window"))
        co_await _uiManager->OpenWindow(this);
}

Engine::AsyncTask<> UIWindow::Close(bool withAnimation)
{
    if (HasManager("close the window"))
        co_await _uiManager->CloseWindow(this, withAnimation);
}

} // namespace Vantor::Core::UI

/// A panel class is written as its registered name, which must name a UIPanel class.
template <>
struct Engine::FieldCodec<Vantor::Core::UI::UIPanelClass>
{
    static void Read(const nlohmann::json& value, Vantor::Core::UI::UIPanelClass& out, LoadContext& context)
    {
        if (!value.is_string())
            detail::FailExpected(context, "the class name of a UIPanel", value);
        const auto& name = value.get_ref<const std::string&>();
        const TypeInfo* type = TypeRegistry::Find(name);
        // Relies on Fail not returning, since `type` is dereferenced just below.
        if (!type)
            context.Fail("unknown class '" + name + "'");
        const TypeInfo* panel = TypeRegistry::Of<Vantor::Core::UI::UIPanel>();
        if (!type->IsSameOrSubclassOf(*panel))
            context.Fail("'" + name + "' is not a " + panel->QualifiedName + " class");
        // Keeps the type index, not the name, so an entry read from data equals
        // UIPanelClass::Of<T>() for the same class.
        out = Vantor::Core::UI::UIPanelClass(type->Type);
    }
};

ENGINE_REGISTER_TYPE(Vantor::Core::UI::UIWindow, Vantor::Core::UI::UIEntity,
                     ENGINE_FIELD(_accompanyingPanels))
