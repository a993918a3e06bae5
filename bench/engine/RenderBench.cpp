// A whole rendered frame on the OpenGL renderer, off-screen (EGL surfaceless; llvmpipe where there is no
// GPU): a level of 12 steps with a 60-link coil that is laid out again every frame, a world-space label on
// every step's front face, a stream of particles and a few overlay rectangles, at 540 × 960. Time per frame
// includes waiting for the frame to finish. The argument is the anti-aliasing asked for (4: the game's
// default, which a software renderer such as llvmpipe draws with the edge filter and a graphics card with
// 4x multisampling; 0: none), to read what anti-aliasing costs. BM_RenderClear draws an empty frame (the
// depth clear, the background and, with multisampling, the resolve) the same way: the floor the scene's
// cost sits on.
#include "bench/support/AllocationCounter.h"
#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Window.h"
#include "engine/reactive/Ticks.h"
#include "engine/render/Overlays.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "tests/support/StairsScene.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

/// An off-screen 540 × 960 window attached to `app`, with `samples` anti-aliasing; nullptr (the benchmark
/// skipped with the reason) when no context can be had.
std::unique_ptr<Engine::Window> OpenWindow(Engine::Application& app, int samples, benchmark::State& state)
{
    Engine::WindowSettings settings;
    settings.Offscreen = true;
    settings.Samples = samples;
    std::unique_ptr<Engine::Window> window;
    try
    {
        window = Engine::Window::Open(settings);
    } catch (const Engine::DisplayUnavailable& e)
    {
        state.SkipWithError(e.what());
        return nullptr;
    }
    window->Attach(app);
    return window;
}

/// The timed loop of both benchmarks: one 60 Hz frame drawn and finished per iteration. `submit_ms` is the
/// wall time of handing the frame to the driver (the game's frame, the driver's vertex work and, on a
/// software renderer, the waits for the scene before a pass that reads it), `finish_ms` of waiting for
/// the rest to be drawn.
void TimeFrames(benchmark::State& state, Engine::Application& app, Engine::Window& window)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration submit{};
    Clock::duration finish{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        app.RunFrame(1.0f / 60.0f);
        const Clock::time_point submitted = Clock::now();
        window.Finish();
        submit += submitted - start;
        finish += Clock::now() - submitted;
    }
    const auto perFrame = [&state](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() /
               static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    };
    state.counters["submit_ms"] = perFrame(submit);
    state.counters["finish_ms"] = perFrame(finish);
    state.SetLabel(window.RendererName());
}

void BM_RenderFrame(benchmark::State& state)
{
    Engine::Log::SetConsoleOutput(false);
    Engine::ApplicationDef def;
    def.AssetsRoot = "no-assets";
    Engine::Application app(def);
    const std::unique_ptr<Engine::Window> window = OpenWindow(app, static_cast<int>(state.range(0)), state);
    if (!window)
        return;

    auto scene = EngineTest::BuildStairsScene(app.GetWorld(), 12, 60);
    const Engine::Subscription layout = Engine::Ticks::EveryFrame().Subscribe([&scene] {
        scene->LayOutCoil(1.0f + 0.2f * static_cast<float>(std::sin(Engine::Time::Now() * 3.0)));
    });
    auto& fx = app.GetWorld().CreateObject("Fx").AddBehaviour<Engine::ParticleSystem>();
    fx.GetTransform().SetPosition({1.6f, 1.0f, 0.5f});
    fx.MaxParticles = 128;
    fx.EmissionRate = 60;
    fx.Looping = true;
    fx.Lifetime = 1.5f;
    fx.Gravity = {0, -3, 0};
    fx.Play();
    const int overlay = Engine::Overlays::Add([](Engine::DrawList2D& list) {
        for (int i = 0; i < 8; ++i)
            list.AddRect({20.0f + 60.0f * static_cast<float>(i), 880},
                         {70.0f + 60.0f * static_cast<float>(i), 940}, {1, 1, 1, 0.8f}, 12.0f);
    });

    for (int i = 0; i < 12; ++i)
    {
        Engine::SceneObject& label = app.GetWorld().CreateObject("Label" + std::to_string(i));
        label.GetTransform().SetPosition(EngineTest::StairsScene::StepTop(i) + glm::vec3(0, -0.2f, 1.002f));
        label.GetTransform().SetLocalScale(glm::vec3(0.01f));
        label.AddBehaviour<Engine::RectTransform>().SetSizeDelta({150, 40});
        label.AddBehaviour<Engine::Canvas>().RenderMode = Engine::CanvasRenderMode::WorldSpace;
        auto& text = label.AddBehaviour<Engine::Text>();
        text.SetText("x" + std::to_string(i + 1));
        text.SetFontSize(36);
        text.SetBold(true);
    }

    app.RunFrames(150); // the particle stream fills up; buffers and caches reach their working size
    window->Finish();
    Bench::AllocationScope allocations;
    TimeFrames(state, app, *window);
    allocations.Report(state);
    Engine::Overlays::Remove(overlay);
}
BENCHMARK(BM_RenderFrame)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_RenderClear(benchmark::State& state)
{
    Engine::Log::SetConsoleOutput(false);
    Engine::ApplicationDef def;
    def.AssetsRoot = "no-assets";
    Engine::Application app(def);
    const std::unique_ptr<Engine::Window> window = OpenWindow(app, static_cast<int>(state.range(0)), state);
    if (!window)
        return;
    app.RunFrames(10);
    window->Finish();
    TimeFrames(state, app, *window);
}
BENCHMARK(BM_RenderClear)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
