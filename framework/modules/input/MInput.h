// MInput: the game's pointer input — taps, holds, swipes, two virtual joysticks and drag notifications —
// read from one full-screen PointerSurface (`_inputImage`).
//
// Every signal is made from the surface's events in ManagerInitialization; the manager gives up with an
// error (and never becomes resolvable) when `_inputImage` is not set. Positions are screen pixels, origin
// bottom-left. For one surface event, the bindings react in this order: swipes, hold, taps, static
// joystick, pointer movement, dynamic joystick, drag notifications.
//
// Joystick distances are configured for a 1920 × 1080 screen and rescaled on every binding by the ratio of
// the screen's pixel count to 1920 × 1080; the configured fields keep their values, so re-enabling the
// manager scales them afresh rather than a second time. Swipe settings are fractions of the screen width
// and are not rescaled.
//
//   Taps           every press: OnTap, OnTapWithPosition, then OnRightTap (x beyond half the width) or
//                  OnLeftTap.
//   Hold           OnHoldStarted and IsPressed on press; OnHoldReleased(seconds of game time held) on
//                  release.
//   Movement       CurrentPointerMovement: the last drag step; back to zero 10 ms (real time) after the
//                  last drag, and on release.
//   Swipes         a drag that travels (1 − sensitivity) × width along one axis in one direction; reversing
//                  restarts the count from the reversal point, and so does keeping within
//                  `_swipeResetDistance` for `_pointerPositionTimeAgoTime` seconds. The first swipe of a
//                  gesture uses the first sensitivities, later ones the second.
//   Static stick   anchored at the press point (or at `_presetAnchor`); deflection 0..1 with a dead zone.
//   Dynamic stick  anchored at the press point; the anchor follows the pointer once it is further than
//                  `_anchorPointMaxDistance` (smoothly per frame, or by a jump to half that distance).
//
// ReleaseHeldPress() ends the gesture in progress early (a pause that must not let a held press through):
// every binding sees it end at once, as if the pointer had lifted where it last was, and the rest of that
// gesture (its moves and its real release) is ignored. Only a new press counts again.
#pragma once

#include "engine/core/Handle.h"
#include "engine/reactive/EventChannel.h"
#include "engine/reactive/ObservableValue.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/managers/Manager.h"

#include <cstdint>
#include <glm/glm.hpp>

namespace Vantor::Modules::Input {

class MInput final : public Core::ManagersCore::Manager<MInput>
{
public:
    enum class SwipeDirection
    {
        None = 0,
        Right = 1,
        Left = 2,
        Up = 3,
        Down = 4
    };

    // --- signals ---
    Engine::EventChannel<> OnTap;
    Engine::EventChannel<> OnLeftTap;
    Engine::EventChannel<> OnRightTap;
    Engine::EventChannel<glm::vec2> OnTapWithPosition;
    Engine::EventChannel<> OnSwipeUp;
    Engine::EventChannel<> OnSwipeDown;
    Engine::EventChannel<> OnSwipeLeft;
    Engine::EventChannel<> OnSwipeRight;
    Engine::EventChannel<> OnHoldStarted;
    Engine::EventChannel<float> OnHoldReleased; ///< seconds of scaled game time the press lasted
    Engine::ObservableValue<bool> IsPressed{false};
    Engine::ObservableValue<glm::vec2> CurrentPointerMovement{glm::vec2(0.0f)};

    Engine::ObservableValue<bool> StaticJoystickInputActive{false};
    Engine::ObservableValue<glm::vec2> StaticJoystickInputStartPoint{glm::vec2(0.0f)};
    Engine::ObservableValue<glm::vec2> CurrentStaticJoystickInput{glm::vec2(0.0f)};

    Engine::ObservableValue<bool> DynamicJoystickInputActive{false};
    Engine::ObservableValue<glm::vec2> DynamicJoystickInputStartPoint{glm::vec2(0.0f)};
    Engine::ObservableValue<glm::vec2> CurrentDynamicJoystickInput{glm::vec2(0.0f)};

    Engine::EventChannel<glm::vec2> OnDragBegin;
    Engine::EventChannel<glm::vec2> OnDrag;
    Engine::EventChannel<glm::vec2> OnDragEnd;

    // --- editor fields (distances in pixels of a 1920 × 1080 screen) ---
    Engine::Handle<Engine::PointerSurface> _inputImage; ///< the full-screen surface read for input

    float _dJoystickMinInputDistanceFromAnchor = 10.0f;  ///< dynamic stick dead zone
    float _dJoystickMaxInputDistanceFromAnchor = 150.0f; ///< dynamic stick full deflection
    float _anchorPointMaxDistance = 180.0f;              ///< how far the dynamic anchor may trail the pointer
    bool _useSmoothAnchorMovement = true;                ///< pull the anchor per frame instead of jumping
    float _anchorPointVelocity = 7.0f;                   ///< smooth anchor pull, pixels per frame

    float _sJoystickMinInputDistanceFromAnchor = 10.0f;  ///< static stick dead zone
    float _sJoystickMaxInputDistanceFromAnchor = 150.0f; ///< static stick full deflection
    bool _usePresetAnchorPosition = false;               ///< anchor the static stick at `_presetAnchor`
    /// The static stick's fixed anchor: its anchored position, read when the bindings are made, is the
    /// anchor's screen position (lay it out in pixels from the bottom-left, e.g. on a canvas at scale 1).
    Engine::Handle<Engine::RectTransform> _presetAnchor;

    float _horizontalSwipeSensitivity = 0.7f;
    float _verticalSwipeSensitivity = 0.7f;
    float _secondHorizontalSwipeSensitivity = 0.55f;
    float _secondVerticalSwipeSensitivity = 0.55f; ///< 0: one vertical swipe per gesture
    float _swipeResetDistance = 100.0f;
    float _pointerPositionTimeAgoTime = 0.5f; ///< seconds of game time the swipe reset check looks back

    /// Restarts horizontal swipe detection from the current pointer position.
    void ResetHorizontalSwipe();
    /// Restarts vertical swipe detection from the current pointer position.
    void ResetVerticalSwipe();
    /// Ends the gesture in progress now, as if lifted where the pointer last was (OnDragEnd, then
    /// OnHoldReleased with IsPressed false, ...), and ignores the rest of it until the pointer really lifts.
    /// Nothing happens without a gesture in progress.
    void ReleaseHeldPress();

protected:
    Engine::AsyncTask<> ManagerInitialization() override;
    void OnManagerDisable() override;

public:
    /// True when the static stick is anchored at `_presetAnchor` rather than at the press point.
    bool StaticJoystickUsePresetAnchorPosition() const noexcept { return _usePresetAnchorPosition; }

private:
    /// The surface's events as every binding sees them: the same five channels, with a gesture that
    /// ReleaseHeldPress ended cut off here.
    struct Gesture
    {
        Engine::EventChannel<Engine::PointerEventData> OnPress;
        Engine::EventChannel<Engine::PointerEventData> OnRelease;
        Engine::EventChannel<Engine::PointerEventData> OnBeginDrag;
        Engine::EventChannel<Engine::PointerEventData> OnDrag;
        Engine::EventChannel<Engine::PointerEventData> OnEndDrag;
    };

    bool CheckSettings() const;
    /// Relays the surface's events into `_gesture`, noting where the gesture is.
    void BindGesture();
    void BindSwipeInput();
    void BindHoldInput();
    void BindTapInput();
    void BindJoystickInput();
    void BindPointerMovementInput();
    void BindDragDirectionalInput();
    void BindOnDragEvents();

    /// 0 inside the dead zone `min`, then rising linearly to length 1 at `max` from the anchor.
    static glm::vec2 Deflection(glm::vec2 pointer, glm::vec2 anchor, float min, float max);
    /// `distance` scaled from a 1920 × 1080 screen to the current one.
    static float ScaledToScreen(float distance);

    const Gesture& Surface() const { return _gesture; }

    // The gesture relay
    Gesture _gesture;
    bool _gestureDown = false;     ///< a press was relayed and its release not yet
    bool _gestureDragging = false; ///< ... and a drag of it began
    bool _gestureCutOff = false;   ///< ReleaseHeldPress ended it; the surface's rest of it is ignored
    Engine::PointerEventData _gestureLast;

    // Swipes
    Engine::SubscriptionBag _absenceOfPointerHorizontalMovementDisposable;
    Engine::SubscriptionBag _absenceOfPointerVerticalMovementDisposable;
    std::uint64_t _swipeGestures = 0; ///< presses seen by the swipe detection
    std::uint64_t _swipeGesture = 0;  ///< the press going on (its number), 0 between presses
    glm::vec2 _currentPointerPosition{0.0f};
    glm::vec2 _pointerPositionTimeAgo{0.0f};
    float _swipeStartPositionX = 0;
    float _swipeStartPositionY = 0;
    int _horizontalSwipesCount = 0;
    int _verticalSwipesCount = 0;
    SwipeDirection _horizontalDirection = SwipeDirection::None;
    SwipeDirection _verticalDirection = SwipeDirection::None;
    float _directionPreviousX = 0;
    float _directionPreviousY = 0;

    // Hold
    double _pressTime = 0;

    // Pointer movement
    Engine::SubscriptionBag _absenceOfPointerMovementDisposable;
    glm::vec2 _previousPointerPosition{0.0f};

    // Static joystick (distances scaled to the screen)
    float _sMin = 0;
    float _sMax = 0;
    glm::vec2 _staticAnchor{0.0f};

    // Dynamic joystick (distances scaled to the screen)
    float _dMin = 0;
    float _dMax = 0;
    float _anchorMaxDistance = 0;
    float _anchorVelocity = 0;
    glm::vec2 _dynamicAnchor{0.0f};
    glm::vec2 _dynamicPointer{0.0f};
};

} // namespace Vantor::Modules::Input
