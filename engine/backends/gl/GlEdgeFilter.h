// GlEdgeFilter: smooths the stair-stepped edges of the drawn meshes, the anti-aliasing of renderers that
// run on the processor, where multisampling doubles the frame.
//
// Each pixel compares its brightness with its four neighbours. Where the contrast is low it is left alone
// (discarded: the caller has copied the frame there already). Across an edge it is blended along the
// edge, perpendicular to the brightness gradient, over a span that grows the flatter the edge runs (up to
// 8 pixels), so long, nearly level edges get their in-between shades. A blend whose brightness would leave
// the range of the pixel's neighbourhood is narrowed to the nearest samples, so no edge gets a light or
// dark fringe.
//
// Only the screen tiles that the meshes' rectangles touch are filtered: on a software renderer every
// pixel a pass covers costs about as much as shading it, and the meshes cover a part of the screen.
#pragma once

#include "engine/backends/gl/GlApi.h"
#include "engine/backends/gl/GlProgram.h"

#include <cstddef>
#include <glm/glm.hpp>
#include <vector>

namespace Engine::Backends {

/// A rectangle of pixels, from Min (inclusive) to Max (exclusive), origin bottom-left.
struct PixelRect
{
    glm::ivec2 Min{0};
    glm::ivec2 Max{0};
};

class GlEdgeFilter
{
public:
    /// Side of the square tiles the filtered area is made of, in pixels.
    static constexpr int TileSize = 16;

    GlEdgeFilter();
    ~GlEdgeFilter();
    GlEdgeFilter(const GlEdgeFilter&) = delete;
    GlEdgeFilter& operator=(const GlEdgeFilter&) = delete;

    /// Draws the smoothed edges of `frame` (a `width` × `height` texture) within `regions` into the bound
    /// framebuffer.
    void Draw(GLuint frame, int width, int height, const std::vector<PixelRect>& regions);
    /// Pixels the last Draw covered.
    std::size_t CoveredPixels() const noexcept { return _covered; }

private:
    void CoverTiles(int width, int height, const std::vector<PixelRect>& regions);

    GlProgram _program;
    GLint _texel;
    GLuint _vao = 0;
    GLuint _vertices = 0;
    std::size_t _vertexCapacity = 0;
    std::vector<unsigned char> _tiles; // 1 where a region touches the tile
    std::vector<glm::vec2> _quads;     // two triangles per run of covered tiles, in pixels
    std::size_t _covered = 0;
};

} // namespace Engine::Backends
