// Must not compile with the engine's include root: only backends/null of engine/backends is in it.
#include "engine/backends/sdl/SdlWindow.h"
