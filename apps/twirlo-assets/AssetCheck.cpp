/*
 * Loads the game data through one AssetDatabase, applies the value rules to the configs that
 * loaded, and turns the outcome into a summary line and an exit status. RunCheck builds a Checker,
 * whose Run works in a fixed order: LoadAll fills _configs, ApplyRules walks that list and either
 * prints the changes or has Rewrite store them, and Status reads the counters both left behind. A
 * file that fails to load does not stop the run: its error is counted and the next file is tried.
 */
#include "apps/twirlo-assets/AssetCheck.h"

#include "apps/twirlo-assets/JsonText.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/SceneLoader.h"
#include "game/managers/configs/ConfigValidation.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace Twirlo::AssetTool {
namespace {

namespace fs = std::filesystem;

/// The asset paths of the .json files under `dir` of the root, sorted.
std::vector<std::string> JsonFilesUnder(const fs::path& root, const char* dir)
{
    std::vector<std::string> paths;
    std::error_code ec;
    // A folder that is not there gives an empty list rather than an error.
    if (!fs::is_directory(root / dir, ec))
        return paths;
    // Paths are made relative to the root with forward slashes, so <root>/configs/ui/Menu.json is
    // listed as configs/ui/Menu.json.
    for (fs::recursive_directory_iterator it(root / dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json")
            paths.push_back(it->path().lexically_relative(root).generic_string());
    // Directory iteration has no defined order; sorting keeps the output the same from run to run.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// One run of the check. The counters, _configs and _reported only grow and are not reset, so each
// object is meant for a single Run.
class Checker
{
public:
    Checker(const CheckOptions& options, std::ostream& out)
        : _options(options), _out(out), _assets(options.AssetsDir)
    {
    }

    int Run()
    {
        // Loading has to come first: the rules see only the configs that LoadAll collected.
        LoadAll();
        ApplyRules();
        return Status();
    }

private:
    /// Runs one load, reporting its error; true when it succeeded.
    bool Attempt(const std::string& file, const std::function<void()>& load)
    {
        // Counted before the load, so a failing file is part of the "checked" total too.
        ++_checked;
        try
        {
            load();
            return true;
        } catch (const Engine::AssetError& e)
        {
            // Printed as it stands, without `file` in front, unlike the handler below.
            Error(e.what());
        } catch (const std::exception& e)
        {
            Error(file + ": " + e.what());
        }
        return false;
    }

    // The whole line is the key, so two different messages about one file count as two errors.
    void Error(const std::string& line)
    {
        // A bad file is met again through every file that references it: report it once.
        if (_reported.insert(line).second)
        {
            _out << line << '\n';
            ++_errors;
        }
    }

    void LoadAll()
    {
        const fs::path& root = _options.AssetsDir;
        std::set<std::string> scenes;
        std::error_code ec;
        if (!fs::is_regular_file(root / Engine::ProjectSettings::FileName, ec))
        {
            // This branch does not go through Attempt, so it counts the file itself.
            ++_checked;
            Error(std::string(Engine::ProjectSettings::FileName) + ": file not found");
        }
        else if (Attempt(Engine::ProjectSettings::FileName, [&] { _assets.Settings(); }))
        {
            // Scenes named by the settings and scenes found on disk meet in one set: a path
            // present in both is loaded once, and a named scene without a file is still attempted.
            for (const std::string& name : _assets.Settings().Scenes())
                scenes.insert(Engine::SceneLoader::ScenePath(name));
        }
        for (const std::string& path : JsonFilesUnder(root, "scenes"))
            scenes.insert(path);
        for (const std::string& path : scenes)
            Attempt(path, [&] { _assets.ScenePlan(path); });

        for (const std::string& path : JsonFilesUnder(root, "templates"))
            Attempt(path, [&] { _assets.Template(path); });

        for (const char* dir : {"configs", "materials", "audio"})
            for (const std::string& path : JsonFilesUnder(root, dir))
            {
                // Set by the lambda only when the load returns. A failed load skips the push
                // below, so _configs gets no entry for it.
                Engine::ConfigAsset* asset = nullptr;
                if (!Attempt(path, [&] { asset = _assets.LoadConfig(path); }))
                    continue;
                _configs.push_back(asset);
                // The clip is already in _configs here, so a problem with its sound file does not
                // keep the value rules from running on it.
                if (const auto* clip = dynamic_cast<const Engine::AudioClip*>(asset))
                    if (std::string problem = clip->FileProblem(_assets); !problem.empty())
                        Error(path + ": /fields/File: " + problem);
            }
    }

    void ApplyRules()
    {
        for (Engine::ConfigAsset* asset : _configs)
        {
            const std::vector<Configs::ConfigChange> changes = Configs::Validate(*asset);
            if (changes.empty())
                continue;
            const std::string& path = asset->AssetPath();
            if (!_options.Fix)
            {
                for (const auto& change : changes)
                    _out << path << ": /fields/" << change.Field << ": would " << change.Describe() << '\n';
                // Counts values, not files: a config with two changes adds 2.
                _pending += changes.size();
                continue;
            }
            // The changes are announced only once the file has been written.
            if (Rewrite(path, changes))
                for (const auto& change : changes)
                    _out << path << ": /fields/" << change.Field << ": " << change.Describe(true) << '\n';
            _fixed += changes.size();
        }
    }

    /// Writes the changed values into the file; reports and returns false when that is not possible.
    bool Rewrite(const std::string& path, const std::vector<Configs::ConfigChange>& changes)
    {
        const fs::path file = _options.AssetsDir / path;
        // Binary mode here and in the write below keeps line endings exactly as the file has them.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        std::string text = buffer.str();
        try
        {
            nlohmann::json document = nlohmann::json::parse(text);
            // A document without "fields" makes at() throw, which ends in the handler below with
            // the file still untouched.
            const bool absent = std::any_of(changes.begin(), changes.end(), [&document](const auto& change) {
                return !document.at("fields").contains(change.Field);
            });
            // A single absent field sends every change of this file down this path, since
            // SetMember can only replace members that exist. The new layout has two-space indents
            // and sorted keys.
            if (absent)
            {
                // A field the file leaves at its default gets written out: the text is laid out anew.
                for (const auto& change : changes)
                    document["fields"][change.Field] = change.Value;
                text = document.dump(2) + "\n";
            }
            else
                for (const auto& change : changes)
                    text = SetMember(text, {"fields", change.Field}, change.Value);
            // The edit must leave a document that holds exactly the new values.
            const nlohmann::json check = nlohmann::json::parse(text);
            for (const auto& change : changes)
                if (check.at("fields").at(change.Field) != change.Value)
                    throw std::runtime_error("the rewritten value of " + change.Field +
                                             " does not read back");
        } catch (const std::exception& e)
        {
            Error(path + ": cannot write the fixed values: " + e.what());
            return false;
        }
        // Opening with trunc discards the old contents, so it happens only after the new text has
        // been parsed and compared.
        std::ofstream outFile(file, std::ios::binary | std::ios::trunc);
        outFile << text;
        // Closing flushes the buffer, so a write that fails late still shows in the stream state
        // tested next.
        outFile.close();
        if (!outFile)
        {
            Error(path + ": cannot write the fixed values: writing the file failed");
            return false;
        }
        return true;
    }

    // Prints the summary and picks the exit status. Errors outrank pending changes: 1 error and 3
    // pending values give CheckErrors. With Fix set, _pending stays 0, so a run without errors
    // ends as CheckClean.
    int Status() const
    {
        _out << "twirlo-assets: checked " << _checked << (_checked == 1 ? " file: " : " files: ")
             << (_errors == 0 ? std::string("no errors")
                              : std::to_string(_errors) + (_errors == 1 ? " error" : " errors"));
        if (_options.Fix)
            _out << ", " << _fixed << (_fixed == 1 ? " value" : " values") << " fixed\n";
        else if (_pending > 0)
            _out << ", " << _pending << (_pending == 1 ? " value" : " values")
                 << " would change (run with --fix to write " << (_pending == 1 ? "it" : "them") << ")\n";
        else
            _out << ", nothing to change\n";
        if (_errors > 0)
            return CheckErrors;
        return _pending > 0 ? CheckWouldChange : CheckClean;
    }

    // Held by reference, like the stream: both must outlive the Checker.
    const CheckOptions& _options;
    std::ostream& _out;
    Engine::AssetDatabase _assets;
    // Plain pointers obtained from _assets; nothing here deletes them.
    std::vector<Engine::ConfigAsset*> _configs;
    std::set<std::string> _reported;
    std::size_t _checked = 0;
    std::size_t _errors = 0;
    std::size_t _pending = 0;
    std::size_t _fixed = 0;
};

} // namespace

int RunCheck(const CheckOptions& options, std::ostream& out)
{
    return Checker(options, out).Run();
}

} // namespace Twirlo::AssetTool
