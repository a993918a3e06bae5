/*
 * Turns pixel rectangles into a set of screen tiles, then draws those tiles with the edge filter
 * shader. CoverTiles marks the tiles in a grid and merges neighbours in each row into quads, which
 * Draw uploads and renders with the frame as texture. As a tile is marked once however many
 * rectangles touch it, no pixel is filtered or counted twice.
 */
#include "engine/backends/gl/GlEdgeFilter.h"

#include "engine/backends/gl/GlShaders.h"
#include "engine/backends/gl/GlStreamBuffer.h"

#include <algorithm>

namespace Engine::Backends {

GlEdgeFilter::GlEdgeFilter()
    : _program("EdgeFilter", Shaders::PixelQuadVertex, Shaders::EdgeFilterFragment),
      _texel(_program.Uniform("u_Texel"))
{
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vertices);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertices);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
    glBindVertexArray(0);
    glUseProgram(_program.Id());
    // The sampler stays on texture unit 0 for the program's lifetime, so Draw only binds the frame
    // there.
    glUniform1i(_program.Uniform("u_Frame"), 0);
    glUseProgram(0);
}

GlEdgeFilter::~GlEdgeFilter()
{
    glDeleteBuffers(1, &_vertices);
    glDeleteVertexArrays(1, &_vao);
}

void GlEdgeFilter::CoverTiles(int width, int height, const std::vector<PixelRect>& regions)
{
    // Rounds up so that a partial tile at the edge counts: a width of 100 gives 7 columns.
    const int columns = (width + TileSize - 1) / TileSize;
    const int rows = (height + TileSize - 1) / TileSize;
    _tiles.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
    for (const PixelRect& r : regions)
    {
        const int x0 = std::max(r.Min.x, 0) / TileSize;
        const int y0 = std::max(r.Min.y, 0) / TileSize;
        const int x1 = std::min(r.Max.x, width);
        const int y1 = std::min(r.Max.y, height);
        // Skips a region whose clipped end does not pass the start of its first tile; the fill
        // count below would be zero or negative.
        if (x1 <= x0 * TileSize || y1 <= y0 * TileSize)
            continue;
        // Max is exclusive, hence the - 1: a region from 0 to 32 covers tiles 0 and 1, not 2.
        for (int y = y0; y <= (y1 - 1) / TileSize; ++y)
            std::fill_n(_tiles.begin() + y * columns + x0, (x1 - 1) / TileSize - x0 + 1, 1);
    }
    // Each row's runs of covered tiles become one quad.
    _quads.clear();
    _covered = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns;)
        {
            if (!_tiles[static_cast<std::size_t>(y * columns + x)])
            {
                ++x;
                continue;
            }
            const int first = x;
            while (x < columns && _tiles[static_cast<std::size_t>(y * columns + x)])
                ++x;
            const glm::vec2 lo(first * TileSize, y * TileSize);
            // Clamped to the frame: at width 100 a run of tiles 5 and 6 spans 80 to 100, not 112.
            const glm::vec2 hi(std::min(x * TileSize, width), std::min((y + 1) * TileSize, height));
            _quads.insert(_quads.end(), {lo, {hi.x, lo.y}, hi, lo, hi, {lo.x, hi.y}});
            _covered += static_cast<std::size_t>((hi.x - lo.x) * (hi.y - lo.y));
        }
}

// The caller binds the target framebuffer, and frame must not be attached to it, since reading a
// texture while drawing into it is undefined. Depth testing, blending and culling stay off
// afterwards; only depth writes are turned back on.
void GlEdgeFilter::Draw(GLuint frame, int width, int height, const std::vector<PixelRect>& regions)
{
    CoverTiles(width, height, regions);
    if (_quads.empty())
        return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(_program.Id());
    glUniform2f(_texel, 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frame);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertices);
    StreamToBuffer(GL_ARRAY_BUFFER, _quads, _vertexCapacity, 6 * 64);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_quads.size()));
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDepthMask(GL_TRUE);
}

} // namespace Engine::Backends
