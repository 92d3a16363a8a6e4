// The preference store: typed values, durability, and what happens to a file it cannot use.

#include "engine/prefs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cctype>
#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.hpp"

namespace {

namespace fs = std::filesystem;
using eng::PrefStore;
using eng::log::ScopedCapture;
using eng::log::Severity;

// Reads the file in binary mode, so the bytes come back exactly as stored. A file that cannot be
// opened gives an empty string, so callers that compare contents need the expected bytes to be
// non-empty.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content of the file, creating it if needed. The parent folder must already
// exist, because an output stream does not create folders.
void writeBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The same count and seed give the same bytes on each run, since the output sequence of mt19937 is
// fixed by the C++ standard. Each byte is the low eight bits of one generator step.
std::string randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
}

// Formats the current time in the layout used for set-aside names. The fields have fixed width and
// run from year down to second, so comparing two stamps as strings also compares them as times.
std::string utcStampNow() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// Same layout as utcStampNow, but for a given moment, so a test can work out in advance the names
// a store may pick.
std::string utcStampAt(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// "prefs.db.damaged-" followed by a UTC time as yyyymmdd-hhmmss.
bool isAsideName(const std::string& name) {
    const std::string prefix = "prefs.db.damaged-";
    const std::string shape = "dddddddd-dddddd";
    // The length is checked first, which keeps the indexing below in bounds: 17 characters of
    // prefix plus 15 of stamp make 32. It also rejects a name with a suffix such as "-1" after the
    // stamp.
    if (name.size() != prefix.size() + shape.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = name[prefix.size() + i];
        // In the shape a 'd' stands for one digit, and the other character, the hyphen at index 8,
        // must match literally. The cast is needed because std::isdigit is undefined for negative
        // char values.
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return false;
    }
    return true;
}

// True if one error entry contains every fragment.
bool loggedError(const ScopedCapture& capture, std::initializer_list<std::string> fragments) {
    for (const eng::log::Entry& e : capture.entries()) {
        if (e.severity != Severity::Error) continue;
        bool all = true;
        // The fragments may appear in any order but must share one entry, so a path in one message
        // and its reason in another do not count as a match.
        for (const std::string& f : fragments) all = all && e.text.find(f) != std::string::npos;
        if (all) return true;
    }
    return false;
}

std::size_t errorCount(const ScopedCapture& capture) {
    std::size_t n = 0;
    // The comparison yields a bool, which adds 1 for an error and 0 for anything else.
    for (const eng::log::Entry& e : capture.entries()) n += e.severity == Severity::Error;
    return n;
}

// Streamed into failing expectations, so the report shows what was logged. A severity other than
// Error is printed as info.
std::string dumpLog(const ScopedCapture& capture) {
    std::string text;
    for (const eng::log::Entry& e : capture.entries())
        text += (e.severity == Severity::Error ? "[error] " : "[info] ") + e.text + "\n";
    return text;
}

// A plain SQLite connection, to look at the file the way any SQLite tool would.
class RawDb {
public:
    // Creates the file if it is missing, which lets the damaged-file cases build their own
    // databases with it. Failures are reported with ADD_FAILURE because the fatal ASSERT macros
    // cannot be used in a constructor.
    explicit RawDb(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db_);
    }
    // sqlite3_close refuses to close while a prepared statement is still open, so the query
    // methods finalize theirs before returning.
    ~RawDb() { sqlite3_close(db_); }
    // The object owns the connection; a copy would close the same handle twice.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (message ? message : "?");
        // SQLite allocates the message, so it must be released with SQLite's own function. Passing
        // null, as after a successful statement, does nothing.
        sqlite3_free(message);
    }

    // Every row of a query with one bound text parameter, each column as SQLite spells it.
    std::vector<std::vector<std::string>> rows(const std::string& sql, const std::string& param = {}) {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return out;
        }
        // Queries without a placeholder skip the binding and leave param unused. SQLITE_TRANSIENT
        // makes SQLite take its own copy of the text.
        if (sqlite3_bind_parameter_count(st) > 0) sqlite3_bind_text(st, 1, param.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // SQLite returns a null pointer for an SQL NULL, which is spelled "NULL" here. The
                // returned text is only valid until the next step or finalize, so it is copied
                // into a std::string at once.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                row.push_back(text ? text : "NULL");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return out;
    }

    // The stored value of a key as a double, exactly as SQLite hands it out.
    double valueAsDouble(const std::string& key) {
        sqlite3_stmt* st = nullptr;
        // Returned together with a test failure when the key has no row.
        double value = -1;
        sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_double(st, 0);
        else ADD_FAILURE() << "no row for " << key;
        sqlite3_finalize(st);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
};

// Gives each test its own temporary folder. file_ is only a path at first: the file does not exist
// until a test or a store creates it.
class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Shared by the tests of one process, so two of them cannot get the same number. The
        // process id and the random part keep apart test processes that run at the same time.
        static std::atomic<unsigned> serial{0};
        std::random_device entropy;
        folder_ = fs::temp_directory_path() /
                  ("zentrik-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(entropy()) + "-" +
                   std::to_string(serial++));
        fs::create_directories(folder_);
        file_ = folder_ / "prefs.db";
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failed cleanup through ec instead of throwing out of
        // TearDown.
        fs::remove_all(folder_, ec);
    }

    static std::vector<std::string> entries(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        // Directory iteration has no specified order; sorting lets tests compare the result with
        // an exact list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
    fs::path file_;
};

TEST_F(PrefStoreTest, AbsentKeysReadAsZero) {
    ScopedCapture capture;
    PrefStore store(file_);
    store.setInt("Music", 3);
    // Near misses of the stored key "Music": different case and a trailing space must not match.
    // The empty string is a valid key, but it is absent here.
    for (const char* key : {"SfxVolume", "", "music", "Music "}) {
        SCOPED_TRACE(std::string("key '") + key + "'");
        EXPECT_EQ(store.getInt(key), 0);
        // The bits are compared because -0.0f == 0.0f is true, so a plain comparison could not
        // tell the two zeros apart.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store.getFloat(key)), 0u); // +0.0f, not -0.0f
        EXPECT_FALSE(store.hasKey(key));
    }
    EXPECT_TRUE(store.hasKey("Music"));
    EXPECT_FALSE(store.setAside().has_value());
    EXPECT_EQ(errorCount(capture), 0u) << dumpLog(capture);
}

TEST_F(PrefStoreTest, IntsAndFloatsRoundTripAndSurviveReopening) {
    // Besides the limits of the type, the keys cover an empty name, a quote, a piece of SQL and
    // UTF-8 bytes. A store that pasted keys into its SQL text would fail on the quote or lose the
    // table.
    const std::vector<std::pair<std::string, std::int32_t>> ints = {
        {"Zero", 0},
        {"One", 1},
        {"MinusOne", -1},
        {"HighScore", 1234567},
        {"IntMin", std::numeric_limits<std::int32_t>::min()},
        {"IntMax", std::numeric_limits<std::int32_t>::max()},
        {"", 17},
        {"it's", 5},
        {"x', 1); DROP TABLE prefs; --", 6},
        {"Lautst\xc3\xa4rke", -7},
    };
    // Values that are easy to lose in a conversion: a negative zero, a fraction without a finite
    // binary form, the smallest denormal, both ends of the range and the infinities. "Whole" could
    // come back as an integer if the type were not kept.
    const std::vector<std::pair<std::string, float>> floats = {
        {"VoiceVolium", 0.6f},
        {"Negative", -2.75f},
        {"NegativeZero", -0.0f},
        {"Third", 1.0f / 3.0f},
        {"Whole", 3.0f},
        {"Tiny", std::numeric_limits<float>::denorm_min()},
        {"Largest", std::numeric_limits<float>::max()},
        {"Lowest", std::numeric_limits<float>::lowest()},
        {"Infinite", std::numeric_limits<float>::infinity()},
        {"MinusInfinite", -std::numeric_limits<float>::infinity()},
    };
    // Run once on the store that did the writing and once on a reopened one, so both the live
    // values and those on disk are checked.
    auto checkAll = [&](const PrefStore& store) {
        for (const auto& [key, value] : ints) {
            SCOPED_TRACE("int key '" + key + "'");
            EXPECT_EQ(store.getInt(key), value);
            EXPECT_TRUE(store.hasKey(key));
        }
        for (const auto& [key, value] : floats) {
            SCOPED_TRACE("float key '" + key + "'");
            // Comparing bits makes the check exact and catches a lost sign on "NegativeZero",
            // which == would accept.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(store.getFloat(key)), std::bit_cast<std::uint32_t>(value))
                << store.getFloat(key) << " vs " << value;
        }
    };

    ScopedCapture capture;
    {
        PrefStore store(file_);
        for (const auto& [key, value] : ints) store.setInt(key, value);
        for (const auto& [key, value] : floats) store.setFloat(key, value);
        checkAll(store);
    }
    {
        // The first store was destroyed at the end of its scope, so these values can only come
        // from the file.
        PrefStore reopened(file_);
        checkAll(reopened);
    }
    // Ten ints and ten floats under distinct keys must give 20 rows. This also shows that the key
    // containing DROP TABLE was stored as plain text and that no write added a second row.
    EXPECT_EQ(RawDb(file_).rows("SELECT count(*) FROM prefs")[0][0], std::to_string(ints.size() + floats.size()));
    EXPECT_EQ(errorCount(capture), 0u) << dumpLog(capture);
}

TEST_F(PrefStoreTest, ReadsAreTyped) {
    // Each case writes the key "K" and lists what both getters must then return. The getter that
    // does not match the last written type gives 0, with no conversion between int and float.
    struct Case {
        const char* what;
        std::function<void(PrefStore&)> write;
        std::int32_t asInt;
        float asFloat;
    };
    const std::vector<Case> cases = {
        {"int read as float", [](PrefStore& s) { s.setInt("K", 5); }, 5, 0.0f},
        {"whole float read as int", [](PrefStore& s) { s.setFloat("K", 3.0f); }, 0, 3.0f},
        {"int overwritten by float", [](PrefStore& s) { s.setInt("K", 4); s.setFloat("K", 2.5f); }, 0, 2.5f},
        {"float overwritten by int", [](PrefStore& s) { s.setFloat("K", 2.5f); s.setInt("K", 4); }, 4, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One file per case, so a value left by an earlier case cannot hide a wrong result.
        fs::path file = folder_ / (std::string(c.what) + ".db");
        {
            PrefStore store(file);
            c.write(store);
            // Presence does not depend on type: the key exists even when one of the getters reads
            // 0.
            EXPECT_TRUE(store.hasKey("K"));
            EXPECT_EQ(store.getInt("K"), c.asInt);
            EXPECT_EQ(store.getFloat("K"), c.asFloat);
        }
        PrefStore reopened(file);
        EXPECT_EQ(reopened.getInt("K"), c.asInt);
        EXPECT_EQ(reopened.getFloat("K"), c.asFloat);
    }

    // Values put there by hand that are neither a 32-bit int nor a float read as 0.
    {
        // Lets the store create the table, so that the hand-written rows below go into its real
        // schema.
        PrefStore store(file_);
        store.setInt("Seed", 1);
    }
    {
        RawDb raw(file_);
        // The rows rely on the column order key, value. 'Text' looks like a number but is stored
        // as text, 'Huge' is 2 to the 40th and does not fit 32 bits, and 'Nothing' has a row but
        // no value.
        raw.exec("INSERT INTO prefs VALUES('Text', '12'), ('Huge', 1099511627776), ('Nothing', NULL)");
    }
    PrefStore store(file_);
    for (const char* key : {"Text", "Huge", "Nothing"}) {
        SCOPED_TRACE(key);
        // A row with an unusable value still counts as present, even though both getters return 0
        // for it.
        EXPECT_TRUE(store.hasKey(key));
        EXPECT_EQ(store.getInt(key), 0);
        EXPECT_EQ(store.getFloat(key), 0.0f);
    }
}

// Both stores stay open on one file and take turns writing, so a value cached in either would soon
// be stale. ASSERT stops at the first mismatch instead of repeating it for the remaining steps.
TEST_F(PrefStoreTest, WriteIsSeenByTheNextReadEvenFromAnotherStore) {
    PrefStore writer(file_);
    PrefStore reader(file_);
    for (std::int32_t i = 1; i <= 20; ++i) {
        writer.setInt("Level", i);
        ASSERT_EQ(writer.getInt("Level"), i);
        ASSERT_EQ(reader.getInt("Level"), i);
        reader.setFloat("Volume", static_cast<float>(i) / 8.0f);
        // Dividing by 8 is exact in binary, from 0.125 at i = 1 to 2.5 at i = 20, so equality is a
        // fair test.
        ASSERT_EQ(writer.getFloat("Volume"), static_cast<float>(i) / 8.0f);
    }
}

TEST_F(PrefStoreTest, FileIsAPlainSqliteTable) {
    {
        PrefStore store(file_);
        store.setFloat("VoiceVolium", 0.6f);
        store.setInt("Lives", 7);
        store.setFloat("Gamma", 1.0f);
    }
    // A cleanly closed store is one self-contained file.
    EXPECT_THAT(entries(folder_), ::testing::ElementsAre("prefs.db"));

    RawDb raw(file_);
    EXPECT_THAT(raw.rows("SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid"),
                ::testing::ElementsAre(::testing::ElementsAre("key", "1"), ::testing::ElementsAre("value", "0")));
    EXPECT_THAT(raw.rows("SELECT type FROM pragma_table_info('prefs') WHERE name = 'key'"),
                ::testing::ElementsAre(::testing::ElementsAre("TEXT")));

    struct Row {
        const char* key;
        const char* type;
        const char* text;
    };
    // "Gamma" is the telling row: 1.0 must stay a real and not become the integer 1, or reading it
    // back as a float would give 0.
    for (const Row& r : {Row{"VoiceVolium", "real", "0.6"}, Row{"Lives", "integer", "7"}, Row{"Gamma", "real", "1.0"}}) {
        SCOPED_TRACE(r.key);
        EXPECT_THAT(raw.rows("SELECT typeof(value), CAST(value AS TEXT) FROM prefs WHERE key = ?1", r.key),
                    ::testing::ElementsAre(::testing::ElementsAre(r.type, r.text)));
    }
    // The very double 0.6, not 0.6f widened (0.60000002384185791).
    EXPECT_EQ(raw.valueAsDouble("VoiceVolium"), 0.6);
}

TEST_F(PrefStoreTest, MissingFolderIsCreated) {
    // Neither "save" nor "nested" exists yet, so the store has to create two levels.
    const fs::path file = folder_ / "save" / "nested" / "prefs.db";
    ScopedCapture capture;
    {
        PrefStore store(file);
        store.setInt("Stage", 12);
        EXPECT_FALSE(store.setAside().has_value());
    }
    EXPECT_TRUE(fs::is_regular_file(file));
    PrefStore reopened(file);
    EXPECT_EQ(reopened.getInt("Stage"), 12);
    EXPECT_EQ(errorCount(capture), 0u) << dumpLog(capture);
}

// SQLite treats a zero-length file as an empty database, and so does the store: there is
// nothing in it to keep.
TEST_F(PrefStoreTest, EmptyFileIsANewStore) {
    writeBytes(file_, "");
    ScopedCapture capture;
    {
        PrefStore store(file_);
        EXPECT_FALSE(store.setAside().has_value());
        // Reading works before anything has been written, so the empty file must already have
        // become a usable store when it was opened.
        EXPECT_EQ(store.getInt("Stage"), 0);
        store.setInt("Stage", 4);
    }
    PrefStore reopened(file_);
    EXPECT_EQ(reopened.getInt("Stage"), 4);
    EXPECT_EQ(errorCount(capture), 0u) << dumpLog(capture);
    EXPECT_THAT(entries(folder_), ::testing::ElementsAre("prefs.db"));
}

TEST_F(PrefStoreTest, DamagedFileIsSetAsideAndTheStoreStartsAfresh) {
    // Returns a maker that runs the SQL on a given file. The lambda keeps only the pointer, which
    // is fine for string literals. The temporary RawDb closes at the end of the statement, so the
    // file is complete when the maker returns.
    auto makeDb = [](const char* sql) {
        return [sql](const fs::path& file) { RawDb(file).exec(sql); };
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string why; // a piece of the logged reason
    };
    // The cases run from files SQLite cannot read to valid databases with the wrong schema. In the
    // second case the literal's 15 characters and its terminating zero form the 16-byte header,
    // and 4080 random bytes bring the file to 4096. The SQLite reasons come from sqlite3_errstr,
    // so the test does not fix their wording itself.
    const std::vector<Case> cases = {
        {"random bytes", [](const fs::path& f) { writeBytes(f, randomBytes(4096, 7)); }, "not an SQLite database"},
        {"random bytes behind an SQLite header",
         [](const fs::path& f) { writeBytes(f, std::string("SQLite format 3", 16) + randomBytes(4080, 8)); },
         sqlite3_errstr(SQLITE_NOTADB)},
        {"store cut in half",
         [](const fs::path& f) {
             {
                 // The 300 long keys make the file span several pages, so half of it keeps a valid
                 // header but lacks pages. The inner scope closes the store first, so that its
                 // size is final before the cut.
                 PrefStore store(f);
                 for (int i = 0; i < 300; ++i) store.setInt("Level" + std::to_string(i) + "BestTimeInTicks", i);
             }
             fs::resize_file(f, fs::file_size(f) / 2);
         },
         sqlite3_errstr(SQLITE_CORRUPT)},
        {"prefs table without a value column",
         makeDb("CREATE TABLE prefs(key TEXT PRIMARY KEY, amount); INSERT INTO prefs VALUES('Music', 1);"),
         "no 'value' column"},
        {"prefs table without a key column",
         makeDb("CREATE TABLE prefs(name TEXT PRIMARY KEY, value); INSERT INTO prefs VALUES('Music', 1);"),
         "no 'key' column"},
        {"prefs table not keyed by key",
         makeDb("CREATE TABLE prefs(key TEXT, value); INSERT INTO prefs VALUES('Music', 1), ('Music', 2);"),
         "cannot write the prefs table"},
        {"prefs is a view", makeDb("CREATE VIEW prefs AS SELECT 'Music' AS key, 1 AS value;"), "not a table"},
        {"another program's database",
         makeDb("CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('ann', 10);"),
         "no prefs table"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder per case, so the number of files in it can be checked at the end.
        const fs::path folder = folder_ / c.what;
        fs::create_directories(folder);
        const fs::path file = folder / "prefs.db";
        c.make(file);
        const std::string original = readBytes(file);
        // Without this, an empty original would equal the empty string readBytes gives for a
        // set-aside file that cannot be opened.
        ASSERT_FALSE(original.empty());

        ScopedCapture capture;
        fs::path aside;
        // Taken before the store opens, with a second stamp afterwards. The stamp in the file name
        // must lie between the two, whatever second the rename falls in.
        const std::string before = utcStampNow();
        {
            PrefStore store(file);
            const std::string after = utcStampNow();
            // Must be fatal, because the optional is dereferenced on the next line.
            ASSERT_TRUE(store.setAside().has_value()) << dumpLog(capture);
            aside = *store.setAside();
            EXPECT_EQ(aside.parent_path(), folder);
            const std::string name = aside.filename().string();
            EXPECT_TRUE(isAsideName(name)) << name;
            const std::string stamp = name.substr(std::string("prefs.db.damaged-").size());
            EXPECT_LE(before, stamp);
            EXPECT_GE(after, stamp);

            // Several of the damaged databases do hold a "Music" row; nothing from the old file
            // may show up in the new store.
            EXPECT_FALSE(store.hasKey("Music"));
            EXPECT_EQ(store.getInt("Music"), 0);
            EXPECT_EQ(store.getFloat("Music"), 0.0f);
            store.setInt("Music", 9);
            store.setFloat("Voice", 0.25f);
            EXPECT_EQ(store.getInt("Music"), 9);
            EXPECT_EQ(store.getFloat("Voice"), 0.25f);
        }
        // The damaged file must be kept byte for byte, including after the new store has written
        // and closed.
        EXPECT_EQ(readBytes(aside), original);
        EXPECT_TRUE(loggedError(capture, {file.string(), aside.string(), c.why})) << dumpLog(capture);
        // Remembers the errors logged so far, so the reopening below can be shown to add none.
        const std::size_t errorsOnOpen = errorCount(capture);

        // The fresh file is a healthy store of its own.
        PrefStore reopened(file);
        EXPECT_FALSE(reopened.setAside().has_value());
        EXPECT_EQ(reopened.getInt("Music"), 9);
        EXPECT_EQ(reopened.getFloat("Voice"), 0.25f);
        EXPECT_EQ(errorCount(capture), errorsOnOpen) << dumpLog(capture);
        // The new store and the one set-aside file, with no leftovers beside them.
        EXPECT_EQ(entries(folder).size(), 2u);
    }
}

TEST_F(PrefStoreTest, SetAsideKeepsCompanionFilesAndNeverReplacesEarlierOnes) {
    // Earlier set-aside files under every name this run could pick in the next few seconds.
    std::vector<std::pair<fs::path, std::string>> earlier;
    // Covers the current second and the next three, each with and without the "-1" suffix, which
    // makes eight occupied names. The store has to move on to a name that is still free.
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t <= now + 3; ++t) {
        for (const char* extra : {"", "-1"}) {
            const fs::path p = folder_ / ("prefs.db.damaged-" + utcStampAt(t) + extra);
            // Each file's content includes its own name, so an overwritten or swapped file is
            // noticed.
            earlier.emplace_back(p, "earlier " + p.filename().string());
            writeBytes(p, earlier.back().second);
        }
    }

    std::vector<fs::path> asides;
    // In the second round the set-aside files of the first are in the way as well. The seeds 100
    // and 101 give the two rounds different contents.
    for (unsigned round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string main = randomBytes(2048, 100 + round);
        const std::string journal = "journal of round " + std::to_string(round);
        const std::string wal = "wal of round " + std::to_string(round);
        writeBytes(file_, main);
        // SQLite finds these companions by adding the suffix to the database name. Left in place
        // they would be taken as belonging to the new database, so they have to move along with
        // the damaged file.
        writeBytes(folder_ / "prefs.db-journal", journal);
        writeBytes(folder_ / "prefs.db-wal", wal);

        ScopedCapture capture;
        {
            PrefStore store(file_);
            ASSERT_TRUE(store.setAside().has_value());
            asides.push_back(*store.setAside());
            store.setInt("Music", 1);
        }
        const fs::path& aside = asides.back();
        EXPECT_EQ(readBytes(aside), main);
        // The companions carry the full name of the set-aside file plus their suffix, so SQLite
        // would still pair them with it.
        EXPECT_EQ(readBytes(aside.string() + "-journal"), journal);
        EXPECT_EQ(readBytes(aside.string() + "-wal"), wal);
        // No -shm file existed beforehand, so none may appear next to the set-aside one.
        EXPECT_FALSE(fs::exists(aside.string() + "-shm"));
        EXPECT_TRUE(loggedError(capture, {aside.string(), "-journal", "-wal"})) << dumpLog(capture);
    }
    EXPECT_NE(asides[0], asides[1]);
    for (const auto& [path, bytes] : earlier) {
        EXPECT_EQ(readBytes(path), bytes) << path;
        // The name returned must be a new one, in addition to the earlier files keeping their
        // bytes.
        for (const fs::path& a : asides) EXPECT_NE(a, path);
    }
    // Only the new store itself is left under the live name.
    EXPECT_FALSE(fs::exists(folder_ / "prefs.db-journal"));
    EXPECT_FALSE(fs::exists(folder_ / "prefs.db-wal"));
    // The value 1 was written in the last round, after its damaged file was moved, so this opens
    // as an ordinary store.
    PrefStore store(file_);
    EXPECT_FALSE(store.setAside().has_value());
    EXPECT_EQ(store.getInt("Music"), 1);
}

// Nothing wrong with a file, just no way to use it: nothing is renamed, the session still
// has working preferences, and the log says they will not be kept.
TEST_F(PrefStoreTest, UnusablePathKeepsPreferencesForTheSessionOnly) {
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path&)> make; // returns the store path to use
    };
    const std::vector<Case> cases = {
        {"a folder stands where the file should be",
         [](const fs::path& dir) {
             // The subfolder makes "prefs.db" a non-empty folder, so it stands for something the
             // store has no business moving.
             fs::create_directories(dir / "prefs.db" / "inside");
             return dir / "prefs.db";
         }},
        {"a file stands where the folder should be",
         [](const fs::path& dir) {
             writeBytes(dir / "save", "not a folder");
             return dir / "save" / "prefs.db";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = folder_ / c.what;
        fs::create_directories(dir);
        const fs::path file = c.make(dir);
        // Compared with the listing after the session, to show that nothing in the folder was
        // renamed, added or removed.
        const std::vector<std::string> before = entries(dir);

        ScopedCapture capture;
        {
            PrefStore store(file);
            EXPECT_FALSE(store.setAside().has_value());
            store.setInt("Music", 2);
            // There is no file behind this store, so the value has to come from memory.
            EXPECT_EQ(store.getInt("Music"), 2);
        }
        EXPECT_TRUE(loggedError(capture, {file.string(), "will not be saved"})) << dumpLog(capture);
        EXPECT_EQ(entries(dir), before);
    }
}

TEST_F(PrefStoreTest, FailedWriteIsLoggedAndTheGameCarriesOn) {
    PrefStore store(file_);
    // Creates the file that gets wrecked next. The store stays open throughout, so its later calls
    // meet damage that appeared after a good start.
    store.setInt("Music", 1);
    // Something else wrecks the file while the game runs.
    writeBytes(file_, randomBytes(static_cast<std::size_t>(fs::file_size(file_)), 3));

    // Starts after the damage, so the entries below come from the calls made from here on. The
    // garbage is as long as the old file: only the content changed, not the size.
    ScopedCapture capture;
    EXPECT_NO_THROW(store.setInt("VoiceVolium", 3));
    // The message must name the key and give SQLite's reason, so a lost setting can be traced from
    // the log alone.
    EXPECT_TRUE(loggedError(capture, {"'VoiceVolium'", sqlite3_errstr(SQLITE_NOTADB)})) << dumpLog(capture);
    EXPECT_NO_THROW(store.setFloat("SfxVolume", 0.5f));
    EXPECT_TRUE(loggedError(capture, {"'SfxVolume'", sqlite3_errstr(SQLITE_NOTADB)})) << dumpLog(capture);
    // A failed read gives 0, the same as an absent key, and not the 1 written earlier.
    EXPECT_EQ(store.getInt("Music"), 0);
    EXPECT_TRUE(loggedError(capture, {"'Music'"})) << dumpLog(capture);
}

TEST_F(PrefStoreTest, NotANumberIsNotSaved) {
    PrefStore store(file_);
    store.setFloat("Volume", 1.5f);
    ScopedCapture capture;
    // SQLite turns a bound NaN into NULL, which this store reads as 0. Refusing the write keeps
    // the earlier 1.5 instead of silently replacing it.
    store.setFloat("Volume", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(loggedError(capture, {"'Volume'"})) << dumpLog(capture);
    EXPECT_EQ(store.getFloat("Volume"), 1.5f);
}

// A child process writes a counter to five keys in turn, forever; it is killed at a random
// moment, many times over the same file. After each kill the file must hold exactly the
// writes the child saw return, plus at most the one it was in the middle of.
TEST_F(PrefStoreTest, EveryKeySurvivesBeingKilledMidWrite) {
    constexpr int kKeys = 5;
    constexpr int kRounds = 40;
    const std::array<std::string, kKeys> keys = {"Counter0", "Counter1", "Counter2", "Counter3", "Counter4"};
    // One record per finished write. It is far below the size up to which POSIX keeps pipe writes
    // whole, so the parent cannot see half a record even if the child is killed while sending it.
    struct Ack {
        std::int32_t n;
        std::int32_t key;
    };

    // Printed with failures through the trace. It fixes only the pauses; where exactly the kill
    // lands still depends on scheduling.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pauseMicros(1000, 30000);

    // What the file held after the previous round. The zeros match the first round, where the keys
    // are absent and read as 0.
    std::array<std::int32_t, kKeys> state{};
    std::size_t totalAcks = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Taken before the fork, so that the child can later tell whether its parent is still the
        // same process.
        const pid_t parent = ::getpid();
        // The parent has no store open here, since the one from the previous round ended with its
        // loop body. An SQLite connection must not be carried across a fork.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            PrefStore store(file_);
            // Continues one past key 0, whatever the other keys hold. After a kill that left 8, 8,
            // 7, 7, 7, the next pass writes 9 to each key.
            for (std::int32_t n = store.getInt(keys[0]) + 1;; ++n) {
                for (std::int32_t k = 0; k < kKeys; ++k) {
                    store.setInt(keys[static_cast<std::size_t>(k)], n);
                    const Ack ack{n, k};
                    // Sent only after setInt has returned, so an acknowledged value must be on
                    // disk. _exit leaves without running the cleanup inherited from the test
                    // process.
                    if (::write(fds[1], &ack, sizeof ack) != static_cast<ssize_t>(sizeof ack)) ::_exit(2);
                }
                // After the parent's death getppid returns another id. Without this check the
                // child would go on writing forever.
                if (::getppid() != parent) ::_exit(3); // orphaned: the test is gone
            }
        }
        ::close(fds[1]);
        // Between 1 and 30 milliseconds, so the kill falls at varying points, including before the
        // first write.
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicros(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so nothing else writes to the file during the
        // checks below.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Shows that the child ran until it was killed and did not leave early through one of its
        // own exits with 2 or 3.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

        // The acknowledgements are still in the pipe after the child's death. Reading ends when
        // the pipe is empty, because the parent closed its own write end and the child's went with
        // the process.
        std::vector<Ack> acks;
        Ack ack{};
        while (::read(fds[0], &ack, sizeof ack) == static_cast<ssize_t>(sizeof ack)) acks.push_back(ack);
        ::close(fds[0]);
        totalAcks += acks.size();

        // Replay what the child reported: it starts one past key 0 and goes key by key.
        std::array<std::int32_t, kKeys> confirmed = state;
        std::int32_t n = state[0] + 1;
        int k = 0;
        for (const Ack& a : acks) {
            ASSERT_EQ(a.n, n);
            ASSERT_EQ(a.key, k);
            confirmed[static_cast<std::size_t>(k)] = n;
            // After the last key the counter goes up and the turn returns to key 0. From 8, 8, 7,
            // 7, 7 with acknowledgements for keys 0 and 1, confirmed becomes 9, 9, 7, 7, 7 and k
            // ends at 2.
            if (++k == kKeys) k = 0, ++n;
        }
        // Allows for one write that reached the file before its acknowledgement was sent. In the
        // example above this is 9, 9, 9, 7, 7. Without any acknowledgement it is the old state
        // with key 0 raised by one.
        std::array<std::int32_t, kKeys> withNext = confirmed;
        withNext[static_cast<std::size_t>(k)] = n;

        ScopedCapture capture;
        PrefStore store(file_);
        EXPECT_FALSE(store.setAside().has_value());
        std::array<std::int32_t, kKeys> found{};
        for (int i = 0; i < kKeys; ++i) found[static_cast<std::size_t>(i)] = store.getInt(keys[static_cast<std::size_t>(i)]);
        // The arrays are compared as a whole, so a mixture, such as a later key written while an
        // earlier one is lost, fails. It is fatal because the next round builds on this state.
        ASSERT_TRUE(found == confirmed || found == withNext)
            << "found " << ::testing::PrintToString(found) << ", expected " << ::testing::PrintToString(confirmed)
            << " or " << ::testing::PrintToString(withNext);
        EXPECT_EQ(errorCount(capture), 0u) << dumpLog(capture);
        // Takes what was found and not what was confirmed, since the unacknowledged write may have
        // landed.
        state = found;
    }
    // Without a single acknowledged write, the rounds would have passed without testing anything.
    EXPECT_GT(totalAcks, 0u) << "the child never got to write";
    // Recovery after a kill must work on the file itself; setting it aside would lose the values.
    for (const std::string& name : entries(folder_)) EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
}

} // namespace
