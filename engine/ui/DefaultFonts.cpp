/*
 * Finds the files of the two default faces and keeps each path for the life of the process.
 * Regular and Bold each call Locate once; it tries the environment variable first, then searches
 * the folders from FontFolders one by one with FindBelow. A failed lookup is logged and gives an
 * empty path, which is kept like a found one.
 */
#include "engine/ui/DefaultFonts.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace Engine::DefaultFonts {
namespace {

namespace fs = std::filesystem;

/// The folders fonts are installed in, as the XDG base directories name them.
std::vector<fs::path> FontFolders()
{
    std::vector<fs::path> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home)
        folders.emplace_back(fs::path(home) / "fonts");
    else if (const char* user = std::getenv("HOME"); user && *user)
        folders.emplace_back(fs::path(user) / ".local/share/fonts");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // The view points into the environment's own text or the literal, so nothing is copied while
    // it is split. An unset and an empty variable both take the default.
    std::string_view list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    while (!list.empty())
    {
        const std::size_t colon = list.find(':');
        if (const std::string_view dir = list.substr(0, colon); !dir.empty())
            folders.emplace_back(fs::path(dir) / "fonts");
        // Cuts off the entry just read: "/a::/b" gives "/a", then an empty entry that is skipped,
        // then "/b". Without a further colon the list becomes empty and the loop ends.
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return folders;
}

/// The first file named `fileName` below `folder`, or empty.
std::string FindBelow(const fs::path& folder, std::string_view fileName)
{
    std::error_code error;
    // A folder that does not exist sets the error code instead of throwing, so the loop is not
    // entered and the caller moves on to the next folder.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error))
        if (it->path().filename() == fileName && it->is_regular_file(error))
            return it->path().string();
    return {};
}

} // namespace

std::string Locate(const char* setting, const std::string& fileName)
{
    if (const char* file = std::getenv(setting); file && *file)
    {
        if (fs::is_regular_file(file))
            return file;
        Log::Error(std::string(setting) + " names '" + file + "', which is not a file: looking for " +
                   fileName + " in the system's font folders instead");
    }
    std::string searched;
    for (const fs::path& folder : FontFolders())
    {
        if (std::string found = FindBelow(folder, fileName); !found.empty())
            return found;
        searched += (searched.empty() ? "" : ", ") + folder.string();
    }
    Log::Error(
        "The font file " + fileName + " was found nowhere (looked below " + searched +
        "): text without a font of its own is not drawn. Install the Debian package fonts-dejavu-core, "
        "or set " +
        setting + " to a TrueType file");
    return {};
}

const std::string& Regular()
{
    // Initialised on the first call only, so a later change of the environment variable has no
    // effect.
    static const std::string path = Locate("TWIRLO_FONT_REGULAR", "DejaVuSans.ttf");
    return path;
}

const std::string& Bold()
{
    static const std::string path = Locate("TWIRLO_FONT_BOLD", "DejaVuSans-Bold.ttf");
    return path;
}

} // namespace Engine::DefaultFonts
