/*
 * Turns the press, drag and release events of one pointer surface into swipes, taps, holds, two
 * joysticks, pointer movement and drag events. ManagerInitialization checks the settings, then
 * BindGesture relays the surface's events through _gesture, and the other Bind methods subscribe
 * to the Gesture that Surface() returns. The relay lets ReleaseHeldPress end a gesture early and
 * keep back the rest of the real one. Joystick distances are scaled to the screen once, while
 * binding; swipe thresholds are worked out on each drag. Subscriptions live in
 * LifetimeDisposables, except the linger checks and the movement timer, whose own bags
 * OnManagerDisable clears.
 */
#include "framework/modules/input/MInput.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/platform/Screen.h"
#include "engine/reactive/Ticks.h"
#include "engine/reactive/Timers.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Vantor::Modules::Input {
namespace {

/// One axis of swipe detection: fires when the pointer has covered `threshold` from the swipe's start,
/// towards `positive` or `negative`, and starts the next swipe of the gesture there.
void DetectSwipe(float position, float threshold, float& start, int& count,
                 const Engine::EventChannel<>& positive, const Engine::EventChannel<>& negative)
{
    // With a threshold of 100 and a start of 200, a pointer at 310 fires `positive` and the start
    // becomes 310. The overshoot of 10 is not carried over, and one call fires at most once,
    // however far the pointer jumped.
    if (std::abs(position - start) < threshold)
        return;
    if (position > start)
        positive.Fire();
    else
        negative.Fire();
    // The caller picks the next threshold by this count: zero selects the first swipe's
    // sensitivity, anything else the follow-up one.
    ++count;
    start = position;
}

} // namespace

namespace {

/// The pixel count the joystick distances are configured for (1920 × 1080).
constexpr double kReferencePixelCount = 2073600.0;
/// How long CurrentPointerMovement keeps the last drag step when the pointer stops moving.
constexpr double kPointerMovementHoldSeconds = 0.01;

} // namespace

Engine::AsyncTask<> MInput::ManagerInitialization()
{
    // Both checks come before any binding, so an aborted registration leaves no subscriptions
    // behind. The binding code relies on this: BindGesture dereferences _inputImage without
    // testing it again.
    if (!_inputImage)
    {
        LogError("Input image is not stated");
        AbortRegistration();
        co_return;
    }
    if (!CheckSettings())
    {
        AbortRegistration();
        co_return;
    }
    BindGesture();
    BindSwipeInput();
    BindHoldInput();
    BindTapInput();
    BindJoystickInput();
    BindPointerMovementInput();
    BindDragDirectionalInput();
    BindOnDragEvents();
    co_return;
}

void MInput::OnManagerDisable()
{
    // The flags are dropped without firing an end of drag or a release; code that needs those
    // events has to call ReleaseHeldPress while the manager is still bound.
    _gestureDown = false;
    _gestureDragging = false;
    _gestureCutOff = false;
    // These bags are separate from LifetimeDisposables, so they must be emptied here, or the frame
    // checks and a pending movement timer would go on running.
    _absenceOfPointerHorizontalMovementDisposable.Clear();
    _absenceOfPointerVerticalMovementDisposable.Clear();
    _absenceOfPointerMovementDisposable.Clear();
}

bool MInput::CheckSettings() const
{
    // Failures are collected instead of returned at once, so one run logs each bad setting.
    bool ok = true;
    const auto nonNegative = [&](const char* name, float value) {
        // The negated comparison also catches NaN, for which `value >= 0` is false; isfinite then
        // rules out positive infinity.
        if (!(value >= 0.0f) || !std::isfinite(value))
        {
            LogError(std::string(name) + " must be a finite number of at least 0, got " +
                     std::to_string(value));
            ok = false;
        }
    };
    const auto fraction = [&](const char* name, float value) {
        // Written as a negation so that NaN, which fails both comparisons, is reported too.
        if (!(value >= 0.0f && value <= 1.0f))
        {
            LogError(std::string(name) + " must lie between 0 and 1, got " + std::to_string(value));
            ok = false;
        }
    };
    nonNegative("_dJoystickMinInputDistanceFromAnchor", _dJoystickMinInputDistanceFromAnchor);
    nonNegative("_dJoystickMaxInputDistanceFromAnchor", _dJoystickMaxInputDistanceFromAnchor);
    nonNegative("_anchorPointMaxDistance", _anchorPointMaxDistance);
    nonNegative("_anchorPointVelocity", _anchorPointVelocity);
    nonNegative("_sJoystickMinInputDistanceFromAnchor", _sJoystickMinInputDistanceFromAnchor);
    nonNegative("_sJoystickMaxInputDistanceFromAnchor", _sJoystickMaxInputDistanceFromAnchor);
    nonNegative("_swipeResetDistance", _swipeResetDistance);
    nonNegative("_pointerPositionTimeAgoTime", _pointerPositionTimeAgoTime);
    fraction("_horizontalSwipeSensitivity", _horizontalSwipeSensitivity);
    fraction("_verticalSwipeSensitivity", _verticalSwipeSensitivity);
    fraction("_secondHorizontalSwipeSensitivity", _secondHorizontalSwipeSensitivity);
    fraction("_secondVerticalSwipeSensitivity", _secondVerticalSwipeSensitivity);
    // The preset anchor is needed only in preset mode; otherwise the static joystick takes its
    // anchor from the press.
    if (_usePresetAnchorPosition && !_presetAnchor)
    {
        LogError("_presetAnchor is not stated");
        ok = false;
    }
    return ok;
}

float MInput::ScaledToScreen(float distance)
{
    // The scale is the ratio of pixel counts, not of widths. A distance of 100 stays 100 at 1920 ×
    // 1080 but becomes 400 at 3840 × 2160, where each side is only doubled. The product is taken
    // in double to keep large pixel counts exact.
    const double pixels =
        static_cast<double>(Engine::Screen::Width()) * static_cast<double>(Engine::Screen::Height());
    return static_cast<float>(static_cast<double>(distance) / kReferencePixelCount * pixels);
}

glm::vec2 MInput::Deflection(glm::vec2 pointer, glm::vec2 anchor, float min, float max)
{
    // Returns a direction whose length grows from 0 at `min` to 1 at `max`. With min 20 and max
    // 120, a pointer 70 pixels right of the anchor gives (70 - 20) / 100, so the result is (0.5,
    // 0).
    const glm::vec2 offset = pointer - anchor;
    const float distance = glm::length(offset);
    // The test for exactly 0 matters when `min` is 0: the division by `distance` below would
    // otherwise yield NaN.
    if (distance < min || distance == 0.0f)
        return glm::vec2(0.0f);
    // A full-deflection distance at or inside the dead zone leaves no ramp: anything outside is full.
    const float range = max - min;
    const float amount = range > 0.0f ? std::clamp((distance - min) / range, 0.0f, 1.0f) : 1.0f;
    return offset / distance * amount;
}

void MInput::ResetHorizontalSwipe()
{
    // A count of zero makes the next swipe on this axis a first swipe again, measured with
    // _horizontalSwipeSensitivity from the pointer's current position.
    _horizontalSwipesCount = 0;
    _horizontalDirection = SwipeDirection::None;
    _swipeStartPositionX = _currentPointerPosition.x;
}

void MInput::ResetVerticalSwipe()
{
    _verticalSwipesCount = 0;
    _verticalDirection = SwipeDirection::None;
    _swipeStartPositionY = _currentPointerPosition.y;
}

void MInput::BindGesture()
{
    // Binding starts with no gesture in progress, so flags left from an earlier binding cannot
    // make ReleaseHeldPress fire for a press that is gone.
    _gestureDown = false;
    _gestureDragging = false;
    _gestureCutOff = false;
    Engine::PointerSurface& surface = *_inputImage;
    surface.OnPress
        .Subscribe([this](const Engine::PointerEventData& e) {
            _gestureDown = true;
            _gestureDragging = false;
            _gestureCutOff = false;
            // The latest event is kept because ReleaseHeldPress has no event of its own and builds
            // its closing ones from this.
            _gestureLast = e;
            _gesture.OnPress.Fire(e);
        })
        .AddTo(LifetimeDisposables);
    surface.OnBeginDrag
        .Subscribe([this](const Engine::PointerEventData& e) {
            // After a cut-off the listeners have already been told that the gesture ended, so the
            // real finger's later drag events are withheld until the next press.
            if (_gestureCutOff)
                return;
            _gestureDragging = true;
            _gestureLast = e;
            _gesture.OnBeginDrag.Fire(e);
        })
        .AddTo(LifetimeDisposables);
    surface.OnDrag
        .Subscribe([this](const Engine::PointerEventData& e) {
            if (_gestureCutOff)
                return;
            _gestureLast = e;
            _gesture.OnDrag.Fire(e);
        })
        .AddTo(LifetimeDisposables);
    surface.OnEndDrag
        .Subscribe([this](const Engine::PointerEventData& e) {
            if (_gestureCutOff)
                return;
            _gestureDragging = false;
            _gestureLast = e;
            _gesture.OnEndDrag.Fire(e);
        })
        .AddTo(LifetimeDisposables);
    surface.OnRelease
        .Subscribe([this](const Engine::PointerEventData& e) {
            // The flag is copied before it is cleared: a cut-off gesture must not deliver a second
            // release, yet the state has to be ready for the next press.
            const bool cutOff = _gestureCutOff;
            _gestureDown = false;
            _gestureCutOff = false;
            if (cutOff)
                return;
            _gestureLast = e;
            _gesture.OnRelease.Fire(e);
        })
        .AddTo(LifetimeDisposables);
}

void MInput::ReleaseHeldPress()
{
    // Does nothing without a held press, or when this one has already been cut off, so repeated
    // calls fire one release.
    if (!_gestureDown || _gestureCutOff)
        return;
    // Set before the events are fired, so a listener that calls back into this method returns at
    // the check above.
    _gestureCutOff = true;
    Engine::PointerEventData end = _gestureLast;
    // The pointer has not moved since its last event, so the closing events keep its position but
    // carry no movement.
    end.Delta = glm::vec2(0.0f);
    if (_gestureDragging)
    {
        // The drag is ended before the release, the order in which the joystick and drag listeners
        // expect a gesture to close.
        _gestureDragging = false;
        _gesture.OnEndDrag.Fire(end);
    }
    _gesture.OnRelease.Fire(end);
}

void MInput::BindSwipeInput()
{
    _absenceOfPointerHorizontalMovementDisposable.Clear();
    _absenceOfPointerVerticalMovementDisposable.Clear();
    // Zero means that no gesture is going on; presses hand out ids from 1 upwards.
    _swipeGesture = 0;
    const Gesture& surface = Surface();

    // Direction tracking: a reversal on an axis restarts that axis from the last position. A step that
    // does not move along an axis counts as moving left (or down), like any step without a positive delta.
    surface.OnDrag
        .Subscribe([this](const Engine::PointerEventData& e) {
            const float x = e.Position.x;
            // While the direction is Right, a step from x = 500 to 480 meets the second condition,
            // so the swipe count and start are reset before the direction turns Left. A step with
            // unchanged x meets neither.
            if ((x > _directionPreviousX && _horizontalDirection != SwipeDirection::Right) ||
                (x < _directionPreviousX && _horizontalDirection != SwipeDirection::Left))
                ResetHorizontalSwipe();
            _horizontalDirection = e.Delta.x > 0.0f ? SwipeDirection::Right : SwipeDirection::Left;
            _directionPreviousX = x;

            const float y = e.Position.y;
            if ((y > _directionPreviousY && _verticalDirection != SwipeDirection::Up) ||
                (y < _directionPreviousY && _verticalDirection != SwipeDirection::Down))
                ResetVerticalSwipe();
            _verticalDirection = e.Delta.y > 0.0f ? SwipeDirection::Up : SwipeDirection::Down;
            _directionPreviousY = y;
        })
        .AddTo(LifetimeDisposables);

    // Look-back: where the pointer was `_pointerPositionTimeAgoTime` seconds ago.
    surface.OnDrag.AsStream()
        .Select([](const Engine::PointerEventData& e) { return e.Position; })
        .Delay(_pointerPositionTimeAgoTime)
        .Subscribe([this](const glm::vec2& p) { _pointerPositionTimeAgo = p; })
        .AddTo(LifetimeDisposables);

    // Detection.
    surface.OnDrag
        .Subscribe([this](const Engine::PointerEventData& e) {
            _currentPointerPosition = e.Position;
            const float width = static_cast<float>(Engine::Screen::Width());

            const float x = e.Position.x;
            const float hSensitivity =
                _horizontalSwipesCount == 0 ? _horizontalSwipeSensitivity : _secondHorizontalSwipeSensitivity;
            // A higher sensitivity shortens the distance needed: 0.9 on a screen 1000 pixels wide
            // asks for about 100 pixels, and 0 asks for the full width.
            const float hThreshold = (1.0f - hSensitivity) * width;
            DetectSwipe(x, hThreshold, _swipeStartPositionX, _horizontalSwipesCount, OnSwipeRight,
                        OnSwipeLeft);

            const float y = e.Position.y;
            // Vertical thresholds are fractions of the screen's width as well, so equal
            // sensitivities need equal finger travel on both axes. The height applies only to
            // follow-up swipes whose second sensitivity is 0: on a 1000 × 2000 screen these need
            // 2000 pixels.
            float vThreshold = static_cast<float>(Engine::Screen::Height());
            if (_verticalSwipesCount == 0)
                vThreshold = (1.0f - _verticalSwipeSensitivity) * width;
            else if (_secondVerticalSwipeSensitivity != 0.0f)
                vThreshold = (1.0f - _secondVerticalSwipeSensitivity) * width;
            DetectSwipe(y, vThreshold, _swipeStartPositionY, _verticalSwipesCount, OnSwipeUp, OnSwipeDown);
        })
        .AddTo(LifetimeDisposables);

    // Press: a new gesture.
    surface.OnPress
        .Subscribe([this](const Engine::PointerEventData& e) {
            _currentPointerPosition = e.Position;
            // The look-back stream is delayed, so until it delivers a position of this gesture the
            // press position stands in for it.
            _pointerPositionTimeAgo = e.Position;
            _horizontalSwipesCount = 0;
            _verticalSwipesCount = 0;
            _swipeStartPositionX = e.Position.x;
            _swipeStartPositionY = e.Position.y;

            // The counter is never set back on release, unlike _swipeGesture. If gesture 1 ends
            // and gesture 2 begins within the delay, a pending check carrying 1 no longer matches.
            _swipeGesture = ++_swipeGestures; // delayed checks of earlier gestures are dropped
        })
        .AddTo(LifetimeDisposables);

    // The checks that restart an axis once the pointer lingers: every frame of a gesture, looked at
    // `_pointerPositionTimeAgoTime` later if the gesture still goes on. One chain per axis for the whole
    // binding (not one per press), so presses allocate nothing.
    const auto lingered = [this](Engine::SubscriptionBag& bag, auto reset) {
        // The id is read when the frame enters the chain and compared after the delay. Reading it
        // only at the end would let a frame from an old gesture reset a new one.
        Engine::Ticks::EveryFrame()
            .AsStream()
            .Where([this](const Engine::Unit&) { return _swipeGesture != 0; })
            .Select([this](const Engine::Unit&) { return _swipeGesture; })
            .Delay(_pointerPositionTimeAgoTime)
            .Subscribe([this, reset](std::uint64_t gesture) {
                if (gesture == _swipeGesture)
                    reset();
            })
            .AddTo(bag);
    };
    lingered(_absenceOfPointerHorizontalMovementDisposable, [this] {
        // With a reset distance of 5, a pointer at 300 that was at 298 earlier has lingered, and
        // the axis restarts. The comparison is strict, so a reset distance of 0 turns this restart
        // off.
        if (std::abs(_currentPointerPosition.x - _pointerPositionTimeAgo.x) < _swipeResetDistance)
            ResetHorizontalSwipe();
    });
    lingered(_absenceOfPointerVerticalMovementDisposable, [this] {
        if (std::abs(_currentPointerPosition.y - _pointerPositionTimeAgo.y) < _swipeResetDistance)
            ResetVerticalSwipe();
    });

    surface.OnRelease
        .Subscribe([this](const Engine::PointerEventData& e) {
            _currentPointerPosition = e.Position;
            // Checks still in the delay carry a non-zero id, so none of them matches after this.
            _swipeGesture = 0;
        })
        .AddTo(LifetimeDisposables);
}

void MInput::BindHoldInput()
{
    const Gesture& surface = Surface();
    surface.OnPress
        .Subscribe([this] {
            // OnHoldStarted is fired before IsPressed turns true, and OnHoldReleased before it
            // turns false; swapping these lines changes the order in which listeners learn of the
            // two.
            OnHoldStarted.Fire();
            IsPressed = true;
            _pressTime = Engine::Time::Now();
        })
        .AddTo(LifetimeDisposables);
    surface.OnRelease
        .Subscribe([this] {
            OnHoldReleased.Fire(static_cast<float>(Engine::Time::Now() - _pressTime));
            IsPressed = false;
        })
        .AddTo(LifetimeDisposables);
}

void MInput::BindTapInput()
{
    Surface()
        .OnPress
        .Subscribe([this](const Engine::PointerEventData& e) {
            // A tap is reported on the press itself, without waiting for a release, so the start
            // of a drag or a hold counts as a tap too.
            OnTap.Fire();
            OnTapWithPosition.Fire(e.Position);
            // Integer division rounds the middle down: at a width of 1081 the border is 540. A
            // press exactly on it counts as left.
            if (e.Position.x > static_cast<float>(Engine::Screen::Width() / 2))
                OnRightTap.Fire();
            else
                OnLeftTap.Fire();
        })
        .AddTo(LifetimeDisposables);
}

void MInput::BindJoystickInput()
{
    // Scaled here and then kept, so a later change of screen size takes effect only when the
    // manager binds again.
    _sMin = ScaledToScreen(_sJoystickMinInputDistanceFromAnchor);
    _sMax = ScaledToScreen(_sJoystickMaxInputDistanceFromAnchor);
    // A configured maximum of 0 becomes one pixel; with a minimum of 0 as well, full deflection is
    // reached one pixel from the anchor.
    if (_sMax == 0.0f)
        _sMax = 1.0f;

    StaticJoystickInputActive = false;
    _staticAnchor = glm::vec2(0.0f);
    const Gesture& surface = Surface();

    if (_usePresetAnchorPosition)
    {
        // The anchor's position is read once, at binding; moving _presetAnchor later does not move
        // the joystick.
        _staticAnchor = _presetAnchor ? _presetAnchor->AnchoredPosition() : glm::vec2(0.0f);
        StaticJoystickInputStartPoint = _staticAnchor;
        surface.OnPress
            .Subscribe([this](const Engine::PointerEventData& e) {
                // With a fixed anchor the press itself can be off-centre, so it already sets a
                // deflection. This is done before the joystick is marked active, so whoever reacts
                // to the flag finds the new value.
                CurrentStaticJoystickInput = Deflection(e.Position, _staticAnchor, _sMin, _sMax);
                StaticJoystickInputActive = true;
            })
            .AddTo(LifetimeDisposables);
        // Only the flag is lowered; CurrentStaticJoystickInput keeps its last deflection, so
        // readers have to look at the flag as well.
        surface.OnRelease.Subscribe([this] { StaticJoystickInputActive = false; }).AddTo(LifetimeDisposables);
    }
    else
    {
        surface.OnPress
            .Subscribe([this](const Engine::PointerEventData& e) {
                // Here the press defines the centre, so there is no deflection yet and the
                // joystick becomes active only when a drag begins.
                _staticAnchor = e.Position;
                StaticJoystickInputStartPoint = _staticAnchor;
            })
            .AddTo(LifetimeDisposables);
        surface.OnBeginDrag.Subscribe([this] { StaticJoystickInputActive = true; })
            .AddTo(LifetimeDisposables);
        surface.OnEndDrag.Subscribe([this] { StaticJoystickInputActive = false; }).AddTo(LifetimeDisposables);
    }

    surface.OnDrag
        .Subscribe([this](const Engine::PointerEventData& e) {
            CurrentStaticJoystickInput = Deflection(e.Position, _staticAnchor, _sMin, _sMax);
        })
        .AddTo(LifetimeDisposables);
}

void MInput::BindPointerMovementInput()
{
    const Gesture& surface = Surface();
    // Gives the first drag step its starting point: a press at (100, 100) followed by a drag to
    // (110, 100) yields (10, 0), not a jump from the previous gesture's end.
    surface.OnPress
        .Subscribe([this](const Engine::PointerEventData& e) { _previousPointerPosition = e.Position; })
        .AddTo(LifetimeDisposables);
    surface.OnDrag
        .Subscribe([this](const Engine::PointerEventData& e) {
            CurrentPointerMovement = e.Position - _previousPointerPosition;
            _previousPointerPosition = e.Position;
            // Real time: at time scale 0 a game-time timer would never fire and the last step would be
            // reported for as long as the game stays paused.
            _absenceOfPointerMovementDisposable.Clear();
            // The earlier timer was cleared just above, so at most one is pending, and it zeroes
            // the movement only when no further drag arrives in time.
            Engine::Timers::Timer(kPointerMovementHoldSeconds, Engine::TimeKind::Real)
                .Subscribe([this] { CurrentPointerMovement = glm::vec2(0.0f); })
                .AddTo(_absenceOfPointerMovementDisposable);
        })
        .AddTo(LifetimeDisposables);
    // A release ends the movement at once, without waiting for the timer.
    surface.OnRelease.Subscribe([this] { CurrentPointerMovement = glm::vec2(0.0f); })
        .AddTo(LifetimeDisposables);
}

void MInput::BindDragDirectionalInput()
{
    // Both the leash length and the smooth step are scaled by pixel count, like the dead zone and
    // the full-deflection distance.
    _anchorMaxDistance = ScaledToScreen(_anchorPointMaxDistance);
    _anchorVelocity = ScaledToScreen(_anchorPointVelocity);
    _dMin = ScaledToScreen(_dJoystickMinInputDistanceFromAnchor);
    _dMax = ScaledToScreen(_dJoystickMaxInputDistanceFromAnchor);
    if (_dMax == 0.0f)
        _dMax = 1.0f;

    DynamicJoystickInputActive = false;
    _dynamicAnchor = glm::vec2(0.0f);
    _dynamicPointer = glm::vec2(0.0f);
    const Gesture& surface = Surface();

    surface.OnPress
        .Subscribe([this](const Engine::PointerEventData& e) {
            _dynamicAnchor = e.Position;
            DynamicJoystickInputStartPoint = _dynamicAnchor;
        })
        .AddTo(LifetimeDisposables);

    surface.OnDrag
        .Subscribe([this](const Engine::PointerEventData& e) {
            _dynamicPointer = e.Position;
            // An anchor left too far behind jumps to half the allowed distance from the pointer.
            // With a limit of 100, an anchor at (0, 0) and a pointer at (120, 0), it lands at (70,
            // 0). The limit is never negative, so passing this test means the two points differ
            // and normalize has a non-zero vector to work on.
            if (!_useSmoothAnchorMovement &&
                glm::distance(_dynamicAnchor, _dynamicPointer) > _anchorMaxDistance)
                _dynamicAnchor = _dynamicPointer +
                                 glm::normalize(_dynamicAnchor - _dynamicPointer) * _anchorMaxDistance * 0.5f;
            DynamicJoystickInputStartPoint = _dynamicAnchor;
            if (glm::distance(_dynamicAnchor, _dynamicPointer) < _dMin)
                CurrentDynamicJoystickInput = glm::vec2(0.0f);
            else
                CurrentDynamicJoystickInput = Deflection(_dynamicPointer, _dynamicAnchor, _dMin, _dMax);
        })
        .AddTo(LifetimeDisposables);

    if (_useSmoothAnchorMovement)
        Engine::Ticks::EveryFrame()
            .Subscribe([this] {
                // Between gestures _dynamicPointer still holds the last drag position, so without
                // this check the anchor would go on creeping towards it.
                if (!DynamicJoystickInputActive.Value())
                    return;
                if (glm::distance(_dynamicAnchor, _dynamicPointer) > _anchorMaxDistance)
                {
                    // The vector points from the pointer to the anchor, so subtracting it brings
                    // the anchor closer. The step is a fixed distance per frame: with a velocity
                    // of 5 and the pointer far to the right, an anchor at (0, 0) moves to (5, 0).
                    // The deflection itself is recomputed on the next drag event.
                    _dynamicAnchor -= glm::normalize(_dynamicAnchor - _dynamicPointer) * _anchorVelocity;
                    DynamicJoystickInputStartPoint = _dynamicAnchor;
                }
            })
            .AddTo(LifetimeDisposables);

    // Unlike the static joystick, this one returns its value to zero when the drag ends. The
    // subscription precedes the one that lowers the active flag.
    surface.OnEndDrag.Subscribe([this] { CurrentDynamicJoystickInput = glm::vec2(0.0f); })
        .AddTo(LifetimeDisposables);
    surface.OnBeginDrag.Subscribe([this] { DynamicJoystickInputActive = true; }).AddTo(LifetimeDisposables);
    surface.OnEndDrag.Subscribe([this] { DynamicJoystickInputActive = false; }).AddTo(LifetimeDisposables);
}

void MInput::BindOnDragEvents()
{
    // Passes on positions only; listeners that need the delta or other event data have to use the
    // gesture's own channels.
    const Gesture& surface = Surface();
    surface.OnBeginDrag.Subscribe([this](const Engine::PointerEventData& e) { OnDragBegin.Fire(e.Position); })
        .AddTo(LifetimeDisposables);
    surface.OnDrag.Subscribe([this](const Engine::PointerEventData& e) { OnDrag.Fire(e.Position); })
        .AddTo(LifetimeDisposables);
    surface.OnEndDrag.Subscribe([this](const Engine::PointerEventData& e) { OnDragEnd.Fire(e.Position); })
        .AddTo(LifetimeDisposables);
}

} // namespace Vantor::Modules::Input

using Vantor::Modules::Input::MInput;
// The distances registered here are the configured ones, for the reference screen. Their scaled
// counterparts, such as _sMax and _anchorVelocity, are left out because binding derives them
// afresh.
ENGINE_REGISTER_TYPE(
    Vantor::Modules::Input::MInput, Engine::Behaviour,
    ENGINE_FIELD(_inputImage) ENGINE_FIELD(_dJoystickMinInputDistanceFromAnchor)
        ENGINE_FIELD(_dJoystickMaxInputDistanceFromAnchor) ENGINE_FIELD(_anchorPointMaxDistance)
            ENGINE_FIELD(_useSmoothAnchorMovement) ENGINE_FIELD(_anchorPointVelocity)
                ENGINE_FIELD(_sJoystickMinInputDistanceFromAnchor)
                    ENGINE_FIELD(_sJoystickMaxInputDistanceFromAnchor) ENGINE_FIELD(_usePresetAnchorPosition)
                        ENGINE_FIELD(_presetAnchor) ENGINE_FIELD(_horizontalSwipeSensitivity)
                            ENGINE_FIELD(_verticalSwipeSensitivity)
                                ENGINE_FIELD(_secondHorizontalSwipeSensitivity)
                                    ENGINE_FIELD(_secondVerticalSwipeSensitivity)
                                        ENGINE_FIELD(_swipeResetDistance)
                                            ENGINE_FIELD(_pointerPositionTimeAgoTime))
