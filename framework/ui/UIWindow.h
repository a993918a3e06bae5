// UIWindow: a screen element of which at most one is current; opened windows form a history.
//
// `_accompanyingPanels` names panels by class: when the window opens, the registered panel of each listed
// class is displayed, in list order, and shown window-dependent panels it does not list are hidden
// (UIManager.h). In a template the list is written as class names:
//   {"type": "Twirlo::UI::UIWMain", "fields": {"_accompanyingPanels": ["Twirlo::UI::UIPLevelIndicator"]}}
// (a registered class deriving from Vantor::Core::UI::UIPanel, by qualified or unique simple name).
#pragma once

#include "engine/core/Reflect.h"
#include "framework/ui/UIPanel.h"

#include <typeindex>
#include <vector>

namespace Vantor::Core::UI {

/// A panel class named in data: a registered class deriving from UIPanel.
struct UIPanelClass
{
    std::type_index Type = typeid(void);

    UIPanelClass() = default;
    UIPanelClass(std::type_index type) : Type(type) {}
    template <class T>
    static UIPanelClass Of()
    {
        static_assert(std::is_base_of_v<UIPanel, T>, "accompanying panels are UIPanel classes");
        return UIPanelClass(typeid(T));
    }
    bool operator==(const UIPanelClass&) const = default;
};

class UIWindow : public UIEntity
{
public:
    /// The panel classes displayed with this window, in list order.
    const std::vector<UIPanelClass>& AccompanyingPanels() const noexcept { return _accompanyingPanels; }

    /// Opens this window through the UI manager.
    Engine::AsyncTask<> Open();
    /// Closes this window through the UI manager.
    Engine::AsyncTask<> Close(bool withAnimation);

protected:
    template <class>
    friend struct ::Engine::Reflect;
    std::vector<UIPanelClass> _accompanyingPanels;
};

} // namespace Vantor::Core::UI
