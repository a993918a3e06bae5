// The interfaces through which UI elements receive pointer events from the EventSystem.
//
// A behaviour implements the ones it cares about. The event system finds a receiver by starting at the
// object the pointer hit and walking up its ancestors to the first object with an enabled behaviour that
// implements the interface; every such behaviour on that object gets the event, in attachment order.
// Event data is transient: copy what you keep.
#pragma once

#include <glm/glm.hpp>

namespace Engine {

/// One pointer event, in screen pixels with the origin at the bottom-left.
struct PointerEventData
{
    glm::vec2 Position{0.0f};
    glm::vec2 Delta{0.0f}; ///< movement since the previous event of the same gesture
    int PointerId = 0;
};

class IPointerPressHandler
{
public:
    virtual void OnPointerPress(const PointerEventData& e) = 0;

protected:
    ~IPointerPressHandler() = default;
};

/// Sent to the press receiver when its pointer is lifted, wherever that happens.
class IPointerReleaseHandler
{
public:
    virtual void OnPointerRelease(const PointerEventData& e) = 0;

protected:
    ~IPointerReleaseHandler() = default;
};

/// Sent when a pointer is lifted over the same receiver that got its press.
class IPointerClickHandler
{
public:
    virtual void OnPointerClick(const PointerEventData& e) = 0;

protected:
    ~IPointerClickHandler() = default;
};

class IPointerEnterHandler
{
public:
    virtual void OnPointerEnter(const PointerEventData& e) = 0;

protected:
    ~IPointerEnterHandler() = default;
};

class IPointerExitHandler
{
public:
    virtual void OnPointerExit(const PointerEventData& e) = 0;

protected:
    ~IPointerExitHandler() = default;
};

class IBeginDragHandler
{
public:
    virtual void OnPointerBeginDrag(const PointerEventData& e) = 0;

protected:
    ~IBeginDragHandler() = default;
};

/// The drag receiver: the first object up from the pressed one that implements this.
class IDragHandler
{
public:
    virtual void OnPointerDrag(const PointerEventData& e) = 0;

protected:
    ~IDragHandler() = default;
};

class IEndDragHandler
{
public:
    virtual void OnPointerEndDrag(const PointerEventData& e) = 0;

protected:
    ~IEndDragHandler() = default;
};

} // namespace Engine
