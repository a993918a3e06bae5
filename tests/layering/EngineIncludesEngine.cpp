// Compiles with the engine's include root: the control that shows the refusals above are the roots' doing.
#include "engine/core/Log.h"
#include "engine/platform/BackendRegistry.h"
