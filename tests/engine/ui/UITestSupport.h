// Helpers shared by the UI tests: a 1080 × 1920 screen, canvases and elements built in code, and a
// behaviour that records the pointer events it receives.
#pragma once

#include "engine/platform/Screen.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineTestSupport.h"

#include <cctype>
#include <string>
#include <vector>

namespace UITest {

/// A test-case name from a description: letters and digits kept, everything else '_'.
inline std::string CaseName(std::string text)
{
    for (char& ch : text)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return text;
}

/// Records "<object>:<event>" for every pointer event it gets, into a shared list.
class Recorder : public Engine::Behaviour,
                 public Engine::IPointerPressHandler,
                 public Engine::IPointerReleaseHandler,
                 public Engine::IPointerClickHandler,
                 public Engine::IBeginDragHandler,
                 public Engine::IDragHandler,
                 public Engine::IEndDragHandler
{
public:
    explicit Recorder(std::vector<std::string>* log = nullptr) : Log(log) {}

    void OnPointerPress(const Engine::PointerEventData& e) override { Write("press", e); }
    void OnPointerRelease(const Engine::PointerEventData& e) override { Write("release", e); }
    void OnPointerClick(const Engine::PointerEventData& e) override { Write("click", e); }
    void OnPointerBeginDrag(const Engine::PointerEventData& e) override { Write("begin", e); }
    void OnPointerDrag(const Engine::PointerEventData& e) override { Write("drag", e); }
    void OnPointerEndDrag(const Engine::PointerEventData& e) override { Write("end", e); }

    std::vector<std::string>* Log;
    Engine::PointerEventData Last;

private:
    void Write(const char* what, const Engine::PointerEventData& e)
    {
        Last = e;
        if (Log)
            Log->push_back(Name() + ":" + what);
    }
};

class UITestBase : public EngineTest::EngineTestBase
{
protected:
    UITestBase()
    {
        Engine::Screen::SetSize(1080, 1920);
        Engine::EventSystem::SetDragThreshold(10.0f);
    }

    /// A root canvas with a scaler (reference 1080 × 1920, matching `match`) and a RectTransform.
    Engine::Canvas& MakeCanvas(const std::string& name, int sortingOrder = 0, float match = 0.0f)
    {
        Engine::SceneObject& o = World().CreateObject(name);
        o.AddBehaviour<Engine::RectTransform>();
        auto& scaler = o.AddBehaviour<Engine::CanvasScaler>();
        scaler.MatchWidthOrHeight = match;
        auto& canvas = o.AddBehaviour<Engine::Canvas>();
        canvas.SetSortingOrder(sortingOrder);
        return canvas;
    }

    /// An element under `parent` anchored at `anchorMin`..`anchorMax`, with pivot 0.5.
    Engine::SceneObject& Element(Engine::SceneObject& parent, const std::string& name, glm::vec2 anchorMin,
                                 glm::vec2 anchorMax, glm::vec2 position, glm::vec2 sizeDelta)
    {
        Engine::SceneObject& o = World().CreateObject(name, &parent);
        auto& rect = o.AddBehaviour<Engine::RectTransform>();
        rect.SetAnchors(anchorMin, anchorMax);
        rect.SetAnchoredPosition(position);
        rect.SetSizeDelta(sizeDelta);
        return o;
    }
    /// A full-size element (stretched, no offsets).
    Engine::SceneObject& Fill(Engine::SceneObject& parent, const std::string& name)
    {
        return Element(parent, name, glm::vec2(0.0f), glm::vec2(1.0f), glm::vec2(0.0f), glm::vec2(0.0f));
    }
    /// A centred `size` box at `position` from the parent's centre.
    Engine::SceneObject& Box(Engine::SceneObject& parent, const std::string& name, glm::vec2 position,
                             glm::vec2 size)
    {
        return Element(parent, name, glm::vec2(0.5f), glm::vec2(0.5f), position, size);
    }
    /// An element with an image that catches the pointer and records what it gets.
    Engine::SceneObject& Target(Engine::SceneObject& parent, const std::string& name, glm::vec2 position,
                                glm::vec2 size)
    {
        Engine::SceneObject& o = Box(parent, name, position, size);
        o.AddBehaviour<Engine::Image>();
        o.AddBehaviour<Recorder>(&Events);
        return o;
    }

    std::string HitName(glm::vec2 p)
    {
        Engine::SceneObject* hit = Engine::EventSystem::Raycast(p);
        return hit ? hit->Name() : "<none>";
    }

    std::vector<std::string> Events;
};

} // namespace UITest
