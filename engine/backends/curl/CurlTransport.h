// CurlTransport: a WebTransport on one curl multi handle, driven by a worker thread of its own.
//
// Start and Cancel only queue work and wake the worker (curl_multi_wakeup); the worker adds the queued
// requests, drops cancelled ones, lets curl run every transfer and completes those that end. Destroying the
// transport stops the worker and ends what is still under way as cancelled.
#pragma once

#include "engine/platform/WebRequest.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine::Curl {

class CurlTransport final : public WebTransport
{
public:
    CurlTransport();
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    const char* Name() const override { return "curl"; }
    void Start(std::shared_ptr<WebTransfer> transfer) override;
    void Cancel(const std::shared_ptr<WebTransfer>& transfer) override;

private:
    struct Active;

    void Run();
    void AddQueued();
    void DropCancelled();
    void CompleteFinished();
    void Finish(void* easy, WebResponse response);

    void* _multi = nullptr; // CURLM*, kept opaque so curl's header stays in the .cpp
    std::mutex _mutex;
    std::vector<std::shared_ptr<WebTransfer>> _queued; // under _mutex
    bool _stopping = false;                            // under _mutex
    std::map<void*, std::unique_ptr<Active>> _active;  // worker only, keyed by CURL*
    std::thread _worker;
};

} // namespace Engine::Curl
