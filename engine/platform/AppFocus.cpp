#include "engine/platform/AppFocus.h"

namespace Engine {
namespace {

// Leaked on purpose: bags may be cleared during static destruction.
const EventChannel<bool>& Channel()
{
    static const auto* channel = new EventChannel<bool>();
    return *channel;
}

} // namespace

const EventChannel<bool>& AppFocus::Changed()
{
    return Channel();
}

void AppFocus::Report(bool focused)
{
    Channel().Fire(focused);
}

} // namespace Engine
