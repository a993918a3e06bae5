// DataManager<T>: a manager whose state lives in the player's key-value store, and DateTime, the date-time
// value it stores.
//
// Entries, by the kind the store keeps them as (Engine::KeyValueStore):
//   int, float      integer / float entries. An integer outside int's range, or a float outside float's,
//                   reads as the default with an error logged.
//   bool            integer entry: 1 or 0 written; any non-zero integer reads as true.
//   string          text entry.
//   serialisable    text entry holding a JSON object of the type's fields, through nlohmann::json's
//                   to_json / from_json (found by ADL, or declared with NLOHMANN_DEFINE_TYPE_*). Writing a
//                   type whose JSON is not an object throws std::invalid_argument.
//   DateTime        text entry: the decimal form of DateTime::ToBinary(); "-1" stands for no value.
// An entry of another kind than the one asked for reads as absent.
//
// The Bind*RP functions tie an observable value to a key for the manager's enabled lifetime: the stored
// value (or the default) is assigned at once; then every value the observable holds is written, starting
// with the current one (a new subscriber hears the current value), so after binding the key always exists.
// With saveOnChange every write is followed by SaveData().
//
// Every operation goes to Engine::KeyValueStore::Current(), the store of the running application.
#pragma once

#include "engine/core/Log.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/reactive/ObservableValue.h"
#include "framework/core/managers/Manager.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace Vantor::Modules::Data {

/// A calendar date and time: ticks of 100 ns since 0001-01-01 00:00:00, and whether they count UTC, the
/// local time zone's time, or an unspecified zone's time.
class DateTime
{
public:
    enum class Kind : std::uint8_t
    {
        Unspecified = 0,
        Utc = 1,
        Local = 2
    };

    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerDay = TicksPerSecond * 86'400;
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;     ///< 9999-12-31 23:59:59.9999999
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000; ///< 1970-01-01 00:00:00

    /// 0001-01-01 00:00:00, unspecified.
    constexpr DateTime() noexcept = default;
    /// Throws std::out_of_range for ticks outside [0, MaxTicks].
    explicit DateTime(std::int64_t ticks, Kind kind = Kind::Unspecified);

    /// The moment `time` as UTC, or as the local time at that moment for Kind::Local (Unspecified: the UTC
    /// clock reading, without a zone). Throws std::out_of_range past year 9999.
    static DateTime FromTimePoint(std::chrono::system_clock::time_point time, Kind kind = Kind::Utc);
    static DateTime UtcNow() { return FromTimePoint(std::chrono::system_clock::now(), Kind::Utc); }

    /// The moment this names; an unspecified date-time is taken as UTC. Throws std::out_of_range where the
    /// system clock cannot represent it.
    std::chrono::system_clock::time_point ToTimePoint() const;
    /// The same moment as UTC, or as local time; an unspecified date-time is taken as UTC, resp. local.
    DateTime ToUtc() const;
    DateTime ToLocal() const;

    std::int64_t Ticks() const noexcept { return _ticks; }
    Kind GetKind() const noexcept { return _kind; }

    /// The packed 64-bit form: bits 0-61 the ticks, bits 62-63 the kind (0 unspecified, 1 UTC, 2 local). A
    /// local date-time is packed as its UTC ticks (a negative result plus 2^62), and unpacked to local time
    /// again with the zone's offset at that moment.
    std::int64_t ToBinary() const;
    /// The date-time packed in `packed`, or nothing when it names none (kind 3, ticks past MaxTicks).
    static std::optional<DateTime> FromBinary(std::int64_t packed);

    bool operator==(const DateTime&) const = default;

private:
    std::int64_t _ticks = 0;
    Kind _kind = Kind::Unspecified;
};

namespace detail {
/// Logs the error of an unreadable serialisable entry.
void LogUnreadableSerializable(const std::string& key, const Engine::Object* context);
/// Logs that the entry under `key` cannot be read as `what`.
void LogUnreadable(const std::string& key, const char* what, const Engine::Object* context);
/// The date-time under `key`, `fallback` when absent, "-1" or unreadable (logged).
DateTime ReadDateTime(const Engine::KeyValueStore& store, const std::string& key, const DateTime& fallback,
                      const Engine::Object* context);
/// The text a date-time is stored as.
std::string DateTimeText(const DateTime& value);
/// A stored float as float, or nothing when it is outside float's range.
std::optional<float> NarrowFloat(double value);
} // namespace detail

template <class T>
class DataManager : public Core::ManagersCore::Manager<T>
{
public:
    /// Deletes every entry of the store; the values in memory (the bound observables) stay as they are.
    void ResetData() { Store().DeleteAll(); }
    /// Makes everything written so far durable now.
    void SaveData() { Store().Flush(); }

protected:
    DataManager() = default;

    int GetIntFromPrefs(const std::string& key, int noKeyValue) const
    {
        const std::int64_t v = Store().GetInt(key, noKeyValue);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        {
            detail::LogUnreadable(key, "int", this);
            return noKeyValue;
        }
        return static_cast<int>(v);
    }
    float GetFloatFromPrefs(const std::string& key, float noKeyValue) const
    {
        if (const auto v = detail::NarrowFloat(Store().GetFloat(key, noKeyValue)))
            return *v;
        detail::LogUnreadable(key, "float", this);
        return noKeyValue;
    }
    bool GetBoolFromPrefs(const std::string& key, bool noKeyValue) const
    {
        return Store().GetInt(key, noKeyValue ? 1 : 0) != 0;
    }
    std::string GetStringFromPrefs(const std::string& key, const std::string& noKeyResult) const
    {
        return Store().GetString(key, noKeyResult);
    }
    /// The object stored under `key`; `noKeyResult` silently when there is no entry, and with an error
    /// logged when the entry is not a JSON object of U's fields.
    template <class U>
    U GetSerializedFromPrefs(const std::string& key, U noKeyResult) const
    {
        const Engine::KeyValueStore& store = Store();
        if (!store.HasKey(key))
            return noKeyResult;
        try
        {
            const nlohmann::json json = nlohmann::json::parse(store.GetString(key));
            if (json.is_object())
                return json.template get<U>();
        } catch (const std::exception&)
        {
            // reported below, like any other entry that does not hold a U
        }
        detail::LogUnreadableSerializable(key, this);
        return noKeyResult;
    }
    DateTime GetDateTimeFromPrefs(const std::string& key, const DateTime& noKeyValue) const
    {
        return detail::ReadDateTime(Store(), key, noKeyValue, this);
    }

    void SetBoolToPrefs(const std::string& key, bool value) { Store().SetInt(key, value ? 1 : 0); }
    void SetIntToPrefs(const std::string& key, int value) { Store().SetInt(key, value); }
    void SetFloatToPrefs(const std::string& key, float value) { Store().SetFloat(key, value); }
    void SetStringToPrefs(const std::string& key, const std::string& value) { Store().SetString(key, value); }
    template <class U>
    void SetSerializableToPrefs(const std::string& key, const U& value)
    {
        const nlohmann::json json = value;
        if (!json.is_object())
            throw std::invalid_argument("[DataManager]: the value for key \"" + key +
                                        "\" does not serialise to a JSON object");
        Store().SetString(key, json.dump());
    }
    void SetDateTimeToPrefs(const std::string& key, const DateTime& value)
    {
        Store().SetString(key, detail::DateTimeText(value));
    }
    bool HasKeyInPrefs(const std::string& key) const { return Store().HasKey(key); }
    void DeleteKeyFromPrefs(const std::string& key) { Store().DeleteKey(key); }

    void BindIntRP(Engine::ObservableValue<int>& value, const std::string& key, int noKeyValue,
                   bool saveOnChange)
    {
        Bind(value, GetIntFromPrefs(key, noKeyValue), key, saveOnChange, &DataManager::SetIntToPrefs);
    }
    void BindFloatRP(Engine::ObservableValue<float>& value, const std::string& key, float noKeyValue,
                     bool saveOnChange)
    {
        Bind(value, GetFloatFromPrefs(key, noKeyValue), key, saveOnChange, &DataManager::SetFloatToPrefs);
    }
    void BindBoolRP(Engine::ObservableValue<bool>& value, const std::string& key, bool noKeyValue,
                    bool saveOnChange)
    {
        Bind(value, GetBoolFromPrefs(key, noKeyValue), key, saveOnChange, &DataManager::SetBoolToPrefs);
    }
    void BindStringRP(Engine::ObservableValue<std::string>& value, const std::string& key,
                      const std::string& noKeyValue, bool saveOnChange)
    {
        Bind(value, GetStringFromPrefs(key, noKeyValue), key, saveOnChange, &DataManager::SetStringToPrefs);
    }
    void BindDateTimeRP(Engine::ObservableValue<DateTime>& value, const std::string& key,
                        const DateTime& noKeyValue, bool saveOnChange)
    {
        Bind(value, GetDateTimeFromPrefs(key, noKeyValue), key, saveOnChange,
             &DataManager::SetDateTimeToPrefs);
    }

private:
    static Engine::KeyValueStore& Store() { return Engine::KeyValueStore::Current(); }

    template <class X, class Setter>
    void Bind(Engine::ObservableValue<X>& value, X loaded, const std::string& key, bool saveOnChange,
              Setter set)
    {
        value = std::move(loaded);
        value
            .Subscribe([this, key, saveOnChange, set](const X& v) {
                (this->*set)(key, v);
                if (saveOnChange)
                    SaveData();
            })
            .AddTo(this->LifetimeDisposables);
    }
};

} // namespace Vantor::Modules::Data
