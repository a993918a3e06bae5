/*
 * Checks that a clip's File can be found in an asset database, and registers the type with File as
 * its data field.
 */
#include "engine/audio/AudioClip.h"

#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/TypeRegistration.h"

namespace Engine {

std::string AudioClip::FileProblem(AssetDatabase& assets) const
{
    if (File.empty())
        return "the clip names no sound file";
    // An AssetError from the lookup becomes the returned text, so callers get a reason instead of
    // an exception.
    try
    {
        if (!assets.Exists(File))
            return "sound file '" + assets.NormalizePath(File) + "' not found";
    } catch (const AssetError& e)
    {
        return e.Message();
    }
    return {};
}

} // namespace Engine

ENGINE_REGISTER_TYPE(Engine::AudioClip, Engine::ConfigAsset, ENGINE_FIELD(File))
