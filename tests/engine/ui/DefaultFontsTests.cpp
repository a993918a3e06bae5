// Finding the default fonts: a setting first, then the system's font folders, and a clear error naming
// what to install when the font is nowhere.
#include "engine/ui/DefaultFonts.h"
#include "tests/support/EngineTestSupport.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using EngineTest::ScopedEnv;

namespace {

// Runs the default font lookup against a scratch directory, so each answer depends on files made
// here. The constructor builds a share/fonts tree like a system's, holding a placeholder
// DejaVuSans.ttf, and a separate mine.ttf for the setting to name. The tests point the environment
// at those paths and compare the returned path and the logged errors.
class DefaultFontsTest : public ::testing::Test
{
protected:
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    DefaultFontsTest() : _root(fs::temp_directory_path() / ("twirlo-fonts-" + std::to_string(::getpid())))
    {
        // Clears what an earlier process with the same id may have left behind if it ended before
        // its destructor ran.
        fs::remove_all(_root);
        fs::create_directories(_root / "share/fonts/truetype/dejavu");
        std::ofstream(Installed()) << "a font";
        std::ofstream(_root / "mine.ttf") << "a font";
    }
    ~DefaultFontsTest() override { fs::remove_all(_root); }

    fs::path Installed() const { return _root / "share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

    EngineTest::LogRecorder Logs;
    fs::path _root;
};

} // namespace

TEST_F(DefaultFontsTest, TheSettingWinsThenTheSystemFoldersAndNowhereIsAnErrorSayingWhatToInstall)
{
    const std::string shared = (_root / "share").string();
    // This folder is never created, so a search through it finds nothing.
    const std::string empty = (_root / "nothing").string();
    struct Case
    {
        const char* Name;
        std::string Setting; ///< TWIRLO_FONT_REGULAR; empty: not set
        std::string DataDirs;
        std::string Found;
        // Errors logged by this case alone, not by the cases before it.
        std::size_t Errors;
    };
    const Case cases[] = {
        {"a setting naming a file", (_root / "mine.ttf").string(), shared, (_root / "mine.ttf").string(), 0},
        {"no setting: the system's folders", "", shared, Installed().string(), 0},
        {"a setting naming no file falls back", (_root / "gone.ttf").string(), shared, Installed().string(),
         1},
        {"found nowhere", "", empty, "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        ScopedEnv dirs("XDG_DATA_DIRS", c.DataDirs.c_str());
        // Keeps a font in the real user's data folder from answering the lookup.
        ScopedEnv home("XDG_DATA_HOME", empty.c_str());
        ScopedEnv setting("TWIRLO_FONT_REGULAR", c.Setting.c_str());
        // Logs collects over the whole loop, hence the difference taken below.
        const std::size_t before = Logs.Count(Engine::LogLevel::Error);
        EXPECT_EQ(Engine::DefaultFonts::Locate("TWIRLO_FONT_REGULAR", "DejaVuSans.ttf"), c.Found);
        EXPECT_EQ(Logs.Count(Engine::LogLevel::Error) - before, c.Errors);
    }
    EXPECT_TRUE(Logs.Contains("Install the Debian package fonts-dejavu-core, or set TWIRLO_FONT_REGULAR"));
}

TEST(DefaultFonts, TheMachineHasBothFaces)
{
    EXPECT_FALSE(Engine::DefaultFonts::Regular().empty());
    EXPECT_FALSE(Engine::DefaultFonts::Bold().empty());
    EXPECT_NE(Engine::DefaultFonts::Regular(), Engine::DefaultFonts::Bold());
}
