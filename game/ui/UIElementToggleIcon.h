// UIElementToggleIcon: a settings icon drawn from our own shapes (a speaker with sound waves, a phone
// with vibration marks, or a bar chart) that shows its setting by itself: while Crossed, a slash is cut
// through it.
//
//   {"type": "Twirlo::UI::UIElementToggleIcon", "fields": {"Shape": "Speaker"}}   (beside an Engine::Image)
//
// When created it makes both looks of its shape coverage textures of TextureSize pixels, drawn when first
// read (a renderer's upload), and hands the one in use to the Image on its object; the Image's colour tints
// it, so a panel may still colour the icon by the setting as well.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/render/Texture2D.h"

#include <cstdint>
#include <vector>

namespace Twirlo::UI {

class UIElementToggleIcon final : public Engine::Behaviour
{
public:
    enum class IconShape
    {
        Speaker,
        Vibration,
        Chart
    };

    static constexpr int TextureSize = 96;

    IconShape Shape = IconShape::Speaker;

    bool Crossed() const noexcept { return _crossed; }
    /// Shows the crossed (setting off) or the plain (on) look.
    void SetCrossed(bool crossed);

    /// Coverage of `shape` at `p` (0..1 across and up the icon), crossed or not: 1 inside, 0 outside.
    static bool Covers(IconShape shape, bool crossed, float x, float y);
    /// The look in use, as the Image shows it.
    const Engine::Texture2D& Look() const noexcept { return _crossed ? _crossedLook : _plain; }

protected:
    void OnCreate() override;

private:
    static void Draw(IconShape shape, bool crossed, std::vector<std::uint8_t>& pixels);
    void Apply();

    Engine::Texture2D _plain;
    Engine::Texture2D _crossedLook;
    bool _crossed = false;
};

} // namespace Twirlo::UI
