// The three shipped colour schemes drawn by the OpenGL renderer on an off-screen surface: one small level of
// steps, an obstacle and the finish, in each scheme. The frames differ clearly from scheme to scheme, and
// under simulated protanopia and deuteranopia (the full-strength matrices of Machado, Oliveira and Fernandes,
// 2009, on linear RGB) an obstacle still stands apart from the step it sits on, and the finish from the
// steps, by lightness alone. TWIRLO_SAVE_SCREENS_DIR keeps each frame and its two simulations as PNG files.
#include "engine/platform/BackendRegistry.h"
#include "engine/render/Camera.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MColorSchemes.h"
#include "tests/game/ui/ScreensFixture.h"

#include <array>
#include <cmath>
#include <cstdlib>

using namespace ScreensTest;
using Twirlo::Configs::ColorSchemes;

namespace {

using Matrix = std::array<glm::vec3, 3>; // rows

const Matrix Protanopia{glm::vec3(0.152286f, 1.052583f, -0.204868f),
                        glm::vec3(0.114503f, 0.786281f, 0.099216f),
                        glm::vec3(-0.003882f, -0.048116f, 1.051998f)};
const Matrix Deuteranopia{glm::vec3(0.367322f, 0.860646f, -0.227968f),
                          glm::vec3(0.280085f, 0.672501f, 0.047413f),
                          glm::vec3(-0.011820f, 0.042940f, 0.968881f)};

float ToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float ToSrgb(float c)
{
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

glm::vec3 Linear(glm::u8vec4 p)
{
    return {ToLinear(p.x / 255.0f), ToLinear(p.y / 255.0f), ToLinear(p.z / 255.0f)};
}

/// The linear colour a viewer with the deficiency `m` sees for `linear` (no matrix: the colour itself).
glm::vec3 Seen(glm::vec3 linear, const Matrix* m)
{
    if (!m)
        return linear;
    return glm::clamp(
        glm::vec3(glm::dot((*m)[0], linear), glm::dot((*m)[1], linear), glm::dot((*m)[2], linear)), 0.0f,
        1.0f);
}

float Luminance(glm::vec3 linear)
{
    return glm::dot(linear, glm::vec3(0.2126f, 0.7152f, 0.0722f));
}

/// The contrast ratio of two lightnesses, 1 (none) to 21.
float Contrast(float a, float b)
{
    return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
}

Engine::FramePixels Simulated(const Engine::FramePixels& frame, const Matrix& m)
{
    Engine::FramePixels out = frame;
    for (std::size_t i = 0; i + 3 < out.Rgba.size(); i += 4)
    {
        const glm::vec3 seen = Seen(Linear({frame.Rgba[i], frame.Rgba[i + 1], frame.Rgba[i + 2], 255}), &m);
        for (int c = 0; c < 3; ++c)
            out.Rgba[i + static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(std::lround(std::clamp(ToSrgb(seen[c]), 0.0f, 1.0f) * 255.0f));
    }
    return out;
}

/// Steps down to an obstacle on the third step and two finish steps, a coil at the top.
constexpr const char* Showcase = R"({"name": "Showcase",
    "behaviours": [{"type": "LevelData", "fields": {"Player": {"ref": "coil"}}}],
    "children": [
        {"template": "templates/level/Step.json", "name": "S1", "position": [-1.6, 0.45, 0]},
        {"template": "templates/level/Step.json", "name": "S2", "position": [0, 0, 0]},
        {"template": "templates/level/Step.json", "name": "S3", "position": [1.6, -0.45, 0]},
        {"template": "templates/level/Obstacle.json", "name": "O1", "position": [1.9, 0, 0]},
        {"name": "Finish", "position": [3.2, -0.9, 0], "behaviours": [{"type": "Twirlo::Components::CFinish"}],
         "children": [{"template": "templates/level/FinishStep.json", "name": "F1", "position": [0, 0, 0]},
                      {"template": "templates/level/FinishStep.json", "name": "F2", "position": [1.6, -0.3, 0]}]},
        {"template": "templates/level/Coil.json", "id": "coil", "name": "Coil", "position": [-2.0, 0.65, 0]}]})";

class SchemeScreenshots : public OffscreenScreens
{
protected:
    /// The frame's pixel where the world point `p` is drawn.
    static glm::u8vec4 PixelAt(const Engine::FramePixels& frame, glm::vec3 p)
    {
        const glm::mat4 toClip = Engine::Camera::Main()->ViewProjection(static_cast<float>(frame.Width) /
                                                                        static_cast<float>(frame.Height));
        const glm::vec4 clip = toClip * glm::vec4(p, 1);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        const glm::ivec2 at((ndc * 0.5f + 0.5f) * glm::vec2(frame.Width, frame.Height));
        EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x < frame.Width && at.y < frame.Height) << "off screen";
        return frame.At(std::clamp(at.x, 0, frame.Width - 1), std::clamp(at.y, 0, frame.Height - 1));
    }

    static void Save(const Engine::FramePixels& frame, const std::string& name)
    {
        if (const char* dir = std::getenv("TWIRLO_SAVE_SCREENS_DIR"); dir && *dir)
            Engine::BackendRegistry::Installed().WritePng(std::string(dir) + "/" + name + ".png", frame);
    }
};

} // namespace

TEST_F(SchemeScreenshots, EachSchemeLooksItsOwnAndStaysReadableWithoutRedOrGreenCones)
{
    struct Case
    {
        const char* Scheme;
        const char* Name;
    };
    const Case cases[] = {{"ColorScheme1", "sunset"}, {"ColorScheme2", "night"}, {"ColorScheme3", "meadow"}};
    std::vector<glm::vec3> averages;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        PatchTemplate("configs/ColorSchemes.json", [&c](nlohmann::json& config) {
            config["fields"]["ForceSpecificScheme"] = true;
            config["fields"]["ForcedScheme"] = c.Scheme;
        });
        PatchTemplate("configs/Levels.json", [](nlohmann::json& levels) {
            levels["fields"]["Levels"] = nlohmann::json::array({"templates/levels/Showcase.json"});
            levels["fields"]["Interval"] = nlohmann::json::array({0, 0});
        });
        WriteAsset("templates/levels/Showcase.json", Showcase);
        ASSERT_TRUE(Open(960, 540)) << "no OpenGL 3.3 context can be made here: " << Why;
        LaunchRound();
        Engine::Time::SetTimeScale(0.0f); // the coil holds still at the top
        const Engine::FramePixels frame = Frame(std::string("scheme-") + c.Name);
        Save(Simulated(frame, Protanopia), std::string("scheme-") + c.Name + "-protanopia");
        Save(Simulated(frame, Deuteranopia), std::string("scheme-") + c.Name + "-deuteranopia");

        glm::vec3 sum(0.0f);
        for (int y = 0; y < frame.Height; y += 8)
            for (int x = 0; x < frame.Width; x += 8)
                sum += glm::vec3(frame.At(x, y)) / 255.0f;
        averages.push_back(sum / static_cast<float>((frame.Height / 8) * (frame.Width / 8)));

        // Fronts lit alike: a step's front beside the obstacle's, and a finish step's top beside a step's.
        const glm::u8vec4 stepFront = PixelAt(frame, {1.0f, -0.45f, 1.0f});
        const glm::u8vec4 obstacle = PixelAt(frame, {1.9f, 0.0f, 0.6f});
        const glm::u8vec4 stepTop = PixelAt(frame, {-1.9f, 0.65f, -0.6f});
        const glm::u8vec4 finishTop = PixelAt(frame, {3.5f, -0.7f, -0.7f});
        for (const auto& [matrix, view] : {std::pair<const Matrix*, const char*>{nullptr, "normal vision"},
                                           {&Protanopia, "protanopia"},
                                           {&Deuteranopia, "deuteranopia"}})
        {
            SCOPED_TRACE(view);
            const auto lightness = [matrix](glm::u8vec4 p) { return Luminance(Seen(Linear(p), matrix)); };
            EXPECT_GE(Contrast(lightness(stepFront), lightness(obstacle)), 2.0f)
                << Describe(stepFront) << " against the obstacle's " << Describe(obstacle);
            EXPECT_GE(Contrast(lightness(stepTop), lightness(finishTop)), 1.5f)
                << Describe(stepTop) << " against the finish's " << Describe(finishTop);
        }
        TearDown();
        App.reset();
    }
    for (std::size_t i = 0; i < averages.size(); ++i)
        for (std::size_t j = i + 1; j < averages.size(); ++j)
        {
            const glm::vec3 d = glm::abs(averages[i] - averages[j]);
            EXPECT_GT(std::max({d.x, d.y, d.z}), 0.12f)
                << cases[i].Name << " and " << cases[j].Name << " look alike";
        }
}
