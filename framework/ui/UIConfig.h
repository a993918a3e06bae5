// UIConfig: the list of UI entities the UI manager creates at start-up.
//
//   {"type": "Vantor::Core::UI::UIConfig",
//    "fields": {"UIEntities": [{"Template": "templates/ui/MainMenu.json", "LoadAtStartUp": true}, ...]}}
//
// Entries whose template is empty are skipped. Validate() clears the template of every entry whose root
// carries no UIEntity (with an error), so such an entry is skipped too; the UI manager validates its config
// before creating entities.
#pragma once

#include "engine/core/ConfigAsset.h"
#include "engine/core/ObjectTemplate.h"

#include <vector>

namespace Vantor::Core::UI {

/// One entity to create: its template (root carrying a UIEntity; may be empty) and when to create it.
struct UIEntityData
{
    Engine::ObjectTemplate Template;
    bool LoadAtStartUp = false;
};

class UIConfig : public Engine::ConfigAsset
{
public:
    std::vector<UIEntityData> UIEntities;

    /// Clears the template of each entry whose root has no UIEntity, logging
    /// "[UIConfig]: <template name> should contain attached UIWindow script." for each.
    void Validate();
};

} // namespace Vantor::Core::UI
