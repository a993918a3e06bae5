// SqliteKeyValueStore: the player's entries in the SQLite database "player.db" of a data directory.
//
// The file holds one table (docs/data-formats.md, "Player data store"):
//   entries(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, int_value INTEGER, float_value REAL, text_value
//   TEXT)
// with kind 1 = integer (int_value), 2 = float (float_value), 3 = text (text_value); the other two value
// columns are NULL. PRAGMA user_version is 1.
//
// Durability: every Set and Delete is its own committed transaction before the call returns, so a crash or
// power cut right after it loses nothing; inside a WriteGroup the group's changes are one transaction,
// committed before the group's end returns. Reads come from a copy in memory, loaded at opening.
//
// Opening (Open):
//   - the directory and the file are created when missing;
//   - a damaged file (not a database, failing PRAGMA integrity_check, failing while checked for any reason
//     but the machine's, another schema, an entry that does not match its kind) is moved aside with its -wal,
//     -shm and -journal companions to "player.db.damaged-<UTC time>" (+ "-wal", ...), one error is logged
//     naming both paths, and a fresh file is created: the game starts from defaults;
//   - a directory or file that cannot be used (not creatable, read-only, locked) throws KeyValueStoreError;
//   - so does a directory another process (another game) has open: player.db.lock beside the file is held
//     locked (flock) for the store's life, and names the process holding it.
// Running:
//   - a write that fails (disk full, I/O error, file removed) is logged as an error once per kind of
//     failure; the value stays readable in memory and the store keeps trying: every later write and every
//     Flush() first writes whatever is still missing from the file;
//   - a file removed, replaced or overwritten in place (its size or times changed since the store's last
//     write) while the store is open is created again from the entries in memory
//     (the entries of this run win over whatever file appeared in its place).
#pragma once

#include "engine/platform/KeyValueStore.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine {

class SqliteKeyValueStore final : public KeyValueStore
{
public:
    static constexpr const char* FileName = "player.db";
    /// Held locked while a store is open, so a second game on the same directory is refused.
    static constexpr const char* LockFileName = "player.db.lock";

    /// Opens `directory`/player.db as described above; throws KeyValueStoreError when it cannot be used.
    static std::unique_ptr<SqliteKeyValueStore> Open(const std::filesystem::path& directory);
    ~SqliteKeyValueStore() override;

    bool IsPersistent() const noexcept override { return true; }
    std::filesystem::path Location() const override { return _file; }

    /// True when every entry in memory is also in the file (false while failed writes await a retry).
    bool IsInSync() const noexcept { return !_clearPending && _dirty.empty(); }

protected:
    const Value* Find(std::string_view key) const override;
    void Put(std::string_view key, Value value) override;
    void PutText(std::string_view key, std::string_view text) override;
    void Remove(std::string_view key) override;
    void RemoveAll() override;
    void DoFlush() override;

private:
    class Connection;
    class LockFile;
    using EntryMap = std::map<std::string, Value, std::less<>>;

    SqliteKeyValueStore(std::filesystem::path file, std::unique_ptr<LockFile> lock,
                        std::unique_ptr<Connection> connection, EntryMap entries);

    /// Opens the file at `file`, moving a damaged one aside first; fills `entries` with what it holds.
    static std::unique_ptr<Connection> OpenFile(const std::filesystem::path& file, EntryMap& entries);
    /// A usable connection to the file at _file, reopening it when it was closed, removed or replaced.
    bool EnsureConnection();
    /// Moves a file found damaged by a write aside and opens a new one to hold everything in memory.
    bool SetAsideDamagedFile(const std::string& reason);
    /// Writes every pending change in one transaction.
    void WritePending();
    /// WritePending, or nothing while a write group keeps the changes for its end.
    void WriteUnlessGrouped();
    /// Logs a failed write the first time its kind occurs.
    void ReportFailure(int kind, const std::string& what);
    /// Notes `key` as not yet in the file, in a node kept from an earlier write where there is one.
    void MarkDirty(std::string_view key);

    std::filesystem::path _file;
    std::unique_ptr<LockFile> _lock; // released last, after the connection has closed
    std::unique_ptr<Connection> _connection;
    EntryMap _entries;
    static constexpr std::size_t KeptKeyNodes = 8; ///< dirty-key nodes kept for the next writes
    using KeySet = std::set<std::string, std::less<>>;
    KeySet _dirty; // keys whose entry (or absence) is not yet in the file
    // Kept with their storage, so a record written and removed over and over (a round's unpaid reward)
    // reuses them: the entry removed last, and the dirty-key nodes of the last writes.
    EntryMap::node_type _removedEntry;
    std::vector<KeySet::node_type> _writtenKeys;
    bool _clearPending = false; // the file still holds entries deleted by DeleteAll()
    std::set<int> _reportedFailures;
};

} // namespace Engine
