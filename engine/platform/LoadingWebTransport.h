// LoadingWebTransport: a web transport that is made when its first request starts, on a thread of its own,
// for a backend whose libraries are costly to map (libcurl maps some thirty): no start, and no frame that
// asks first, waits for them.
//
// Requests started while the transport is made wait for it and are handed over in the order they were
// started; later ones go to it directly. When it cannot be made, every request fails with why, and the
// next request's start (or the end of this transport) logs one warning: the log is the main thread's, where
// requests are started and transports end, so the thread that loads only notes why.
#pragma once

#include "engine/platform/WebRequest.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Engine {

class LoadingWebTransport final : public WebTransport
{
public:
    /// Makes the transport, or returns nullptr with `why` set.
    using Loader = std::function<std::shared_ptr<WebTransport>(std::string& why)>;

    explicit LoadingWebTransport(Loader load) : _load(std::move(load)) {}
    /// Waits for the transport's making; the made transport, destroyed with this one, ends what is under way.
    ~LoadingWebTransport() override;
    LoadingWebTransport(const LoadingWebTransport&) = delete;
    LoadingWebTransport& operator=(const LoadingWebTransport&) = delete;

    const char* Name() const override { return "loading"; }
    void Start(std::shared_ptr<WebTransfer> transfer) override;
    void Cancel(const std::shared_ptr<WebTransfer>& transfer) override;
    /// The requests still waiting for the transport, and the made transport's unfinished ones.
    std::size_t Unfinished() const noexcept override;

private:
    void Load();
    static void Warn(const std::string& why);

    Loader _load;
    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<WebTransfer>> _waiting; // under _mutex
    std::shared_ptr<WebTransport> _loaded;              // under _mutex; set once
    std::string _unreported; // under _mutex: why it could not be made, until that is logged
    std::thread _loader;     // under _mutex
};

} // namespace Engine
