// GlTextureCache: OpenGL copies of Texture2D images, uploaded when first drawn and again whenever their
// Revision changes. Entries not drawn for a while are freed (their textures may be gone).
#pragma once

#include "engine/backends/gl/GlApi.h"
#include "engine/render/Texture2D.h"

#include <cstdint>
#include <vector>

namespace Engine::Backends {

class GlTextureCache
{
public:
    GlTextureCache() = default;
    ~GlTextureCache();
    GlTextureCache(const GlTextureCache&) = delete;
    GlTextureCache& operator=(const GlTextureCache&) = delete;

    /// The texture object holding `texture`'s current pixels; 0 when it has nothing drawable (no size, or
    /// fewer pixels than its size needs).
    GLuint Get(const Texture2D& texture, std::uint64_t frame);
    /// Frees the entries unused for more than `unusedFrames` frames.
    void Evict(std::uint64_t frame, std::uint64_t unusedFrames = 120);
    /// The shader's texture mode for `texture`: 1 colour, 2 coverage.
    static int Mode(const Texture2D& texture) noexcept;

private:
    struct Entry
    {
        const Texture2D* Texture = nullptr;
        std::uint64_t Revision = 0;
        GLuint Id = 0;
        int Width = 0;
        int Height = 0;
        TextureFormat Format = TextureFormat::Rgba8;
        std::uint64_t LastUsed = 0;
    };

    static void Upload(Entry& entry, const Texture2D& texture, bool resized);

    std::vector<Entry> _entries;
};

} // namespace Engine::Backends
