#pragma once
// The platform log: information and error entries, to stderr and to a log file.
// Tests can capture entries with a ScopedLogCapture.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::log {

enum class Severity { Info, Error };

struct Entry {
    Severity severity;
    std::string text;
};

void info(std::string_view text);
void error(std::string_view text);

// Also append every entry to this file (created if missing). Empty path stops file logging.
void setFile(const std::filesystem::path& file);
// Echo to stderr (on by default).
void setEcho(bool on);

// Collects entries while alive; nestable. Used by tests to assert on log lines.
class ScopedCapture {
public:
    ScopedCapture();
    ~ScopedCapture();
    ScopedCapture(const ScopedCapture&) = delete;
    ScopedCapture& operator=(const ScopedCapture&) = delete;
    const std::vector<Entry>& entries() const { return entries_; }
    bool contains(std::string_view fragment, Severity severity) const;
    std::size_t count(std::string_view fragment) const;

private:
    friend void write(Severity, std::string_view);
    std::vector<Entry> entries_;
    ScopedCapture* previous_;
};

void write(Severity severity, std::string_view text);

} // namespace eng::log
