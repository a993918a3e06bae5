// Platform: the build kind, one-touch input, the application settings of project.json, and opening
// addresses: which are accepted, what is recorded, and that the system opener hands the address to its
// program as one argument with no shell in between.
#include "engine/backends/launcher/SystemURLOpener.h"
#include "engine/core/AssetError.h"
#include "engine/platform/Platform.h"
#include "engine/platform/PointerInput.h"
#include "tests/support/EngineTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace Engine;

namespace {

/// Every test runs in an application of its own: the platform state it changes goes with it.
class PlatformTest : public ::testing::Test
{
protected:
    // Each test begins with an application that has no project.json; tests that need settings
    // start another one.
    PlatformTest() { StartWithProject(""); }
    ~PlatformTest() override
    {
        // The application goes before the folder it uses as its assets root.
        App.reset();
        std::filesystem::remove_all(_root);
    }

    /// An application on the virtual clock over a folder holding `project` as project.json (none if empty).
    void StartWithProject(const std::string& project)
    {
        // The old application is ended explicitly first. Assigning the new one alone would
        // construct it while the old one still existed, with its folder already replaced.
        App.reset();
        std::filesystem::remove_all(_root);
        std::filesystem::create_directories(_root);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the application is made.
        if (!project.empty())
            std::ofstream(_root / "project.json") << project;
        ApplicationDef def;
        def.AssetsRoot = _root;
        // The address tests depend on this: on the virtual clock an accepted address is recorded
        // but not launched.
        def.VirtualClock = true;
        App = std::make_unique<Application>(def);
    }

    const std::filesystem::path& Root() const { return _root; }

    // Declared before App, so it is constructed first and destroyed last, and messages from the
    // application's start and end fall within its life.
    EngineTest::LogRecorder Logs;
    std::unique_ptr<Application> App;

private:
    // The process id keeps test programs running at the same time out of each other's folders. The
    // member is initialised before the constructor body, which already uses it.
    std::filesystem::path _root =
        std::filesystem::temp_directory_path() / ("twirlo-platform-" + std::to_string(::getpid()));
};

/// Hands every address to a list instead of a program.
class ListOpener final : public URLOpener
{
public:
    // Keeps a reference, so the list must live as long as addresses can still reach this opener.
    explicit ListOpener(std::vector<std::string>& opened) : _opened(opened) {}
    const char* Name() const override { return "list"; }
    bool Open(const std::string& url) override
    {
        // Reporting success makes the request appear as launched in the record.
        _opened.push_back(url);
        return true;
    }

private:
    std::vector<std::string>& _opened;
};

// The position depends on the id, with neighbouring ids 10 apart in x, so comparing events also
// shows whose position was reported.
RawPointerEvent Touch(PointerPhase phase, int id)
{
    return {phase, {10.0f * static_cast<float>(id), 20.0f}, id};
}

} // namespace

TEST_F(PlatformTest, ABuildIsADevelopmentBuildUnlessConfiguredOrSetOtherwise)
{
#ifndef ENGINE_RELEASE_BUILD
    EXPECT_EQ(Platform::Build(), BuildKind::Development);
#endif
    // Remembered so that the last line can put back whatever kind the program was built with,
    // after both kinds have been set.
    const BuildKind configured = Platform::Build();
    Platform::SetBuild(BuildKind::Release);
    EXPECT_FALSE(Platform::IsDevelopmentBuild());
    Platform::SetBuild(BuildKind::Development);
    EXPECT_TRUE(Platform::IsDevelopmentBuild());
    Platform::SetBuild(configured);
}

TEST_F(PlatformTest, WithMultiTouchOffOnlyOneFingerIsReportedAtATime)
{
    using P = PointerPhase;
    const int first = PointerInput::FirstTouchPointerId;
    const int second = first + 1;
    Platform::SetMultiTouchEnabled(false);
    const std::vector<RawPointerEvent> pushed = {
        Touch(P::Press, first),
        Touch(P::Press, second),                          // dropped: a finger is down
        {P::Press, {5, 5}, PointerInput::MousePointerId}, // not a touch
        Touch(P::Move, second),
        Touch(P::Move, first),
        Touch(P::Release, second),
        Touch(P::Release, first),
        Touch(P::Press, second), // no finger down now: reported
        Touch(P::Release, second),
    };
    for (const RawPointerEvent& e : pushed)
        PointerInput::Push(e);
    // Entries 1, 3 and 5 are missing: the second finger's press, move and release while the first
    // was down. Its events at 7 and 8 are kept because the first finger lifted at 6. The mouse
    // press at 2 is not affected by touches.
    const std::vector<RawPointerEvent> reported = {pushed[0], pushed[2], pushed[4],
                                                   pushed[6], pushed[7], pushed[8]};
    // No frame runs between the pushes and this check, so the queue still holds everything that
    // was let through, in the order it was pushed.
    EXPECT_EQ(PointerInput::Pending(), reported);
}

TEST_F(PlatformTest, FingersDownWhenMultiTouchGoesOffAreReportedUntilTheyLift)
{
    using P = PointerPhase;
    const int a = PointerInput::FirstTouchPointerId;
    const int b = a + 1;
    const int c = a + 2;
    PointerInput::Push(Touch(P::Press, a));
    PointerInput::Push(Touch(P::Press, b)); // multi-touch still on: both are down
    // Two fingers are already down here. The setting governs new presses, so a and b are followed
    // until they lift, while c, pressed afterwards, is dropped along with its release.
    Platform::SetMultiTouchEnabled(false);
    PointerInput::Push(Touch(P::Press, c));   // dropped
    PointerInput::Push(Touch(P::Move, b));    // reported: b is down
    PointerInput::Push(Touch(P::Release, a)); // reported
    PointerInput::Push(Touch(P::Release, c)); // dropped: its press was
    PointerInput::Push(Touch(P::Release, b)); // reported
    const std::vector<RawPointerEvent> reported = {Touch(P::Press, a), Touch(P::Press, b), Touch(P::Move, b),
                                                   Touch(P::Release, a), Touch(P::Release, b)};
    EXPECT_EQ(PointerInput::Pending(), reported);

    // Empties the queue so that the size checked below counts only the two new presses. Both
    // fingers reported earlier have lifted by now.
    PointerInput::Clear();
    Platform::SetMultiTouchEnabled(true);
    PointerInput::Push(Touch(P::Press, a));
    PointerInput::Push(Touch(P::Press, b));
    EXPECT_EQ(PointerInput::Pending().size(), 2u) << "multi-touch on again reports every finger";
}

TEST_F(PlatformTest, IdentifierAndStoreAddressAreTheProjectsApplicationSettings)
{
    struct Case
    {
        const char* Name;
        const char* Project;
        const char* Identifier;
        const char* StoreAddress;
    };
    // A missing setting, a missing application section and a missing file all read as an empty
    // string and not as an error. An empty Project text makes StartWithProject write no file.
    const Case cases[] = {
        {"both set",
         R"({"application": {"identifier": "com.example.game", "storeAddress": "https://s.example"}})",
         "com.example.game", "https://s.example"},
        {"only the identifier", R"({"application": {"identifier": "a.b"}})", "a.b", ""},
        {"no application settings", R"({"scenes": []})", "", ""},
        {"no project file", "", "", ""},
    };
    for (const Case& c : cases)
    {
        // A new application is started for each case so that the settings come from that case's
        // file.
        StartWithProject(c.Project);
        EXPECT_EQ(Platform::Identifier(), c.Identifier) << c.Name;
        EXPECT_EQ(Platform::StoreAddress(), c.StoreAddress) << c.Name;
    }
}

TEST_F(PlatformTest, ApplicationSettingsOfTheWrongKindNameTheFileAndTheField)
{
    // The path names the innermost value that has the wrong kind. In the second case the section
    // itself is an array, so the error names the section, as no identifier can be looked up in it.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"application": {"identifier": 7}})", "/application/identifier"},
        {R"({"application": ["com.example.game"]})", "/application"},
    };
    for (const auto& [project, field] : cases)
    {
        StartWithProject(project);
        try
        {
            (void)Platform::Identifier();
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test through the framework.
            ADD_FAILURE() << project << " was accepted";
        } catch (const AssetError& e)
        {
            EXPECT_NE(std::string(e.what()).find("project.json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(field), std::string::npos) << e.what();
        }
    }
}

TEST_F(PlatformTest, OnlyWellFormedWebAddressesAreOpened)
{
    struct Case
    {
        std::string URL;
        bool Accepted;
    };
    // The scheme may be in capitals, but it must be http or https and be followed by a host. A
    // space, a line break or a byte outside ASCII refuses the address. The last entry puts 20
    // characters before MaxURLLength letters, so it is 20 over the bound.
    const Case cases[] = {
        {"https://play.example.com/store/apps/details?id=com.vantor.twirlo", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/path#part", true},
        {"https://example.com/a;b&c|d`e`$(f)'g\"h", true}, // harmless without a shell
        {"", false},
        {"example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"-https://example.com", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.com", false},
        {"https://example.com/\nnext", false},
        {"https://example.com/caf\xc3\xa9", false},
        {"https://example.com/" + std::string(Platform::MaxURLLength, 'a'), false},
    };
    // URLProblem returns an empty text for an accepted address and the reason otherwise, so
    // emptiness is compared with the expected answer.
    for (const Case& c : cases)
        EXPECT_EQ(Platform::URLProblem(c.URL).empty(), c.Accepted)
            << c.URL << ": " << Platform::URLProblem(c.URL);
}

TEST_F(PlatformTest, AcceptedAddressesAreRecordedAndOnTheVirtualClockNothingIsLaunched)
{
    StartWithProject("");
    // False here means that nothing was launched, not that the address was refused. The refused
    // address below also returns false; the record tells the two apart, as it holds only the
    // first.
    EXPECT_FALSE(Platform::OpenURL("https://example.com/a"));
    EXPECT_FALSE(Platform::OpenURL("file:///etc/passwd"));
    EXPECT_TRUE(Logs.Contains("[Platform]: refused to open \"file:///etc/passwd\": only http and https"));
    EXPECT_EQ(Platform::OpenedURLs(), (std::vector<URLOpenRequest>{{"https://example.com/a", false}}));

    std::vector<std::string> handed;
    // An opener set explicitly is used even on the virtual clock, so the same call now returns
    // true.
    Platform::UseURLOpener(std::make_unique<ListOpener>(handed));
    EXPECT_TRUE(Platform::OpenURL("https://example.com/b"));
    EXPECT_FALSE(Platform::OpenURL("ftp://example.com/c"));
    EXPECT_EQ(handed, std::vector<std::string>{"https://example.com/b"});
    // The refused ftp address came later, yet the last entry is still b, because refused addresses
    // are not recorded.
    EXPECT_EQ(Platform::OpenedURLs().back(), (URLOpenRequest{"https://example.com/b", true}));

    // Replaces the list opener, so the requests below no longer touch the local list.
    Platform::UseURLOpener(std::make_unique<NullURLOpener>());
    for (std::size_t i = 0; i < Platform::RecordCapacity + 3; ++i)
        Platform::OpenURL("https://example.com/" + std::to_string(i));
    // The loop numbers its requests from 0 to RecordCapacity + 2. Keeping the last RecordCapacity
    // of them drops 0, 1 and 2 as well as the two earlier addresses, so the front is number 3.
    const auto record = Platform::OpenedURLs();
    ASSERT_EQ(record.size(), Platform::RecordCapacity);
    EXPECT_EQ(record.front().URL, "https://example.com/3") << "the record keeps the latest requests";
    EXPECT_FALSE(record.back().Launched);
}

TEST_F(PlatformTest, TheSystemOpenerPassesTheAddressAsOneArgumentWithoutAShell)
{
    std::filesystem::create_directories(Root());
    const std::filesystem::path script = Root() / "opener.sh";
    const std::filesystem::path out = Root() / "opener.out";
    // The script writes its argument count and first argument to a temporary file beside itself
    // and then renames it. The output path therefore appears only when the content is complete,
    // and the wait below can go by its existence alone.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \""
                          << out.string() << "\"\n";
    // The file must be executable by its owner, or the opener could not run it directly.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // In a shell the separators would split this text, and the substitution would create a file
    // named pwned in the working directory, which the check further down looks for.
    const std::string url = "https://example.com/a;b&c|d`e`$(touch${IFS}pwned)'g\"h";

    SystemURLOpener opener(script.string());
    // Success says that the program was started, not that it has finished, so the output still has
    // to be waited for.
    ASSERT_TRUE(opener.Open(url));
    // The program runs on its own; wait for what it wrote.
    for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop gives up after 1000 sleeps of 10 ms, about 10 seconds. If the file never came, the
    // stream yields nothing and the comparison fails.
    std::ifstream in(out);
    std::stringstream written;
    written << in.rdbuf();
    // The first line is the argument count, so 1 shows that the address was not split, and the
    // second line must be the address byte for byte.
    EXPECT_EQ(written.str(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));

    // A program that does not exist must be reported by Open itself, through its result and a log
    // line.
    SystemURLOpener missing((Root() / "no-such-program").string());
    EXPECT_FALSE(missing.Open(url));
    EXPECT_TRUE(Logs.Contains("couldn't run " + (Root() / "no-such-program").string()));
}
