// SelfSignedCertificate: a fresh certificate and key for 127.0.0.1, made with the openssl command in a
// temporary folder, for tests of TLS against a loopback server. The certificate is its own CA.
#pragma once

#include "tests/support/CommandRunner.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace EngineTest {

class SelfSignedCertificate
{
public:
    explicit SelfSignedCertificate(const std::filesystem::path& folder)
        : Certificate(folder / "cert.pem"), Key(folder / "key.pem")
    {
        std::filesystem::create_directories(folder);
        const RunResult made =
            RunCommand("openssl", "req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                                  "subjectAltName=IP:127.0.0.1 -keyout '" +
                                      Key.string() + "' -out '" + Certificate.string() + "'");
        EXPECT_EQ(made.ExitCode, 0) << made.Output;
    }

    std::filesystem::path Certificate;
    std::filesystem::path Key;
};

} // namespace EngineTest
