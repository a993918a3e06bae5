#include "engine/backends/curl/CurlBackend.h"

#include "engine/backends/curl/CurlTransport.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine::Curl {

void Install()
{
    BackendRegistry::Installed().MakeWebTransport = []() -> std::shared_ptr<WebTransport> {
        return std::make_shared<CurlTransport>();
    };
}

} // namespace Engine::Curl
