/*
 * Covers the game with a full-screen error message and keeps the application running until the
 * message has served its purpose. Show replaces the active scene, has Build lay out the canvas,
 * and then drives the frames itself. For a player it waits for a click, a key, a quit request or
 * the time limit. For a screenshot it ignores the player and follows the state of the window's
 * capture.
 */
#include "apps/twirlo/DataErrorScreen.h"

#include "engine/app/Application.h"
#include "engine/core/Time.h"
#include "engine/platform/Keyboard.h"
#include "engine/platform/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <chrono>
#include <thread>

namespace Twirlo {
namespace {

constexpr int TopSortingOrder = 32767; // above every canvas the game may have left

// Makes a child that follows its parent's size: the anchors span the whole parent, and the size
// delta takes the inset off both sides. An inset of (80, 260) gives a rectangle 160 units narrower
// and 520 units lower than the parent.
Engine::SceneObject& Stretched(Engine::World& world, const char* name, Engine::SceneObject& parent,
                               glm::vec2 inset)
{
    Engine::SceneObject& object = world.CreateObject(name, &parent);
    auto& rect = object.AddBehaviour<Engine::RectTransform>();
    rect.SetAnchors(glm::vec2(0.0f), glm::vec2(1.0f));
    rect.SetAnchoredPosition(glm::vec2(0.0f));
    rect.SetSizeDelta(-2.0f * inset);
    return object;
}

/// The message's canvas: a dark full screen that takes the click, the title and the text.
Engine::Button& Build(Engine::World& world, const std::string& text)
{
    Engine::SceneObject& root = world.CreateObject("DataErrorScreen");
    root.AddBehaviour<Engine::RectTransform>();
    root.AddBehaviour<Engine::CanvasScaler>();
    root.AddBehaviour<Engine::Canvas>().SetSortingOrder(TopSortingOrder);

    Engine::SceneObject& background = Stretched(world, "Background", root, glm::vec2(0.0f));
    background.AddBehaviour<Engine::Image>().Color = glm::vec4(0.10f, 0.11f, 0.14f, 1.0f);
    auto& dismiss = background.AddBehaviour<Engine::Button>();

    auto& title = Stretched(world, "Title", background, glm::vec2(80.0f)).AddBehaviour<Engine::Text>();
    title.SetText("Twirlo cannot start");
    title.SetFontSize(64.0f);
    title.SetBold(true);
    title.SetAlignment(Engine::TextAlignment::UpperCenter);
    title.Color = glm::vec4(1.0f, 0.55f, 0.45f, 1.0f);

    auto& message =
        Stretched(world, "Message", background, glm::vec2(80.0f, 260.0f)).AddBehaviour<Engine::Text>();
    message.SetText(text + "\n\nClose the window, press a key or click to quit.");
    message.SetFontSize(36.0f);
    message.SetWrap(true);
    message.SetAlignment(Engine::TextAlignment::UpperLeft);
    message.Color = glm::vec4(0.92f, 0.92f, 0.92f, 1.0f);
    return dismiss;
}

} // namespace

void DataErrorScreen::Show(Engine::Application& app, Engine::Window& window, const std::string& text,
                           std::optional<std::uint64_t> screenshotFrame)
{
    // Nothing of the game goes on under the message (its objects that outlive scenes are covered).
    app.GetWorld().ReplaceActiveScene("DataError");
    // Both callbacks write to this local by reference. It is declared before the subscriptions so
    // that it is destroyed after them.
    bool dismissed = false;
    Engine::Button& dismiss = Build(app.GetWorld(), text);
    const auto click = dismiss.OnClick.Subscribe([&dismissed] { dismissed = true; });
    const auto key =
        Engine::Keyboard::Pressed().Subscribe([&dismissed](const Engine::KeyPress&) { dismissed = true; });

    const float delta = app.Def().VirtualFrameDelta;
    if (screenshotFrame)
    {
        // The frame count bounds the loop if the capture reports neither success nor an error. For
        // frame 10 the loop still runs while the count is 10 and ends when it reaches 11.
        while (!window.CaptureWritten() && window.CaptureError().empty() &&
               Engine::Time::FrameCount() <= *screenshotFrame)
            app.RunFrame(delta);
        return;
    }
    using Clock = std::chrono::steady_clock;
    // The limit is measured in real time on a steady clock, so neither the fixed frame delta nor a
    // change of the system time alters it.
    const auto end = Clock::now() + std::chrono::duration<double>(MaxSeconds);
    while (!dismissed && !window.QuitRequested() && Clock::now() < end)
    {
        // Frames must go on while waiting, since the conditions above change only through input
        // that is handled as the application runs. The sleep keeps the loop from taking a whole
        // processor core.
        app.RunFrame(delta);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

} // namespace Twirlo
