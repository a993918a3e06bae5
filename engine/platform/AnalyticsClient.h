// AnalyticsClient: reports events with ordered parameters and uploads them to a collector.
//
//   client.ReportEvent("level_start", {{"level_number", 1}, {"level_name", "Level 1"}, {"level_random",
//   false}}); client.SendBufferedEvents();   // upload what is buffered now rather than at the next batch
//   time
//
// Path of an event: ReportEvent gives it a unique id and its wall-clock time and hands its JSON text to the
// upload worker (a few microseconds on the calling thread; no disk or network). The worker appends it to
// the durable queue (AnalyticsQueue: analytics.db in the data directory), then uploads the oldest events
// in batches by HTTP(S) POST to the endpoint, with the application key in the "X-Analytics-Key" header
// (docs/analytics.md has the wire format). An event leaves the queue only when the collector has
// acknowledged its batch, so every event arrives at least once; the receiver drops repeats by id.
//
// Failures: an upload that fails (no answer, a transport failure, a status outside 2xx, a reply that is not
// the acknowledgement) is retried after an exponential back-off with jitter, from BackoffBaseSeconds up to
// BackoffMaxSeconds; the events stay queued meanwhile. Past QueueBound the oldest events are dropped and
// counted. With no endpoint nothing is sent (events stay queued, within the bound). Disabled
// (SetEnabled(false), the player's choice), nothing is queued or sent, and what was queued is forgotten.
//
// Secrecy: the key is sent in the header only. No notice, log line or error text holds it, and the
// endpoint appears in notices without any user name, password or query.
//
// Threads: ReportEvent, SendBufferedEvents, SetEnabled and the readers may be called from any thread; the
// application calls PublishNotices on the main thread each frame, which logs what the worker had to say.
// Destroying the client stops the worker: reported events are in the queue first, an upload under way is
// abandoned (its events stay queued for the next run).
#pragma once

#include "engine/platform/AnalyticsQueue.h"
#include "engine/platform/AnalyticsSettings.h"
#include "engine/platform/WebRequest.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace Engine {

/// A parameter's value: an integer, a text or a boolean (kept apart on the wire).
class AnalyticsValue
{
public:
    AnalyticsValue(int value) : _value(std::int64_t{value}) {}
    AnalyticsValue(std::int64_t value) : _value(value) {}
    AnalyticsValue(bool value) : _value(value) {}
    AnalyticsValue(std::string value) : _value(std::move(value)) {}
    AnalyticsValue(const char* value) : _value(std::string(value)) {} // not a bool

    const std::variant<std::int64_t, std::string, bool>& Get() const noexcept { return _value; }
    /// Makes this a text value, written into the storage of the text it holds if it holds one.
    void SetText(std::string_view text)
    {
        if (auto* held = std::get_if<std::string>(&_value))
            held->assign(text);
        else
            _value = std::string(text);
    }
    bool operator==(const AnalyticsValue&) const = default;

private:
    std::variant<std::int64_t, std::string, bool> _value;
};

struct AnalyticsParameter
{
    std::string Key;
    AnalyticsValue Value;
    bool operator==(const AnalyticsParameter&) const = default;
};

/// What the client has done so far.
struct AnalyticsStats
{
    std::uint64_t Reported = 0;  ///< events accepted by ReportEvent
    std::uint64_t Delivered = 0; ///< events in acknowledged batches
    std::uint64_t Dropped = 0;   ///< events dropped past the bound (ever, with a durable queue)
    std::uint64_t FailedUploads = 0;
    std::size_t Queued = 0; ///< events waiting (reported and not yet acknowledged)
};

/// Where the client's storing and uploading run.
enum class AnalyticsWorker
{
    Thread,     ///< a worker thread of its own
    MainThread, ///< the main thread, a step at each PublishNotices, never waiting (a build without threads)
};

/// The platform's choice: the browser's build has no threads.
#ifdef __EMSCRIPTEN__
inline constexpr AnalyticsWorker PlatformAnalyticsWorker = AnalyticsWorker::MainThread;
#else
inline constexpr AnalyticsWorker PlatformAnalyticsWorker = AnalyticsWorker::Thread;
#endif

class AnalyticsClient
{
public:
    /// Starts the worker on `queue`, uploading through `transport`. On the main thread (`worker`), an upload
    /// waits for its request, so it needs a transport that completes at once (one that refuses).
    AnalyticsClient(AnalyticsSettings settings, std::unique_ptr<AnalyticsQueue> queue,
                    std::shared_ptr<WebTransport> transport,
                    AnalyticsWorker worker = PlatformAnalyticsWorker);
    ~AnalyticsClient();
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    /// Queues an event; nothing happens while disabled. Once as many events have been reported as are
    /// waiting at a time, and none longer, reporting allocates nothing on the calling thread: event texts
    /// are written into storage the worker hands back.
    void ReportEvent(std::string_view name, std::span<const AnalyticsParameter> parameters);
    void ReportEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters)
    {
        ReportEvent(name, std::span<const AnalyticsParameter>(parameters));
    }
    /// Asks the worker to upload what is queued now (still after any back-off under way).
    void SendBufferedEvents();
    /// Off: nothing is queued or sent, and the queue is emptied. Switching off returns once an upload under
    /// way has been abandoned (within a twentieth of a second), so nothing goes out after it returns.
    void SetEnabled(bool enabled);
    bool IsEnabled() const noexcept;

    AnalyticsStats Stats();
    /// Waits until every reported event is acknowledged (or, with no endpoint or disabled, stored); true
    /// when that happened within `timeout`. For tests and tools.
    bool WaitUntilDelivered(std::chrono::milliseconds timeout);
    /// Logs the worker's notices ("[Analytics]: ..."), after the worker's step when it runs on the main
    /// thread. Main thread.
    void PublishNotices();

    /// The event's JSON text as it is queued and sent (docs/analytics.md).
    static std::string EventJson(std::string_view id, std::string_view name, std::int64_t timeMs,
                                 std::span<const AnalyticsParameter> parameters);
    /// Writes that text into `out` (replacing what it held), in its storage where it is large enough. A text
    /// that is not valid UTF-8 throws nlohmann::json::type_error, as the JSON library's writer does.
    static void WriteEventJson(std::string& out, std::string_view id, std::string_view name,
                               std::int64_t timeMs, std::span<const AnalyticsParameter> parameters);
    /// `url` without user name, password or query: what a log line may show.
    static std::string Printable(const std::string& url);

private:
    void Run();
    void Step(); // the main thread's worker: what Run does in one pass, without waiting
    bool UploadDue(std::chrono::steady_clock::time_point now) const; // under _mutex
    void StoreInbox(std::unique_lock<std::mutex>& lock);
    bool Upload(std::unique_lock<std::mutex>& lock); // marks the upload under way around TryUpload
    bool
    TryUpload(std::unique_lock<std::mutex>& lock); // sends the oldest batch; the lock is held again after
    void Fail(const std::string& why);
    void Notice(bool warning, std::string text); // under _mutex
    /// 128 random bits as 32 lower-case hex digits, in `text` (33 bytes with the terminator).
    void NextId(char (&text)[33]);

    const AnalyticsSettings _settings;
    std::unique_ptr<AnalyticsQueue> _queue; // worker only
    std::shared_ptr<WebTransport> _transport;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _progress;
    std::vector<std::string> _inbox;  // reported, not yet in the queue
    std::vector<std::string> _taken;  // worker: the inbox being written to the queue
    std::vector<std::string> _spares; // stored texts handed back, their storage reused by ReportEvent
    struct PendingNotice
    {
        bool Warning = false;
        std::string Text;
    };
    std::vector<PendingNotice> _notices;
    AnalyticsStats _stats;
    bool _enabled = true;
    bool _clearRequested = false;
    bool _storing = false;   ///< the worker is writing a taken inbox to the queue (the mutex is not held)
    bool _uploading = false; ///< the worker is sending a batch (the mutex is not held while it waits)
    bool _sendRequested = false;
    bool _stopping = false;
    bool _failing = false;
    bool _dropReported = false;
    int _failures = 0; // in a row
    std::chrono::steady_clock::time_point _retryAt{};
    std::chrono::steady_clock::time_point _nextBatchAt{};
    std::mt19937_64 _ids;
    std::uint64_t _idCounter = 0;
    std::mt19937 _jitter;

    std::thread _worker; // last: starts once everything above is made
};

} // namespace Engine
