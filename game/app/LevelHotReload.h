// LevelHotReload: while a designer edits a level, shows every saved change at once (`twirlo --watch`).
//
// Every frame it compares the modification time and size of the template file of the level on show
// (MWorld::CurrentTemplate) with what it saw last. On a change it reads the file again
// (AssetDatabase::ReloadTemplate) and rebuilds the level from it (MWorld::RebuildLevel), so the next frame
// shows the new data; a round in play is abandoned and launched again on the new level. A file that no
// longer loads is reported once, as an error naming the file and the problem, and the level on show stays
// as it was until the file is saved again. Only the level's own file is watched, not the pieces it nests.
#pragma once

#include "engine/reactive/SubscriptionBag.h"
#include "framework/base/MBWithLog.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace Twirlo::App {

class LevelHotReload final : public Vantor::Utilities::MBWithLog
{
public:
    /// The file's modification time and size: what tells a saved edit.
    struct FileStamp
    {
        std::filesystem::file_time_type Modified{};
        std::uintmax_t Size = 0;
        bool operator==(const FileStamp&) const = default;
    };

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnTick() override;

private:
    static FileStamp StampOf(const std::filesystem::path& file);
    void Reload();

    Engine::SubscriptionBag _roundEvents;
    bool _roundInPlay = false;
    std::string _watchedPath;           ///< the asset path of the level on show
    std::filesystem::path _watchedFile; ///< the same, as a file under the assets root
    FileStamp _seen;
};

} // namespace Twirlo::App
