// WebRequest: an HTTP(S) GET or POST that runs off the main thread and is polled from it.
//
//   Engine::WebRequest request = Engine::WebRequest::Get("https://example.org/");   // starts at once
//   while (!request.IsDone()) co_await Engine::NextFrame();                         // never blocks a frame
//   if (request.Response().Succeeded()) ...
//
// Destroying or disposing the handle cancels a request still under way; its result is then never read.
// A request ends with one of four results: success (a 2xx status), no answer (nothing listens, the host is
// unknown, or the time-out passed), a transport failure (TLS, a response over MaxResponseBytes, too many
// redirects, a broken reply) or an HTTP status outside 2xx. TLS peers and host names are always verified
// (CAFile adds a trust anchor file, for tests and private services; it never turns checking off).
//
// Transports. The requests of an application go through its transport, made on first use from the
// installed backend (engine_curl: Engine::Curl::Install()); without one every request ends at once with a
// transport failure naming the library to link, logged once. A worker thread may keep a transport of its
// own (MakeTransport) and Wait() on its requests; the main thread only polls.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

enum class WebMethod
{
    Get,
    Post,
};

/// What a request asks for and its bounds.
struct WebRequestDef
{
    std::string URL;
    WebMethod Method = WebMethod::Get;
    std::string Body;                                         ///< POST only
    std::vector<std::pair<std::string, std::string>> Headers; ///< name, value (no line breaks)
    double TimeoutSeconds = 10.0;                             ///< the whole request, connecting included
    std::size_t MaxResponseBytes = 1 << 20;                   ///< a longer body fails the request
    int MaxRedirects = 3;                                     ///< 0: a redirect is returned as its status
    std::filesystem::path CAFile; ///< extra trust anchors (PEM); empty: the system's
};

enum class WebError
{
    None,       ///< a 2xx answer
    NoAnswer,   ///< nothing answered: refused, unknown host, or timed out
    Transport,  ///< TLS, size, redirect or protocol failure
    HttpStatus, ///< an answer with a status outside 2xx
};

/// The outcome of a finished request.
struct WebResponse
{
    WebError Error = WebError::None;
    long Status = 0;     ///< the HTTP status; 0 without an answer
    std::string Body;    ///< what was received (up to MaxResponseBytes)
    std::string Message; ///< why it failed; empty on success

    bool Succeeded() const noexcept { return Error == WebError::None; }
};

/// "none", "no answer", "transport" or "HTTP status".
const char* WebErrorName(WebError error) noexcept;

/// The state one request shares between its handle and the transport's worker. Thread-safe.
class WebTransfer
{
public:
    explicit WebTransfer(WebRequestDef def) : _def(std::move(def)) {}

    const WebRequestDef& Def() const noexcept { return _def; }
    /// Records the outcome (the first call wins) and wakes waiters.
    void Complete(WebResponse response);
    bool IsDone() const noexcept { return _done.load(std::memory_order_acquire); }
    /// The outcome; only once IsDone().
    const WebResponse& Response() const noexcept { return _response; }
    /// Blocks until done or `timeout`; true when done.
    bool WaitFor(std::chrono::milliseconds timeout);
    void RequestCancel() noexcept { _cancelled.store(true, std::memory_order_release); }
    bool IsCancelled() const noexcept { return _cancelled.load(std::memory_order_acquire); }

private:
    WebRequestDef _def;
    WebResponse _response;
    std::atomic<bool> _done{false};
    std::atomic<bool> _cancelled{false};
    std::mutex _mutex;
    std::condition_variable _finished;
};

/// Carries requests out; implemented by the web backend. Every operation may be called from any thread.
class WebTransport
{
public:
    virtual ~WebTransport() = default;
    virtual const char* Name() const = 0;
    /// Begins `transfer`; its outcome arrives through WebTransfer::Complete.
    virtual void Start(std::shared_ptr<WebTransfer> transfer) = 0;
    /// Stops `transfer` (already marked cancelled) at the transport's next chance.
    virtual void Cancel(const std::shared_ptr<WebTransfer>& transfer) = 0;
    /// Requests started and not yet completed or cancelled (tests wait for 0).
    virtual std::size_t Unfinished() const noexcept { return _unfinished.load(std::memory_order_acquire); }

protected:
    void Began() noexcept { _unfinished.fetch_add(1, std::memory_order_acq_rel); }
    void Ended() noexcept { _unfinished.fetch_sub(1, std::memory_order_acq_rel); }

private:
    std::atomic<std::size_t> _unfinished{0};
};

/// Refuses every request at once with a transport failure saying `why`.
class RefusingWebTransport final : public WebTransport
{
public:
    explicit RefusingWebTransport(std::string why) : _why(std::move(why)) {}
    const char* Name() const override { return "none"; }
    void Start(std::shared_ptr<WebTransfer> transfer) override;
    void Cancel(const std::shared_ptr<WebTransfer>&) override {}

private:
    std::string _why;
};

/// The handle of one request. Move-only; destroying it cancels the request.
class WebRequest
{
public:
    WebRequest() = default; ///< empty: no request
    ~WebRequest() { Dispose(); }
    WebRequest(WebRequest&& other) noexcept = default;
    WebRequest& operator=(WebRequest&& other) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    /// Starts `def` on the current application's transport.
    static WebRequest Start(WebRequestDef def);
    /// Starts `def` on `transport` (a worker's own).
    static WebRequest Start(std::shared_ptr<WebTransport> transport, WebRequestDef def);
    static WebRequest Get(std::string url);
    static WebRequest Post(std::string url, std::string body, std::string contentType);

    /// The current application's transport, made from the installed backend on first use. Main thread.
    static std::shared_ptr<WebTransport> CurrentTransport();
    /// A new transport from the installed backend (a refusing one without it). Any thread.
    static std::shared_ptr<WebTransport> MakeTransport();

    bool IsStarted() const noexcept { return _transfer != nullptr; }
    /// True once the request has ended; false for an empty handle.
    bool IsDone() const noexcept { return _transfer && _transfer->IsDone(); }
    /// The outcome; throws std::logic_error before IsDone().
    const WebResponse& Response() const;
    /// Blocks until the request ends or `timeout` passes; true when it ended. Worker threads only.
    bool Wait(std::chrono::milliseconds timeout) const;
    /// Cancels the request if it is under way and empties the handle.
    void Dispose() noexcept;

private:
    std::shared_ptr<WebTransport> _transport;
    std::shared_ptr<WebTransfer> _transfer;
};

} // namespace Engine
