// DrawList2D: screen-space geometry drawn over the world, in the order it was added (the UI, overlays).
//
// Positions are screen pixels with the origin at the bottom-left. Each vertex also carries its position
// relative to the centre of its rectangle, the rectangle's half size and a corner radius, so the renderer can
// round corners with a smooth edge (radius 0: a plain rectangle). A command draws a run of indexed
// triangles with one texture (none: the vertex colour alone) inside a clip rectangle.
//
// The lists are cleared and refilled every frame; they keep their capacity, so a steady UI allocates nothing.
#pragma once

#include "engine/render/Texture2D.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace Engine {

struct Vertex2D
{
    glm::vec2 Position{0.0f};
    glm::vec2 Uv{0.0f};
    glm::vec4 Color{1.0f};
    glm::vec2 Local{0.0f};    ///< position relative to the rectangle's centre, pixels
    glm::vec2 HalfSize{0.0f}; ///< half the rectangle's size, pixels
    float Radius = 0.0f;      ///< corner radius, pixels
};

struct DrawCommand2D
{
    const Texture2D* Texture = nullptr;
    std::uint32_t FirstIndex = 0;
    std::uint32_t IndexCount = 0;
    glm::vec4 Clip{0.0f, 0.0f, 1e9f, 1e9f}; ///< x, y, width, height in screen pixels
};

struct DrawList2D
{
    std::vector<Vertex2D> Vertices;
    std::vector<std::uint32_t> Indices;
    std::vector<DrawCommand2D> Commands;

    void Clear()
    {
        Vertices.clear();
        Indices.clear();
        Commands.clear();
    }

    /// Adds a rectangle (two triangles) from `min` to `max` with uv from `uvMin` to `uvMax`, merging into the
    /// last command when texture and clip match.
    void AddRect(glm::vec2 min, glm::vec2 max, const glm::vec4& color, float radius = 0.0f,
                 const Texture2D* texture = nullptr, glm::vec2 uvMin = glm::vec2(0.0f),
                 glm::vec2 uvMax = glm::vec2(1.0f), const glm::vec4& clip = {0.0f, 0.0f, 1e9f, 1e9f})
    {
        if (Commands.empty() || Commands.back().Texture != texture || Commands.back().Clip != clip)
            Commands.push_back({texture, static_cast<std::uint32_t>(Indices.size()), 0, clip});
        const glm::vec2 half = (max - min) * 0.5f;
        const auto base = static_cast<std::uint32_t>(Vertices.size());
        const glm::vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
        const glm::vec2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
        for (int i = 0; i < 4; ++i)
            Vertices.push_back({corners[i], uvs[i], color, corners[i] - (min + half), half, radius});
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            Indices.push_back(base + i);
        Commands.back().IndexCount += 6;
    }
};

} // namespace Engine
