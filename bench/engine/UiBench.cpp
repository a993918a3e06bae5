// The UI's per-frame work: laying out a canvas of 200 elements and building the draw list from it.
#include "bench/support/AllocationCounter.h"
#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <string>

namespace {

Engine::ApplicationDef BenchDef()
{
    Engine::Log::SetConsoleOutput(false);
    Engine::ApplicationDef def;
    def.AssetsRoot = "no-assets";
    return def;
}

Engine::RectTransform& AddRect(Engine::SceneObject& o, glm::vec2 anchorMin, glm::vec2 anchorMax,
                               glm::vec2 offsetMin, glm::vec2 offsetMax)
{
    auto& r = o.AddBehaviour<Engine::RectTransform>();
    r.SetAnchors(anchorMin, anchorMax);
    r.SetOffsetMin(offsetMin);
    r.SetOffsetMax(offsetMax);
    return r;
}

/// A canvas with 40 rows under a grouped panel, each row a rounded background, an icon image and two
/// texts: 200 elements in all. Returns the panel, whose size the relayout variant changes.
Engine::RectTransform& BuildScreen(Engine::World& world)
{
    Engine::SceneObject& root = world.CreateObject("canvas");
    root.AddBehaviour<Engine::RectTransform>();
    root.AddBehaviour<Engine::CanvasScaler>();
    root.AddBehaviour<Engine::Canvas>();
    Engine::SceneObject& panel = world.CreateObject("panel", &root);
    auto& panelRect = AddRect(panel, {0, 0}, {1, 1}, {20, 20}, {-20, -20});
    panel.AddBehaviour<Engine::CanvasGroup>().SetAlpha(0.9f);
    for (int i = 0; i < 40; ++i)
    {
        const float top = 1.0f - static_cast<float>(i) / 40.0f;
        const float bottom = top - 1.0f / 40.0f;
        Engine::SceneObject& row = world.CreateObject("row", &panel);
        AddRect(row, {0, bottom}, {1, top}, {0, 2}, {0, -2});
        row.AddBehaviour<Engine::RoundedImage>().CornerRadius = 12.0f;

        Engine::SceneObject& icon = world.CreateObject("icon", &row);
        AddRect(icon, {0, 0}, {0, 1}, {4, 4}, {40, -4});
        icon.AddBehaviour<Engine::Image>().Color = {1, 0.8f, 0.2f, 1};

        Engine::SceneObject& title = world.CreateObject("title", &row);
        AddRect(title, {0, 0}, {0.7f, 1}, {48, 0}, {0, 0});
        auto& titleText = title.AddBehaviour<Engine::Text>();
        titleText.SetText("Level " + std::to_string(i + 1));
        titleText.SetFontSize(28.0f);
        titleText.SetAlignment(Engine::TextAlignment::MiddleLeft);

        Engine::SceneObject& score = world.CreateObject("score", &row);
        AddRect(score, {0.7f, 0}, {1, 1}, {0, 0}, {-8, 0});
        auto& scoreText = score.AddBehaviour<Engine::Text>();
        scoreText.SetText(std::to_string(1000 * (i + 1)));
        scoreText.SetBold(true);
        scoreText.SetFontSize(28.0f);
        scoreText.SetAlignment(Engine::TextAlignment::MiddleRight);
    }
    return panelRect;
}

// One frame's UI work for 200 elements. Arg 0: a steady screen (cached layout, the list rebuilt);
// arg 1: the panel changes size every frame, so every element and text lays out again.
void BM_UILayoutAndDraw(benchmark::State& state)
{
    Engine::Application app(BenchDef());
    Engine::RectTransform& panel = BuildScreen(app.GetWorld());
    const bool relayout = state.range(0) != 0;
    Engine::DrawList2D list;
    for (int i = 0; i < 3; ++i) // atlases built, lists at their working size
    {
        list.Clear();
        panel.SetOffsetMax({-20.0f - static_cast<float>(i % 2), -20.0f});
        Engine::Canvas::BuildDrawList(list);
    }
    Bench::AllocationScope allocations;
    int frame = 0;
    for (auto _ : state)
    {
        if (relayout)
            panel.SetOffsetMax({-20.0f - static_cast<float>(++frame % 2), -20.0f});
        list.Clear();
        Engine::Canvas::BuildDrawList(list);
        benchmark::DoNotOptimize(list.Vertices.data());
    }
    allocations.Report(state);
    state.counters["vertices"] = static_cast<double>(list.Vertices.size());
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_UILayoutAndDraw)->Arg(0)->Arg(1);

} // namespace
