#pragma once
// Persistent key-value preference store: 32-bit integers and floats under string keys.
//
// Contract:
//  - Backed by one SQLite file (normally "prefs.db" in the data folder), table "prefs"
//    with columns "key" (TEXT PRIMARY KEY) and "value" (INTEGER or REAL).
//  - A key that was never written reads as 0 / 0.0f. Reading an int key as float (or the
//    reverse) also reads as 0, as a typed store would.
//  - Every write is committed to the file before the call returns; a process killed at any
//    moment leaves each key with either its old or its new value.
//  - A damaged or foreign file is not overwritten: it is renamed aside (kept for the player),
//    an error is logged, and the store starts empty in a fresh file.
//  - Nothing is cached: a write is visible to the next read at once.
// Not thread-safe: the game uses it from the main thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class PrefStore {
public:
    // Opens (or creates) the store file. Never throws for a bad file: see the contract above.
    explicit PrefStore(std::filesystem::path file);
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    std::int32_t getInt(std::string_view key) const;
    float getFloat(std::string_view key) const;
    bool hasKey(std::string_view key) const;

    void setInt(std::string_view key, std::int32_t value);
    void setFloat(std::string_view key, float value);

    const std::filesystem::path& file() const { return file_; }
    // Where a damaged file was moved on open, if that happened.
    const std::optional<std::filesystem::path>& setAside() const { return setAside_; }

private:
    bool open();
    void moveAsideAndRecreate(const std::string& why);
    void close();

    std::filesystem::path file_;
    std::optional<std::filesystem::path> setAside_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
};

} // namespace eng
