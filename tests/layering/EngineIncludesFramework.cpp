// Must not compile with the engine's include root: the engine knows nothing above it.
#include "framework/core/Singleton.h"
