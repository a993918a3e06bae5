// twirlo-assets as a user runs it: exit statuses, reports of bad data and of rule changes, --fix.
#include "tests/support/CommandRunner.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using EngineTest::RunResult;

// Each call is a run of its own, so the files on disk are what carries over from one to the next;
// the tests that check, fix and check again rely on that.
RunResult RunTool(const std::string& arguments)
{
    return EngineTest::RunCommand(TWIRLO_ASSETS_EXECUTABLE, arguments);
}

/// A small valid game data folder: a project, one scene, a template and a levels config with five levels.
class TempAssets
{
public:
    // Must be constructed inside a running test, since current_test_info() returns null outside
    // one. The folder name is built from the test's name and the process id, so tests running in
    // parallel don't share a folder, but a second TempAssets in the same test would wipe the first
    // one's files.
    TempAssets()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _root = std::filesystem::temp_directory_path() /
                ("twirlo-assets-cli-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // A folder left by an earlier process with the same id would otherwise mix its files into
        // this one and change the reports.
        std::filesystem::remove_all(_root);
        Write("project.json", R"({"scenes": ["Main"]})");
        Write("scenes/Main.json", R"({"name": "Main", "objects": [{"name": "Managers"}]})");
        Write("templates/Step.json", R"({"name": "Step", "position": [0, 0, 1]})");
        // A range the tool leaves alone: five levels give indices 0 to 4, and 1 to 3 lies inside.
        // A test that wants a rule change overwrites this file.
        WriteLevels("[1, 3]");
    }
    ~TempAssets() { std::filesystem::remove_all(_root); }

    // Replaces a file that already exists, which is how a test breaks one of the constructor's
    // files. A failed write isn't reported here.
    void Write(const std::string& relative, const std::string& text) const
    {
        std::filesystem::create_directories((_root / relative).parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the tool runs. Binary mode keeps the bytes as given, which the exact comparisons with
        // Read need.
        std::ofstream(_root / relative, std::ios::binary) << text;
    }
    void WriteLevels(const std::string& interval) const
    {
        Write("configs/Levels.json", LevelsText(interval));
    }
    // The interval is pasted in as raw JSON, so the caller supplies the brackets. Being static, it
    // also gives tests the whole expected file to compare with after a run. The five entries in
    // Levels are what make 4 the highest index the Interval rule allows; changing their number
    // changes the expected messages.
    static std::string LevelsText(const std::string& interval)
    {
        return "{\n  \"type\": \"Twirlo::Configs::LevelsConfig\",\n  \"fields\": {\n"
               "    \"WhenAllLevelsCompletedChoose\": \"LoopInterval\",\n"
               "    \"Interval\": " +
               interval +
               ",\n"
               "    \"Levels\": [\"templates/Step.json\", \"templates/Step.json\", \"templates/Step.json\",\n"
               "               \"templates/Step.json\", \"templates/Step.json\"],\n"
               "    \"MaxRoundReward\": 500\n  }\n}\n";
    }
    // Returns an empty string when the file can't be opened, so a missing file shows up as a
    // failed comparison rather than an exception.
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(_root / relative, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Check(const std::string& extra = "") const
    {
        return "check --assets '" + _root.string() + "' " + extra;
    }

private:
    std::filesystem::path _root;
};

// Plain substring search over the whole output. An expected text that ends in a newline also pins
// the end of the message, so nothing may follow it on that line.
bool Has(const RunResult& r, const std::string& part)
{
    return r.Output.find(part) != std::string::npos;
}

} // namespace

TEST(TwirloAssetsCli, TheShippedAssetsAreClean)
{
    // The folder macro is joined to its neighbours at compile time, so it has to be defined as a
    // string literal.
    const auto r = RunTool("check --assets '" TWIRLO_SOURCE_ASSETS_DIR "'");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_TRUE(Has(r, "no errors, nothing to change")) << r.Output;
}

TEST(TwirloAssetsCli, UsageErrorsAreRefused)
{
    // In turn: no command, an unknown command, a folder that doesn't exist and an unknown option.
    // Only a non-zero status and some output are required, not particular wording.
    for (const char* args : {"", "lint", "check --assets /no/such/dir", "check --frobnicate"})
    {
        const auto r = RunTool(args);
        EXPECT_NE(r.ExitCode, 0) << args << "\n" << r.Output;
        EXPECT_FALSE(r.Output.empty()) << args;
    }
    const auto help = RunTool("check --help");
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(Has(help, "--fix")) << help.Output;
}

TEST(TwirloAssetsCli, EveryBadFileIsReportedWithItsPathAndTheExitIsOne)
{
    TempAssets assets;
    // Two numbers where a position takes three, as in the fixture's Step.json.
    assets.Write("templates/Broken.json", R"({"name": "Broken", "position": [0, 1]})");
    assets.Write("configs/Dev.json", R"({"type": "Twirlo::Configs::DevConfig", "fields": {"FreeBurst": 1}})");
    assets.Write("materials/Odd.json",
                 R"({"type": "Engine::Material", "fields": {"Colors": {"_Color": "#GG0000"}}})");
    // The clip's JSON is well formed; the error comes from the sound file it names, which this
    // test never creates.
    assets.Write("configs/Click.json",
                 R"({"type": "Engine::AudioClip", "fields": {"File": "audio/click.ogg"}})");
    assets.WriteLevels("[-2, 9]"); // loads, but a rule changes it: reported alongside the errors
    const auto r = RunTool(assets.Check());
    // Errors outrank pending rule changes: the Levels.json change alone would give status 3, as
    // the --fix test below shows.
    EXPECT_EQ(r.ExitCode, 1) << r.Output;
    // The count covers Broken, Dev, Odd and Click. The clamp in Levels.json is reported but not
    // counted, otherwise the total would be 5.
    for (const char* expected :
         {"templates/Broken.json: /position: ", "configs/Dev.json: /fields/FreeBurst: expected true or false",
          "materials/Odd.json: /fields/Colors/_Color: ",
          "configs/Click.json: /fields/File: sound file 'audio/click.ogg' not found",
          "configs/Levels.json: /fields/Interval: would clamp (-2, 9) to (0, 4)", "4 errors"})
        EXPECT_TRUE(Has(r, expected)) << expected << "\n" << r.Output;
}

TEST(TwirloAssetsCli, HugeNumbersAndDeepNestingAreErrorsOfTheirOwnFileNotACrash)
{
    TempAssets assets;
    // The scene is checked first and reaches the config through its reference: the config is still named.
    assets.Write("scenes/Main.json", R"({"name": "Main", "objects": [{"name": "Managers", "behaviours": [
        {"type": "Twirlo::AppManagers::MConfig", "fields": {"_levelsConfig": "configs/Levels.json"}}]}]})");
    // LevelsText returns the same text for the same argument, so a position found in one copy is
    // valid in the other. The three characters of 500 become 1e999, which is valid JSON syntax but
    // beyond the largest double, about 1.8e308.
    assets.Write("configs/Levels.json", TempAssets::LevelsText("[1, 3]").replace(
                                            TempAssets::LevelsText("[1, 3]").find("500"), 3, "1e999"));
    // Each round opens an object and an array, so 12000 rounds nest 24000 levels, far past the
    // limit of 256. The second loop closes them in reverse order, leaving the text well formed so
    // that depth is its only syntax-level problem.
    std::string deep;
    for (int i = 0; i < 12000; ++i)
        deep += R"({"children": [)";
    deep += "{}";
    for (int i = 0; i < 12000; ++i)
        deep += "]}";
    assets.Write("templates/Deep.json", deep);
    const auto r = RunTool(assets.Check());
    EXPECT_EQ(r.ExitCode, 1) << r.Output;
    EXPECT_TRUE(Has(r, "configs/Levels.json: /fields/MaxRoundReward: the number 1e999 is out of range"))
        << r.Output;
    EXPECT_TRUE(Has(r, "templates/Deep.json: /children/0/children/0/")) << r.Output;
    EXPECT_TRUE(Has(r, ": nested deeper than 256 levels of arrays and objects")) << r.Output;
    // The JSON library starts its exception messages with this text, so its absence shows that the
    // tool reports the problem in its own words.
    EXPECT_FALSE(Has(r, "json.exception")) << r.Output;
    // The scene only refers to the bad config, so the error must not be put down to it.
    EXPECT_FALSE(Has(r, "scenes/Main.json")) << r.Output;
}

TEST(TwirloAssetsCli, RuleChangesAreReportedAndWrittenBackWithFix)
{
    TempAssets assets;
    assets.WriteLevels("[-2, 9]");
    // Two kinds of change in one file: 1.5 loses its fraction and becomes 1, while 0 is raised to
    // the minimum of 1.
    assets.Write("configs/Difficulty.json", R"({"type": "DynamicDifficultyConfig",
  "fields": {"MinMaxDifficulties": [1.5, 4], "WinsInARowToIncreaseDifficulty": 0}})");

    const auto report = RunTool(assets.Check());
    // Status 3 means there are no errors but rules would change something, which sets it apart
    // from 1 for bad data.
    EXPECT_EQ(report.ExitCode, 3) << report.Output;
    EXPECT_TRUE(Has(report, "configs/Levels.json: /fields/Interval: would clamp (-2, 9) to (0, 4)\n"))
        << report.Output;
    EXPECT_TRUE(
        Has(report, "configs/Difficulty.json: /fields/MinMaxDifficulties: would truncate (1.5, 4) to (1, 4)"))
        << report.Output;
    EXPECT_TRUE(
        Has(report, "configs/Difficulty.json: /fields/WinsInARowToIncreaseDifficulty: would clamp 0 to 1"))
        << report.Output;
    EXPECT_EQ(assets.Read("configs/Levels.json"), TempAssets::LevelsText("[-2, 9]"))
        << "a report changes no file";

    // Runs on the same folder as the report, so it must come after the unchanged-file check above.
    // Once the changes are written the status is 0, and the messages switch from "would clamp" to
    // "clamped".
    const auto fix = RunTool(assets.Check("--fix"));
    EXPECT_EQ(fix.ExitCode, 0) << fix.Output;
    EXPECT_TRUE(Has(fix, "configs/Levels.json: /fields/Interval: clamped (-2, 9) to (0, 4)")) << fix.Output;
    EXPECT_EQ(assets.Read("configs/Levels.json"), TempAssets::LevelsText("[0, 4]"))
        << "only the value changes; the rest of the file is kept as written";
    // Compared as text, so the line break, the spacing and the short type name must all survive
    // the rewrite.
    EXPECT_EQ(assets.Read("configs/Difficulty.json"), R"({"type": "DynamicDifficultyConfig",
  "fields": {"MinMaxDifficulties": [1, 4], "WinsInARowToIncreaseDifficulty": 1}})");

    // A second check proves the fix settles: the values written must themselves satisfy the rules.
    const auto again = RunTool(assets.Check());
    EXPECT_EQ(again.ExitCode, 0) << again.Output;
    EXPECT_TRUE(Has(again, "no errors, nothing to change")) << again.Output;
}

TEST(TwirloAssetsCli, TheListsOfAColorSchemeAreReportedAndPutInStepWithFix)
{
    TempAssets assets;
    assets.Write("materials/A.json",
                 R"({"type": "Engine::Material", "fields": {"Colors": {"_Color": "#FF0000"}}})");
    assets.Write("materials/B.json",
                 R"({"type": "Engine::Material", "fields": {"Colors": {"_Color": "#00FF00"}}})");
    // The list has one null to drop, leaving A and B. Of the three colors, the first A stays, C
    // goes because its target isn't listed, and the second A goes as a repeat. B has no color yet
    // and gains one, so 3 + 1 - 1 - 1 = 2 entries remain.
    assets.Write("configs/Scheme.json", R"({"type": "Twirlo::Configs::ColorScheme", "fields": {
  "ColoredMaterialsList": [null, "materials/A.json", "materials/B.json"],
  "SchemeColors": [{"MaterialName": "A", "TargetMaterial": "materials/A.json", "ShemeColor": "#102030"},
                   {"MaterialName": "C", "TargetMaterial": null, "ShemeColor": "#405060"},
                   {"MaterialName": "A again", "TargetMaterial": "materials/A.json", "ShemeColor": "#708090"}]}})");

    const auto report = RunTool(assets.Check());
    EXPECT_EQ(report.ExitCode, 3) << report.Output;
    EXPECT_TRUE(
        Has(report, "configs/Scheme.json: /fields/ColoredMaterialsList: would remove 1 empty entry\n"))
        << report.Output;
    EXPECT_TRUE(Has(report,
                    "configs/Scheme.json: /fields/SchemeColors: would add 1 entry for listed materials; "
                    "remove 1 entry for unlisted materials; remove 1 repeated entry\n"))
        << report.Output;

    const auto fix = RunTool(assets.Check("--fix"));
    EXPECT_EQ(fix.ExitCode, 0) << fix.Output;
    EXPECT_TRUE(Has(fix, "configs/Scheme.json: /fields/ColoredMaterialsList: removed 1 empty entry"))
        << fix.Output;
    // Compared as parsed JSON because the lists are rebuilt: plain path strings come back as
    // objects with an "asset" key. Key order and spacing don't matter here, but the order of the
    // entries does.
    const auto fixed = nlohmann::json::parse(assets.Read("configs/Scheme.json"));
    EXPECT_EQ(fixed.at("fields").at("ColoredMaterialsList"),
              nlohmann::json::parse(R"([{"asset": "materials/A.json"}, {"asset": "materials/B.json"}])"));
    // The first A keeps its own #102030 rather than the repeat's #708090. The added entry takes
    // its name from the material and starts as #FFFFFF, not as the #00FF00 in B.json.
    EXPECT_EQ(fixed.at("fields").at("SchemeColors"), nlohmann::json::parse(R"([
        {"MaterialName": "A", "TargetMaterial": {"asset": "materials/A.json"}, "ShemeColor": "#102030"},
        {"MaterialName": "B", "TargetMaterial": {"asset": "materials/B.json"}, "ShemeColor": "#FFFFFF"}])"));
    // The rewritten reference form must be accepted on reading and need no further change, or this
    // would return 1 or 3.
    const auto again = RunTool(assets.Check());
    EXPECT_EQ(again.ExitCode, 0) << again.Output;
}
