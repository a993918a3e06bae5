// Haptics: every request is recorded with the values it played at, the record is bounded, bad values are
// refused, and a device receives what it should render.
#include "engine/platform/Haptics.h"
#include "tests/support/EngineTestSupport.h"

#include <limits>
#include <memory>

using namespace Engine;

namespace {

/// A device that remembers what it was asked to render.
class RecordingDevice final : public HapticsDevice
{
public:
    struct Call
    {
        float Duration;
        float Amplitude;
    };
    // The vector is borrowed, not owned: the device itself moves into Haptics, so a test reads the
    // calls through its own vector, which has to outlive the device.
    explicit RecordingDevice(std::vector<Call>& calls, bool renders) : _calls(calls), _renders(renders) {}
    const char* Name() const override { return "recording"; }
    // The call is stored before the answer is given, so a device that reports failure still shows
    // what it was asked for. The returned value ends up as Rendered in the request's record.
    bool Vibrate(float duration, float amplitude) override
    {
        _calls.push_back({duration, amplitude});
        return _renders;
    }

private:
    std::vector<Call>& _calls;
    bool _renders;
};

class HapticsTest : public EngineTest::EngineTestBase
{
    // The application's context starts on the null backend with an empty record, and takes whatever a
    // test switches to with it.
};

TEST_F(HapticsTest, EveryRequestIsRecordedAtTheValuesItPlaysAt)
{
    struct Case
    {
        float Duration;
        float Amplitude;
        float PlayedDuration;
        float PlayedAmplitude;
    };
    // Values inside the range play unchanged, such as 10/255. A duration of -1 plays as 0, and an
    // amplitude of 1.7 or -0.3 is brought to the nearer end of 0 to 1.
    const Case cases[] = {
        {0.01f, 10.0f / 255.0f, 0.01f, 10.0f / 255.0f},
        {0.2f, 1.0f, 0.2f, 1.0f},
        {-1.0f, 0.5f, 0.0f, 0.5f},
        {0.2f, 1.7f, 0.2f, 1.0f},
        {0.2f, -0.3f, 0.2f, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Frames between the requests let the clock move on; the strictly increasing times checked
        // at the end depend on it.
        Frames(3);
        Haptics::Vibrate(c.Duration, c.Amplitude);
        const VibrationRequest last = Haptics::Last();
        EXPECT_FLOAT_EQ(last.Duration, c.PlayedDuration) << c.Duration << " s at " << c.Amplitude;
        EXPECT_FLOAT_EQ(last.Amplitude, c.PlayedAmplitude) << c.Duration << " s at " << c.Amplitude;
        EXPECT_FALSE(last.Rendered) << "the null backend renders nothing";
        // The clock is read after the call, so this holds only while time stands still between
        // frames.
        EXPECT_DOUBLE_EQ(last.Time, Time::RealTimeSinceStartup());
    }
    const std::vector<VibrationRequest> recorded = Haptics::Recorded();
    ASSERT_EQ(recorded.size(), std::size(cases));
    EXPECT_EQ(Haptics::RequestCount(), std::size(cases));
    for (std::size_t i = 1; i < recorded.size(); ++i)
        EXPECT_GT(recorded[i].Time, recorded[i - 1].Time) << "oldest first";
}

TEST_F(HapticsTest, TheRecordKeepsTheLatestRequestsAndCountsThemAll)
{
    // With 44 requests over the capacity, those numbered 0 to 43 drop out. The oldest one kept is
    // number 44, at 0.044 s, and the newest is total - 1.
    const std::size_t total = Haptics::RecordCapacity + 44;
    for (std::size_t i = 0; i < total; ++i)
        Haptics::Vibrate(static_cast<float>(i) / 1000.0f, 1.0f);
    const std::vector<VibrationRequest> recorded = Haptics::Recorded();
    ASSERT_EQ(recorded.size(), Haptics::RecordCapacity);
    EXPECT_FLOAT_EQ(recorded.front().Duration, 44.0f / 1000.0f);
    EXPECT_FLOAT_EQ(recorded.back().Duration, static_cast<float>(total - 1) / 1000.0f);
    EXPECT_EQ(Haptics::Last(), recorded.back());
    // The count goes on past the capacity, while the record's size stops there.
    EXPECT_EQ(Haptics::RequestCount(), total);

    Haptics::ClearRecord();
    EXPECT_TRUE(Haptics::Recorded().empty());
    EXPECT_EQ(Haptics::RequestCount(), 0u);
    // With nothing recorded, Last gives a default request instead of failing.
    EXPECT_EQ(Haptics::Last(), VibrationRequest{});
}

TEST_F(HapticsTest, NonFiniteValuesAreRefusedWithAnErrorAndNotRecorded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each pair has one bad value, so both parameters are checked separately. An infinite
    // amplitude is refused, not clamped as -0.3 is.
    for (const auto& [duration, amplitude] : {std::pair{nan, 0.5f}, {0.1f, nan}, {inf, 0.5f}, {0.1f, -inf}})
        Haptics::Vibrate(duration, amplitude);
    EXPECT_EQ(Haptics::RequestCount(), 0u);
    EXPECT_EQ(Logs.Count(LogLevel::Error), 4u);
    EXPECT_TRUE(Logs.Contains("Haptics::Vibrate: duration and amplitude must be finite numbers"));
}

TEST_F(HapticsTest, ADeviceRendersOnlyRequestsThatCanBeFelt)
{
    // Declared ahead of the devices that keep a reference to it.
    std::vector<RecordingDevice::Call> calls;
    Haptics::UseDevice(std::make_unique<RecordingDevice>(calls, true));
    EXPECT_EQ(Haptics::Backend(), HapticsBackend::Custom);
    // Only this request reaches the device, with its amplitude already clamped from 2 to 1. The
    // next has no length and the last no strength; both are recorded as not rendered.
    Haptics::Vibrate(0.01f, 2.0f);
    Haptics::Vibrate(0.0f, 1.0f);
    Haptics::Vibrate(0.3f, 0.0f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FLOAT_EQ(calls[0].Duration, 0.01f);
    EXPECT_FLOAT_EQ(calls[0].Amplitude, 1.0f);
    const std::vector<VibrationRequest> recorded = Haptics::Recorded();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_TRUE(recorded[0].Rendered);
    EXPECT_FALSE(recorded[1].Rendered);
    EXPECT_FALSE(recorded[2].Rendered);

    // A device that cannot render (no motor answered) is recorded as such.
    Haptics::UseDevice(std::make_unique<RecordingDevice>(calls, false));
    Haptics::Vibrate(0.1f, 0.5f);
    EXPECT_FALSE(Haptics::Last().Rendered);
    // The second device was asked, unlike in the two skipped requests above: the call arrived and
    // only the answer was no.
    EXPECT_EQ(calls.size(), 2u);
    // Passing null takes the device out and returns to the null backend while the vector it refers
    // to still exists.
    Haptics::UseDevice(nullptr);
    EXPECT_EQ(Haptics::Backend(), HapticsBackend::Null);
}

TEST_F(HapticsTest, GameControllersWithoutAControllerStillRecordAndWarnOfNothing)
{
    // The call returns the backend actually in use, which may be Null instead of the one asked
    // for, so both are accepted. The record must work the same either way.
    const HapticsBackend backend = Haptics::UseBackend(HapticsBackend::GameController);
    EXPECT_TRUE(backend == HapticsBackend::GameController || backend == HapticsBackend::Null);
    Haptics::Vibrate(0.05f, 0.8f);
    Haptics::Vibrate(0.05f, 0.8f);
    EXPECT_EQ(Haptics::RequestCount(), 2u);
    EXPECT_FLOAT_EQ(Haptics::Last().Amplitude, 0.8f);
    EXPECT_EQ(Logs.Count(LogLevel::Warning), 0u);
    EXPECT_EQ(Logs.Count(LogLevel::Error), 0u);
}

} // namespace
