// AppFocus: the player turning away from the game and coming back.
//
// The window backend reports false when the window loses the input focus (another window comes to the
// front, or it is minimised) and true when it has it again, as long as it holds the game clock while
// inactive (WindowSettings::PauseWhenInactive: a screenshot run keeps playing unfocused and reports
// nothing). Phones will report their apps going to the background the same way. Tests call Report
// directly. Subscribers of Changed() run inside the call, in subscription order; a report equal to the
// last one is passed on all the same (the backends report changes only).
#pragma once

#include "engine/reactive/EventChannel.h"

namespace Engine {

class AppFocus
{
public:
    /// Fired with false when the game loses the focus, with true when it has it back.
    static const EventChannel<bool>& Changed();
    /// Delivers a change of focus now (the window backend, tests).
    static void Report(bool focused);
};

} // namespace Engine
