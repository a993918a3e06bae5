#include "apps/twirlo-levels/LevelSearch.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "game/gameplay/components/CPickUps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

namespace Twirlo::Levels {
namespace {

constexpr double Grid = 0.1;     ///< seconds between two press times the search tries
constexpr double Gap = 0.05;     ///< the least time between a release and the next press
constexpr double Lookback = 3.0; ///< seconds before a loss in which the next press is looked for
constexpr std::array<double, 3> Holds{0.3, 0.6, 1.0};
constexpr std::array<double, 6> FinishHolds{0.2, 0.5, 0.8, 1.1, 1.5, 2.0};
constexpr double RandomPressEvery = 2.0; ///< mean seconds between a random player's presses
constexpr double RandomPlayerSpan = 40.0;

double Snap(double t)
{
    return std::round(t * 1000.0) / 1000.0;
}

double EndOf(const PressScript& presses)
{
    return presses.empty() ? 0.0 : presses.back().At + presses.back().Hold + Gap;
}

/// Higher is better: any win beats any loss; a win with a higher multiplier, then sooner; a loss that came
/// further, then later.
double Score(const RunResult& r)
{
    if (r.Failed)
        return -1e9;
    return r.Won ? 1e6 + r.FinishMultiplier * 1e4 - r.Time * 10.0 : r.FurthestLeadX * 100.0 + r.Time;
}

/// Whether `a` is a better replay than `b`: a higher multiplier, then fewer presses, then sooner.
bool Better(const Winner& a, const Winner& b)
{
    if (a.Multiplier != b.Multiplier)
        return a.Multiplier > b.Multiplier;
    if (a.Presses.size() != b.Presses.size())
        return a.Presses.size() < b.Presses.size();
    return a.Time < b.Time;
}

std::string NoInputText(const RunResult& r)
{
    char text[64];
    if (r.Failed)
        return "fails to run";
    if (r.Won)
        std::snprintf(text, sizeof text, "wins x%d at %.1f s", r.FinishMultiplier, r.Time);
    else if (r.Fell)
        std::snprintf(text, sizeof text, "falls at %.1f s", r.Time);
    else if (r.Exploded)
        std::snprintf(text, sizeof text, "explodes at %.1f s", r.Time);
    else
        return "stands";
    return text;
}

std::string ReplayNameOf(const std::string& levelPath)
{
    const std::string stem = std::filesystem::path(levelPath).stem().string();
    const auto cut = stem.find('_');
    return cut == std::string::npos || cut == 0 ? stem : stem.substr(0, cut);
}

class Search
{
public:
    Search(const ParallelRuns& runs, const std::string& path, const SearchBudget& budget, LevelReport& report)
        : _runs(runs), _path(path), _budget(budget), _report(report)
    {
    }

    void Run()
    {
        const RunResult none = Play({PressScript{}}, false)[0];
        _report.NoInput = NoInputText(none);
        const std::vector<RunResult> random = PlayRandomPlayers();
        // The climb may spend most of the budget; the rest refines the win it finds.
        _limit = _budget.SearchRuns * 7 / 10;
        Climb(none);
        _limit = _budget.SearchRuns;
        if (_report.Best)
        {
            DropPresses();
            RaiseMultiplier();
        }
        MeasureDifficulty(random);
    }

private:
    /// From no presses, one more press per stage, keeping the script that gets furthest, until a win.
    void Climb(RunResult result)
    {
        PressScript current;
        bool widened = false;
        while (!result.Won && Left() > 0)
        {
            std::vector<PressScript> candidates = NextPresses(current, result.Time, widened);
            if (candidates.empty())
                break;
            const auto [best, bestResult] = BestOf(candidates, Play(candidates, true));
            if (Score(bestResult) > Score(result) + 1e-6)
            {
                current = best;
                result = bestResult;
                widened = false;
            }
            else if (!widened)
                widened = true; // stuck: look further back, finer, and move the last press too
            else
                break;
        }
    }

    std::vector<RunResult> PlayRandomPlayers()
    {
        std::mt19937_64 random(_budget.Seed ^ std::hash<std::string>{}(_path));
        std::exponential_distribution<double> between(1.0 / RandomPressEvery);
        std::uniform_real_distribution<double> hold(0.1, 0.9);
        std::vector<PressScript> scripts(static_cast<std::size_t>(std::max(0, _budget.RandomRuns)));
        for (PressScript& script : scripts)
            for (double t = Snap(between(random)); t < RandomPlayerSpan;
                 t = Snap(EndOf(script) + between(random)))
                script.push_back({t, Snap(hold(random))});
        return scripts.empty() ? std::vector<RunResult>{} : Play(scripts, false);
    }

    void MeasureDifficulty(const std::vector<RunResult>& results)
    {
        if (results.empty())
            return;
        const float finishX = _report.Best ? _winX : _report.FurthestX;
        double wins = 0;
        double progress = 0;
        for (const RunResult& r : results)
        {
            wins += r.Won ? 1 : 0;
            progress +=
                r.Won ? 1.0
                      : std::clamp(static_cast<double>(r.FurthestLeadX / std::max(finishX, 1e-3f)), 0.0, 1.0);
        }
        _report.RandomWinShare = wins / static_cast<double>(results.size());
        // Half from how few random players win, half from how far short of the finish the others stop: the
        // second half still tells hard levels apart once hardly any random player wins.
        _report.Difficulty = 50.0 * (1.0 - _report.RandomWinShare) +
                             50.0 * (1.0 - progress / static_cast<double>(results.size()));
    }

    int Left() const { return _limit - _searchRuns; }

    std::vector<RunResult> Play(const std::vector<PressScript>& scripts, bool search)
    {
        std::vector<Scenarios::ScenarioScript> played;
        played.reserve(scripts.size());
        for (const PressScript& s : scripts)
            played.push_back(ScriptOf(_path, s, _budget.Duration));
        std::vector<RunResult> results = _runs.RunAll(played);
        _report.Runs += scripts.size();
        if (search)
            _searchRuns += static_cast<int>(scripts.size());
        for (std::size_t i = 0; i < scripts.size(); ++i)
            Note(scripts[i], results[i]);
        return results;
    }

    void Note(const PressScript& presses, const RunResult& r)
    {
        _report.FurthestX = std::max(_report.FurthestX, r.FurthestLeadX);
        if (!r.Won)
            return;
        const Winner w{presses, r.FinishMultiplier, r.Time};
        if (!_report.Best || Better(w, *_report.Best))
        {
            _report.Best = w;
            _winX = r.FurthestLeadX;
        }
        const bool first = _wins++ == 0;
        _report.ParTime = first ? r.Time : std::min(_report.ParTime, r.Time);
        const int presses_ = static_cast<int>(presses.size());
        _report.FewestPresses = first ? presses_ : std::min(_report.FewestPresses, presses_);
        if (presses_ < static_cast<int>(_fewest.size()) || _fewestTime == 0)
        {
            _fewest = presses;
            _fewestTime = r.Time;
        }
    }

    /// One more press in the seconds before `lostAt`; `widened`: further back, and the last press moved.
    std::vector<PressScript> NextPresses(const PressScript& current, double lostAt, bool widened) const
    {
        std::vector<PressScript> out;
        const double from = std::max(EndOf(current), lostAt - (widened ? 2 * Lookback : Lookback));
        const double grid = widened ? Grid : 2 * Grid;
        for (double t = std::ceil(from / grid) * grid; t < lostAt; t += grid)
            for (double h : Holds)
            {
                PressScript s = current;
                s.push_back({Snap(t), h});
                out.push_back(std::move(s));
            }
        if (widened && !current.empty())
            for (double dt : {-0.3, -0.2, -0.1, 0.1, 0.2, 0.3})
                for (double h : Holds)
                    if (PressScript s = Moved(current, dt, h); !s.empty())
                        out.push_back(std::move(s));
        return Thinned(std::move(out));
    }

    /// `presses` with the last press moved by `dt` and held `hold`; empty when it would overlap.
    static PressScript Moved(PressScript presses, double dt, double hold)
    {
        Press& last = presses.back();
        last.At = Snap(last.At + dt);
        last.Hold = hold;
        const double before =
            presses.size() > 1 ? EndOf(PressScript(presses.begin(), presses.end() - 1)) : 0.0;
        return last.At < before ? PressScript{} : presses;
    }

    /// At most what the budget has left, spread evenly over the candidates.
    std::vector<PressScript> Thinned(std::vector<PressScript> all) const
    {
        const auto left = static_cast<std::size_t>(std::max(0, Left()));
        if (all.size() <= left)
            return all;
        std::vector<PressScript> kept;
        for (std::size_t i = 0; i < left; ++i)
            kept.push_back(all[i * all.size() / left]);
        return kept;
    }

    static std::pair<PressScript, RunResult> BestOf(const std::vector<PressScript>& scripts,
                                                    const std::vector<RunResult>& results)
    {
        std::size_t best = 0;
        for (std::size_t i = 1; i < results.size(); ++i)
            if (Score(results[i]) > Score(results[best]))
                best = i;
        return {scripts[best], results[best]};
    }

    /// The finish run pays more the further the coil flies into it: around the best win and the win with
    /// the fewest presses, vary the last press and try one more before the win, while that finds better.
    void RaiseMultiplier()
    {
        for (int round = 0; round < 3 && Left() > 0; ++round)
        {
            const Winner before = *_report.Best;
            std::vector<PressScript> candidates = FinishTries(before.Presses, before.Time);
            for (PressScript& s : FinishTries(_fewest, _fewestTime))
                candidates.push_back(std::move(s));
            candidates = Thinned(std::move(candidates));
            if (candidates.empty())
                break;
            Play(candidates, true);
            if (!Better(*_report.Best, before))
                break;
        }
    }

    static std::vector<PressScript> FinishTries(const PressScript& presses, double wonAt)
    {
        std::vector<PressScript> out;
        if (!presses.empty())
            for (double dt : {-0.2, -0.1, 0.0, 0.1, 0.2})
                for (double h : FinishHolds)
                    if (PressScript s = Moved(presses, dt, h); !s.empty())
                        out.push_back(std::move(s));
        for (double t = std::ceil(std::max(EndOf(presses), wonAt - Lookback) / Grid) * Grid; t < wonAt;
             t += Grid)
            for (double h : FinishHolds)
            {
                PressScript s = presses;
                s.push_back({Snap(t), h});
                out.push_back(std::move(s));
            }
        return out;
    }

    /// Leaves out one press at a time from the fewest-press win while that still wins.
    void DropPresses()
    {
        for (bool dropped = true; dropped && !_fewest.empty() && Left() > 0;)
        {
            std::vector<PressScript> candidates;
            for (std::size_t i = 0; i < _fewest.size(); ++i)
            {
                PressScript s = _fewest;
                s.erase(s.begin() + static_cast<std::ptrdiff_t>(i));
                candidates.push_back(std::move(s));
            }
            const std::size_t before = _fewest.size();
            Play(Thinned(std::move(candidates)), true);
            dropped = _fewest.size() < before;
        }
    }

    const ParallelRuns& _runs;
    std::string _path;
    SearchBudget _budget;
    LevelReport& _report;
    int _searchRuns = 0;
    int _limit = 0; ///< search runs allowed in the current phase
    int _wins = 0;
    float _winX = 0;
    PressScript _fewest;    ///< the win with the fewest presses found so far
    double _fewestTime = 0; ///< when it wins; 0 before the first win
};

} // namespace

Scenarios::ScenarioScript ScriptOf(const std::string& levelPath, const PressScript& presses, double duration)
{
    Scenarios::ScenarioScript script;
    script.Level = levelPath;
    script.Duration = duration;
    script.Until = Scenarios::StopCondition::RoundEnd;
    script.Returning = true;
    for (const Press& p : presses)
    {
        if (p.At >= duration)
            break;
        script.Input.push_back({p.At, true});
        script.Input.push_back({std::min(duration, Snap(p.At + p.Hold)), false});
    }
    return script;
}

LevelReport CheckLevel(const ParallelRuns& runs, const std::string& levelPath, const SearchBudget& budget)
{
    LevelReport report;
    report.Path = levelPath;
    report.Name = ReplayNameOf(levelPath);
    Search search(runs, levelPath, budget, report);
    search.Run();
    return report;
}

std::vector<std::string> PickupsInsideSteps(const Scenarios::ScenarioSettings& settings,
                                            const std::string& levelPath)
{
    std::vector<std::string> inside;
    Scenarios::ScenarioSettings look = settings;
    look.Trace.reset();
    look.BeforeRound = [&inside](Engine::SceneObject& root) {
        const Engine::LayerMask treads = Engine::LayerMask::GetMask({"Ground", "FinishStep"});
        std::array<Engine::Collider*, 4> hits{};
        const auto check = [&](const Engine::Behaviour& pickup) {
            const auto* sphere = pickup.GetSceneObject().GetBehaviour<Engine::SphereCollider>();
            const float radius = sphere ? sphere->Radius() : 0.0f;
            if (Engine::Physics::OverlapSphere(pickup.GetTransform().Position(), radius, hits, treads) > 0)
                inside.push_back(pickup.GetSceneObject().Name() + " (in " + hits[0]->GetSceneObject().Name() +
                                 ")");
        };
        std::vector<Components::CPickUpCoin*> coins;
        root.GetBehavioursInChildren(coins, true);
        for (const auto* coin : coins)
            check(*coin);
        std::vector<Components::CPickUpLinks*> bundles;
        root.GetBehavioursInChildren(bundles, true);
        for (const auto* bundle : bundles)
            check(*bundle);
    };
    Scenarios::ScenarioScript script;
    script.Level = levelPath;
    script.Duration = 1.0 / 60.0;
    script.Returning = true;
    Scenarios::PlayScenario(look, script);
    return inside;
}

std::string ReplayText(const std::string& levelPath, const Winner& winner, std::uint64_t seed)
{
    // Ends at the win; the duration leaves a second to spare.
    const double duration = std::ceil(winner.Time + 1.0);
    std::string text = "{\n  \"level\": \"" + levelPath + "\",\n  \"seed\": " + std::to_string(seed) +
                       ",\n  \"duration\": " + std::to_string(static_cast<int>(duration)) +
                       ",\n  \"returning\": true,\n  \"until\": \"win\",\n  \"input\": [";
    char line[96];
    bool first = true;
    for (const Press& p : winner.Presses)
        if (p.At < winner.Time) // a press after the win changes nothing
            for (const auto& [at, press] :
                 {std::pair{p.At, true}, std::pair{std::min(duration, Snap(p.At + p.Hold)), false}})
            {
                std::snprintf(line, sizeof line, "%s\n    {\"at\": %.3f, \"press\": %s}", first ? "" : ",",
                              at, press ? "true" : "false");
                text += line;
                first = false;
            }
    text += winner.Presses.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return text;
}

} // namespace Twirlo::Levels
