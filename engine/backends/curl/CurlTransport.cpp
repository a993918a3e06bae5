/*
 * Carries each request from the calling thread to a single worker and back as one completion.
 * Start puts the transfer in _queued under the mutex; the worker wraps it in an Active, which owns
 * the easy handle, header list and received body, and keeps it in _active under that handle. Curl
 * reports results by handle, so the same key leads back to the transfer. Every request the worker
 * has taken up leaves through Finish, and each Began in Start is matched by one Ended. The mutex
 * guards only _queued and _stopping, while _active belongs to the worker and needs no lock.
 */
#include "engine/backends/curl/CurlTransport.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <string>

namespace Engine::Curl {
namespace {

constexpr int PollMilliseconds = 1000; // a wake-up ends the wait early; this only bounds a missed one

void InitialiseCurlOnce()
{
    static std::once_flag once;
    // The initialisation is process-wide, while transports may be built several times and on
    // different threads, so call_once lets one run it and makes the others wait.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* Multi(void* multi)
{
    return static_cast<CURLM*>(multi);
}

/// Why a header cannot be sent as given; empty when it can. Line breaks would smuggle in other headers.
std::string HeaderProblem(const std::string& name, const std::string& value)
{
    // A name such as "X Key" is refused for its space. Values may hold colons and spaces, so only
    // line breaks are refused there.
    if (name.empty() || name.find_first_of(":\r\n \t") != std::string::npos)
        return "the header name \"" + name + "\" is empty or holds a colon, a space or a line break";
    if (value.find_first_of("\r\n") != std::string::npos)
        return "the value of header \"" + name + "\" holds a line break";
    return {};
}

// Separates failures where no reply arrived from those where something else went wrong, such as a
// TLS error, which Outcome reports as WebError::Transport.
bool IsNoAnswer(CURLcode code)
{
    switch (code)
    {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
        return true;
    default:
        return false;
    }
}

WebResponse Cancelled()
{
    return WebResponse{WebError::Transport, 0, {}, "the request was cancelled"};
}

} // namespace

// One request in progress. Curl keeps raw pointers to this object, its error buffer and its header
// list, so it must stay at one address until the easy handle has left the multi handle; the
// unique_ptr in _active provides that.
struct CurlTransport::Active
{
    std::shared_ptr<WebTransfer> Transfer;
    CURL* Easy = nullptr;
    curl_slist* Headers = nullptr;
    std::string Body;
    bool TooLarge = false;
    char ErrorBuffer[CURL_ERROR_SIZE] = {};

    ~Active()
    {
        curl_slist_free_all(Headers);
        curl_easy_cleanup(Easy);
    }

    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto* active = static_cast<Active*>(user);
        const std::size_t bytes = size * count;
        // The check comes before the append, so Body never exceeds the limit: with a limit of 1000
        // and 900 bytes held, a chunk of 200 is refused whole. TooLarge lets Outcome tell this
        // write error from others.
        if (active->Body.size() + bytes > active->Transfer->Def().MaxResponseBytes)
        {
            active->TooLarge = true;
            return 0; // curl ends the transfer with a write error
        }
        active->Body.append(data, bytes);
        return bytes;
    }

    /// Sets the transfer's options; an error text when the request cannot be made as asked.
    std::string Configure()
    {
        const WebRequestDef& def = Transfer->Def();
        for (const auto& [name, value] : def.Headers)
        {
            // An early return may leave part of the list built; the destructor frees it.
            if (auto problem = HeaderProblem(name, value); !problem.empty())
                return problem;
            Headers = curl_slist_append(Headers, (name + ": " + value).c_str());
        }
        const bool secure = def.URL.rfind("https://", 0) == 0;
        curl_easy_setopt(Easy, CURLOPT_URL, def.URL.c_str());
        // A transfer cancelled or shut down while its name is still being resolved leaves the resolver
        // thread to finish on its own: otherwise removing the transfer waits out the system's DNS time-out
        // (5 s and more), which stalled the worker and every game's exit.
        curl_easy_setopt(Easy, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect never leaves TLS once a request has it.
        curl_easy_setopt(Easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, def.MaxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt(Easy, CURLOPT_MAXREDIRS, static_cast<long>(std::max(def.MaxRedirects, 0)));
        // Curl reads a time-out of 0 as "use the default", which for the whole transfer means no
        // limit, so the value is held to at least 1 ms: 0 seconds gives 1, and 2.5 seconds gives
        // 2500.
        const auto timeout = static_cast<long>(std::max(def.TimeoutSeconds, 0.001) * 1000.0);
        curl_easy_setopt(Easy, CURLOPT_TIMEOUT_MS, timeout);
        curl_easy_setopt(Easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
        // Keeps curl from using signals for time-outs, which would affect the whole process and
        // not just this worker thread.
        curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!def.CAFile.empty())
            curl_easy_setopt(Easy, CURLOPT_CAINFO, def.CAFile.c_str());
        // Lets curl refuse early when the server announces its size; Write still counts the bytes
        // for replies that announce none.
        curl_easy_setopt(Easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(def.MaxResponseBytes));
        curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &Active::Write);
        curl_easy_setopt(Easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(Easy, CURLOPT_ERRORBUFFER, ErrorBuffer);
        curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, Headers);
        curl_easy_setopt(Easy, CURLOPT_USERAGENT, "Twirlo");
        if (def.Method == WebMethod::Post)
        {
            curl_easy_setopt(Easy, CURLOPT_POST, 1L);
            // With an explicit size curl does not look for a terminating null, so the body may be
            // binary or empty.
            curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(def.Body.size()));
            curl_easy_setopt(Easy, CURLOPT_POSTFIELDS,
                             def.Body.data()); // the transfer outlives the easy handle
        }
        return {};
    }

    // Turns curl's result into a response. It moves Body out, so it can be called once, and it
    // must run before Finish, which destroys the easy handle it queries.
    WebResponse Outcome(CURLcode code)
    {
        WebResponse response;
        curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &response.Status);
        response.Body = std::move(Body);
        // Tested first because a body cut off by Write also arrives as a curl error, which would
        // otherwise hide the real cause.
        if (TooLarge || code == CURLE_FILESIZE_EXCEEDED)
        {
            response.Error = WebError::Transport;
            response.Message =
                "the response is larger than " + std::to_string(Transfer->Def().MaxResponseBytes) + " bytes";
        }
        else if (code == CURLE_OK)
        {
            // Curl counts any complete HTTP reply as success, so a 404 arrives here as CURLE_OK
            // and becomes HttpStatus with its body kept. So does a 302 when redirects are turned
            // off.
            if (response.Status < 200 || response.Status > 299)
            {
                response.Error = WebError::HttpStatus;
                response.Message = "the server answered with HTTP status " + std::to_string(response.Status);
            }
        }
        else
        {
            response.Error = IsNoAnswer(code) ? WebError::NoAnswer : WebError::Transport;
            response.Message = curl_easy_strerror(code);
            if (ErrorBuffer[0] != '\0')
                response.Message += std::string(": ") + ErrorBuffer;
        }
        return response;
    }
};

CurlTransport::CurlTransport()
{
    InitialiseCurlOnce();
    _multi = curl_multi_init();
    // Started last, because Run uses the multi handle at once.
    _worker = std::thread([this] { Run(); });
}

CurlTransport::~CurlTransport()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    // Without the wake-up the join could wait out the rest of the current poll. The multi handle
    // is freed only after the join, since the worker still removes its transfers from it while
    // stopping.
    curl_multi_wakeup(Multi(_multi));
    _worker.join();
    curl_multi_cleanup(Multi(_multi));
}

void CurlTransport::Start(std::shared_ptr<WebTransfer> transfer)
{
    // Counted before the transfer is queued, so the worker cannot call Ended for it first.
    Began();
    {
        std::lock_guard lock(_mutex);
        if (!_stopping)
        {
            _queued.push_back(std::move(transfer));
            curl_multi_wakeup(Multi(_multi));
            return;
        }
    }
    // Reached only once stopping has begun; the transfer is then completed on the calling thread,
    // outside the lock.
    transfer->Complete(Cancelled());
    Ended();
}

void CurlTransport::Cancel(const std::shared_ptr<WebTransfer>&)
{
    curl_multi_wakeup(Multi(_multi)); // the worker drops every transfer marked cancelled
}

// The worker's loop. Cancelled transfers are dropped before curl runs, so they make no further
// progress, and finished ones are completed before the thread sleeps.
void CurlTransport::Run()
{
    for (;;)
    {
        AddQueued();
        {
            std::lock_guard lock(_mutex);
            if (_stopping)
                break;
        }
        DropCancelled();
        int running = 0;
        curl_multi_perform(Multi(_multi), &running);
        CompleteFinished();
        // Returns early on socket activity or a wake-up. A wake-up sent while the worker is busy
        // is remembered and ends the next poll at once, so a request queued after AddQueued does
        // not wait.
        curl_multi_poll(Multi(_multi), nullptr, 0, PollMilliseconds, nullptr);
    }
    while (!_active.empty())
        Finish(_active.begin()->first, Cancelled());
    // Needs no lock: Start adds nothing once _stopping is set, and the worker has just read it as
    // true under the mutex.
    for (auto& transfer : _queued)
    {
        transfer->Complete(Cancelled());
        Ended();
    }
    _queued.clear();
}

void CurlTransport::AddQueued()
{
    std::vector<std::shared_ptr<WebTransfer>> queued;
    {
        std::lock_guard lock(_mutex);
        if (_stopping)
            return;
        // Takes the whole queue in one swap, so callers of Start are not held up while the handles
        // are set up.
        queued.swap(_queued);
    }
    for (auto& transfer : queued)
    {
        auto active = std::make_unique<Active>();
        active->Transfer = std::move(transfer);
        active->Easy = curl_easy_init();
        void* easy = active->Easy;
        const std::string problem = active->Configure();
        // Entered even when Configure failed, so that the refusal also goes through Finish. The
        // raw handle was copied beforehand because the move empties active.
        _active.emplace(easy, std::move(active));
        if (!problem.empty())
        {
            Finish(easy, WebResponse{WebError::Transport, 0, {}, problem});
            continue;
        }
        curl_multi_add_handle(Multi(_multi), static_cast<CURL*>(easy));
    }
}

void CurlTransport::DropCancelled()
{
    // Collected first, because Finish erases from _active and would invalidate the iterator of a
    // loop over it.
    std::vector<void*> cancelled;
    for (const auto& [easy, active] : _active)
        if (active->Transfer->IsCancelled())
            cancelled.push_back(easy);
    for (void* easy : cancelled)
        Finish(easy, Cancelled());
}

void CurlTransport::CompleteFinished()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(_multi), &left))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        const auto found = _active.find(message->easy_handle);
        // Outcome is evaluated before Finish starts, while the message and the easy handle are
        // still valid.
        if (found != _active.end())
            Finish(message->easy_handle, found->second->Outcome(message->data.result));
    }
}

// Ends one transfer; easy must be a key in _active. The entry leaves the map first, and the local
// unique_ptr keeps the Active alive until the function returns, so the easy handle is cleaned up
// only after its removal from the multi handle.
void CurlTransport::Finish(void* easy, WebResponse response)
{
    const auto found = _active.find(easy);
    std::unique_ptr<Active> active = std::move(found->second);
    _active.erase(found);
    curl_multi_remove_handle(Multi(_multi), static_cast<CURL*>(easy)); // harmless for one never added
    active->Transfer->Complete(std::move(response));
    Ended();
}

} // namespace Engine::Curl
