// LevelData: the behaviour on the root of every level template, naming the level's coil.
#pragma once

#include "engine/core/Handle.h"
#include "framework/base/MBWithLog.h"
#include "game/gameplay/components/CTwirlo.h"

namespace Twirlo::DataContainers {

class LevelData final : public Vantor::Utilities::MBWithLog
{
public:
    /// The coil placed in this level (set in the level's data).
    Engine::Handle<Components::CTwirlo> Player;
};

} // namespace Twirlo::DataContainers
