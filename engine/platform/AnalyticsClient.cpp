#include "engine/platform/AnalyticsClient.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace Engine {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t MaxReplyBytes = 64 * 1024;
constexpr auto StopCheckInterval = std::chrono::milliseconds(50);
constexpr auto Idle = std::chrono::hours(1);
constexpr std::size_t EventTextCapacity = 512; // the game's events take about 300 bytes
constexpr std::size_t MaxSpareTexts = 32;      // more rarely wait at once; texts beyond are freed when stored
constexpr std::size_t FirstSpareTexts = 8; // made up front: a report never waits on the worker for storage

Clock::duration Seconds(double seconds)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::int64_t WallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// True when `body` is the collector's acknowledgement of a batch of `count` events.
bool IsAcknowledgement(const std::string& body, std::size_t count)
{
    const auto reply = nlohmann::json::parse(body, nullptr, false);
    if (!reply.is_object())
        return false;
    const auto accepted = reply.find("accepted");
    return accepted != reply.end() && accepted->is_number_unsigned() && accepted->get<std::size_t>() == count;
}

} // namespace

AnalyticsSettings AnalyticsSettings::FromEnvironment(AnalyticsSettings defaults)
{
    if (const char* endpoint = std::getenv("TWIRLO_ANALYTICS_ENDPOINT"))
        defaults.Endpoint = endpoint;
    if (const char* key = std::getenv("TWIRLO_ANALYTICS_KEY"))
        defaults.Key = key;
    if (const char* ca = std::getenv("TWIRLO_ANALYTICS_CA_FILE"))
        defaults.CAFile = ca;
    return defaults;
}

AnalyticsClient::AnalyticsClient(AnalyticsSettings settings, std::unique_ptr<AnalyticsQueue> queue,
                                 std::shared_ptr<WebTransport> transport, AnalyticsWorker worker)
    : _settings(std::move(settings)), _queue(std::move(queue)), _transport(std::move(transport))
{
    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
    _ids.seed(seed);
    _jitter.seed(entropy());
    _stats.Queued = _queue->Size(); // left from earlier runs
    _stats.Dropped = _queue->Dropped();
    _nextBatchAt = Clock::now();
    // The inbox and the worker's list trade places at every store: both keep room for the usual load.
    _inbox.reserve(MaxSpareTexts);
    _taken.reserve(MaxSpareTexts);
    _spares.reserve(MaxSpareTexts);
    for (std::size_t i = 0; i < FirstSpareTexts; ++i)
        _spares.emplace_back().reserve(EventTextCapacity);
    if (!_settings.Endpoint.empty())
        Notice(false, "uploading to " + Printable(_settings.Endpoint));
    if (worker == AnalyticsWorker::Thread)
        _worker = std::thread([this] { Run(); });
}

AnalyticsClient::~AnalyticsClient()
{
    if (!_worker.joinable())
    {
        std::unique_lock lock(_mutex);
        if (!_inbox.empty() || _clearRequested)
            StoreInbox(lock); // what was reported is in the queue, as the worker thread leaves it
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _worker.join();
}

void AnalyticsClient::NextId(char (&text)[33])
{
    const auto high = static_cast<unsigned long long>(_ids());
    const auto low = static_cast<unsigned long long>(_ids());
    std::snprintf(text, sizeof text, "%016llx%016llx", high, low);
}

namespace {

/// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

/// Appends `text` as a JSON string, escaped as the JSON library writes it (control characters as
/// \b \f \n \r \t or \u00xx, everything else as it is).
void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (std::size_t i = 0; i < text.size();)
    {
        std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0)
        {
            // Not UTF-8: the JSON library's writer reports it, with the error it always gave.
            (void)nlohmann::json(std::string(text)).dump();
            length = 1; // (it never accepts what is checked here, but should it, the byte goes as it is)
        }
        // The library's escapes: the two-character ones where JSON has them, \u00xx for other controls.
        constexpr std::string_view ShortEscaped = "\"\\\b\f\n\r\t";
        constexpr std::string_view ShortLetters = "\"\\bfnrt";
        const char c = text[i];
        if (const auto k = ShortEscaped.find(c); k != std::string_view::npos)
        {
            out += '\\';
            out += ShortLetters[k];
        }
        else if (static_cast<unsigned char>(c) < 0x20)
        {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        }
        else
            out.append(text.substr(i, length));
        i += length;
    }
    out += '"';
}

void AppendInteger(std::string& out, std::int64_t value)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

} // namespace

void AnalyticsClient::WriteEventJson(std::string& out, std::string_view id, std::string_view name,
                                     std::int64_t timeMs, std::span<const AnalyticsParameter> parameters)
{
    out.clear();
    out += "{\"id\":";
    AppendJsonString(out, id);
    out += ",\"name\":";
    AppendJsonString(out, name);
    out += ",\"time\":";
    AppendInteger(out, timeMs);
    out += ",\"params\":[";
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        out += i ? ",[" : "[";
        AppendJsonString(out, parameters[i].Key);
        out += ',';
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>)
                    out += v ? "true" : "false";
                else if constexpr (std::is_same_v<T, std::string>)
                    AppendJsonString(out, v);
                else
                    AppendInteger(out, v);
            },
            parameters[i].Value.Get());
        out += ']';
    }
    out += "]}";
}

std::string AnalyticsClient::EventJson(std::string_view id, std::string_view name, std::int64_t timeMs,
                                       std::span<const AnalyticsParameter> parameters)
{
    std::string text;
    WriteEventJson(text, id, name, timeMs, parameters);
    return text;
}

std::string AnalyticsClient::Printable(const std::string& url)
{
    std::string shown = url.substr(0, url.find_first_of("?#"));
    const auto scheme = shown.find("://");
    const auto hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const auto at = shown.find('@', hostStart);
    if (at != std::string::npos && at < shown.find('/', hostStart))
        shown.erase(hostStart, at + 1 - hostStart);
    return shown;
}

void AnalyticsClient::ReportEvent(std::string_view name, std::span<const AnalyticsParameter> parameters)
{
    std::lock_guard lock(_mutex);
    if (!_enabled)
        return;
    char id[33];
    NextId(id);
    std::string text;
    if (!_spares.empty())
    {
        text = std::move(_spares.back());
        _spares.pop_back();
    }
    text.reserve(EventTextCapacity); // once per text: then every usual event fits the storage it has
    WriteEventJson(text, id, name, WallClockMs(), parameters);
    _inbox.push_back(std::move(text));
    ++_stats.Reported;
    ++_stats.Queued;
    _wake.notify_one();
}

void AnalyticsClient::SendBufferedEvents()
{
    std::lock_guard lock(_mutex);
    _sendRequested = true;
    _wake.notify_one();
}

void AnalyticsClient::SetEnabled(bool enabled)
{
    std::unique_lock lock(_mutex);
    if (_enabled == enabled)
        return;
    _enabled = enabled;
    if (!enabled)
    {
        _inbox.clear();
        _clearRequested = true;
        _stats.Queued = 0;
    }
    _wake.notify_one();
    // An upload under way is abandoned at its next check: once the switch-off returns nothing more goes out,
    // not even a batch the worker had taken just before it.
    if (!enabled)
        _progress.wait(lock, [&] { return !_uploading; });
}

bool AnalyticsClient::IsEnabled() const noexcept
{
    std::lock_guard lock(_mutex);
    return _enabled;
}

AnalyticsStats AnalyticsClient::Stats()
{
    std::lock_guard lock(_mutex);
    return _stats;
}

bool AnalyticsClient::WaitUntilDelivered(std::chrono::milliseconds timeout)
{
    const auto delivered = [this] {
        const bool stored = _inbox.empty() && !_clearRequested && !_storing;
        return stored && (_stats.Queued == 0 || _settings.Endpoint.empty() || !_enabled);
    };
    if (!_worker.joinable())
    {
        Step(); // nothing else makes progress meanwhile: one step, and the answer
        std::lock_guard lock(_mutex);
        return delivered();
    }
    std::unique_lock lock(_mutex);
    return _progress.wait_for(lock, timeout, delivered);
}

void AnalyticsClient::PublishNotices()
{
    if (!_worker.joinable())
        Step();
    std::vector<PendingNotice> notices;
    {
        std::lock_guard lock(_mutex);
        if (_notices.empty())
            return;
        notices.swap(_notices);
    }
    for (const PendingNotice& notice : notices)
        Log::Write(notice.Warning ? LogLevel::Warning : LogLevel::Info, "[Analytics]: " + notice.Text);
}

void AnalyticsClient::Notice(bool warning, std::string text)
{
    _notices.push_back(PendingNotice{warning, std::move(text)});
}

void AnalyticsClient::Run()
{
    std::unique_lock lock(_mutex);
    for (;;)
    {
        if (!_inbox.empty() || _clearRequested)
            StoreInbox(lock);
        if (_stopping)
            break;
        const auto now = Clock::now();
        const bool sendable = _enabled && !_settings.Endpoint.empty() && _stats.Queued > 0;
        const bool due = _sendRequested || _stats.Queued >= _settings.BatchSize || now >= _nextBatchAt;
        if (UploadDue(now))
        {
            Upload(lock);
            continue;
        }
        Clock::time_point wakeAt = now + Idle;
        if (sendable)
            wakeAt = std::max(_retryAt, due ? now : _nextBatchAt);
        _progress.notify_all();
        _wake.wait_until(lock, wakeAt, [&] {
            return _stopping || !_inbox.empty() || _clearRequested || (_sendRequested && !due);
        });
    }
    _progress.notify_all();
}

bool AnalyticsClient::UploadDue(Clock::time_point now) const
{
    const bool sendable = _enabled && !_settings.Endpoint.empty() && _stats.Queued > 0;
    const bool due = _sendRequested || _stats.Queued >= _settings.BatchSize || now >= _nextBatchAt;
    return sendable && due && now >= _retryAt;
}

void AnalyticsClient::Step()
{
    std::unique_lock lock(_mutex);
    if (!_inbox.empty() || _clearRequested)
        StoreInbox(lock);
    if (UploadDue(Clock::now()))
        Upload(lock);
}

void AnalyticsClient::StoreInbox(std::unique_lock<std::mutex>& lock)
{
    std::vector<std::string>& events = _taken;
    events.swap(_inbox);
    const bool clear = std::exchange(_clearRequested, false);
    _storing = true;
    lock.unlock();
    std::size_t dropped = 0;
    std::string failure;
    try
    {
        if (clear)
            _queue->Clear();
        dropped = _queue->Append(events, _settings.QueueBound);
    } catch (const std::exception& e)
    {
        // The file queue is unusable (disk full, file gone): keep going in memory rather than lose events.
        failure = e.what();
        _queue = std::make_unique<MemoryAnalyticsQueue>();
        dropped = _queue->Append(events, _settings.QueueBound);
    }
    const std::size_t size = _queue->Size();
    const std::uint64_t droppedEver = _queue->Dropped();
    lock.lock();
    _storing = false;
    for (std::string& text : events) // their storage serves the next reports
        if (_spares.size() < MaxSpareTexts)
            _spares.push_back(std::move(text));
    events.clear();
    if (!failure.empty())
        Notice(true, "the event queue failed (" + failure + "); events are kept in memory from now on");
    if (dropped > 0 && !_dropReported) // once a run: a full queue without a collector drops at every event
        Notice(true, "the event queue holds at most " + std::to_string(_settings.QueueBound) +
                         " events: the oldest are dropped (and counted) from now on");
    _dropReported = _dropReported || dropped > 0;
    _stats.Queued = size + _inbox.size();
    _stats.Dropped = std::max(_stats.Dropped + dropped, droppedEver);
    _progress.notify_all();
}

bool AnalyticsClient::Upload(std::unique_lock<std::mutex>& lock)
{
    _uploading = true;
    const bool delivered = TryUpload(lock);
    _uploading = false;
    _progress.notify_all();
    return delivered;
}

bool AnalyticsClient::TryUpload(std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    const std::vector<QueuedEvent> batch = _queue->Oldest(_settings.BatchSize);
    std::string body = R"({"schema":1,"events":[)";
    for (std::size_t i = 0; i < batch.size(); ++i)
        body += (i ? "," : "") + batch[i].Json;
    body += "]}";

    WebRequestDef def;
    def.URL = _settings.Endpoint;
    def.Method = WebMethod::Post;
    def.Body = std::move(body);
    def.Headers = {{"Content-Type", "application/json"}, {"X-Analytics-Key", _settings.Key}};
    def.TimeoutSeconds = _settings.RequestTimeoutSeconds;
    def.MaxResponseBytes = MaxReplyBytes;
    def.MaxRedirects = 0; // the key goes to the configured collector and nowhere else
    def.CAFile = _settings.CAFile;
    WebRequest request = WebRequest::Start(_transport, std::move(def));
    while (!request.Wait(StopCheckInterval))
    {
        lock.lock();
        // Stopping, or switched off by the player: the request is cancelled as it goes out of scope.
        const bool abandon = _stopping || !_enabled;
        lock.unlock();
        if (abandon)
        {
            lock.lock(); // the batch stays queued: the next run sends it again, a switch-off forgets it
            return false;
        }
    }
    const WebResponse& response = request.Response();
    const bool acknowledged = response.Succeeded() && IsAcknowledgement(response.Body, batch.size());
    if (acknowledged)
    {
        std::vector<std::int64_t> sequences;
        for (const QueuedEvent& event : batch)
            sequences.push_back(event.Sequence);
        _queue->Remove(sequences);
    }
    const std::size_t size = _queue->Size();
    lock.lock();
    if (!acknowledged)
    {
        Fail(response.Succeeded() ? "the reply is not an acknowledgement of the batch" : response.Message);
        return false;
    }
    _stats.Delivered += batch.size();
    _stats.Queued = size + _inbox.size();
    if (_failing)
        Notice(false, "uploads work again");
    _failing = false;
    _failures = 0;
    _retryAt = {};
    _nextBatchAt = Clock::now() + Seconds(_settings.BatchIntervalSeconds);
    if (size == 0 && _inbox.empty()) // events reported meanwhile keep the request to send them
        _sendRequested = false;
    _progress.notify_all();
    return true;
}

void AnalyticsClient::Fail(const std::string& why)
{
    ++_failures;
    ++_stats.FailedUploads;
    const double exponent = std::min(_failures - 1, 30);
    const double delay =
        std::min(_settings.BackoffMaxSeconds, _settings.BackoffBaseSeconds * std::pow(2.0, exponent));
    // Half the delay fixed, half random: clients that failed together do not retry together.
    std::uniform_real_distribution<double> half(0.5, 1.0);
    _retryAt = Clock::now() + Seconds(delay * half(_jitter));
    if (!_failing)
        Notice(true, "uploading to " + Printable(_settings.Endpoint) + " failed (" + why +
                         "); the events stay queued and the upload is retried with back-off");
    _failing = true;
}

} // namespace Engine
