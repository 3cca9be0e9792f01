// Server log: one plain line per event, "2026-12-15 05:00:00 INFO  game: text", to stderr and, when
// configured, appended to a log file. Safe from any thread. Secrets are never passed here.
#pragma once

#include <string>
#include <string_view>

namespace vlm {

enum class LogLevel { Info, Warning, Error };

// Appends every later line to `path` as well (empty: stderr only). False when it cannot be opened.
bool log_open_file(const std::string& path);
void log_close_file();
// Lines below `level` are dropped (tests keep only warnings).
void log_set_level(LogLevel level);
void log_line(LogLevel level, std::string_view component, std::string_view text);

inline void log_info(std::string_view component, std::string_view text) {
    log_line(LogLevel::Info, component, text);
}
inline void log_warning(std::string_view component, std::string_view text) {
    log_line(LogLevel::Warning, component, text);
}
inline void log_error(std::string_view component, std::string_view text) {
    log_line(LogLevel::Error, component, text);
}

// A text made safe for one log line: control bytes and bytes above 126 become '?', cut at 200 bytes.
std::string log_sanitize(std::string_view text);

} // namespace vlm
