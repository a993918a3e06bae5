// Sprite: a small picture authored as data, for UI images and sprite renderers.
//
//   {"type": "Engine::Sprite",
//    "fields": {"Resolution": [4, 128], "Top": "#141B3A", "Bottom": "#2A3A6E", "Shape": "Rectangle"}}
//
// The picture is a vertical gradient from Bottom to Top, filling the whole rectangle or a disc in its middle
// (Shape "Disc", with an anti-aliased edge). Its pixels are made on first use and then kept: the texture's
// address never changes, so renderers may hold it for as long as the asset lives.
#pragma once

#include "engine/core/ConfigAsset.h"
#include "engine/render/Texture2D.h"

#include <glm/glm.hpp>
#include <memory>

namespace Engine {

enum class SpriteShape
{
    Rectangle,
    Disc
};

class Sprite : public ConfigAsset
{
public:
    glm::ivec2 Resolution{16, 16}; ///< pixels across and up, each 1 to 1024
    glm::vec4 Top{1.0f};           ///< colour of the top row
    glm::vec4 Bottom{1.0f};        ///< colour of the bottom row
    SpriteShape Shape = SpriteShape::Rectangle;

    /// The picture (made on the first call).
    const Texture2D& Texture() const;

private:
    mutable std::unique_ptr<Texture2D> _texture;
};

} // namespace Engine
