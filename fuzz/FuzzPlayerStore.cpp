// Fuzz target: the player's store opened on a file of any bytes (engine/backends/sqlite).
//
// The bytes become player.db in a private folder. Whatever they hold, opening must give a store that
// saves: a value written is read back after a reopen, and a deleted key stays deleted. A damaged file is set
// aside (the folder is removed after every run).
#include "engine/backends/sqlite/SqliteKeyValueStore.h"
#include "engine/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& Folder()
{
    static const fs::path folder = [] {
        const fs::path shm = "/dev/shm";
        const fs::path base = fs::is_directory(shm) ? shm : fs::temp_directory_path();
        return base / ("twirlo-fuzz-store-" + std::to_string(::getpid()));
    }();
    return folder;
}

void Check(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz_player_store: %s\n", what);
    std::abort();
}

void WriteFile(const std::uint8_t* data, std::size_t size)
{
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    std::ofstream out(Folder() / Engine::SqliteKeyValueStore::FileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Engine::Log::SetConsoleOutput(false); // damaged files are reported by the thousand
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WriteFile(data, size);
    {
        const auto store = Engine::SqliteKeyValueStore::Open(Folder());
        // Whatever the file held is readable as the caller's kind or the default.
        static_cast<void>(store->GetInt("Level", 1));
        static_cast<void>(store->GetInt("Money"));
        static_cast<void>(store->GetFloat("Volume", 1.0));
        static_cast<void>(store->GetString("Name"));
        store->SetInt("Level", 7);
        store->SetString("Name", std::string("fuzz\0text", 9));
        store->SetInt("Money", 5);
        store->DeleteKey("Money");
        Check(store->IsInSync(), "the writes of a store just opened did not reach its file");
    }
    {
        const auto reopened = Engine::SqliteKeyValueStore::Open(Folder());
        Check(reopened->GetInt("Level") == 7, "a written integer was not read back after a reopen");
        Check(reopened->GetString("Name") == std::string("fuzz\0text", 9),
              "a written text was not read back");
        Check(!reopened->HasKey("Money"), "a deleted key came back after a reopen");
    }
    // libFuzzer ends without running exit handlers: nothing is left behind but a failing input's folder.
    fs::remove_all(Folder());
    return 0;
}
