// GlFrameView: what every world pass of a frame needs to know about the camera.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

namespace Engine::Backends {

struct GlFrameView
{
    glm::mat4 ViewProjection{1.0f};
    glm::vec3 CameraPosition{0.0f};
    glm::vec3 CameraRight{1, 0, 0};
    glm::vec3 CameraUp{0, 1, 0};
    glm::vec3 CameraForward{0, 0, -1}; ///< the way the camera looks
    float StepFraction = 1.0f;         ///< RenderPoseRecorder::StepFraction for this frame
    std::uint64_t Frame = 0;           ///< the renderer's own frame count
    int Width = 1;
    int Height = 1;
};

} // namespace Engine::Backends
