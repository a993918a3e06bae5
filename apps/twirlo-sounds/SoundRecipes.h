// SoundRecipes: the game's short sounds, synthesised from a few oscillators, noise and envelopes.
//
// Every recipe is deterministic (its noise comes from a fixed seed), so running the tool again writes the
// same files. Samples are mono, -1..1, at SampleRate.
#pragma once

#include <string>
#include <vector>

namespace Twirlo::Sounds {

constexpr int SampleRate = 44100;

/// One sound the tool makes.
struct Recipe
{
    std::string Name;        ///< the file is <Name>.wav
    std::string Description; ///< one line, for --list
    std::vector<float> (*Synthesise)();
};

/// Every recipe, in the order the tool writes them.
const std::vector<Recipe>& AllRecipes();

/// The recipe called `name`, or nullptr.
const Recipe* FindRecipe(const std::string& name);

} // namespace Twirlo::Sounds
