// twirlo-web.so: web requests on libcurl (and the twenty or so libraries libcurl links: TLS, HTTP/2, name
// lookups), loaded by the game on a thread of its own when the first request starts (BackendModules.h),
// so neither the start nor the main thread waits for them.
#include "engine/backends/curl/CurlBackend.h"
#include "engine/platform/BackendRegistry.h"

/// The maker of web transports.
extern "C" Engine::BackendRegistry::WebTransportFactory TwirloWebTransportFactory()
{
    return &Engine::Curl::MakeTransport;
}
