#include "fuzz/AssetFileFuzzing.h"

#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace TwirloFuzz {
namespace {

namespace fs = std::filesystem;

/// A copy of the shipped assets for this process, removed when the process ends normally.
class AssetsCopy
{
public:
    AssetsCopy()
    {
        // Memory-backed when the machine has it: every input is written as a file.
        const fs::path shm = "/dev/shm";
        const fs::path base = fs::is_directory(shm) ? shm : fs::temp_directory_path();
        _root = base / ("twirlo-fuzz-assets-" + std::to_string(::getpid()));
        fs::remove_all(_root);
        fs::copy(TWIRLO_SOURCE_ASSETS_DIR, _root, fs::copy_options::recursive);
        // Log lines about bad data are expected by the thousand; the loaders' exceptions are the result.
        Engine::Log::SetConsoleOutput(false);
    }
    ~AssetsCopy()
    {
        std::error_code ignored;
        fs::remove_all(_root, ignored);
    }
    AssetsCopy(const AssetsCopy&) = delete;
    AssetsCopy& operator=(const AssetsCopy&) = delete;

    const fs::path& Root() const noexcept { return _root; }

    /// Replaces the file at asset path `path` with the bytes given.
    void Write(const std::string& path, const std::uint8_t* data, std::size_t size) const
    {
        std::ofstream out(_root / path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

private:
    fs::path _root;
};

const AssetsCopy& Assets()
{
    static const AssetsCopy copy;
    return copy;
}

void Load(AssetFileKind kind, Engine::AssetDatabase& database)
{
    switch (kind)
    {
    case AssetFileKind::Scene:
        database.ScenePlan("scenes/FuzzInput.json");
        break;
    case AssetFileKind::Template:
        database.Template("templates/FuzzInput.json");
        break;
    case AssetFileKind::Config:
        database.LoadConfig("configs/FuzzInput.json");
        break;
    case AssetFileKind::Project:
        if (const auto first = database.Settings().FirstScene())
            database.ScenePlan("scenes/" + *first + ".json");
        break;
    }
}

const char* PathOf(AssetFileKind kind)
{
    switch (kind)
    {
    case AssetFileKind::Scene:
        return "scenes/FuzzInput.json";
    case AssetFileKind::Template:
        return "templates/FuzzInput.json";
    case AssetFileKind::Config:
        return "configs/FuzzInput.json";
    case AssetFileKind::Project:
        break;
    }
    return Engine::ProjectSettings::FileName;
}

} // namespace

int LoadAssetFile(AssetFileKind kind, const std::uint8_t* data, std::size_t size)
{
    const AssetsCopy& assets = Assets();
    assets.Write(PathOf(kind), data, size);
    Engine::AssetDatabase database(assets.Root());
    try
    {
        Load(kind, database);
    } catch (const Engine::AssetError&)
    {
        // Bad data, reported the way the game reports it.
    }
    return 0;
}

} // namespace TwirloFuzz
