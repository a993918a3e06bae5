// The camera's view on screens of every shape: MinAspect widens the view of a narrow screen vertically so
// it shows as much across as a MinAspect screen does, and leaves wider screens alone.
#include "engine/app/Application.h"
#include "engine/render/Camera.h"
#include "tests/support/EngineTestSupport.h"

#include <cmath>

namespace {

/// Half the visible width at unit distance (perspective) or in world units (orthographic).
float HalfWidth(const Engine::Camera& camera, float aspect)
{
    return camera.HalfHeightFor(aspect) * aspect;
}

TEST(Camera, ANarrowScreenSeesAsMuchAcrossAsTheMinimumAspectAndAWideOneKeepsItsHeight)
{
    Engine::Application app{Engine::ApplicationDef{}}; // the engine state a camera registers with
    for (const Engine::CameraProjection projection :
         {Engine::CameraProjection::Perspective, Engine::CameraProjection::Orthographic})
    {
        SCOPED_TRACE(projection == Engine::CameraProjection::Perspective ? "perspective" : "orthographic");
        Engine::Camera camera;
        camera.Projection = projection;
        camera.MinAspect = 0.5625f;
        const float authored = camera.HalfHeightFor(0.5625f);
        EXPECT_FLOAT_EQ(camera.HalfHeightFor(16.0f / 9.0f), authored) << "landscape keeps the height";
        EXPECT_FLOAT_EQ(HalfWidth(camera, 0.36f), HalfWidth(camera, 0.5625f))
            << "a tall screen keeps the width";
        EXPECT_GT(camera.HalfHeightFor(0.36f), authored);
        camera.MinAspect = 0.0f;
        EXPECT_FLOAT_EQ(camera.HalfHeightFor(0.36f), authored) << "off: the authored view";
        // The projection draws what HalfHeightFor says.
        camera.MinAspect = 0.5625f;
        const glm::mat4 p = camera.ProjectionMatrix(0.36f);
        EXPECT_NEAR(1.0f / p[1][1], camera.HalfHeightFor(0.36f), 1e-5f);
    }
}

} // namespace
