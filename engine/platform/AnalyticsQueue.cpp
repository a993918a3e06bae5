/*
 * Keeps events in arrival order, so the front is both the next to upload and the first to drop.
 */
#include "engine/platform/AnalyticsQueue.h"

#include <algorithm>

namespace Engine {

std::size_t MemoryAnalyticsQueue::Append(const std::vector<std::string>& events, std::size_t bound)
{
    for (const std::string& json : events)
        _events.push_back(QueuedEvent{_next++, json});
    std::size_t dropped = 0;
    // Three events held, two appended, bound 4: one is dropped. A bound of 0 drops even the new
    // ones.
    while (_events.size() > bound)
    {
        _events.pop_front();
        ++dropped;
    }
    _dropped += dropped;
    return dropped;
}

std::vector<QueuedEvent> MemoryAnalyticsQueue::Oldest(std::size_t count)
{
    const auto n = std::min(count, _events.size());
    return {_events.begin(), _events.begin() + static_cast<std::ptrdiff_t>(n)};
}

void MemoryAnalyticsQueue::Remove(const std::vector<std::int64_t>& sequences)
{
    // Sequences already dropped match nothing and are ignored.
    std::erase_if(_events, [&](const QueuedEvent& e) {
        return std::find(sequences.begin(), sequences.end(), e.Sequence) != sequences.end();
    });
}

} // namespace Engine
