// Server log (see log.h).
#include "log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace vlm {

namespace {

// Writes each log line to stderr and to an optional append file, with one mutex guarding the file
// handle and the minimum level. Opening, closing and level changes take the same lock as log_line,
// so a handle is not closed while another thread prints to it. Without an open file, lines go to
// stderr alone.
std::mutex log_lock;
FILE* log_file = nullptr;
LogLevel log_minimum = LogLevel::Info;

const char* log_level_name(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "INFO ";
    case LogLevel::Warning:
        return "WARN ";
    case LogLevel::Error:
        return "ERROR";
    }
    return "?";
}

} // namespace

bool log_open_file(const std::string& path) {
    std::lock_guard<std::mutex> guard(log_lock);
    if (log_file) fclose(log_file);
    log_file = nullptr;
    if (path.empty()) return true;
    log_file = fopen(path.c_str(), "a");
    return log_file != nullptr;
}

void log_close_file() {
    std::lock_guard<std::mutex> guard(log_lock);
    if (log_file) fclose(log_file);
    log_file = nullptr;
}

void log_set_level(LogLevel level) {
    std::lock_guard<std::mutex> guard(log_lock);
    log_minimum = level;
}

void log_line(LogLevel level, std::string_view component, std::string_view text) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    // Held through the level test and both writes, so lines from several threads do not mix.
    std::lock_guard<std::mutex> guard(log_lock);
    if (level < log_minimum) return;
    for (FILE* f : {stderr, log_file}) {
        if (!f) continue;
        std::fprintf(f, "%s %s %.*s: %.*s\n", stamp, log_level_name(level), int(component.size()),
                     component.data(), int(text.size()), text.data());
        std::fflush(f);
    }
}

std::string log_sanitize(std::string_view text) {
    std::string out;
    // Where char is signed, bytes above 127 are negative and fail the first test; where unsigned,
    // they fail the second.
    for (char c : text.substr(0, 200))
        out.push_back(c >= 32 && c <= 126 ? c : '?');
    return out;
}

} // namespace vlm
