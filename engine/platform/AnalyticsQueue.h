// AnalyticsQueue: the durable, bounded queue of analytics events waiting for upload, oldest first.
//
// Each event is kept as its JSON text (docs/analytics.md) under a sequence number that grows with every
// append. Past the bound the oldest events are dropped, and the drops are counted with the queue (the count
// survives restarts where the queue does). Implementations: engine_sqlite's file queue (OpenAnalyticsQueue,
// "analytics.db" in the data directory: an append is committed before it returns, so a crash loses
// nothing appended), and MemoryAnalyticsQueue where there is no data directory. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Engine {

struct QueuedEvent
{
    std::int64_t Sequence = 0;
    std::string Json;
};

class AnalyticsQueue
{
public:
    virtual ~AnalyticsQueue() = default;
    /// Appends `events` in order, then drops the oldest beyond `bound`; returns how many were dropped.
    virtual std::size_t Append(const std::vector<std::string>& events, std::size_t bound) = 0;
    /// Up to `count` of the oldest events.
    virtual std::vector<QueuedEvent> Oldest(std::size_t count) = 0;
    /// Forgets the events with these sequence numbers (sent and acknowledged).
    virtual void Remove(const std::vector<std::int64_t>& sequences) = 0;
    /// Forgets every event.
    virtual void Clear() = 0;
    virtual std::size_t Size() = 0;
    /// Events dropped past the bound, ever (as long as the queue's storage lives).
    virtual std::uint64_t Dropped() = 0;
};

/// The queue in memory: lost with the process.
class MemoryAnalyticsQueue final : public AnalyticsQueue
{
public:
    std::size_t Append(const std::vector<std::string>& events, std::size_t bound) override;
    std::vector<QueuedEvent> Oldest(std::size_t count) override;
    void Remove(const std::vector<std::int64_t>& sequences) override;
    void Clear() override { _events.clear(); }
    std::size_t Size() override { return _events.size(); }
    std::uint64_t Dropped() override { return _dropped; }

private:
    std::deque<QueuedEvent> _events;
    std::int64_t _next = 1;
    std::uint64_t _dropped = 0;
};

} // namespace Engine
