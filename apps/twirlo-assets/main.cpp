// twirlo-assets: tools for the game data.
//
//   twirlo-assets check [--assets DIR] [--fix]
//
// "check" loads every data file as the game does and reports each error with its file and JSON path, then
// applies the editor's value rules and reports what they would change; --fix writes those changes into
// the files, leaving the rest of each file as it was.
#include "apps/twirlo-assets/AssetCheck.h"

// CLI11's string splitting, inlined at -O2, draws a false -Wnull-dereference from g++ 12.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>

namespace {

std::filesystem::path DefaultAssetsDir()
{
    std::error_code ec;
    if (std::filesystem::is_regular_file("assets/project.json", ec))
        return "assets";
    return TWIRLO_SOURCE_ASSETS_DIR;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App cli{"Tools for the Twirlo game data."};
    cli.name("twirlo-assets");
    cli.require_subcommand(1);

    Twirlo::AssetTool::CheckOptions options;
    std::string assetsDir;
    CLI::App* check = cli.add_subcommand(
        "check", "Load every scene, template and config, report errors, and report (or --fix) values the "
                 "editor rules would change. Exit status: 0 clean, 1 errors, 3 values would change.");
    check
        ->add_option("--assets", assetsDir,
                     "Folder of the game data (default: ./assets, else the source tree's)")
        ->type_name("DIR")
        ->check(CLI::ExistingDirectory);
    check->add_flag("--fix", options.Fix, "Write the values the rules change back into their files");

    try
    {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e)
    {
        return cli.exit(e);
    }

    try
    {
        options.AssetsDir = assetsDir.empty() ? DefaultAssetsDir() : std::filesystem::path(assetsDir);
        return Twirlo::AssetTool::RunCheck(options, std::cout);
    } catch (const std::exception& e)
    {
        std::fprintf(stderr, "twirlo-assets: %s\n", e.what());
        return 1;
    }
}
