/*
 * Runs web requests as handles over a shared transfer and the transport that carries it. Start
 * creates the transfer and passes it to the transport, which ends it through Complete; the handle
 * then reads the response or waits for it. Dispose cancels a transfer that is not done and lets go
 * of both. The default transport is made on first use and kept in the context state.
 */
#include "engine/platform/WebRequest.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/platform/BackendRegistry.h"

#include <stdexcept>

namespace Engine {
namespace {

struct WebRequestState
{
    std::shared_ptr<WebTransport> Transport;
};

std::string MissingBackend()
{
    return BackendRegistry::Missing("web request", "engine_curl", "Engine::Curl::Install()");
}

} // namespace

const char* WebErrorName(WebError error) noexcept
{
    switch (error)
    {
    case WebError::None:
        return "none";
    case WebError::NoAnswer:
        return "no answer";
    case WebError::Transport:
        return "transport";
    case WebError::HttpStatus:
        return "HTTP status";
    }
    return "unknown";
}

void WebTransfer::Complete(WebResponse response)
{
    {
        std::lock_guard lock(_mutex);
        // The first completion wins: a later one returns here and leaves the stored response
        // untouched.
        if (_done.load(std::memory_order_relaxed))
            return;
        _response = std::move(response);
        // The flag is set after the response is written, with release order, so a thread that sees
        // it through an acquire load also sees the whole response.
        _done.store(true, std::memory_order_release);
    }
    _finished.notify_all();
}

bool WebTransfer::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(_mutex);
    // The predicate covers a transfer already done before the wait and spurious wake-ups; the
    // result is false only when the time runs out first.
    return _finished.wait_for(lock, timeout, [this] { return _done.load(std::memory_order_relaxed); });
}

void RefusingWebTransport::Start(std::shared_ptr<WebTransfer> transfer)
{
    transfer->Complete(WebResponse{WebError::Transport, 0, {}, _why});
}

WebRequest& WebRequest::operator=(WebRequest&& other) noexcept
{
    if (this != &other)
    {
        // The request held so far is cancelled if unfinished, before its pointers are overwritten;
        // otherwise it would run on with no handle to stop it.
        Dispose();
        _transport = std::move(other._transport);
        _transfer = std::move(other._transfer);
    }
    return *this;
}

WebRequest WebRequest::Start(WebRequestDef def)
{
    return Start(CurrentTransport(), std::move(def));
}

WebRequest WebRequest::Start(std::shared_ptr<WebTransport> transport, WebRequestDef def)
{
    WebRequest request;
    request._transfer = std::make_shared<WebTransfer>(std::move(def));
    request._transport = std::move(transport);
    // The request holds both pointers before the transport is called, and the transport shares
    // ownership of the transfer.
    request._transport->Start(request._transfer);
    return request;
}

WebRequest WebRequest::Get(std::string url)
{
    WebRequestDef def;
    def.URL = std::move(url);
    return Start(std::move(def));
}

WebRequest WebRequest::Post(std::string url, std::string body, std::string contentType)
{
    WebRequestDef def;
    def.URL = std::move(url);
    def.Method = WebMethod::Post;
    def.Body = std::move(body);
    def.Headers.emplace_back("Content-Type", std::move(contentType));
    return Start(std::move(def));
}

std::shared_ptr<WebTransport> WebRequest::CurrentTransport()
{
    auto& state = ContextState<WebRequestState>();
    if (!state.Transport)
    {
        state.Transport = MakeTransport();
        // Reached only while no transport is held, so a missing backend is logged once for this
        // state, not once per request.
        if (!BackendRegistry::Installed().MakeWebTransport)
            Log::Error("[WebRequest]: " + MissingBackend());
    }
    return state.Transport;
}

std::shared_ptr<WebTransport> WebRequest::MakeTransport()
{
    if (const auto make = BackendRegistry::Installed().MakeWebTransport)
        return make();
    // Callers get a working object even without a backend: each request started on it ends at once
    // with a Transport error and this reason.
    return std::make_shared<RefusingWebTransport>(MissingBackend());
}

const WebResponse& WebRequest::Response() const
{
    if (!IsDone())
        throw std::logic_error("WebRequest::Response() read before the request ended");
    return _transfer->Response();
}

bool WebRequest::Wait(std::chrono::milliseconds timeout) const
{
    return _transfer && _transfer->WaitFor(timeout);
}

void WebRequest::Dispose() noexcept
{
    if (_transfer && !_transfer->IsDone())
    {
        // The mark must come before Cancel: LoadingWebTransport ignores Cancel while it is still
        // loading and later looks for the mark.
        _transfer->RequestCancel();
        _transport->Cancel(_transfer);
    }
    // With both pointers empty, a second Dispose does nothing and Wait returns false.
    _transfer.reset();
    _transport.reset();
}

} // namespace Engine
