// Must not compile with the framework's include roots: the framework knows nothing of the game.
#include "game/app/AppCore.h"
