// Platform: facts and services of the machine and the build the game runs on.
//
// Build kind. Development, unless the engine was configured with TWIRLO_RELEASE_BUILD=ON (a build for
// players). SetBuild overrides it for the rest of the process, for tests and tools.
//
// Multi-touch. On by default. Switched off, only one touch finger is reported at a time: PointerInput drops
// the press of a further finger, and that finger's moves and release, while a reported finger is down.
// Fingers already down when it is switched off keep being reported until they lift. The mouse and the space
// bar are not touches and always pass.
//
// Desktop. True where the game runs in a window of a desktop system, which a game may close itself (a Quit
// control belongs there); false on phones and the web, where the system ends apps. SetDesktop overrides
// it for the rest of the process, for tests.
//
// Identifier and store address. The application's package identifier and the web address of its app store
// are settings of the build, kept in project.json beside the scenes:
//   "application": {"identifier": "com.vantor.twirlo", "storeAddress": "https://play.google.com"}
// Each reads as empty when project.json or the entry is absent; an entry that is not a text fails with an
// AssetError naming the file and the field.
//
// Opening addresses. OpenURL checks the address (http or https, a host, at most MaxURLLength printable
// ASCII characters without spaces) and hands it to the URL opener, which shows it with the desktop's default
// handler. Every accepted address is recorded, whoever opens it (the latest RecordCapacity ones); a refused
// one is logged as an error and neither recorded nor opened. Openers:
//   automatic (the default)  the installed system opener (engine_launcher: SystemURLOpener) when the
//                            application runs on the real clock (a player's game; without one an error
//                            says what to link); nothing on the virtual clock (tests, headless runs, demos),
//                            which only record
//   UseURLOpener(opener)     that opener from now on; NullURLOpener records only
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class BuildKind
{
    Development, ///< logs and debugging aids stay on
    Release,     ///< a build for players
};

/// Shows an address to the user.
class URLOpener
{
public:
    virtual ~URLOpener() = default;
    virtual const char* Name() const = 0;
    /// Shows `url` (already checked by Platform::OpenURL); false when nothing could be started.
    virtual bool Open(const std::string& url) = 0;
};

/// Opens nothing: requests are only recorded.
class NullURLOpener final : public URLOpener
{
public:
    const char* Name() const override { return "none"; }
    bool Open(const std::string&) override { return false; }
};

/// One address handed to OpenURL and accepted.
struct URLOpenRequest
{
    std::string URL;
    bool Launched = false; ///< an opener started showing it

    bool operator==(const URLOpenRequest&) const = default;
};

class Platform
{
public:
    static constexpr std::size_t MaxURLLength = 2048;
    static constexpr std::size_t RecordCapacity = 64;

    static BuildKind Build();
    static bool IsDevelopmentBuild() { return Build() == BuildKind::Development; }
    static void SetBuild(BuildKind kind);

    static bool MultiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);

    /// True on a desktop system (see above).
    static bool IsDesktop();
    static void SetDesktop(bool desktop);

    /// project.json's application/identifier of the current application; empty when absent.
    static std::string Identifier();
    /// project.json's application/storeAddress of the current application; empty when absent.
    static std::string StoreAddress();
    /// project.json's application/`key` of the current application (a build setting); empty when absent.
    static std::string ApplicationSetting(const char* key);

    /// Why `url` cannot be opened; empty when it can.
    static std::string URLProblem(std::string_view url);
    /// Checks `url`, records it and hands it to the opener; false when it was refused or nothing started.
    static bool OpenURL(std::string_view url);
    /// The accepted addresses, oldest first.
    static std::vector<URLOpenRequest> OpenedURLs();
    static void ClearOpenedURLs();
    /// Opens addresses with `opener` from now on; nullptr restores the automatic choice.
    static void UseURLOpener(std::unique_ptr<URLOpener> opener);
};

} // namespace Engine
