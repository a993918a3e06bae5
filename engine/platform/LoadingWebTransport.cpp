/*
 * Puts a transport that is slow to make behind the ordinary transport interface. The first Start
 * queues its transfer and launches Load on a thread; Load makes the transport, hands the queue
 * over and publishes it, after which Start and Cancel forward directly. One mutex guards the
 * queue, the published transport and the unreported reason.
 */
#include "engine/platform/LoadingWebTransport.h"

#include "engine/core/Log.h"

#include <utility>

namespace Engine {

LoadingWebTransport::~LoadingWebTransport()
{
    if (_loader.joinable())
        _loader.join();
    // After the join Load can no longer write _unreported, so it is read here without the lock.
    Warn(std::exchange(_unreported, {})); // a failed load that no later request has reported
}

void LoadingWebTransport::Start(std::shared_ptr<WebTransfer> transfer)
{
    std::unique_lock lock(_mutex);
    if (!_loaded)
    {
        _waiting.push_back(std::move(transfer));
        // The thread stays joinable until the destructor, so requests that queue up behind the
        // first never start a second load.
        if (!_loader.joinable())
            _loader = std::thread([this] { Load(); });
        return;
    }
    // The pointer is copied so that the logging and the transport's own Start run outside the
    // mutex.
    const std::shared_ptr<WebTransport> loaded = _loaded;
    const std::string unreported = std::exchange(_unreported, {});
    lock.unlock();
    Warn(unreported);
    loaded->Start(std::move(transfer));
}

void LoadingWebTransport::Cancel(const std::shared_ptr<WebTransfer>& transfer)
{
    std::unique_lock lock(_mutex);
    if (!_loaded)
        return; // still waiting: it is handed over marked cancelled, and cancelled then
    const std::shared_ptr<WebTransport> loaded = _loaded;
    lock.unlock();
    loaded->Cancel(transfer);
}

std::size_t LoadingWebTransport::Unfinished() const noexcept
{
    std::lock_guard lock(_mutex);
    return _waiting.size() + (_loaded ? _loaded->Unfinished() : 0);
}

void LoadingWebTransport::Load()
{
    std::string why;
    // Runs without the mutex, so Start and Cancel do not block during a slow load.
    std::shared_ptr<WebTransport> loaded = _load(why);
    if (!loaded)
        loaded = std::make_shared<RefusingWebTransport>(why);
    std::vector<std::shared_ptr<WebTransfer>> waiting;
    {
        std::lock_guard lock(_mutex);
        for (const auto& transfer : _waiting)
            loaded->Start(transfer); // before _loaded is set, so none started later overtakes them
        waiting.swap(_waiting);
        _loaded = loaded;
        _unreported = why;
    }
    for (const auto& transfer : waiting)
        if (transfer->IsCancelled())
            loaded->Cancel(transfer);
}

void LoadingWebTransport::Warn(const std::string& why)
{
    if (!why.empty())
        Log::Warning("No web requests (" + why + ")");
}

} // namespace Engine
