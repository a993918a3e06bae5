// RunningCollector: a twirlo-collector serving on a free loopback port for the test's life, with its
// database and key file in a fresh folder. Needs TWIRLO_COLLECTOR_EXECUTABLE.
#pragma once

#include "tests/support/BackgroundProgram.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace EngineTest {

class RunningCollector
{
public:
    static constexpr const char* Key = "collector-test-key-7c2d";

    /// `tls`: a certificate and key to serve HTTPS with (empty: HTTP).
    explicit RunningCollector(const std::filesystem::path& folder, const std::string& tlsArguments = {})
        : Folder(folder), Db(folder / "events.db")
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "key.txt") << Key << "\n";
        Start(tlsArguments, "127.0.0.1:0");
    }

    /// Stops it as an operator would (SIGTERM).
    void Stop()
    {
        _program->Signal(SIGTERM);
        _program->Wait();
    }
    /// Starts it again on the same port and database.
    void Restart() { Start(_tls, "127.0.0.1:" + std::to_string(Port)); }

    std::filesystem::path Folder;
    std::filesystem::path Db;
    std::string URL; ///< the batch address it serves
    int Port = 0;

private:
    void Start(const std::string& tls, const std::string& listen)
    {
        _tls = tls;
        _program = std::make_unique<BackgroundProgram>(
            std::string("'") + TWIRLO_COLLECTOR_EXECUTABLE + "' serve --db '" + Db.string() +
            "' --key-file '" + (Folder / "key.txt").string() + "' --listen " + listen + " " + tls);
        const std::string line = _program->WaitForLine("serving ");
        URL = line.substr(line.find("serving ") + 8);
        Port = std::stoi(URL.substr(URL.rfind(':') + 1));
    }

    std::string _tls;
    std::unique_ptr<BackgroundProgram> _program;
};

} // namespace EngineTest
