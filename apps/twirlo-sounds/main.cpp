// twirlo-sounds: writes the game's sounds, synthesised by our own recipes, as WAV files.
//
//   twirlo-sounds [--out DIR] [--list] [NAME...]
//
// Without names it writes every sound (apps/twirlo-sounds/SoundRecipes.cpp) into DIR, by default the source
// tree's assets/sounds. The output is the same on every run, so the files in the repository are exactly
// what the tool makes. The game reaches each file through an audio clip asset in assets/audio.
#include "apps/twirlo-sounds/SoundRecipes.h"
#include "engine/audio/WavFile.h"

// CLI11's string splitting, inlined at -O2, draws a false -Wnull-dereference from g++ 12.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using Twirlo::Sounds::Recipe;

/// The recipes `names` asks for (all when empty); an unknown name is reported and yields nullopt.
std::optional<std::vector<const Recipe*>> Chosen(const std::vector<std::string>& names)
{
    std::vector<const Recipe*> chosen;
    if (names.empty())
    {
        for (const Recipe& r : Twirlo::Sounds::AllRecipes())
            chosen.push_back(&r);
        return chosen;
    }
    for (const std::string& name : names)
    {
        const Recipe* r = Twirlo::Sounds::FindRecipe(name);
        if (!r)
        {
            std::fprintf(stderr, "twirlo-sounds: no sound called '%s'; --list shows them\n", name.c_str());
            return std::nullopt;
        }
        chosen.push_back(r);
    }
    return chosen;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App cli{"Writes the game's sounds, synthesised by our own recipes, as 16-bit mono WAV files."};
    cli.name("twirlo-sounds");
    std::string outDir = std::string(TWIRLO_SOURCE_ASSETS_DIR) + "/sounds";
    bool list = false;
    std::vector<std::string> names;
    cli.add_option("--out", outDir, "Folder to write into (default: the source tree's assets/sounds)")
        ->type_name("DIR");
    cli.add_flag("--list", list, "List the sounds and write nothing");
    cli.add_option("names", names, "Sounds to write (default: all)")->type_name("NAME");
    try
    {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e)
    {
        return cli.exit(e);
    }

    if (list)
    {
        for (const Recipe& r : Twirlo::Sounds::AllRecipes())
            std::printf("%-8s %s\n", r.Name.c_str(), r.Description.c_str());
        return 0;
    }
    const auto chosen = Chosen(names);
    if (!chosen)
        return 2;
    try
    {
        for (const Recipe* r : *chosen)
        {
            const std::vector<float> samples = r->Synthesise();
            const std::filesystem::path file = std::filesystem::path(outDir) / (r->Name + ".wav");
            Engine::WavFile::WriteMono16(file, Twirlo::Sounds::SampleRate, samples);
            std::printf("wrote %s (%.3f s)\n", file.string().c_str(),
                        static_cast<double>(samples.size()) / Twirlo::Sounds::SampleRate);
        }
    } catch (const std::exception& e)
    {
        std::fprintf(stderr, "twirlo-sounds: %s\n", e.what());
        return 1;
    }
    return 0;
}
