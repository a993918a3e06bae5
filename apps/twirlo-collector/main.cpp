// twirlo-collector: receives the game's analytics batches and reports how each level plays.
//
//   twirlo-collector serve --db FILE [--listen HOST:PORT] [--key-file FILE] [--cert PEM --cert-key PEM]
//   twirlo-collector report FILE
//
// serve stores each event once (by id) in FILE and acknowledges every well-formed batch whose
// X-Analytics-Key header holds the key (from --key-file, or the TWIRLO_COLLECTOR_KEY environment
// variable; never from the command line, which other users can read). It listens on loopback unless told
// otherwise; port 0 takes a free one. The first line it prints names the address it serves. SIGINT or
// SIGTERM stops it. report prints the per-level table (docs/analytics.md).
#include "apps/twirlo-collector/Batch.h"
#include "apps/twirlo-collector/CollectorStore.h"
#include "apps/twirlo-collector/LevelReport.h"

#include <httplib.h>

// CLI11's string splitting, inlined at -O2, draws a false -Wnull-dereference from g++ 12.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <pthread.h>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace Twirlo::Collector;

struct ServeOptions
{
    std::string Db;
    std::string Listen = "127.0.0.1:8750";
    std::string KeyFile;
    std::string Certificate;
    std::string CertificateKey;
};

/// The key from the key file or the environment; empty when neither gives one.
std::string ReadKey(const ServeOptions& options)
{
    if (!options.KeyFile.empty())
    {
        std::ifstream file(options.KeyFile);
        std::string key;
        std::getline(file, key);
        return key;
    }
    const char* key = std::getenv("TWIRLO_COLLECTOR_KEY");
    return key ? key : "";
}

void ServeBatch(CollectorStore& store, const std::string& key, const httplib::Request& request,
                httplib::Response& response)
{
    if (!KeysMatch(request.get_header_value("X-Analytics-Key"), key))
    {
        response.status = 401;
        response.set_content(R"({"error":"wrong application key"})", "application/json");
        return;
    }
    std::string problem;
    const auto events = ParseBatch(request.body, problem);
    if (!events)
    {
        response.status = 400;
        response.set_content(nlohmann::json{{"error", problem}}.dump(), "application/json");
        return;
    }
    const std::size_t added = store.Add(*events);
    std::printf("twirlo-collector: %zu events, %zu new\n", events->size(), added);
    std::fflush(stdout);
    response.set_content(nlohmann::json{{"accepted", events->size()}}.dump(), "application/json");
}

/// Stops `server` on SIGINT or SIGTERM (blocked in every thread; a waiter thread takes them).
std::thread StopOnSignal(httplib::Server& server)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return std::thread([&server, signals] {
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    });
}

int Serve(const ServeOptions& options)
{
    const std::string key = ReadKey(options);
    if (key.empty())
    {
        std::fprintf(stderr, "twirlo-collector: no key: give --key-file FILE or set TWIRLO_COLLECTOR_KEY\n");
        return 2;
    }
    const auto colon = options.Listen.rfind(':');
    if (colon == std::string::npos)
    {
        std::fprintf(stderr, "twirlo-collector: --listen takes HOST:PORT, not \"%s\"\n",
                     options.Listen.c_str());
        return 2;
    }
    const std::string host = options.Listen.substr(0, colon);
    const int port = std::atoi(options.Listen.c_str() + colon + 1);
    const bool secure = !options.Certificate.empty();
    std::unique_ptr<httplib::Server> server;
    if (secure)
        server =
            std::make_unique<httplib::SSLServer>(options.Certificate.c_str(), options.CertificateKey.c_str());
    else
        server = std::make_unique<httplib::Server>();
    if (!server->is_valid())
    {
        std::fprintf(stderr, "twirlo-collector: cannot serve HTTPS with %s and %s\n",
                     options.Certificate.c_str(), options.CertificateKey.c_str());
        return 2;
    }
    CollectorStore store(options.Db);
    server->Post("/v1/batch",
                 [&](const httplib::Request& q, httplib::Response& r) { ServeBatch(store, key, q, r); });
    server->set_payload_max_length(8 * 1024 * 1024);
    server->set_keep_alive_timeout(2); // a stopping server waits this long for idle clients
    const int bound =
        port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, port) ? port : -1);
    if (bound <= 0)
    {
        std::fprintf(stderr, "twirlo-collector: cannot listen on %s\n", options.Listen.c_str());
        return 1;
    }
    std::thread stopper = StopOnSignal(*server);
    std::printf("twirlo-collector: serving %s://%s:%d/v1/batch\n", secure ? "https" : "http", host.c_str(),
                bound);
    std::fflush(stdout);
    server->listen_after_bind();
    stopper.join();
    return 0;
}

int Report(const std::string& db)
{
    if (!std::ifstream(db))
    {
        std::fprintf(stderr, "twirlo-collector: %s does not exist\n", db.c_str());
        return 1;
    }
    CollectorStore store(db);
    std::fputs(FormatLevelReport(BuildLevelReport(store.All())).c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"twirlo-collector: receives the game's analytics events and reports how each level plays"};
    app.require_subcommand(1);
    ServeOptions serve;
    CLI::App* serveCommand = app.add_subcommand("serve", "receive batches and store their events");
    serveCommand->add_option("--db", serve.Db, "the SQLite file the events go to")->required();
    serveCommand->add_option("--listen", serve.Listen, "HOST:PORT to listen on (port 0: any free one)")
        ->capture_default_str();
    serveCommand->add_option("--key-file", serve.KeyFile, "a file whose first line is the application key");
    serveCommand->add_option("--cert", serve.Certificate, "serve HTTPS with this PEM certificate");
    serveCommand->add_option("--cert-key", serve.CertificateKey, "the PEM private key of --cert");
    std::string reportDb;
    CLI::App* reportCommand = app.add_subcommand("report", "print starts, completions, failures and median "
                                                           "round time per level");
    reportCommand->add_option("DB", reportDb, "the collector's SQLite file")->required();
    CLI11_PARSE(app, argc, argv);
    try
    {
        if (serveCommand->parsed())
            return Serve(serve);
        return Report(reportDb);
    } catch (const std::exception& e)
    {
        std::fprintf(stderr, "twirlo-collector: %s\n", e.what());
        return 1;
    }
}
