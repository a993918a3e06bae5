#include "engine/core/Behaviour.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace Engine {

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    World& w = _owner->GetWorld();
    if (enabled)
        w.Activate(*this);
    else
        w.Deactivate(*this);
}

std::string Behaviour::TypeName() const
{
    return TypeRegistry::QualifiedNameOf(typeid(*this));
}

// The default tick reactions take their behaviour off the tick's list: only overriders keep ticking.
void Behaviour::OnTick()
{
    _owner->GetWorld().OptOut(*this, TickFrame);
}
void Behaviour::OnPhysicsTick()
{
    _owner->GetWorld().OptOut(*this, TickPhysics);
}
void Behaviour::OnLateTick()
{
    _owner->GetWorld().OptOut(*this, TickLate);
}

} // namespace Engine
