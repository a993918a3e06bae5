#include "engine/backends/browser/BrowserBackend.h"

#include "engine/backends/browser/BrowserAudioDevice.h"
#include "engine/platform/BackendRegistry.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Platform.h"
#include "engine/platform/WebRequest.h"

#include <cmath>
#include <emscripten.h>

// The JavaScript below is text to the compiler: formatted as C++ it would break.
// clang-format off
EM_JS(int, PageCanVibrate, (), { return typeof navigator.vibrate === "function" ? 1 : 0; });
EM_JS(int, PageVibrate, (int milliseconds), { return navigator.vibrate(milliseconds) ? 1 : 0; });

// A new tab that cannot reach back into the game's page. With "noopener" the browser tells nothing of the
// tab it opened, so only a refusal to try counts as not opened.
EM_JS(int, OpenInNewTab, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    return 1;
});
// clang-format on

namespace Engine::Browser {
namespace {

/// navigator.vibrate: a duration only (the strength is the phone's).
class PageVibration final : public HapticsDevice
{
public:
    const char* Name() const override { return "navigator.vibrate"; }
    bool Vibrate(float duration, float amplitude) override
    {
        const int milliseconds = static_cast<int>(std::lround(duration * 1000.0f));
        return amplitude > 0.0f && milliseconds > 0 && PageVibrate(milliseconds) != 0;
    }
};

std::unique_ptr<HapticsDevice> OpenPageVibration(std::string& error)
{
    if (PageCanVibrate())
        return std::make_unique<PageVibration>();
    error = "the browser has no vibration call";
    return nullptr;
}

class NewTabOpener final : public URLOpener
{
public:
    const char* Name() const override { return "a new browser tab"; }
    bool Open(const std::string& url) override { return OpenInNewTab(url.c_str()) != 0; }
};

/// The page asks nothing of the network: a request would need the probed and uploaded-to servers to allow
/// the page's origin, which they do not.
std::shared_ptr<WebTransport> MakeNoRequests()
{
    return std::make_shared<RefusingWebTransport>("the web build makes no web requests");
}

} // namespace

void Install()
{
    static NewTabOpener opener;
    BackendRegistry::Entries& entries = BackendRegistry::Installed();
    entries.OpenAudioDevice = &OpenBrowserAudioDevice;
    entries.OpenHapticsDevice = &OpenPageVibration;
    entries.SystemURLOpener = &opener;
    entries.MakeWebTransport = &MakeNoRequests;
}

} // namespace Engine::Browser
