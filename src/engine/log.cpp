#include "engine/log.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace eng::log {
namespace {
struct State {
    std::ofstream file;
    bool echo = true;
    ScopedCapture* capture = nullptr;
};
State& state() {
    static State s;
    return s;
}
} // namespace

void write(Severity severity, std::string_view text) {
    State& s = state();
    const char* label = severity == Severity::Error ? "error" : "info";
    if (s.echo) std::cerr << "[" << label << "] " << text << '\n';
    if (s.file.is_open()) {
        s.file << "[" << label << "] " << text << '\n';
        s.file.flush();
    }
    if (s.capture) s.capture->entries_.push_back({severity, std::string(text)});
}

void info(std::string_view text) { write(Severity::Info, text); }
void error(std::string_view text) { write(Severity::Error, text); }

void setFile(const std::filesystem::path& file) {
    State& s = state();
    if (s.file.is_open()) s.file.close();
    if (!file.empty()) s.file.open(file, std::ios::app);
}

void setEcho(bool on) { state().echo = on; }

ScopedCapture::ScopedCapture() : previous_(state().capture) { state().capture = this; }
ScopedCapture::~ScopedCapture() { state().capture = previous_; }

bool ScopedCapture::contains(std::string_view fragment, Severity severity) const {
    for (const Entry& e : entries_)
        if (e.severity == severity && e.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::size_t ScopedCapture::count(std::string_view fragment) const {
    std::size_t n = 0;
    for (const Entry& e : entries_)
        if (e.text.find(fragment) != std::string::npos) ++n;
    return n;
}

} // namespace eng::log
