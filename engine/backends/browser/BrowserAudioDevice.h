// The page's sound (Web Audio): the web build's AudioDevice.
#pragma once

#include "engine/audio/AudioDevice.h"

#include <memory>
#include <string>

namespace Engine {

/// Opens the page's Web Audio context; nullptr with `error` set when the browser has none.
std::unique_ptr<AudioDevice> OpenBrowserAudioDevice(std::string& error);

} // namespace Engine
