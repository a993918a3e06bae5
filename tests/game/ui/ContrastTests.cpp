// Every label of the shipped screens is readable: the WCAG 2 contrast ratio of its colour against what is
// drawn behind it is at least 4.5:1, or 3:1 for large text.
//
// The screens are built from their templates in the real MainScene (so a button's face shows the colour
// its PIButton gives it). What lies behind a label is composed as the renderer draws it: the camera's sky
// (both ends of its gradient, the worse one counts), then every image drawn before the label, in hierarchy
// order, whose rectangle holds the label's centre and which shows whenever the label does (an image inside
// another variant, a part hidden on its own, does not count). A drop shadow (a label with the same text
// drawn right over it) is decoration, not a label: the label over it is checked. Canvas units are those of a
// 1080-wide phone screen, about three per CSS pixel: large text is 72 units (24 px) or 56 units bold (18.7
// px).
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/game/ui/ScreensFixture.h"

#include <cmath>
#include <sstream>
#include <vector>

using namespace ScreensTest;
using Engine::SceneObject;

namespace {

float Linear(float channel)
{
    return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

float Luminance(glm::vec3 c)
{
    return 0.2126f * Linear(c.x) + 0.7152f * Linear(c.y) + 0.0722f * Linear(c.z);
}

float ContrastRatio(glm::vec3 a, glm::vec3 b)
{
    const float la = Luminance(a);
    const float lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

glm::vec3 Over(glm::vec4 top, glm::vec3 below)
{
    return glm::vec3(top) * top.w + below * (1.0f - top.w);
}

std::string Hex(glm::vec3 c)
{
    std::ostringstream out;
    out << '#' << std::hex;
    for (int i = 0; i < 3; ++i)
    {
        const int v = static_cast<int>(std::lround(c[i] * 255.0f));
        out << (v < 16 ? "0" : "") << v;
    }
    return out.str();
}

TEST(ContrastRatio, MatchesTheWcagFormula)
{
    struct Case
    {
        glm::vec3 A, B;
        float Ratio;
    };
    for (const Case c : {Case{{0, 0, 0}, {1, 1, 1}, 21.0f}, Case{{1, 1, 1}, {1, 1, 1}, 1.0f},
                         Case{{0.4666667f, 0.4666667f, 0.4666667f}, {1, 1, 1}, 4.48f}}) // #777 on white
        EXPECT_NEAR(ContrastRatio(c.A, c.B), c.Ratio, 0.01f) << Hex(c.A) << " on " << Hex(c.B);
}

class Contrast : public ScreensBase
{
protected:
    struct Drawn
    {
        const SceneObject* Object;
        const Engine::Graphic* Graphic;
    };

    /// Every graphic below `o`, in the order the renderer draws them, shown or not.
    static void Collect(const SceneObject& o, std::vector<Drawn>& out)
    {
        if (const auto* graphic = o.GetBehaviour<Engine::Graphic>())
            out.push_back({&o, graphic});
        for (const Engine::Transform* child : o.GetTransform().Children())
            Collect(child->Owner(), out);
    }
    /// True when the label drawn at `i` is a drop shadow: the next thing drawn is the same text over it.
    static bool IsShadow(const std::vector<Drawn>& drawn, std::size_t i)
    {
        const auto* next =
            i + 1 < drawn.size() ? dynamic_cast<const Engine::Text*>(drawn[i + 1].Graphic) : nullptr;
        return next && next->GetText() == static_cast<const Engine::Text*>(drawn[i].Graphic)->GetText();
    }
    static bool IsAncestorOrSelf(const SceneObject& a, const SceneObject& of)
    {
        for (const Engine::Transform* t = &of.GetTransform(); t; t = t->Parent())
            if (&t->Owner() == &a)
                return true;
        return false;
    }
    /// True when `image` shows whenever `label` does: each of its switched-off objects also holds the label.
    static bool ShowsWith(const SceneObject& image, const SceneObject& label)
    {
        for (const Engine::Transform* t = &image.GetTransform(); t; t = t->Parent())
            if (!t->Owner().ActiveSelf() && !IsAncestorOrSelf(t->Owner(), label))
                return false;
        return true;
    }
    static bool Holds(const SceneObject& o, glm::vec2 point)
    {
        const auto* rect = o.GetBehaviour<Engine::RectTransform>();
        if (!rect)
            return false;
        const Engine::Rect2D r = rect->ScreenRect();
        return point.x >= r.Min.x && point.y >= r.Min.y && point.x <= r.Max().x && point.y <= r.Max().y;
    }
};

TEST_F(Contrast, EveryLabelOfTheShippedScreensMeetsWcagAaAgainstWhatIsBehindIt)
{
    Start(); // a 1080 x 1920 phone: canvas units are screen pixels
    const Engine::Camera* camera = Engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    std::vector<Drawn> drawn;
    Collect(UI().GetSceneObject(), drawn);
    int labels = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i)
    {
        const auto* label = dynamic_cast<const Engine::Text*>(drawn[i].Graphic);
        if (!label || label->GetText().empty() || label->Color.w <= 0.0f || IsShadow(drawn, i))
            continue;
        ++labels;
        const SceneObject& at = *drawn[i].Object;
        const glm::vec2 centre = CentreOf(at);
        float worst = INFINITY;
        glm::vec3 worstBehind{};
        glm::vec3 worstInk{};
        for (const glm::vec4 sky : {camera->BackgroundTop, camera->BackgroundBottom})
        {
            glm::vec3 behind(sky);
            for (std::size_t j = 0; j < i; ++j)
                if (dynamic_cast<const Engine::Image*>(drawn[j].Graphic) && ShowsWith(*drawn[j].Object, at) &&
                    Holds(*drawn[j].Object, centre))
                    behind = Over(drawn[j].Graphic->Color, behind);
            const glm::vec3 ink = Over(label->Color, behind);
            if (const float ratio = ContrastRatio(ink, behind); ratio < worst)
            {
                worst = ratio;
                worstBehind = behind;
                worstInk = ink;
            }
        }
        const bool large = label->FontSize() >= 72.0f || (label->Bold() && label->FontSize() >= 56.0f);
        EXPECT_GE(worst, large ? 3.0f : 4.5f)
            << at.Name() << " \"" << label->GetText() << "\" (" << label->FontSize()
            << (label->Bold() ? " bold" : "") << "): " << Hex(worstInk) << " on " << Hex(worstBehind);
    }
    EXPECT_GT(labels, 0) << "the screens' labels were not found";
}

} // namespace
