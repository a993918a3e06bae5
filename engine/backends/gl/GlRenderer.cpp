#include "engine/backends/gl/GlRenderer.h"

#include "engine/backends/gl/GlApi.h"
#include "engine/backends/gl/GlBillboardPass.h"
#include "engine/backends/gl/GlFrameTarget.h"
#include "engine/backends/gl/GlMeshPass.h"
#include "engine/backends/gl/GlOverlayPass.h"
#include "engine/backends/gl/GlShaders.h"
#include "engine/backends/gl/GlWorldCanvasPass.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameOverlays.h"
#include "engine/render/Overlays.h"
#include "engine/render/RenderPose.h"
#include "engine/render/WorldOverlays.h"

#include <algorithm>
#include <cctype>
#include <glm/gtc/type_ptr.hpp>

namespace Engine::Backends {
namespace {

// The gradient drawn without a camera: Camera's own defaults.
const glm::vec4 DefaultBackgroundTop{0.55f, 0.80f, 0.98f, 1.0f};
const glm::vec4 DefaultBackgroundBottom{0.93f, 0.96f, 1.0f, 1.0f};

/// Draws a frame-sized texture onto a framebuffer: the finished frame onto the window's, the cached
/// background into the scene's. A drawn pass rather than a framebuffer blit: a software renderer keeps the
/// code it compiles for the game's own shaders from one start to the next, but compiles its blit anew at
/// every start, which delayed the first frame by tens of milliseconds.
class PresentPass
{
public:
    PresentPass()
        : _program("Present", Shaders::PresentVertex, Shaders::PresentFragment),
          _frame(_program.Uniform("u_Frame"))
    {
        glGenVertexArrays(1, &_vao);
    }
    ~PresentPass() { glDeleteVertexArrays(1, &_vao); }
    PresentPass(const PresentPass&) = delete;
    PresentPass& operator=(const PresentPass&) = delete;

    /// Draws `frame`, `frameWidth` × `frameHeight`, over `framebuffer`, `width` × `height`.
    void Draw(GLuint frame, int frameWidth, int frameHeight, GLuint framebuffer, int width, int height) const
    {
        // Nearest at the frame's own size: each pixel as it is, which is also the software renderer's copy.
        const GLint filter = width == frameWidth && height == frameHeight ? GL_NEAREST : GL_LINEAR;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glUseProgram(_program.Id());
        glUniform1i(_frame, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, frame);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glBindVertexArray(_vao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glBindVertexArray(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glEnable(GL_DEPTH_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

private:
    GlProgram _program;
    GLint _frame;
    GLuint _vao = 0;
};

// The background gradient. Drawn into a single-sampled frame, it is drawn once into a texture of its own
// and copied from there each frame, drawn again only when its colours or the frame's size change. The copy
// is drawn, as the finished frame is: a software renderer copies such a quad tile by tile on its threads
// (far cheaper than shading every pixel again), where a framebuffer blit is one copy on the calling thread.
class BackgroundPass
{
public:
    explicit BackgroundPass(bool cached)
        : _program("Background", Shaders::BackgroundVertex, Shaders::BackgroundFragment),
          _bottom(_program.Uniform("u_Bottom")), _top(_program.Uniform("u_Top")), _cached(cached)
    {
        glGenVertexArrays(1, &_vao);
    }
    ~BackgroundPass()
    {
        ReleaseCache();
        glDeleteVertexArrays(1, &_vao);
    }
    BackgroundPass(const BackgroundPass&) = delete;
    BackgroundPass& operator=(const BackgroundPass&) = delete;

    /// Fills the colour of `target` (`width` × `height`, bound as the draw framebuffer; bound again after).
    void Draw(const glm::vec4& bottom, const glm::vec4& top, GLuint target, int width, int height,
              const PresentPass& copy)
    {
        if (!_cached)
        {
            Shade(bottom, top);
            return;
        }
        if (width != _width || height != _height || bottom != _drawnBottom || top != _drawnTop)
            Refresh(bottom, top, width, height);
        copy.Draw(_color, width, height, target, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
    }

private:
    void Shade(const glm::vec4& bottom, const glm::vec4& top) const
    {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glUseProgram(_program.Id());
        glUniform4fv(_bottom, 1, glm::value_ptr(bottom));
        glUniform4fv(_top, 1, glm::value_ptr(top));
        glBindVertexArray(_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
    }

    void Refresh(const glm::vec4& bottom, const glm::vec4& top, int width, int height)
    {
        if (width != _width || height != _height)
        {
            ReleaseCache();
            glGenTextures(1, &_color);
            glBindTexture(GL_TEXTURE_2D, _color);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glBindTexture(GL_TEXTURE_2D, 0);
            glGenFramebuffers(1, &_framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color, 0);
            _width = width;
            _height = height;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        Shade(bottom, top);
        _drawnBottom = bottom;
        _drawnTop = top;
    }

    void ReleaseCache()
    {
        if (_framebuffer)
            glDeleteFramebuffers(1, &_framebuffer);
        if (_color)
            glDeleteTextures(1, &_color);
        _framebuffer = 0;
        _color = 0;
        _width = 0;
        _height = 0;
    }

    GlProgram _program;
    GLint _bottom;
    GLint _top;
    GLuint _vao = 0;
    bool _cached;
    GLuint _framebuffer = 0;
    GLuint _color = 0;
    int _width = 0;
    int _height = 0;
    glm::vec4 _drawnBottom{-1.0f};
    glm::vec4 _drawnTop{-1.0f};
};


FrameSmoothing SmoothingFor(int samples, bool software)
{
    if (samples < 2)
        return FrameSmoothing::None;
    return software ? FrameSmoothing::EdgeFiltered : FrameSmoothing::Multisampled;
}

GlFrameView MakeView(const Camera& camera, const glm::mat4& pose, int width, int height)
{
    GlFrameView view;
    view.Width = width;
    view.Height = height;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    view.ViewProjection = camera.ProjectionMatrix(aspect) * glm::inverse(pose);
    view.CameraPosition = glm::vec3(pose[3]);
    view.CameraRight = glm::normalize(glm::vec3(pose[0]));
    view.CameraUp = glm::normalize(glm::vec3(pose[1]));
    view.CameraForward = -glm::normalize(glm::vec3(pose[2]));
    return view;
}

} // namespace

struct GlRenderer::Passes
{
    Passes(int samples, bool software)
        : Target(SmoothingFor(samples, software), samples),
          Background(Target.Smoothing() != FrameSmoothing::Multisampled),
          Meshes(software ? MeshDetail::Light : MeshDetail::Full)
    {
    }

    GlFrameTarget Target;
    BackgroundPass Background;
    GlMeshPass Meshes;
    GlWorldCanvasPass WorldCanvases;
    GlBillboardPass Billboards;
    GlOverlayPass Overlay;
    GlTextureCache Textures;
    PresentPass Present;
    RenderPoseRecorder Poses;
    DrawList2D OverlayList;
    WorldDrawList WorldList;
    const std::vector<PixelRect> NoRegions;
};

#ifdef __EMSCRIPTEN__
// A browser's WebGL 2 context is OpenGL ES 3.0.
constexpr const char* NeededGl = "OpenGL ES 3.0";

int CurrentGlVersion()
{
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major * 10 + minor;
}

bool OffersNeededGl(int version)
{
    return version >= 30;
}
#else
constexpr const char* NeededGl = "OpenGL 3.3";

int CurrentGlVersion()
{
    return epoxy_gl_version();
}

bool OffersNeededGl(int version)
{
    return epoxy_is_desktop_gl() && version >= 33;
}
#endif

bool IsSoftwareRenderer(std::string_view renderer)
{
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer"})
        if (lower.find(name) != std::string::npos)
            return true;
    return false;
}

GlRenderer::GlRenderer(int samples)
{
    const int version = CurrentGlVersion();
    if (!OffersNeededGl(version))
        throw DisplayUnavailable(
            std::string(NeededGl) + " is needed; this system offers " +
            (version ? "OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10)
                     : std::string("no OpenGL")));
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    _name =
        "OpenGL " + std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) + " on " + renderer;
    _passes = std::make_unique<Passes>(samples, IsSoftwareRenderer(renderer));
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ThrowOnGlError("setting up the renderer");
}

GlRenderer::~GlRenderer()
{
    FrameOverlays::ReleaseAllGraphics(); // the context is still current here
}

void GlRenderer::BeginFrame() noexcept
{
    _passes->Poses.BeginFrame();
}

void GlRenderer::Render(int width, int height)
{
    ++_frame;
    Passes& p = *_passes;
    p.Target.Resize(width, height);
    const GLuint scene = p.Target.SceneFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, scene);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);

    // The background comes before the depth clear: its copy (a single-sampled frame) then finds nothing
    // waiting to be drawn. After the clear, a software renderer would first hand the clear alone to its
    // threads and wait for them.
    Camera* camera = Camera::Main();
    FrameOverlayView overlayView{width, height};
    p.Background.Draw(camera ? camera->BackgroundBottom : DefaultBackgroundBottom,
                      camera ? camera->BackgroundTop : DefaultBackgroundTop, scene, width, height, p.Present);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT); // the background covers every pixel's colour
    if (camera)
    {
        const glm::mat4 pose = p.Poses.CameraPose(*camera);
        GlFrameView view = MakeView(*camera, pose, width, height);
        view.StepFraction = p.Poses.StepFraction();
        view.Frame = _frame;
        overlayView.HasCamera = true;
        overlayView.ViewProjection = view.ViewProjection;
        p.Meshes.Draw(view, camera->BackgroundTop);
        p.Target.FilterEdges(p.Meshes.ScreenRects());
        WorldOverlays::BuildAll(p.WorldList, WorldView::Of(*camera, pose, height));
        p.WorldCanvases.Draw(p.WorldList, view, p.Textures);
        p.Billboards.Draw(view, p.Textures);
    }
    else
        p.Target.FilterEdges(p.NoRegions);
    Overlays::BuildAll(p.OverlayList);
    p.Overlay.Draw(p.OverlayList, width, height, p.Textures, _frame);
    glBindFramebuffer(GL_FRAMEBUFFER, p.Target.LateFramebuffer());
    glViewport(0, 0, width, height);
    FrameOverlays::DrawAll(overlayView);
    p.Textures.Evict(_frame);
    p.Target.Resolve();
}

void GlRenderer::BlitTo(std::uint32_t framebuffer, int width, int height) const
{
    const GlFrameTarget& target = _passes->Target;
    _passes->Present.Draw(target.ResolvedTexture(), target.Width(), target.Height(), framebuffer, width,
                          height);
}

void GlRenderer::ReadPixels(FramePixels& out) const
{
    const GlFrameTarget& target = _passes->Target;
    out.Width = target.Width();
    out.Height = target.Height();
    out.Rgba.resize(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height) * 4);
    if (out.Rgba.empty())
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.ResolvedFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out.Width, out.Height, GL_RGBA, GL_UNSIGNED_BYTE, out.Rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::Finish() const
{
    glFinish();
}

} // namespace Engine::Backends
