// AppParameters: the start-up switches of the application, set on the main scene.
//
//   {"type": "Twirlo::AppCore::AppParameters", "fields": {"_loadLevelInMenu": true}}
//
// When created it publishes its fields to the whole application. LoadLevelInMenu: a level is loaded and shown
// behind the main menu (start-up loads it, returning to the menu reloads it, a round starts on it without a
// fade); false shows the menu without a level. False until an AppParameters has been created.
#pragma once

#include "engine/core/EngineContext.h"
#include "engine/core/Reflect.h"
#include "framework/base/MBWithLog.h"

namespace Twirlo::AppCore {

class AppParameters final : public Vantor::Utilities::MBWithLog
{
public:
    static bool LoadLevelInMenu() { return Published().LoadLevelInMenu; }

protected:
    void OnCreate() override { Published().LoadLevelInMenu = _loadLevelInMenu; }

private:
    template <class>
    friend struct ::Engine::Reflect;

    bool _loadLevelInMenu = false;

    struct Switches // what the last AppParameters created in this application set
    {
        bool LoadLevelInMenu = false;
    };
    static Switches& Published() { return Engine::ContextState<Switches>(); }
};

} // namespace Twirlo::AppCore
