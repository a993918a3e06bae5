// UIPanel and its three kinds: screen elements shown in any number beside the windows.
//
// A concrete panel derives from exactly one kind; the kind decides its layer in the UI hierarchy and how
// window switching treats it (UIManager.h):
//   UIWindowDependentPanel  belongs to windows: hidden when a window opens that does not list it as
//                           accompanying, and when the last window closes
//   UISelfDependentPanel    shown and hidden only on explicit request
//   UIPopUpPanel            like the previous, on the top panel layer
// A panel deriving from UIPanel directly is created and registered but stays on the "DefaultParent" layer.
#pragma once

#include "framework/ui/UIEntity.h"

namespace Vantor::Core::UI {

class UIPanel : public UIEntity
{
public:
    /// Shows this panel through the UI manager.
    Engine::AsyncTask<> Display();
    /// Hides this panel through the UI manager.
    Engine::AsyncTask<> Hide(bool withAnimation);
};

class UIWindowDependentPanel : public UIPanel
{
};

class UISelfDependentPanel : public UIPanel
{
};

class UIPopUpPanel : public UIPanel
{
};

} // namespace Vantor::Core::UI
