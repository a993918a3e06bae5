// DataManager: reading, writing and binding values in the player's store (a real database file), the stored
// encodings of booleans, serialisable objects and date-times, and resetting.
#include "framework/modules/data/DataManager.h"
#include "tests/support/EngineTestSupport.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

using namespace Engine;
using namespace Vantor::Core::ManagersCore;
using Vantor::Modules::Data::DataManager;
using Vantor::Modules::Data::DateTime;
namespace fs = std::filesystem;

namespace Vantor::Modules::Data {
// GoogleTest finds this overload through argument-dependent lookup, so it has to stay in the
// namespace of DateTime. It prints the kind beside the ticks because two values can share their
// ticks and still differ, which a failure message must show.
void PrintTo(const DateTime& value, std::ostream* os)
{
    *os << "DateTime(" << value.Ticks() << ", kind " << static_cast<int>(value.GetKind()) << ")";
}
} // namespace Vantor::Modules::Data

namespace DataManagerTests {

struct Progress
{
    std::string Name;
    int Stars = 0;
    bool operator==(const Progress&) const = default;
    // Generates the JSON conversions with the member names as keys. Reading throws when a key is
    // missing or holds another type, which the "fields of other types" case relies on.
    NLOHMANN_DEFINE_TYPE_INTRUSIVE(Progress, Name, Stars)
};

// Ticks are 100 ns steps from 0001-01-01: 730119 days of 864000000000 ticks give this number.
const DateTime kDefaultWhen(630822816000000000, DateTime::Kind::Utc); // 2000-01-01 00:00 UTC

// A manager with one bound value of each supported kind. The initial values differ from the
// defaults given when binding (Count starts at 0 and is bound with 5), so a test can tell a
// binding that ran from one that did not. The using-declarations make the helpers callable from
// the tests.
class MProbe : public DataManager<MProbe>
{
public:
    Engine::ObservableValue<bool> Flag{false};
    Engine::ObservableValue<int> Count{0};
    Engine::ObservableValue<float> Volume{0.0f};
    Engine::ObservableValue<std::string> Name;
    Engine::ObservableValue<DateTime> When;

    using DataManager::GetDateTimeFromPrefs;
    using DataManager::GetSerializedFromPrefs;
    using DataManager::SetDateTimeToPrefs;
    using DataManager::SetSerializableToPrefs;

protected:
    // Awaits nothing, so the five bindings are made in one uninterrupted run, before the task
    // reports completion.
    AsyncTask<> ManagerInitialization() override
    {
        BindBoolRP(Flag, "Flag", true, false);
        BindIntRP(Count, "Count", 5, false);
        BindFloatRP(Volume, "Volume", 0.5f, true);
        BindStringRP(Name, "Name", "anon", false);
        BindDateTimeRP(When, "When", kDefaultWhen, false);
        co_return;
    }
};

} // namespace DataManagerTests

using namespace DataManagerTests;

namespace {

/// An application whose store is a database file in a fresh directory.
class DataManagerTest : public ::testing::Test
{
protected:
    DataManagerTest()
    {
        // Together with the process id this gives each test its own directory, also when several
        // test processes run at once.
        static int counter = 0;
        Dir = fs::temp_directory_path() /
              ("twirlo-dm-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        // Process ids are reused, so a directory left by an earlier run that crashed could have
        // the same name and bring old entries into the test.
        fs::remove_all(Dir);
        ApplicationDef def;
        def.AssetsRoot = "no-assets-for-this-test";
        def.DataDir = Dir;
        App = std::make_unique<Application>(def);
    }
    ~DataManagerTest() override
    {
        // The application holds the database file in Dir, so it must go before the directory is
        // removed.
        App.reset();
        fs::remove_all(Dir);
    }

    KeyValueStore& Store() { return App->Store(); }

    // Starts the manager and waits, for at most 1.0 second, until it can be resolved. Entries that
    // a binding should load must be in the store before this call. The check is an EXPECT because
    // an ASSERT cannot be used in a function that returns a value.
    MProbe& Start()
    {
        auto& probe = App->GetWorld().CreateObject("data").AddBehaviour<MProbe>();
        EXPECT_TRUE(App->RunUntil([] { return Managers::Resolve<MProbe>() != nullptr; }, 1.0));
        return probe;
    }

    EngineTest::LogRecorder Logs;
    fs::path Dir;
    std::unique_ptr<Application> App;
};

/// The local time zone set to a fixed offset while alive.
class ScopedTimeZone
{
public:
    // Changes the environment of the whole process, so conversions made anywhere in it follow the
    // new zone until the destructor runs. tzset makes the C library take up the changed variable.
    explicit ScopedTimeZone(const char* tz)
    {
        // The text is copied because the pointer from getenv may become invalid once setenv
        // replaces the variable.
        if (const char* old = std::getenv("TZ"))
            _old = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (_old)
            ::setenv("TZ", _old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all. The destructor then removes the variable, since an empty
    // TZ is not the same as none.
    std::optional<std::string> _old;
};

// POSIX counts the offset from local time to UTC, so a zone three hours ahead is written with
// minus three.
constexpr const char* kPlusThreeHours = "<+03>-3"; // POSIX form of UTC+03:00, no daylight saving

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Binding

TEST_F(DataManagerTest, BindingLoadsEachValueAndWritesItBackInItsEncoding)
{
    // The entries are written before Start so that the bindings meet them. Count gets none and
    // must take its default, 5.
    Store().SetInt("Flag", 2); // any non-zero integer reads as true
    Store().SetFloat("Volume", 0.25);
    Store().SetInt("Name", 5);       // another kind: reads as absent
    Store().SetString("When", "-1"); // the marker of no date-time
    auto& probe = Start();

    EXPECT_TRUE(probe.Flag.Value());
    EXPECT_EQ(probe.Count.Value(), 5);
    // 0.25 has an exact form in both float and double, so plain equality holds after the
    // conversion.
    EXPECT_EQ(probe.Volume.Value(), 0.25f);
    EXPECT_EQ(probe.Name.Value(), "anon");
    EXPECT_EQ(probe.When.Value(), kDefaultWhen);

    // What binding leaves in the store: Flag goes from 2 to 1, the integer under Name becomes
    // text, and the "-1" under When becomes the packed default, 630822816000000000 + 2^62 =
    // 5242508834427387904.
    const std::pair<const char*, KeyValueStore::Value> stored[] = {
        {"Flag", std::int64_t{1}},
        {"Count", std::int64_t{5}},
        {"Volume", 0.25},
        {"Name", std::string("anon")},
        {"When", std::string("5242508834427387904")},
    };
    for (const auto& [key, value] : stored)
    {
        SCOPED_TRACE(key);
        ASSERT_TRUE(Store().HasKey(key));
        // The fallbacks (-7, -7.0 and "?") differ from the expected values, so an entry of the
        // wrong kind fails here although HasKey found it.
        if (const auto* i = std::get_if<std::int64_t>(&value))
            EXPECT_EQ(Store().GetInt(key, -7), *i);
        else if (const auto* f = std::get_if<double>(&value))
            EXPECT_EQ(Store().GetFloat(key, -7.0), *f);
        else
            EXPECT_EQ(Store().GetString(key, "?"), std::get<std::string>(value));
    }
    // Neither the entry of another kind nor the "-1" marker counts as an error.
    EXPECT_EQ(Logs.Count(LogLevel::Error), 0u);
}

TEST_F(DataManagerTest, OnlyChangesAreWrittenAndOnlyWhileTheManagerIsEnabled)
{
    auto& probe = Start();
    // Removed behind the manager's back, so a later write of Count shows up as the key coming
    // back.
    Store().DeleteKey("Count");
    probe.Count = 5; // the value it holds: nothing is written
    EXPECT_FALSE(Store().HasKey("Count"));
    probe.Count = 6;
    EXPECT_EQ(Store().GetInt("Count"), 6);
    probe.Flag = false;
    EXPECT_EQ(Store().KindOf("Flag"), KeyValueKind::Integer);
    // The fallback 9 proves that the 0 was really stored as the encoding of false.
    EXPECT_EQ(Store().GetInt("Flag", 9), 0);

    probe.SetEnabled(false);
    probe.Count = 7;
    // The value in memory has moved on to 7, but the disabled manager leaves the 6 from the last
    // write in place.
    EXPECT_EQ(Store().GetInt("Count"), 6);
}

TEST_F(DataManagerTest, ResetDataEmptiesTheStoreKeepsTheValuesAndTheNextChangeWritesOnlyItsKey)
{
    auto& probe = Start();
    probe.Count = 9;
    // No binding knows this key, so its removal shows that the reset covers the whole store and
    // not just the bound entries.
    Store().SetString("Unbound", "x");

    probe.ResetData();
    for (const char* key : {"Flag", "Count", "Volume", "Name", "When", "Unbound"})
        EXPECT_FALSE(Store().HasKey(key)) << key;
    EXPECT_EQ(probe.Count.Value(), 9);
    EXPECT_TRUE(probe.Flag.Value());

    probe.Name = "Bo";
    EXPECT_EQ(Store().GetString("Name"), "Bo");
    for (const char* key : {"Flag", "Count", "Volume", "When"})
        EXPECT_FALSE(Store().HasKey(key)) << key;

    // What was reset stays reset in the file: a restart reads the defaults again.
    App.reset();
    // The first application is closed before this one opens the same directory, so what is read
    // below came from the file. No manager is started here, as its bindings would write Count
    // again.
    ApplicationDef def;
    def.AssetsRoot = "no-assets-for-this-test";
    def.DataDir = Dir;
    App = std::make_unique<Application>(def);
    EXPECT_EQ(Store().GetString("Name"), "Bo");
    EXPECT_FALSE(Store().HasKey("Count"));
}

// ---------------------------------------------------------------------------------------------------------
// Serialisable objects

TEST_F(DataManagerTest, SerializedEntriesReadAsObjectsOrTheDefaultWithAnExactError)
{
    auto& probe = Start();
    const Progress fallback{"none", -1};
    struct Case
    {
        const char* Name;
        std::function<void(KeyValueStore&)> Prepare;
        // The absent case names the fallback explicitly instead of leaving this empty: it gives
        // the same result as a failed read but must log nothing.
        std::optional<Progress> Expected; // nothing: the default, with the error logged
    };
    const Case cases[] = {
        {"absent", [](KeyValueStore&) {}, fallback},
        {"an object", [](KeyValueStore& s) { s.SetString("P", R"({"Name":"Ann","Stars":3})"); },
         Progress{"Ann", 3}},
        {"empty text", [](KeyValueStore& s) { s.SetString("P", ""); }, std::nullopt},
        {"not JSON", [](KeyValueStore& s) { s.SetString("P", "{Name: Ann"); }, std::nullopt},
        {"not an object", [](KeyValueStore& s) { s.SetString("P", "[1, 2]"); }, std::nullopt},
        {"fields of other types", [](KeyValueStore& s) { s.SetString("P", R"({"Name":5,"Stars":"x"})"); },
         std::nullopt},
        {"an integer entry", [](KeyValueStore& s) { s.SetInt("P", 3); }, std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Without this the entry of the previous case would still be there.
        Store().DeleteKey("P");
        c.Prepare(Store());
        Logs.Entries.clear();
        EXPECT_EQ(probe.GetSerializedFromPrefs<Progress>("P", fallback), c.Expected.value_or(fallback));
        if (c.Expected)
            EXPECT_TRUE(Logs.Entries.empty());
        else
        {
            // Stops the test when nothing was logged, since the next checks index the first entry.
            ASSERT_EQ(Logs.Entries.size(), 1u);
            EXPECT_EQ(Logs.Entries[0].Level, LogLevel::Error);
            EXPECT_EQ(Logs.Entries[0].Text,
                      "[DataManager]: couldn't get correct data for serializable from key \"P\"");
        }
    }

    probe.SetSerializableToPrefs("P", Progress{"Zoë \"Z\"", 12});
    // Compares parsed JSON, so the order of the keys and the way characters are escaped do not
    // matter.
    EXPECT_EQ(nlohmann::json::parse(Store().GetString("P")),
              (nlohmann::json{{"Name", "Zoë \"Z\""}, {"Stars", 12}}));
    EXPECT_EQ(probe.GetSerializedFromPrefs<Progress>("P", fallback), (Progress{"Zoë \"Z\"", 12}));
    // A vector serialises to an array, and only objects are accepted. The read that follows shows
    // that the refused write left the earlier entry intact.
    EXPECT_THROW(probe.SetSerializableToPrefs("P", std::vector<int>{1, 2}), std::invalid_argument);
    EXPECT_EQ(probe.GetSerializedFromPrefs<Progress>("P", fallback), (Progress{"Zoë \"Z\"", 12}));
}

// ---------------------------------------------------------------------------------------------------------
// Date-times

TEST(DateTimeValue, PacksTicksAndKindAndConvertsTimePoints)
{
    ScopedTimeZone zone(kPlusThreeHours);
    using namespace std::chrono;
    const std::int64_t y2000 = 630822816000000000; // 2000-01-01 00:00:00

    EXPECT_EQ(DateTime::FromTimePoint(sys_days(year(2000) / 1 / 1)), DateTime(y2000, DateTime::Kind::Utc));
    EXPECT_EQ(DateTime::FromTimePoint(sys_days(year(1970) / 1 / 1)).Ticks(), DateTime::UnixEpochTicks);

    struct Case
    {
        const char* Name;
        DateTime Value;
        std::int64_t Packed;
    };
    // The two top bits hold the kind and the lower 62 the ticks. Three hours are 108000000000
    // ticks, so local y2000 packs as 630822708000000000 - 2^63 = -8592549328854775808. Local tick
    // 0 would give negative UTC ticks, so 2^62 is added first: 2^62 - 108000000000 - 2^63 =
    // -4611686126427387904.
    const Case cases[] = {
        {"unspecified", DateTime(y2000), y2000},
        {"UTC sets bit 62", DateTime(y2000, DateTime::Kind::Utc), 5242508834427387904},
        {"local: its UTC ticks (3 hours earlier) with bit 63", DateTime(y2000, DateTime::Kind::Local),
         -8592549328854775808},
        {"local before year 1 in UTC wraps by 2^62", DateTime(0, DateTime::Kind::Local),
         -4611686126427387904},
        {"the last tick, UTC", DateTime(DateTime::MaxTicks, DateTime::Kind::Utc),
         DateTime::MaxTicks | (std::int64_t{1} << 62)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Value.ToBinary(), c.Packed);
        EXPECT_EQ(DateTime::FromBinary(c.Packed), c.Value);
    }
    EXPECT_LT(DateTime(y2000, DateTime::Kind::Local).ToBinary(), 0);

    // Local readings convert through the zone's offset.
    const auto moment = sys_days(year(2000) / 1 / 1) + hours(12) + nanoseconds(123456789);
    const DateTime local = DateTime::FromTimePoint(moment, DateTime::Kind::Local);
    // Noon UTC reads as 15:00 in this zone. Of the 123456789 ns, 1234567 whole ticks are kept and
    // the last 89 ns are dropped.
    EXPECT_EQ(local.Ticks(), y2000 + 15 * 3600 * DateTime::TicksPerSecond + 1234567);
    using Tick = duration<std::int64_t, std::ratio<1, DateTime::TicksPerSecond>>;
    EXPECT_EQ(local.ToTimePoint(), floor<Tick>(moment)); // whole ticks
    EXPECT_EQ(local.ToUtc(), DateTime::FromTimePoint(moment, DateTime::Kind::Utc));

    EXPECT_THROW(DateTime(-1), std::out_of_range);
    EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), std::out_of_range);
}

TEST_F(DataManagerTest, DateTimeEntriesRoundTripAndUnreadableTextGivesTheDefault)
{
    // Local values are packed through the zone's offset, so the zone must stay fixed between
    // writing and reading.
    ScopedTimeZone zone(kPlusThreeHours);
    auto& probe = Start();
    const DateTime fallback(42, DateTime::Kind::Utc);

    for (const DateTime value :
         {DateTime(630822816000000000, DateTime::Kind::Utc), DateTime(630822816000000000),
          DateTime(630822816000000000, DateTime::Kind::Local), DateTime(0, DateTime::Kind::Local)})
    {
        probe.SetDateTimeToPrefs("D", value);
        EXPECT_EQ(Store().GetString("D"), std::to_string(value.ToBinary()));
        EXPECT_EQ(probe.GetDateTimeFromPrefs("D", fallback), value);
    }

    struct Case
    {
        const char* Text; // nullptr: no entry
        bool Logged;
    };
    // A missing entry and the "-1" marker both mean that there is no date-time and give the
    // default silently. Other text that cannot be read also logs one error. A leading number is
    // not enough, as "12x" shows, and a number that fits int64 is still refused when its kind or
    // its ticks are out of range.
    const Case unreadable[] = {
        {nullptr, false},
        {"-1", false},
        {"", true},
        {"soon", true},
        {"12x", true},
        {"99999999999999999999", true}, // past int64
        {"-4611686018427387904", true}, // kind bits 3
        {"3155378976000000000", true},  // past 9999-12-31
    };
    for (const auto& c : unreadable)
    {
        SCOPED_TRACE(c.Text ? c.Text : "(no entry)");
        if (c.Text)
            Store().SetString("D", c.Text);
        else
            Store().DeleteKey("D");
        Logs.Entries.clear();
        EXPECT_EQ(probe.GetDateTimeFromPrefs("D", fallback), fallback);
        EXPECT_EQ(Logs.Count(LogLevel::Error), c.Logged ? 1u : 0u);
    }
}
