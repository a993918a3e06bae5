// A small rendered scene for rendering tests and benchmarks: a camera, a flight of steps going down to the
// right, and a coil of torus links arching from the first step to the second, as the game shows them.
#pragma once

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <memory>
#include <vector>

namespace EngineTest {

struct StairsScene
{
    static constexpr float StepWidth = 1.6f;
    static constexpr float StepDrop = 0.5f;
    static constexpr glm::vec3 StepSize{1.6f, 0.4f, 2.0f};
    static constexpr float LinkRadius = 0.3f;
    static constexpr float LinkTube = 0.045f;

    std::unique_ptr<Engine::Material> StepMaterial = std::make_unique<Engine::Material>();
    std::unique_ptr<Engine::Material> LinkMaterial = std::make_unique<Engine::Material>();
    Engine::Camera* MainCamera = nullptr;
    std::vector<Engine::SceneObject*> Steps;
    std::vector<Engine::SceneObject*> Links;

    /// The top centre of step `i`.
    static glm::vec3 StepTop(int i)
    {
        return {StepWidth * static_cast<float>(i), -StepDrop * static_cast<float>(i) + StepSize.y * 0.5f,
                0.0f};
    }

    /// Places the links along an arch from the first step's top to the second's, `lift` above a half-circle,
    /// each link turned so that its ring follows the arch (the ring's axis along the curve).
    void LayOutCoil(float lift = 1.1f)
    {
        const glm::vec3 from = StepTop(0) + glm::vec3(-0.2f, LinkTube, 0);
        const glm::vec3 to = StepTop(1) + glm::vec3(0.2f, LinkTube, 0);
        const auto at = [&](float s) {
            return glm::mix(from, to, (1.0f - std::cos(glm::pi<float>() * s)) * 0.5f) +
                   glm::vec3(0, lift * std::sin(glm::pi<float>() * s), 0);
        };
        const auto count = static_cast<float>(Links.size());
        for (std::size_t i = 0; i < Links.size(); ++i)
        {
            const float s = count > 1 ? static_cast<float>(i) / (count - 1) : 0.5f;
            const glm::vec3 tangent =
                glm::normalize(at(std::min(s + 0.01f, 1.0f)) - at(std::max(s - 0.01f, 0.0f)));
            Engine::Transform& t = Links[i]->GetTransform();
            t.SetPosition(at(s));
            t.SetRotation(glm::angleAxis(std::atan2(-tangent.x, tangent.y), glm::vec3(0, 0, 1)));
        }
    }

    /// Where a point of the world shows on a `width` × `height` frame, in pixels from the bottom-left.
    glm::ivec2 OnScreen(const glm::vec3& world, int width, int height) const
    {
        const glm::vec4 clip =
            MainCamera->ViewProjection(static_cast<float>(width) / static_cast<float>(height)) *
            glm::vec4(world, 1);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {static_cast<int>((ndc.x * 0.5f + 0.5f) * static_cast<float>(width)),
                static_cast<int>((ndc.y * 0.5f + 0.5f) * static_cast<float>(height))};
    }
};

/// Builds the scene in `world`: `stepCount` steps, `linkCount` links, a camera looking at the first steps.
inline std::unique_ptr<StairsScene> BuildStairsScene(Engine::World& world, int stepCount, int linkCount)
{
    auto scene = std::make_unique<StairsScene>();
    scene->StepMaterial->SetColor("_Color", {1.0f, 0.6f, 0.36f, 1.0f});   // warm orange
    scene->LinkMaterial->SetColor("_Color", {0.49f, 0.34f, 0.86f, 1.0f}); // purple

    Engine::SceneObject& cameraObject = world.CreateObject("Camera");
    // From the front, a little from the right and above, as the game's camera follows the coil.
    cameraObject.GetTransform().SetPosition({4.1f, 1.8f, 6.8f});
    cameraObject.GetTransform().SetLocalEulerAngles({-14.0f, 20.0f, 0.0f});
    scene->MainCamera = &cameraObject.AddBehaviour<Engine::Camera>();

    Engine::MeshDescription box;
    box.Shape = Engine::MeshShape::Box;
    box.Size = StairsScene::StepSize;
    for (int i = 0; i < stepCount; ++i)
    {
        Engine::SceneObject& step = world.CreateObject("Step" + std::to_string(i));
        step.GetTransform().SetPosition(StairsScene::StepTop(i) -
                                        glm::vec3(0, StairsScene::StepSize.y * 0.5f, 0));
        auto& renderer = step.AddBehaviour<Engine::MeshRenderer>();
        renderer.SetMesh(box);
        renderer.SetMaterial(scene->StepMaterial.get());
        scene->Steps.push_back(&step);
    }

    Engine::MeshDescription torus;
    torus.Shape = Engine::MeshShape::Torus;
    torus.Radius = StairsScene::LinkRadius;
    torus.TubeRadius = StairsScene::LinkTube;
    for (int i = 0; i < linkCount; ++i)
    {
        Engine::SceneObject& link = world.CreateObject("Link" + std::to_string(i));
        auto& renderer = link.AddBehaviour<Engine::MeshRenderer>();
        renderer.SetMesh(torus);
        renderer.SetMaterial(scene->LinkMaterial.get());
        scene->Links.push_back(&link);
    }
    scene->LayOutCoil();
    return scene;
}

} // namespace EngineTest
