// engine_curl: web requests on libcurl (MakeWebTransport), each transport with its own worker thread.
#pragma once

#include <memory>

namespace Engine {
class WebTransport;
}

namespace Engine::Curl {

/// A transport on libcurl (what Install registers as MakeWebTransport).
std::shared_ptr<WebTransport> MakeTransport();

/// Installs this backend's entries in Engine::BackendRegistry (engine/platform/BackendRegistry.h); call it in
/// main().
void Install();

} // namespace Engine::Curl
