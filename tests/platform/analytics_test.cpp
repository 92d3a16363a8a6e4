// The analytics platform layer: the desktop's event file as it is read back afterwards (one JSON
// line per event, UTC time, escaped names), a failing disk that is logged once and never stops
// the game, and the process-wide choice of service.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <ostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "platform/analytics.hpp"
#include "support/test_engine.hpp"

using testing_support::makeTempDir;
using testing_support::TestEngine;
using testing_support::writeFile;
namespace analytics = platform::analytics;

namespace {

std::vector<std::string> fileLines(const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Seconds since the epoch of an "YYYY-MM-DDThh:mm:ss.mmmZ" text, read as UTC.
std::optional<std::time_t> parseUtc(const std::string& text) {
    static const std::regex form(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.\d{3}Z$)");
    std::smatch m;
    if (!std::regex_match(text, m, form)) return std::nullopt;
    std::tm tm{};
    tm.tm_year = std::stoi(m[1]) - 1900;
    tm.tm_mon = std::stoi(m[2]) - 1;
    tm.tm_mday = std::stoi(m[3]);
    tm.tm_hour = std::stoi(m[4]);
    tm.tm_min = std::stoi(m[5]);
    tm.tm_sec = std::stoi(m[6]);
    return timegm(&tm);
}

// Puts the process in a time zone far from UTC, so local time written as UTC shows.
class FarTimeZone {
public:
    FarTimeZone() {
        if (const char* tz = std::getenv("TZ")) old_ = tz;
        setenv("TZ", "XST-9", 1);
        tzset();
    }
    ~FarTimeZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

struct Sent {
    std::string name;
    analytics::Params params;
};

TEST(DesktopAnalytics, EachEventIsOneJsonLineInTheDataFolderWithItsUtcTime) {
    TestEngine t;
    FarTimeZone zone;
    analytics::DesktopAnalytics service;
    EXPECT_EQ(service.file(), t.dataDir() / "analytics.jsonl");

    const std::vector<Sent> sent = {
        {"LevelPassed", {{"level_number", 12}}},
        {"NoParams", {}},
        {"Extremes", {{"low", INT32_MIN}, {"high", INT32_MAX}, {"zero", 0}}},
        // Names are data: quotes, line breaks and non-ASCII text must not break the line.
        {"Quote \" back\\slash\nnewline \xc3\xa9", {{"k\"ey", 1}}},
    };
    const std::time_t before = std::time(nullptr);
    for (const Sent& s : sent) EXPECT_TRUE(service.logEvent(s.name, s.params)) << s.name;
    const std::time_t after = std::time(nullptr);

    const std::vector<std::string> lines = fileLines(t.dataDir() / "analytics.jsonl");
    ASSERT_EQ(lines.size(), sent.size()) << "one line per event";
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const auto j = nlohmann::ordered_json::parse(lines[i]);
        ASSERT_TRUE(j.is_object());
        std::vector<std::string> keys;
        for (const auto& [k, v] : j.items()) keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{"time", "event", "params"}));
        EXPECT_EQ(j["event"].get<std::string>(), sent[i].name);
        EXPECT_EQ(j["params"].get<analytics::Params>(), sent[i].params);
        EXPECT_TRUE(j["params"].is_object()) << "an event without parameters still has an (empty) map";

        const auto when = parseUtc(j["time"].get<std::string>());
        ASSERT_TRUE(when.has_value()) << "ISO-8601 UTC with milliseconds";
        // Generous bounds: this only tells UTC from a local time nine hours off.
        EXPECT_GE(*when, before - 60);
        EXPECT_LE(*when, after + 60);
    }
}

TEST(DesktopAnalytics, EventsAppendToWhatEarlierRunsWrote) {
    TestEngine t;
    writeFile(t.dataDir() / "analytics.jsonl", "{\"time\": \"2020-01-01T00:00:00.000Z\", \"event\": \"Old\", \"params\": {}}\n");
    analytics::DesktopAnalytics service;
    ASSERT_TRUE(service.logEvent("New", {{"n", 1}}));
    const auto lines = fileLines(t.dataDir() / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["event"], "Old");
    EXPECT_EQ(nlohmann::json::parse(lines[1])["event"], "New");
}

struct FailureCase {
    const char* label;
    // Makes the folder the service is given, inside a scratch folder.
    std::filesystem::path (*folder)(const std::filesystem::path& scratch);
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class DesktopAnalyticsFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DesktopAnalyticsFailure, IsLoggedOnceAndEventsAreDroppedQuietly) {
    TestEngine t;
    const auto scratch = makeTempDir("analytics");
    analytics::DesktopAnalytics service(GetParam().folder(scratch));
    eng::log::ScopedCapture log;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(service.logEvent("LevelPassed", {{"level_number", i}}));
    EXPECT_EQ(log.entries().size(), 1u) << "one error for the service, not one per event";
    EXPECT_TRUE(log.contains("analytics", eng::log::Severity::Error));
    std::filesystem::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DesktopAnalyticsFailure,
    ::testing::Values(
        FailureCase{"Missing",
                    [](const std::filesystem::path& s) { return s / "no" / "such" / "folder"; }},
        FailureCase{"AFile",
                    [](const std::filesystem::path& s) {
                        writeFile(s / "plain-file", "x");
                        return s / "plain-file";
                    }},
        FailureCase{"FileIsAFolder",
                    [](const std::filesystem::path& s) {
                        std::filesystem::create_directories(s / "analytics.jsonl");
                        return s;
                    }}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.label); });

TEST(DesktopAnalytics, WithoutAnEngineOrANameNothingIsWrittenAndNothingThrows) {
    {
        analytics::DesktopAnalytics homeless;
        eng::log::ScopedCapture log;
        EXPECT_TRUE(homeless.file().empty());
        EXPECT_FALSE(homeless.logEvent("LevelPassed", {{"level_number", 1}}));
        EXPECT_TRUE(log.contains("no data folder", eng::log::Severity::Error));
    }
    TestEngine t;
    analytics::DesktopAnalytics service;
    eng::log::ScopedCapture log;
    EXPECT_FALSE(service.logEvent("", {{"level_number", 1}}));
    EXPECT_TRUE(log.contains("needs a name", eng::log::Severity::Error));
    EXPECT_FALSE(std::filesystem::exists(t.dataDir() / "analytics.jsonl"));
}

TEST(AnalyticsService, TheProcessDefaultWritesTheDesktopFileAndATestServiceIsScoped) {
    TestEngine t;
    EXPECT_NE(dynamic_cast<analytics::DesktopAnalytics*>(analytics::currentService().get()), nullptr);
    EXPECT_TRUE(analytics::logEvent("Default", {{"n", 1}}));
    EXPECT_EQ(fileLines(t.dataDir() / "analytics.jsonl").size(), 1u);

    const auto before = analytics::currentService();
    {
        auto fake = std::make_shared<analytics::FakeAnalytics>();
        analytics::ScopedAnalyticsService scope(fake);
        EXPECT_TRUE(analytics::logEvent("Faked", {{"n", 2}}));
        EXPECT_EQ(fake->events(), (std::vector<analytics::FakeAnalytics::Event>{{"Faked", {{"n", 2}}}}));
    }
    EXPECT_EQ(analytics::currentService(), before);
    EXPECT_EQ(fileLines(t.dataDir() / "analytics.jsonl").size(), 1u) << "the faked event went to the fake only";
}

TEST(AnalyticsService, ANewProcessStartsAFreshDesktopServiceButKeepsOneInstalledBeforeIt) {
    const auto data = makeTempDir("analytics-data");
    std::filesystem::create_directories(data / "analytics.jsonl"); // cannot be written as a file
    for (int run = 0; run < 2; ++run) {
        TestEngine t(testing_support::repoAssets(), data);
        eng::log::ScopedCapture log;
        EXPECT_FALSE(analytics::logEvent("LevelPassed", {{"level_number", 1}}));
        EXPECT_FALSE(analytics::logEvent("LevelPassed", {{"level_number", 2}}));
        EXPECT_EQ(log.count("analytics"), 1u) << "run " << run << ": the failure is logged once in each run";
    }

    auto fake = std::make_shared<analytics::FakeAnalytics>();
    analytics::ScopedAnalyticsService scope(fake);
    TestEngine t(testing_support::repoAssets(), data);
    EXPECT_EQ(analytics::currentService(), fake);
    std::filesystem::remove_all(data);
}

} // namespace
