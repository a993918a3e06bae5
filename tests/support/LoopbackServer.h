// LoopbackServer: a cpp-httplib server on 127.0.0.1 at an ephemeral port, serving on its own thread, as
// the real peer of web request tests. Link PkgConfig::HTTPLIB. Handlers run on the server's threads.
//
//   EngineTest::LoopbackServer server;
//   server.Http().Get("/", [](const httplib::Request&, httplib::Response& r) { r.set_content("hi",
//   "text/plain"); }); server.Start();   // after the handlers: the listening thread reads them
//   ... server.URL("/") ...
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <string>
#include <thread>

namespace EngineTest {

class LoopbackServer
{
public:
    /// Plain HTTP.
    LoopbackServer() : _server(std::make_unique<httplib::Server>()) {}
    /// HTTPS with the PEM certificate and key given.
    LoopbackServer(const std::filesystem::path& certificate, const std::filesystem::path& key)
        : _server(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str())), _secure(true)
    {
    }
    ~LoopbackServer() { Stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& Http() { return *_server; }

    /// Binds an ephemeral port on loopback (or `port`, one an earlier server had) and serves until Stop().
    void Start(int port = 0)
    {
        _port = port == 0 ? _server->bind_to_any_port("127.0.0.1")
                          : (_server->bind_to_port("127.0.0.1", port) ? port : -1);
        ASSERT_GT(_port, 0) << "cannot bind a loopback port";
        _server->set_keep_alive_timeout(1); // a stopping server waits this long for idle clients
        _thread = std::thread([this] { _server->listen_after_bind(); });
        // stop() is lost on a server not running yet: wait until its accept loop has begun.
        while (!_server->is_running())
            std::this_thread::yield();
    }
    void Stop()
    {
        if (!_thread.joinable())
            return;
        _server->stop();
        _thread.join();
    }
    int Port() const { return _port; }
    std::string URL(const std::string& path) const
    {
        return std::string(_secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    std::unique_ptr<httplib::Server> _server;
    bool _secure = false;
    int _port = 0;
    std::thread _thread;
};

} // namespace EngineTest
