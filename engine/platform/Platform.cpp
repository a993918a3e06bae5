/*
 * Answers questions about the build and the device, reads settings from project.json and opens web
 * addresses. The switches, the chosen opener and the record of opened addresses share one context
 * state. OpenURL is the longest path: URLProblem checks the address, an opener set by the game or
 * the automatic one tries to show it, and the outcome is recorded.
 */
#include "engine/platform/Platform.h"

#include "engine/app/Application.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/platform/BackendRegistry.h"

#include <cctype>
#include <deque>
#include <nlohmann/json.hpp>

namespace Engine {
namespace {

// The build and desktop defaults are fixed by the preprocessor, but as plain fields they can be
// overridden at run time. Opened runs from oldest to newest.
struct PlatformState
{
#ifdef ENGINE_RELEASE_BUILD
    BuildKind Build = BuildKind::Release;
#else
    BuildKind Build = BuildKind::Development;
#endif
    bool MultiTouch = true;
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
    bool Desktop = false;
#else
    bool Desktop = true;
#endif
    std::unique_ptr<URLOpener> Opener; // nullptr: the automatic choice
    std::deque<URLOpenRequest> Opened;
};

PlatformState& State()
{
    return ContextState<PlatformState>();
}

constexpr const char* ProjectFile = "project.json";

/// project.json's application/`key`; empty when the application, the file or the entry is absent.
std::string ReadApplicationSetting(const char* key)
{
    if (!Application::HasCurrent())
        return {};
    AssetDatabase& assets = Application::Current().Assets();
    if (!assets.Exists(ProjectFile))
        return {};
    const nlohmann::json& project = assets.ReadJson(ProjectFile);
    const auto application = project.find("application");
    if (application == project.end())
        return {};
    // An absent entry is a normal case and gives an empty text, while one of the wrong type
    // throws, so a mistake in the file is not taken for a missing setting.
    if (!application->is_object())
        throw AssetError(ProjectFile, "/application", "must be an object of application settings");
    const auto value = application->find(key);
    if (value == application->end())
        return {};
    if (!value->is_string())
        throw AssetError(ProjectFile, std::string("/application/") + key, "must be a text");
    return value->get<std::string>();
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

/// The address as a log line may show it: unprintable characters as '?', long ones shortened.
std::string Printable(std::string_view url)
{
    constexpr std::size_t shown = 120;
    std::string out;
    for (const char c : url.substr(0, shown))
    {
        // As a signed char, a byte of 0x80 or more would be negative; the cast makes the range
        // test work on 0 to 255.
        const auto byte = static_cast<unsigned char>(c);
        out += (byte >= 0x20 && byte < 0x7F) ? c : '?';
    }
    if (url.size() > shown)
        out += "...";
    return out;
}

URLOpener* AutomaticOpener()
{
    // Without a current application, or on the virtual clock, the result is nullptr with no error
    // logged, so tests record addresses quietly.
    const bool playersGame = Application::HasCurrent() && !Application::Current().Def().VirtualClock;
    if (!playersGame)
        return nullptr;
    URLOpener* system = BackendRegistry::Installed().SystemURLOpener;
    if (!system)
        Log::Error("[Platform]: " + BackendRegistry::Missing("address launcher", "engine_launcher",
                                                             "Engine::Launcher::Install()"));
    return system;
}

} // namespace

BuildKind Platform::Build()
{
    return State().Build;
}

void Platform::SetBuild(BuildKind kind)
{
    State().Build = kind;
}

bool Platform::MultiTouchEnabled()
{
    return State().MultiTouch;
}

void Platform::SetMultiTouchEnabled(bool enabled)
{
    State().MultiTouch = enabled;
}

bool Platform::IsDesktop()
{
    return State().Desktop;
}

void Platform::SetDesktop(bool desktop)
{
    State().Desktop = desktop;
}

std::string Platform::Identifier()
{
    return ReadApplicationSetting("identifier");
}

std::string Platform::StoreAddress()
{
    return ReadApplicationSetting("storeAddress");
}

std::string Platform::ApplicationSetting(const char* key)
{
    return ReadApplicationSetting(key);
}

std::string Platform::URLProblem(std::string_view url)
{
    if (url.size() > MaxURLLength)
        return "the address is longer than " + std::to_string(MaxURLLength) + " characters";
    // Together with the length check this leaves only bytes 0x21 to 0x7E, so the parsing below and
    // the opener meet no spaces or control characters.
    for (const char c : url)
        if (const auto byte = static_cast<unsigned char>(c); byte <= 0x20 || byte >= 0x7F)
            return "the address holds a space, a control character or a character outside ASCII";
    std::size_t hostStart = 0;
    if (StartsWithNoCase(url, "https://"))
        hostStart = 8;
    else if (StartsWithNoCase(url, "http://"))
        hostStart = 7;
    else
        return "only http and https addresses are opened";
    const std::size_t hostEnd = url.find_first_of("/?#", hostStart);
    const std::string_view host = url.substr(hostStart, hostEnd - hostStart);
    if (host.empty())
        return "the address names no host";
    return {};
}

bool Platform::OpenURL(std::string_view url)
{
    if (const std::string problem = URLProblem(url); !problem.empty())
    {
        Log::Error("[Platform]: refused to open \"" + Printable(url) + "\": " + problem);
        return false;
    }
    PlatformState& s = State();
    // An opener set with UseURLOpener wins; the automatic choice is worked out anew on each call,
    // so it follows the application that is current then.
    URLOpener* opener = s.Opener ? s.Opener.get() : AutomaticOpener();
    const std::string address(url);
    // A null opener short-circuits to Launched = false, and the address is still recorded.
    URLOpenRequest request{address, opener && opener->Open(address)};
    // Dropping the oldest entry before adding keeps at most RecordCapacity entries: the 65th
    // address pushes out the first.
    if (s.Opened.size() == RecordCapacity)
        s.Opened.pop_front();
    s.Opened.push_back(std::move(request));
    return s.Opened.back().Launched;
}

std::vector<URLOpenRequest> Platform::OpenedURLs()
{
    const auto& opened = State().Opened;
    return {opened.begin(), opened.end()};
}

void Platform::ClearOpenedURLs()
{
    State().Opened.clear();
}

void Platform::UseURLOpener(std::unique_ptr<URLOpener> opener)
{
    State().Opener = std::move(opener);
}

} // namespace Engine
