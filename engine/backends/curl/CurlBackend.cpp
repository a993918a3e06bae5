/*
 * Stores a factory in the registry, so no transport or worker thread exists until that factory is
 * called.
 */
#include "engine/backends/curl/CurlBackend.h"

#include "engine/backends/curl/CurlTransport.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine::Curl {

std::shared_ptr<WebTransport> MakeTransport()
{
    return std::make_shared<CurlTransport>();
}

void Install()
{
    BackendRegistry::Installed().MakeWebTransport = &MakeTransport;
}

} // namespace Engine::Curl
