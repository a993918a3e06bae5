/*
 * Keeps one OpenGL texture object per Texture2D and finds it again by the image's address. Get
 * checks the image, then creates, refills or just returns its object and stamps it with the frame;
 * Evict later deletes the objects whose stamp is too old. Get, Evict and the destructor issue GL
 * calls, so the context that owns the objects must be current for them.
 */
#include "engine/backends/gl/GlTextureCache.h"

#include <algorithm>

namespace Engine::Backends {
namespace {

std::size_t BytesNeeded(const Texture2D& texture)
{
    // Rgba8 takes 4 bytes a pixel and other formats 1, so a 16 by 8 image needs 512 or 128 bytes.
    const std::size_t perPixel = texture.Format() == TextureFormat::Rgba8 ? 4u : 1u;
    return static_cast<std::size_t>(texture.Width()) * static_cast<std::size_t>(texture.Height()) * perPixel;
}

} // namespace

GlTextureCache::~GlTextureCache()
{
    for (const Entry& e : _entries)
        glDeleteTextures(1, &e.Id);
}

int GlTextureCache::Mode(const Texture2D& texture) noexcept
{
    return texture.Format() == TextureFormat::Alpha8 ? 2 : 1;
}

GLuint GlTextureCache::Get(const Texture2D& texture, std::uint64_t frame)
{
    if (texture.Width() <= 0 || texture.Height() <= 0 || texture.Pixels().size() < BytesNeeded(texture))
        return 0;
    auto it =
        std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.Texture == &texture; });
    if (it == _entries.end())
    {
        Entry entry;
        entry.Texture = &texture;
        glGenTextures(1, &entry.Id);
        Upload(entry, texture, true);
        _entries.push_back(entry);
        it = std::prev(_entries.end());
    }
    else if (it->Revision != texture.Revision())
    {
        // With size and format unchanged, Upload can refill the existing storage; a difference in
        // either needs new storage.
        const bool resized =
            it->Width != texture.Width() || it->Height != texture.Height() || it->Format != texture.Format();
        Upload(*it, texture, resized);
    }
    it->LastUsed = frame;
    return it->Id;
}

void GlTextureCache::Upload(Entry& entry, const Texture2D& texture, bool resized)
{
    const bool alpha = texture.Format() == TextureFormat::Alpha8;
    const GLenum format = alpha ? GL_RED : GL_RGBA;
    glBindTexture(GL_TEXTURE_2D, entry.Id);
    // Rows are tightly packed: an R8 image 3 pixels wide has 3-byte rows, which GL's default
    // alignment of 4 would step over as 4 bytes each.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (resized)
    {
        glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_R8 : GL_RGBA8, texture.Width(), texture.Height(), 0, format,
                     GL_UNSIGNED_BYTE, texture.Pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.Width(), texture.Height(), format, GL_UNSIGNED_BYTE,
                        texture.Pixels().data());
    entry.Revision = texture.Revision();
    entry.Width = texture.Width();
    entry.Height = texture.Height();
    entry.Format = texture.Format();
}

void GlTextureCache::Evict(std::uint64_t frame, std::uint64_t unusedFrames)
{
    std::erase_if(_entries, [&](const Entry& e) {
        // With 120 unused frames allowed, an entry last used at frame 100 survives frame 220 and
        // goes at 221. The subtraction is unsigned, so the frame passed must not be lower than a
        // stamp.
        if (frame - e.LastUsed <= unusedFrames)
            return false;
        glDeleteTextures(1, &e.Id);
        return true;
    });
}

} // namespace Engine::Backends
