// The scenario runner as a user runs it (twirlo --headless --scenario ... --trace ...), and the trace
// writer's formatting and its promise to allocate nothing per line.
#include "apps/twirlo/Trace.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/CommandRunner.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

/// A throwaway folder for scripts, traces and saved data.
class TempDir
{
public:
    // Starts out as an existing, empty folder, with a name unique to this process and object.
    TempDir()
        : _root(fs::temp_directory_path() /
                ("twirlo-scenario-" + std::to_string(::getpid()) + "-" + std::to_string(_counter++)))
    {
        fs::remove_all(_root);
        fs::create_directories(_root);
    }
    // Cleaning up in the destructor also covers a test that a failed ASSERT leaves early. A copy
    // would delete the same folder a second time, so pass a TempDir by reference.
    ~TempDir() { fs::remove_all(_root); }
    fs::path Write(const std::string& name, const std::string& text) const
    {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the path is handed to another process.
        std::ofstream(_root / name) << text;
        return _root / name;
    }
    fs::path operator/(const std::string& name) const { return _root / name; }

private:
    fs::path _root;
    static inline int _counter = 0;
};

// Keeps a path with spaces together as one argument. It does not escape, so the path must not
// contain a single quote.
std::string Quoted(const fs::path& p)
{
    return "'" + p.string() + "'";
}

// A newline at the end adds no empty last line: "a\n" is one line and an empty text is none. The
// checks for exactly one line of output count on this.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A file that cannot be opened gives an empty list, not an error, so callers check for lines or
// for the file itself.
std::vector<Json> ReadTrace(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<Json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(Json::parse(line)); // throws, failing the test, on a line that is not JSON
    return lines;
}

// Binary mode keeps the bytes as they are, which the comparison of two whole traces needs.
std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs `twirlo --headless --scenario <script> <arguments>` with the shipped assets.
EngineTest::RunResult RunScenario(const fs::path& script, const std::string& arguments)
{
    // TWIRLO_SOURCE_ASSETS_DIR has to be a string literal: the compiler joins it to the literals
    // on either side, and the single quotes around it belong to the command line.
    return EngineTest::RunCommand(TWIRLO_EXECUTABLE, "--headless --assets '" TWIRLO_SOURCE_ASSETS_DIR
                                                     "' --scenario " +
                                                         Quoted(script) + " " + arguments);
}

// Trace stays empty if the run left no trace file. Summary is null without output and a discarded
// value if the last line is not JSON; neither is an object.
struct ScenarioRun
{
    EngineTest::RunResult Result;
    std::vector<Json> Trace;
    Json Summary; // the last line of the output
};

// Script, saved data and trace all live in dir, so a second call with the same dir starts from the
// data that the first one saved. A different traceName keeps the first trace from being
// overwritten.
ScenarioRun PlayScenario(const TempDir& dir, const std::string& script,
                         const std::string& traceName = "t.jsonl")
{
    ScenarioRun run;
    run.Result = RunScenario(dir.Write("s.json", script),
                             "--data-dir " + Quoted(dir / "data") + " --trace " + Quoted(dir / traceName));
    if (fs::exists(dir / traceName))
        run.Trace = ReadTrace(dir / traceName);
    const auto lines = Lines(run.Result.Output);
    // With exceptions turned off, a last line that is not JSON becomes a discarded value, so the
    // test can still fail with the program's output in its message.
    if (!lines.empty())
        run.Summary = Json::parse(lines.back(), nullptr, false);
    return run;
}

// Keeps the order of the trace, so front() and back() of the step lines are the first and the last
// step. A line without a type throws and fails the test.
std::vector<Json> OfType(const std::vector<Json>& trace, const std::string& type)
{
    std::vector<Json> out;
    for (const Json& line : trace)
        if (line.at("type") == type)
            out.push_back(line);
    return out;
}

// The trace writer puts null for NaN and infinity, so asking for numbers also rejects a vector
// that is not finite.
bool IsVec3(const Json& v)
{
    return v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() && v[2].is_number();
}

} // namespace

TEST(ScenarioCli, MalformedScriptsAreRefusedWithOneLineNamingTheEntryAndNoTrace)
{
    struct Case
    {
        std::string Script;
        std::string Expected; // after "twirlo: <script>: "
    };
    // The outer object is level 1 and the array at /input is level 2. The loop adds 255 times
    // "/0", which leads to level 257, the first one past the limit of 256.
    std::string tooDeepAt = "/input";
    for (int level = 2; level < 257; ++level)
        tooDeepAt += "/0";
    // Each expected text is only the start of the message, so some stop in the middle of a
    // sentence. Places are written as paths with array indexes from 0. The first script is 27
    // characters long and breaks off after its comma, hence column 28, one past its end.
    const Case cases[] = {
        {R"({"level": 1, "duration": 2,)", "invalid JSON at line 1, column 28"},
        {R"([1, 2])", "a scenario is a JSON object, got an array"},
        {R"({"level": 1, "duration": 2, "speed": 3})", "/speed: unknown key"},
        {R"({"duration": 2})", "/level: missing"},
        {R"({"level": 0, "duration": 2})", "/level: expected a level number"},
        {R"({"level": 1.5, "duration": 2})", "/level: expected a level number"},
        {R"({"level": true, "duration": 2})", "/level: expected a level number"},
        {R"({"level": 99, "duration": 2})", "/level: there is no level 99: configs/Levels.json lists"},
        {R"({"level": "templates/levels/NoSuchLevel.json", "duration": 2})",
         "/level: there is no level template"},
        {R"({"level": "../outside.json", "duration": 2})",
         "/level: path '../outside.json' leaves the assets root"},
        {R"({"level": "templates/level/Step.json", "duration": 2})",
         "/level: templates/level/Step.json is not a level"},
        {R"({"level": 1})", "/duration: missing"},
        {R"({"level": 1, "duration": 0})", "/duration: expected more than 0"},
        {R"({"level": 1, "duration": 1e9})", "/duration: expected more than 0 and at most 3600"},
        {R"({"level": 1, "duration": "10"})",
         "/duration: expected a number of seconds, got the string \"10\""},
        {R"({"level": 1, "duration": 2, "seed": -1})", "/seed: expected a whole number of at least 0"},
        {R"({"level": 1, "duration": 2, "returning": 1})",
         "/returning: expected true or false, got the number 1"},
        {R"({"level": 1, "duration": 2, "input": {"at": 1}})", "/input: expected an array"},
        {R"({"level": 1, "duration": 2, "input": [3]})", "/input/0: expected an object"},
        {R"({"level": 1, "duration": 2, "input": [{"at": -0.5, "press": true}]})",
         "/input/0/at: times must not be negative"},
        {R"({"level": 1, "duration": 2, "input": [{"at": "1", "press": true}]})",
         "/input/0/at: expected a number of seconds"},
        {R"({"level": 1, "duration": 2, "input": [{"press": true}]})", "/input/0/at: missing"},
        {R"({"level": 1, "duration": 2, "input": [{"at": 1, "press": "yes"}]})",
         "/input/0/press: expected true (press) or false (release)"},
        {R"({"level": 1, "duration": 2, "input": [{"at": 1, "press": true, "x": 5}]})",
         "/input/0/x: unknown key"},
        {R"({"level": 1, "duration": 2, "input": [{"at": 1, "press": true}, {"at": 0.5, "press": false}]})",
         "/input/1/at: times must not go backwards"},
        {R"({"level": 1, "duration": 2, "input": [{"at": 1, "press": false}]})",
         "/input/0/press: a release needs a press before it"},
        {R"({"level": 1, "duration": 2, "input": [{"at": 1, "press": true}, {"at": 1.5, "press": true}]})",
         "/input/1/press: the press is already down"},
        {R"({"level": 1, "duration": 2, "input": [{"at": 3, "press": true}]})",
         "/input/0/at: 3 is after the end of the scenario"},
        {R"({"level": 1, "duration": 2, "until": "boom"})", "/until: unknown condition \"boom\""},
        {R"({"level": 1, "duration": 2, "until": 3})", "/until: expected one of explosion, lose, win"},
        {R"({"level": 1, "duration": 1e999})", "/duration: the number 1e999 is out of range"},
        {R"({"level": 1, "duration": 2, "input": [{"at": 1, "press": true}, {"at": -1e999, "press": false}]})",
         "/input/1/at: the number -1e999 is out of range"},
        {R"({"level": 1e400, "duration": 2})", "/level: the number 1e400 is out of range"},
        {R"({"level": 1, "duration": 2, "input": )" + std::string(20000, '[') + std::string(20000, ']') + "}",
         tooDeepAt + ": nested deeper than 256 levels of arrays and objects"},
    };
    for (const Case& c : cases)
    {
        // A new folder for each case: a trace written by one case cannot be mistaken for the
        // output of the next.
        TempDir dir;
        const fs::path script = dir.Write("scenario.json", c.Script);
        const auto r =
            RunScenario(script, "--data-dir " + Quoted(dir / "data") + " --trace " + Quoted(dir / "t.jsonl"));
        const std::string expected = "twirlo: " + script.string() + ": " + c.Expected;
        EXPECT_EQ(r.ExitCode, 2) << c.Script << "\n" << r.Output;
        // rfind with position 0 can match only at the very start, so this asks whether the output
        // begins with the expected text.
        EXPECT_EQ(r.Output.rfind(expected, 0), 0u) << c.Script << "\nwanted: " << expected << "\n"
                                                   << r.Output;
        EXPECT_EQ(Lines(r.Output).size(), 1u) << c.Script << "\n" << r.Output;
        EXPECT_FALSE(fs::exists(dir / "t.jsonl")) << c.Script;
    }
}

TEST(ScenarioCli, UnusableScriptOrTraceFilesAreOneLineAndExitCode2)
{
    TempDir dir;
    const fs::path good = dir.Write("good.json", R"({"level": 1, "duration": 0.1})");
    // A folder with a script's name: the path exists, but there is no text to read from it.
    fs::create_directories(dir / "folder.json");
    struct Case
    {
        fs::path Script;
        fs::path Trace;
        std::string Expected;
    };
    // The last case pairs a valid script with a trace path whose parent folders are missing; they
    // are not created for it, and the run is refused.
    const Case cases[] = {
        {dir / "missing.json", dir / "t.jsonl",
         (dir / "missing.json").string() + ": cannot read the scenario"},
        {dir / "folder.json", dir / "t.jsonl", (dir / "folder.json").string() + ": cannot read the scenario"},
        {good, dir / "no" / "such" / "t.jsonl",
         (dir / "no/such/t.jsonl").string() + ": cannot write the trace"},
    };
    for (const Case& c : cases)
    {
        const auto r =
            RunScenario(c.Script, "--data-dir " + Quoted(dir / "data") + " --trace " + Quoted(c.Trace));
        EXPECT_EQ(r.ExitCode, 2) << r.Output;
        EXPECT_EQ(r.Output.rfind("twirlo: " + c.Expected, 0), 0u) << r.Output;
        EXPECT_EQ(Lines(r.Output).size(), 1u) << r.Output;
        EXPECT_FALSE(fs::exists(c.Trace));
        EXPECT_FALSE(fs::exists(dir / "t.jsonl"));
    }
}

TEST(ScenarioCli, ScenarioOptionsAreListedAndRefusedOutOfPlace)
{
    const auto help = EngineTest::RunCommand(TWIRLO_EXECUTABLE, "--help");
    EXPECT_EQ(help.ExitCode, 0);
    for (const char* option : {"--scenario", "--trace"})
        EXPECT_NE(help.Output.find(option), std::string::npos) << option;

    TempDir dir;
    const std::string script = Quoted(dir.Write("s.json", R"({"level": 1, "duration": 0.1})"));
    // In turn: a scenario without --headless and together with --watch, a trace without a
    // scenario, and a scenario together with --frames. Only a failing exit code and some output
    // are required, not a certain wording.
    const std::vector<std::string> refused = {"--scenario " + script + " --watch",
                                              "--headless --trace x.jsonl",
                                              "--headless --frames 5 --scenario " + script};
    for (const std::string& args : refused)
    {
        const auto r = EngineTest::RunCommand(TWIRLO_EXECUTABLE, args);
        EXPECT_NE(r.ExitCode, 0) << args;
        EXPECT_FALSE(r.Output.empty()) << args;
    }
}

TEST(ScenarioCli, TheTraceHasOneStepLinePerPhysicsStepAndTheInputsAtTheirTimes)
{
    TempDir dir;
    const auto run = PlayScenario(dir, R"({"level": 1, "seed": 7, "duration": 1.0, "until": "win",
        "input": [{"at": 0.25, "press": true}, {"at": 0.5, "press": false}]})");
    ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Output;
    ASSERT_FALSE(run.Trace.empty());

    // The start of the round comes before the first physics step, so it carries step 0 and time 0,
    // while step lines count from 1.
    const Json& first = run.Trace.front();
    EXPECT_EQ(first.at("type"), "event");
    EXPECT_EQ(first.at("event"), "round-started");
    EXPECT_EQ(first.at("step"), 0);
    EXPECT_EQ(first.at("time"), 0.0);

    const auto steps = OfType(run.Trace, "step");
    // An ASSERT, because the comparison with the summary further down reads steps.back().
    ASSERT_EQ(steps.size(), 60u) << "60 physics steps in one second of game time";
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        const Json& s = steps[i];
        EXPECT_EQ(s.at("step"), i + 1);
        // A step line has the time at the end of its step. The tolerance leaves room for times
        // rounded to six decimals, such as 0.016667 for step 1.
        EXPECT_NEAR(s.at("time").get<double>(), (i + 1) / 60.0, 2e-6);
        for (const char* v : {"LeadEndPos", "FollowingEndPos", "LeadEndCPDir", "FollowingEndCPDir"})
            EXPECT_TRUE(IsVec3(s.at(v))) << v << " " << s.dump();
        for (const char* b : {"Reversed", "LeadFinishedStep"})
            EXPECT_TRUE(s.at(b).is_boolean()) << b;
        for (const char* n : {"ActiveLinks", "ConsumableLinks", "InactiveLinks"})
            EXPECT_TRUE(s.at(n).is_number_unsigned()) << n;
        EXPECT_TRUE(s.at("Height").is_number());
    }

    // Each input sits between the step line at its time and the next one, with that step's number.
    const auto indexOf = [&](const std::string& event) {
        // Step lines have no "event" key, so value() supplies an empty name that matches nothing.
        // If the event is not found, the size of the trace comes back, which the ASSERT_LT below
        // turns into a failure.
        for (std::size_t i = 0; i < run.Trace.size(); ++i)
            if (run.Trace[i].value("event", "") == event)
                return i;
        return run.Trace.size();
    };
    struct Expected
    {
        const char* Event;
        int Step;
        double Time;
    };
    // At 60 steps a second, 0.25 s is step 15 and 0.5 s is step 30.
    for (const Expected& e : {Expected{"press", 15, 0.25}, Expected{"release", 30, 0.5}})
    {
        const std::size_t at = indexOf(e.Event);
        ASSERT_LT(at, run.Trace.size()) << e.Event;
        EXPECT_EQ(run.Trace[at].at("step"), e.Step) << e.Event;
        EXPECT_NEAR(run.Trace[at].at("time").get<double>(), e.Time, 2e-6) << e.Event;
        // Both neighbours exist: the trace was seen to open with round-started, so an input is not
        // at index 0, and step lines up to 60 follow the release.
        EXPECT_EQ(run.Trace[at - 1].at("step"), e.Step) << "after the step line of its time";
        EXPECT_EQ(run.Trace[at + 1].at("step"), e.Step + 1) << "before the next step line";
    }

    const Json& summary = run.Summary;
    ASSERT_TRUE(summary.is_object()) << run.Result.Output;
    EXPECT_EQ(summary.at("type"), "summary");
    EXPECT_EQ(summary.at("level"), "templates/levels/Level01_Stairs.json");
    EXPECT_EQ(summary.at("seed"), 7);
    EXPECT_EQ(summary.at("steps"), 60);
    EXPECT_EQ(summary.at("reason"), "duration") << "the round cannot be won in one second";
    EXPECT_EQ(summary.at("events").at("press"), 1);
    EXPECT_EQ(summary.at("events").at("release"), 1);
    EXPECT_EQ(summary.at("events").at("round-started"), 1);
    EXPECT_EQ(summary.at("errors"), 0) << run.Result.Output;
    for (const char* field : {"LeadEndPos", "FollowingEndPos", "ActiveLinks", "Reversed", "Height"})
        EXPECT_EQ(summary.at(field), steps.back().at(field))
            << "the final state is the last step's: " << field;
    // Adding up the counts by name and comparing with the number of event lines catches an event
    // that is traced but not counted, or counted but not traced.
    std::size_t traced = 0;
    for (const auto& [name, count] : summary.at("events").items())
        traced += count.get<std::size_t>();
    EXPECT_EQ(traced, OfType(run.Trace, "event").size()) << "the summary counts every event line";
}

TEST(ScenarioCli, LeftAloneTheCoilWalksDownTheStairsWithoutARecovery)
{
    TempDir dir;
    const auto run =
        PlayScenario(dir, R"({"level": "templates/levels/Level01_Stairs.json", "duration": 10.0})");
    ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Output;
    const auto steps = OfType(run.Trace, "step");
    // Ten seconds at 60 steps each. The full count also shows that the run was not cut short.
    ASSERT_EQ(steps.size(), 600u);
    for (const Json& e : OfType(run.Trace, "event"))
        EXPECT_NE(e.at("event"), "recovery") << e.dump();
    EXPECT_GE(run.Summary.at("events").at("step-started"), 4) << "it kept stepping";
    for (const char* end : {"LeadEndPos", "FollowingEndPos"})
    {
        // Index 0 is the forward axis and index 1 is height. Both ends are measured, so a coil
        // that only stretches, with one end left behind, does not pass.
        const Json& from = steps.front().at(end);
        const Json& to = steps.back().at(end);
        EXPECT_GT(to[0].get<float>(), from[0].get<float>() + 5) << end << ": further forward";
        EXPECT_LT(to[1].get<float>(), from[1].get<float>() - 1) << end << ": lower";
    }
}

TEST(ScenarioCli, TheAutoplayerWinsEveryShippedLevel)
{
    const Json levels = Json::parse(ReadFile(fs::path(TWIRLO_SOURCE_ASSETS_DIR) / "configs/Levels.json"));
    // The number of levels comes from the shipped configuration, so a level added there is tested
    // without a change here. The minimum below keeps an empty list from passing with no level
    // played.
    const std::size_t count = levels.at("fields").at("Levels").size();
    ASSERT_GE(count, 10u);
    for (std::size_t level = 1; level <= count; ++level)
    {
        // Each level starts with an empty data folder, so nothing saved on one level can affect
        // the next.
        TempDir dir;
        const auto run = PlayScenario(dir, R"({"level": )" + std::to_string(level) +
                                               R"(, "duration": 60, "until": "win", "autoplay": true})");
        ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Output;
        EXPECT_EQ(run.Summary.at("reason"), "win") << "level " << level << ": " << run.Summary.dump();
        EXPECT_GT(run.Summary.at("coins"), 0) << "level " << level << ": coins lie on the coil's path";
    }
}

// A new player's first level: left alone the run stands still at the tutorial's freeze; the autoplayer gives
// the press the hint asks for, like a player, and wins; the completion is saved, so the next run on the same
// data walks through the zone.
TEST(ScenarioCli, TheAutoplayerGetsThroughTheTutorialOfTheFirstLevel)
{
    // The closing brace is left off on purpose: each run below adds either just the brace or the
    // autoplay key and then the brace.
    const std::string level = R"({"level": 1, "duration": 60, "until": "round-end", "tutorial": true)";
    TempDir fresh;
    const auto alone = PlayScenario(fresh, level + "}");
    ASSERT_EQ(alone.Result.ExitCode, 0) << alone.Result.Output;
    EXPECT_EQ(alone.Summary.at("reason"), "stalled") << alone.Summary.dump();

    // A second folder, so the winning run starts as a new player too, with nothing from the run
    // that stalled.
    TempDir dir;
    const auto won = PlayScenario(dir, level + R"(, "autoplay": true})");
    ASSERT_EQ(won.Result.ExitCode, 0) << won.Result.Output;
    // The run stops at "round-end", which a loss reaches as well, so the win is read from the
    // event count and not from the reason.
    EXPECT_EQ(won.Summary.at("events").at("win"), 1) << won.Summary.dump();
    EXPECT_EQ(won.Summary.at("events").at("burst-started"), 1) << "the press the hint asked for bursts";
    // Same folder as the win but without the autoplayer. Ending the round instead of stalling
    // shows that the saved completion was read back.
    const auto again = PlayScenario(dir, level + "}");
    ASSERT_EQ(again.Result.ExitCode, 0) << again.Result.Output;
    EXPECT_EQ(again.Summary.at("reason"), "round-end") << again.Summary.dump();
}

TEST(ScenarioCli, LeftAloneEveryShippedLevelEndsWithinAMinuteAndAFallIsOneLoss)
{
    const Json levels = Json::parse(ReadFile(fs::path(TWIRLO_SOURCE_ASSETS_DIR) / "configs/Levels.json"));
    const std::size_t count = levels.at("fields").at("Levels").size();
    int falls = 0;
    for (std::size_t level = 1; level <= count; ++level)
    {
        TempDir dir;
        const auto run = PlayScenario(dir, R"({"level": )" + std::to_string(level) +
                                               R"(, "duration": 60, "until": "round-end"})");
        ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Output;
        EXPECT_EQ(run.Summary.at("reason"), "round-end") << "level " << level << ": " << run.Summary.dump();
        const Json& events = run.Summary.at("events");
        // One of the two is 0 and is still looked up with at(), which throws on a missing key: the
        // summary has to list these events even when they did not happen.
        EXPECT_EQ(events.at("win").get<int>() + events.at("lose").get<int>(), 1) << "level " << level;
        falls += events.at("fell").get<int>();
        if (events.at("fell") == 1)
        {
            EXPECT_EQ(events.at("lose"), 1) << "level " << level << ": a fall is lost through the round flow";
        }
    }
    // Without this the check on falls inside the loop could go unused and the test would still
    // pass. It also fails if the list of levels is empty.
    EXPECT_GT(falls, 0) << "walking alone misses a gap on some level";
}

TEST(ScenarioCli, ABurstLeftWithOneLinkEndsOnceAndTheLeadEndFallsOnAtWalkingSpeed)
{
    // Released between its second and third removal, the first burst leaves one link for the second.
    TempDir dir;
    const auto run = PlayScenario(dir, R"({"level": 4, "duration": 7, "input": [
        {"at": 3.6, "press": true}, {"at": 3.9, "press": false},
        {"at": 4.0, "press": true}, {"at": 5.0, "press": false}]})");
    ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Output;
    // Holds all event lines, not just the starts; the loop below picks out both kinds it needs.
    const auto started = OfType(run.Trace, "event");
    std::vector<std::uint64_t> ends;
    int bursts = 0;
    for (const Json& e : started)
    {
        bursts += e.at("event") == "burst-started";
        if (e.at("event") == "burst-ended")
            ends.push_back(e.at("step").get<std::uint64_t>());
    }
    // Both counts are asserted before ends.back() is used, which needs at least one entry.
    ASSERT_EQ(bursts, 2);
    ASSERT_EQ(ends.size(), 2u) << "each burst ends exactly once";
    const auto steps = OfType(run.Trace, "step");
    const float xVelocity = 2.8f; // the shipped coil's
    std::size_t falling = 0;
    // The fall's first advance runs inside the burst's end, in the frame of step e; from step e + 2 on, one
    // advance per step.
    for (std::uint64_t step = ends.back() + 2; step < steps.size(); ++step, ++falling)
    {
        const Json& now = steps[step - 1]; // step lines are numbered from 1
        if (now.at("LeadFinishedStep").get<bool>())
            break;
        // The line of step n is at index n - 1, so this is the forward movement from the step
        // before to this one. At 2.8 units a second it should be about 0.0467; a fall advanced
        // twice per step would show twice that.
        const float dx =
            now.at("LeadEndPos")[0].get<float>() - steps[step - 2].at("LeadEndPos")[0].get<float>();
        EXPECT_NEAR(dx, xVelocity / 60, 1e-4f) << "step " << step;
    }
    // The loop leaves as soon as the lead end lands, so without a minimum a fall that was over at
    // once would pass with hardly anything measured.
    EXPECT_GT(falling, 5u);
}

// The traces are compared byte for byte, so a difference in number formatting or in the order of
// lines counts as well as one in the physics.
TEST(ScenarioCli, TheSameScriptAndSeedGiveTheSameTrace)
{
    TempDir dir;
    const std::string script = R"({"level": 2, "seed": 11, "duration": 2.0,
        "input": [{"at": 0.5, "press": true}, {"at": 1.25, "press": false}]})";
    const auto a = PlayScenario(dir, script, "a.jsonl");
    const auto b = PlayScenario(dir, script, "b.jsonl");
    ASSERT_EQ(a.Result.ExitCode, 0) << a.Result.Output;
    ASSERT_EQ(b.Result.ExitCode, 0) << b.Result.Output;
    EXPECT_EQ(ReadFile(dir / "a.jsonl"), ReadFile(dir / "b.jsonl"));
    EXPECT_EQ(a.Summary, b.Summary);
}

TEST(ScenarioCli, WithoutADataDirTheRunLeavesThePlayersDataAlone)
{
    TempDir dir;
    const fs::path script =
        dir.Write("s.json", R"({"level": "templates/levels/Level01_Stairs.json", "duration": 0.1})");
    // The default data folder follows XDG_DATA_HOME: point it here to see whether anything lands in it.
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    // Afterwards the pointer is used only to tell whether the variable was set, which decides
    // between restoring and removing it.
    const std::string saved = oldXdg ? oldXdg : "";
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    // The program started here inherits the changed variable. It is put back right after the two
    // runs, before the checks, so later tests in this process see the old value.
    const auto withoutDir = RunScenario(script, "");
    const auto withDir = RunScenario(script, "--data-dir " + Quoted(dir / "given"));
    if (oldXdg)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");

    EXPECT_EQ(withoutDir.ExitCode, 0) << withoutDir.Output;
    EXPECT_FALSE(fs::exists(dir / "xdg")) << "kept in memory";
    EXPECT_EQ(withDir.ExitCode, 0) << withDir.Output;
    EXPECT_TRUE(fs::exists(dir / "given")) << "an explicit data folder is used";
    EXPECT_FALSE(fs::exists(dir / "xdg"));
}

TEST(TraceWriter, NumbersReadBackExactlyNonFiniteValuesAreNullAndTextIsEscaped)
{
    using namespace Twirlo::Scenarios;
    TempDir dir;
    TraceWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(dir / "t.jsonl", error)) << error;
    CoilSample sample;
    // Values that are hard to print: a negative zero, a very small number and, below, the largest
    // float. The zero is compared by value further down, where -0 and 0 are equal, so its sign is
    // not tested.
    sample.LeadEndPos = {0.1f, -0.0f, 1e-7f};
    sample.FollowingEndPos = {std::numeric_limits<float>::max(), -3.3333333f, 123456.789f};
    sample.LeadEndCPDir = {std::nanf(""), std::numeric_limits<float>::infinity(), 0};
    // This is the next float above 0.9f. Printed with six digits it would read back as 0.9f, so
    // the exact comparison below needs more digits in the trace.
    sample.Height = 0.90000004f;
    sample.ActiveLinks = 6;
    writer.WriteStep(3, 1.0 / 60.0 * 3, sample);
    // The text holds a quote, a backslash followed by the letter n, and a control character, none
    // of which may stand unescaped in a JSON string. The time of -1e-9 would round to "-0.000000"
    // at six decimals.
    writer.WriteEvent(TraceEvent::LinkAdded, 4, -1e-9, "Gr\"ee\\n\x01");
    // The file is closed before it is read back, so that lines still held by the writer are in it.
    ASSERT_TRUE(writer.Close());

    const auto lines = ReadTrace(dir / "t.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    const Json& step = lines[0];
    EXPECT_EQ(step.at("time"), 0.05);
    EXPECT_EQ(step.at("LeadEndPos")[0].get<float>(), 0.1f);
    EXPECT_EQ(step.at("LeadEndPos")[1].get<float>(), 0.0f);
    EXPECT_EQ(step.at("LeadEndPos")[2].get<float>(), 1e-7f);
    EXPECT_EQ(step.at("FollowingEndPos")[0].get<float>(), std::numeric_limits<float>::max());
    EXPECT_EQ(step.at("FollowingEndPos")[1].get<float>(), -3.3333333f);
    EXPECT_EQ(step.at("FollowingEndPos")[2].get<float>(), 123456.789f);
    EXPECT_TRUE(step.at("LeadEndCPDir")[0].is_null());
    EXPECT_TRUE(step.at("LeadEndCPDir")[1].is_null());
    EXPECT_EQ(step.at("Height").get<float>(), 0.90000004f);
    EXPECT_EQ(step.at("ActiveLinks"), 6);
    const Json& event = lines[1];
    EXPECT_EQ(event.at("event"), "link-added");
    EXPECT_EQ(event.at("color"), "Gr\"ee\\n\x01");
    EXPECT_EQ(ReadFile(dir / "t.jsonl").find("-0.000000"), std::string::npos) << "a tiny negative time is 0";
}

TEST(TraceWriter, WritingLinesAllocatesNothingOnceTheBufferHasGrown)
{
    using namespace Twirlo::Scenarios;
    TempDir dir;
    TraceWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(dir / "t.jsonl", error)) << error;
    CoilSample sample;
    // Long numbers in the first line make the buffer grow before the counting starts.
    sample.LeadEndPos = {-123456.7f, 0.333333f, 1e-30f};
    writer.WriteStep(1, 0.0, sample); // the buffer grows here if it must
    writer.WriteEvent(TraceEvent::LinkRemoved, 1, 0.0, "Yellow");

    // The count is taken after one line of each kind, so growth during those first writes is not
    // held against the writer.
    const std::uint64_t before = EngineTest::AllocationCount();
    for (std::uint64_t i = 2; i < 5000; ++i)
    {
        // A new value in each step changes the length of the line, so the loop does not write the
        // same text over and over.
        sample.FollowingEndPos.x = static_cast<float>(i) * 0.731f;
        writer.WriteStep(i, static_cast<double>(i) / 60.0, sample);
        if (i % 7 == 0)
            writer.WriteEvent(TraceEvent::StepStarted, i, static_cast<double>(i) / 60.0);
    }
    // Compared before Close and before the trace is read back, since parsing allocates and would
    // spoil the count.
    EXPECT_EQ(EngineTest::AllocationCount() - before, 0u);
    ASSERT_TRUE(writer.Close());
    // The 2 lines from before the count, 4998 steps for i from 2 to 4999, and 714 events, one for
    // each multiple of 7 up to 4998. Reading them back also shows that each line is still whole
    // JSON.
    EXPECT_EQ(ReadTrace(dir / "t.jsonl").size(), 2u + 4998u + 714u);
}
