// SystemURLOpener: shows addresses with the desktop's default handler, started as a process of its own.
// The launcher backend (LauncherBackend.h) makes it the opener of a player's game.
#pragma once

#include "engine/platform/Platform.h"

#include <string>

namespace Engine {

/// Runs `program` (xdg-open: the desktop's default handler) with the address as its only argument. No shell
/// is involved: the address reaches the program as one argv entry, whatever characters it holds. The
/// program's standard input is /dev/null; it runs on while the game goes on, and is reaped when it ends.
class SystemURLOpener final : public URLOpener
{
public:
    explicit SystemURLOpener(std::string program = "xdg-open");
    const char* Name() const override { return _program.c_str(); }
    /// False, with an error in the log, when the program cannot be started.
    bool Open(const std::string& url) override;

private:
    std::string _program;
};

} // namespace Engine
