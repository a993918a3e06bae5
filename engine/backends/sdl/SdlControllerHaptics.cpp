/*
 * Rumbles the controllers it holds open, through its own list of SDL handles. A request first
 * closes detached handles, scans for devices if none are left, and succeeds when at least one
 * controller accepts the rumble. The opener starts the SDL subsystem that the destructor gives
 * back.
 */
#include "engine/backends/sdl/SdlControllerHaptics.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine {

namespace {

class SdlControllerHaptics final : public HapticsDevice
{
public:
    ~SdlControllerHaptics() override
    {
        // After an SDL_Quit elsewhere the controllers are closed and freed already.
        if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER))
            return;
        for (SDL_GameController* controller : _controllers)
            SDL_GameControllerClose(controller);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    const char* Name() const override { return "SDL2 game controller"; }

    bool Vibrate(float duration, float amplitude) override
    {
        DropDetached();
        if (_controllers.empty())
            OpenAttached();
        // The amplitude scales to SDL's 16-bit range: 0.5 gives 32768, and values above 1 stay at
        // 65535.
        const auto strength = static_cast<Uint16>(std::lround(std::clamp(amplitude, 0.0f, 1.0f) * 0xFFFF));
        // Seconds become milliseconds, at most 65535: 0.25 gives 250.
        const auto ms = static_cast<Uint32>(std::min(std::lround(duration * 1000.0f), 0xFFFFL));
        bool rendered = false;
        // The |= does not short-circuit, so one success does not keep the other controllers from
        // rumbling. A duration that rounds to 0 ms is raised to 1.
        for (SDL_GameController* controller : _controllers)
            rendered |=
                SDL_GameControllerRumble(controller, strength, strength, std::max<Uint32>(ms, 1)) == 0;
        return rendered;
    }

private:
    void DropDetached()
    {
        // Closing and erasing go together, so the destructor cannot close a handle twice.
        std::erase_if(_controllers, [](SDL_GameController* controller) {
            if (SDL_GameControllerGetAttached(controller))
                return false;
            SDL_GameControllerClose(controller);
            return true;
        });
    }

    void OpenAttached()
    {
        // The joystick list follows the events the window backend pumps; update it for runs without one.
        SDL_JoystickUpdate();
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i)
            if (SDL_IsGameController(i))
                if (SDL_GameController* controller = SDL_GameControllerOpen(i))
                    _controllers.push_back(controller);
    }

    std::vector<SDL_GameController*> _controllers;
};

} // namespace

std::unique_ptr<HapticsDevice> OpenSdlControllerHaptics(std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    {
        error = SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SdlControllerHaptics>();
}

} // namespace Engine
