// The backends a test program adds to the headless set (HeadlessBackends.cpp, linked beside this file) when
// it opens windows, off-screen surfaces or the sound device: the SDL window with the OpenGL renderer and
// off-screen surface, and SDL2_mixer.
#include "engine/backends/gl/GlBackend.h"
#include "engine/backends/mixer/MixerBackend.h"
#include "engine/backends/sdl/SdlBackend.h"

namespace {

// Installing only stores function pointers in constant-initialised entries: safe before main().
const bool installed = [] {
    Engine::Gl::Install();
    Engine::Sdl::Install();
    Engine::Mixer::Install();
    return true;
}();

} // namespace
