// DataErrorScreen: the message a game that cannot start on its data shows in its window.
//
// A player who starts the game from a desktop has no terminal to read the error line in: the window shows
// the same text on a plain screen over whatever the game had built, until the player closes the window,
// presses a key or clicks (at most MaxSeconds). A screenshot run shows it up to the frame it saves, so
// the picture is of the message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Engine {
class Application;
class Window;
} // namespace Engine

namespace Twirlo {

class DataErrorScreen
{
public:
    /// Seconds the message stays up when nobody dismisses it.
    static constexpr double MaxSeconds = 60.0;

    /// Shows `text` in `window` as described above. `screenshotFrame`: run until that frame has been saved
    /// instead of waiting for the player.
    static void Show(Engine::Application& app, Engine::Window& window, const std::string& text,
                     std::optional<std::uint64_t> screenshotFrame);
};

} // namespace Twirlo
