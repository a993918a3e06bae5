// Compiles with the framework's include roots (the framework's and the engine's).
#include "engine/core/Log.h"
#include "framework/core/utilities/Singleton.h"
