// The coil's per-frame hot path: laying its links out along the curve.
#include "bench/support/AllocationCounter.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/gameplay/systems/ESTwirloLinksPosAndRot.h"

namespace {

using Twirlo::Components::CTwirlo;
using Twirlo::Components::CTwirloLink;

// Link layout for 10, 60 and 200 links of a coil in mid-step.
void BM_LinkLayout(benchmark::State& state)
{
    Engine::Log::SetConsoleOutput(false);
    Engine::ApplicationDef def;
    def.AssetsRoot = "no-assets";
    Engine::Application app(def);
    auto& world = app.GetWorld();
    auto& root = world.CreateObject("Coil");
    world.BeginBuild();
    auto& end1 = world.CreateObject("End1", &root);
    auto& end2 = world.CreateObject("End2", &root);
    auto& focus = world.CreateObject("Focus", &root);
    auto& links = world.CreateObject("Links", &root);
    for (int i = 0; i < state.range(0); ++i)
        world.CreateObject("link", &links).AddBehaviour<CTwirloLink>();
    auto& coil = root.AddBehaviour<CTwirlo>();
    coil.End1 = end1.GetHandle();
    coil.End2 = end2.GetHandle();
    coil.CameraFocus = focus.GetHandle();
    coil.LinksParent = links.GetHandle();
    world.EndBuild({&root});
    coil.SetFollowingEndPos({0, 0, 0});
    coil.SetLeadEndPos({1.5f, 0.4f, 0});
    coil.LeadEndCPDir = {-0.7f, -0.7f, 0};

    Bench::AllocationScope allocations;
    for (auto _ : state)
        Twirlo::Systems::ESTwirloLinksPosAndRot::UpdateLinksPosAndDir(coil);
    allocations.Report(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LinkLayout)->Arg(10)->Arg(60)->Arg(200);

} // namespace
