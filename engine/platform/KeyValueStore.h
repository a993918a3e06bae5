// KeyValueStore: the player's saved settings and progress, as typed entries under text keys.
//
// Each entry has one of three kinds: integer (64-bit signed), float (double) or text (bytes, UTF-8 by
// convention; may hold any byte, also zero). A Get reads an entry only as its own kind: an absent entry and
// an entry of another kind both give the caller's default (GetInt on a text entry gives the default, it does
// not parse the text). A Set replaces the entry under its key whatever kind it had.
//
// Bad input is refused with std::invalid_argument and changes nothing: an empty key, a key containing a NUL
// character, or a float that is not a number (NaN has no stored form; infinities are kept). Failures of the
// medium underneath are never thrown: an implementation logs them and keeps what was set readable for the
// rest of the run.
//
// The store of the running application is Application::Current().Store(), also reached as
// KeyValueStore::Current(). The implementations: MemoryKeyValueStore (nothing survives the process) and
// SqliteKeyValueStore (a database file; see engine/backends/sqlite); OpenPlayerStore() in
// KeyValueStoreFactory.h picks one for a data directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

/// The kind of an entry; the numbers are the ones stored on disk.
enum class KeyValueKind : std::uint8_t
{
    Integer = 1,
    Float = 2,
    Text = 3
};

/// A store that cannot be opened or used at all (thrown by the opening functions of implementations).
class KeyValueStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class KeyValueStore
{
public:
    /// One entry's value; the alternative is its kind.
    using Value = std::variant<std::int64_t, double, std::string>;

    virtual ~KeyValueStore() = default;
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    /// The store of the current application; throws std::logic_error when no application exists.
    static KeyValueStore& Current();

    bool HasKey(std::string_view key) const;
    /// The kind of the entry under `key`, or nothing when there is none.
    std::optional<KeyValueKind> KindOf(std::string_view key) const;

    /// The integer entry under `key`; `defaultValue` when absent or of another kind.
    std::int64_t GetInt(std::string_view key, std::int64_t defaultValue = 0) const;
    /// The float entry under `key`; `defaultValue` when absent or of another kind.
    double GetFloat(std::string_view key, double defaultValue = 0.0) const;
    /// The text entry under `key`; `defaultValue` when absent or of another kind.
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    void SetInt(std::string_view key, std::int64_t value);
    /// Throws std::invalid_argument for NaN; a negative zero is stored as zero.
    void SetFloat(std::string_view key, double value);
    void SetString(std::string_view key, std::string_view value);

    void DeleteKey(std::string_view key); ///< removing an absent key does nothing
    void DeleteAll();

    /// Makes everything set so far durable now; retries writes that failed earlier. Never throws.
    void Flush() { DoFlush(); }

    /// Changes that belong together: while a group is alive (groups nest) a store that writes each change
    /// at once keeps them, and writes them all in one transaction when the last group ends, so after a
    /// crash the medium holds all of them or none. For changes where none is as good as all (paying a
    /// reward and removing its record: the record pays it again at the next start).
    class WriteGroup
    {
    public:
        explicit WriteGroup(KeyValueStore& store) noexcept : _store(store) { ++_store._writeGroups; }
        ~WriteGroup()
        {
            if (--_store._writeGroups == 0)
                _store.DoFlush();
        }
        WriteGroup(const WriteGroup&) = delete;
        WriteGroup& operator=(const WriteGroup&) = delete;

    private:
        KeyValueStore& _store;
    };

    /// False for a store whose entries end with the process.
    virtual bool IsPersistent() const noexcept = 0;
    /// Where the entries are kept: the database file, or an empty path for memory.
    virtual std::filesystem::path Location() const = 0;

protected:
    KeyValueStore() = default;

    /// True while a WriteGroup is alive: changes wait for its end.
    bool InWriteGroup() const noexcept { return _writeGroups > 0; }

    /// The entry under a valid key, or nullptr.
    virtual const Value* Find(std::string_view key) const = 0;
    virtual void Put(std::string_view key, Value value) = 0;
    /// Puts a text value; a store may write it into the storage its entries already have.
    virtual void PutText(std::string_view key, std::string_view text)
    {
        Put(key, Value(std::in_place_type<std::string>, text));
    }
    virtual void Remove(std::string_view key) = 0;
    virtual void RemoveAll() = 0;
    virtual void DoFlush() = 0;

    static KeyValueKind KindOfValue(const Value& value) noexcept
    {
        return static_cast<KeyValueKind>(value.index() + 1);
    }

    using Entries = std::map<std::string, Value, std::less<>>;
    /// Room every text entry gets: a record rewritten with a few more digits stays where it is.
    static constexpr std::size_t TextRoom = 64;
    /// Writes `text` under `key` (found at `at`, or end) without allocating once warm: a new key takes the
    /// node of the last removed entry (`spare`), and a text goes into the storage the entry already has.
    static Entries::iterator WriteText(Entries& entries, Entries::iterator at, Entries::node_type& spare,
                                       std::string_view key, std::string_view text);

private:
    static void CheckKey(std::string_view key);

    int _writeGroups = 0;
};

} // namespace Engine
