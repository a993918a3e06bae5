// LoadingWebTransport: the transport is made on a thread of its own at the first request; what is started
// meanwhile waits and is handed over in order, cancelled requests end cancelled, and a transport that
// cannot be made fails every request and is logged once, on the thread that starts requests.
#include "engine/app/Application.h"
#include "engine/platform/LoadingWebTransport.h"
#include "tests/support/EngineTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace Engine;
using namespace std::chrono_literals;

namespace {

constexpr auto Patience = 20s; // only bounds a broken test

/// Records what it is handed and ends each transfer when the test says.
class RecordingTransport final : public WebTransport
{
public:
    const char* Name() const override { return "recording"; }
    void Start(std::shared_ptr<WebTransfer> transfer) override
    {
        // The mutex is needed because the tests read the lists from their own thread while the
        // loading thread may be handing transfers over.
        std::lock_guard lock(_mutex);
        // Balanced in EndAll by one Ended for each recorded transfer, which is how the first test
        // sees the unfinished count fall from 4 to 0.
        Began();
        // The URL is read before the move on the next line, which leaves the local pointer empty.
        _started.push_back(transfer->Def().URL);
        _transfers.push_back(std::move(transfer));
    }
    // Only records the request and does not complete the transfer, so a cancelled transfer stays
    // unfinished until EndAll.
    void Cancel(const std::shared_ptr<WebTransfer>& transfer) override
    {
        std::lock_guard lock(_mutex);
        _cancelled.push_back(transfer->Def().URL);
    }
    // Returns a copy made under the lock, so a test can compare it while another thread is still
    // adding.
    std::vector<std::string> Started() const
    {
        std::lock_guard lock(_mutex);
        return _started;
    }
    std::vector<std::string> Cancelled() const
    {
        std::lock_guard lock(_mutex);
        return _cancelled;
    }
    // Completes each held transfer with status 200, then calls Ended once for each, and clears the
    // list so that a second call ends nothing twice.
    void EndAll()
    {
        std::lock_guard lock(_mutex);
        for (const auto& transfer : _transfers)
            transfer->Complete({WebError::None, 200, "ok", {}});
        for (std::size_t i = 0; i < _transfers.size(); ++i)
            Ended();
        _transfers.clear();
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _started;
    std::vector<std::string> _cancelled;
    std::vector<std::shared_ptr<WebTransfer>> _transfers;
};

/// A loader that blocks until the test lets it go, and remembers the thread it ran on.
class HeldLoader
{
public:
    explicit HeldLoader(std::shared_ptr<WebTransport> made, std::string why = {})
        : _made(std::move(made)), _why(std::move(why))
    {
    }
    // The returned function captures this, so the HeldLoader must outlive whatever calls it. The
    // tests declare it before the transport, which lives in an inner scope.
    LoadingWebTransport::Loader Function()
    {
        return [this](std::string& why) {
            std::unique_lock lock(_mutex);
            // Both are written under the lock but read by the first test without it, once the
            // transport has gone out of scope.
            ++Calls;
            Thread = std::this_thread::get_id();
            // The predicate covers a Release that comes before the loader runs: _released is
            // already true and the wait returns at once. When Patience runs out the loader goes on
            // regardless, so a broken test fails instead of hanging.
            _changed.wait_for(lock, Patience, [this] { return _released; });
            why = _why;
            return _made;
        };
    }
    void Release()
    {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

    int Calls = 0;
    std::thread::id Thread;

private:
    std::shared_ptr<WebTransport> _made;
    std::string _why;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _released = false;
};

// Only the URL is set. It serves as the label by which the recording tells the requests apart.
std::shared_ptr<WebTransfer> Transfer(std::string url)
{
    WebRequestDef def;
    def.URL = std::move(url);
    return std::make_shared<WebTransfer>(std::move(def));
}

/// Waits until `done` holds; false when Patience runs out.
template <class Done>
bool Eventually(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

TEST(LoadingWebTransport, RequestsStartedWhileItLoadsWaitAndReachTheLoadedTransportInOrder)
{
    const auto recording = std::make_shared<RecordingTransport>();
    HeldLoader loader(recording);
    {
        LoadingWebTransport transport(loader.Function());
        EXPECT_EQ(transport.Unfinished(), 0u);
        const auto first = Transfer("first");
        const auto second = Transfer("second");
        const auto dropped = Transfer("dropped");
        // The loader is still held, so these three requests find no transport and have to wait.
        transport.Start(first);
        transport.Start(second);
        transport.Start(dropped);
        // The transfer is marked first and the transport told second, both before the load ends,
        // so the cancel has to survive the wait along with the request.
        dropped->RequestCancel();
        transport.Cancel(dropped);
        EXPECT_EQ(transport.Unfinished(), 3u) << "waiting requests are unfinished";
        EXPECT_FALSE(first->IsDone());

        loader.Release();
        // The cancelled request is the last of the three that waited, so its cancel arriving is
        // taken as the sign that the earlier starts were handed over too.
        ASSERT_TRUE(Eventually([&] { return !recording->Cancelled().empty(); }))
            << "a request cancelled while it waited is cancelled on the loaded transport";
        const auto later = Transfer("later");
        transport.Start(later);
        EXPECT_EQ(recording->Started(), (std::vector<std::string>{"first", "second", "dropped", "later"}));
        EXPECT_EQ(recording->Cancelled(), (std::vector<std::string>{"dropped"}));
        // The three that waited and the later one make 4; the cancelled one still counts because
        // the recording has not ended it.
        EXPECT_EQ(transport.Unfinished(), 4u);
        recording->EndAll();
        EXPECT_EQ(transport.Unfinished(), 0u);
        EXPECT_TRUE(first->IsDone() && later->IsDone());
    }
    EXPECT_EQ(loader.Calls, 1);
    EXPECT_NE(loader.Thread, std::this_thread::get_id()) << "the transport is made on a thread of its own";
}

TEST(LoadingWebTransport, ATransportThatCannotBeMadeFailsEveryRequestAndIsLoggedOnceByTheStartingThread)
{
    EngineTest::LogRecorder logs;
    Application app;
    HeldLoader loader(nullptr, "the libraries cannot be loaded: no such file");
    const auto first = Transfer("first");
    const auto second = Transfer("second");
    {
        LoadingWebTransport transport(loader.Function());
        // Started before the release, so this request is already waiting when the load fails.
        transport.Start(first);
        loader.Release();
        // The failure arrives from the loading thread, so the test has to wait for it here, unlike
        // for the second request.
        ASSERT_TRUE(first->WaitFor(Patience));
        EXPECT_EQ(first->Response().Error, WebError::Transport);
        EXPECT_EQ(first->Response().Message, "the libraries cannot be loaded: no such file");
        EXPECT_EQ(logs.Count(LogLevel::Warning), 0u) << "the loading thread logs nothing";

        // The failure is known by now, so this request is expected to be done when Start returns,
        // and this call is the one that logs the warning.
        transport.Start(second);
        ASSERT_TRUE(second->IsDone());
        EXPECT_EQ(second->Response().Error, WebError::Transport);
        EXPECT_EQ(logs.Count(LogLevel::Warning), 1u);
        // Adds no second warning. The count is read again after the transport is gone, so its end
        // must not repeat it either.
        transport.Start(Transfer("third"));
    }
    EXPECT_EQ(logs.Count(LogLevel::Warning), 1u) << "said once";
    EXPECT_TRUE(logs.Contains("No web requests (the libraries cannot be loaded: no such file)"));

    // A transport that ends before any later request still says it, once.
    EngineTest::LogRecorder atEnd;
    // Paired with a new recorder, so that the warning of the first half is not counted again.
    HeldLoader failing(nullptr, "gone");
    {
        LoadingWebTransport transport(failing.Function());
        transport.Start(Transfer("only"));
        // The scope closes right after the release with no wait, so the transport may be ending
        // while its load has only just been let go.
        failing.Release();
    }
    EXPECT_EQ(atEnd.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(atEnd.Contains("No web requests (gone)"));
}
