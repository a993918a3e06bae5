// engine_curl: web requests on libcurl (MakeWebTransport), each transport with its own worker thread.
#pragma once

namespace Engine::Curl {

/// Installs this backend's entries in Engine::BackendRegistry (engine/platform/BackendRegistry.h); call it in
/// main().
void Install();

} // namespace Engine::Curl
