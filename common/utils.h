// Utils: the small standard library of the client and the updater.
// Error box (one hook, capturable by tests), whole-file helpers, Windows-1252 text helpers, local date and
// time texts, the frame clock and stopwatch over a swappable clock, the pseudo-random generator, the
// single-instance lock, opening a URL and downloading a file.
// Called by every module of the client and by the updater. Main thread only.
//
// Implemented in utils.cpp (text, files, random, shell, download), error_box.cpp, timer.cpp and
// instance_lock.cpp. Texts are std::string holding Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;

using TStringArray = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Error report
// ---------------------------------------------------------------------------------------------------------

// One shown error: the caption and the full text of the box (Windows-1252).
struct s_error_report {
    std::string caption;
    std::string text;
};

// Receives every error box: caption and full text, both Windows-1252. Must return when the user has
// acknowledged the error (modal).
using utils_error_hook = void (*)(const std::string& caption, const std::string& text);

// Shows the modal error box titled `caption` naming `module` and the `report`; returns when it is closed.
void utils_show_error(std::string_view caption, std::string_view module, std::string_view report);
// The text utils_show_error shows for `module` and `report`.
std::string utils_error_text(std::string_view module, std::string_view report);
// Installs the hook that shows error boxes; nullptr restores the default (SDL message box on a real
// display, else stderr).
void utils_set_error_hook(utils_error_hook hook);
// The window that owns the error boxes (none at start).
void utils_set_error_owner(SDL_Window* owner);
// Tests: from begin to end, error boxes are recorded instead of shown; end returns them in order.
void utils_error_capture_begin();
std::vector<s_error_report> utils_error_capture_end();

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Files and folders
// ---------------------------------------------------------------------------------------------------------

// Remembers argument 0 of the command line for utils_app_dir (called first thing in main).
void utils_set_command_line(int argc, const char* const* argv);
// Folder of the running program, ending with '/': argument 0 up to its last '/', else the folder of
// /proc/self/exe; empty when neither is known.
std::string utils_app_dir();
// The path exists and is a folder.
bool utils_dir_exists(const std::string& path);
// Creates one folder level; no result.
void utils_create_dir(const std::string& path);
// The path is a regular file that can be opened for reading.
bool utils_file_exists(const std::string& path);
// Size in bytes (clamped to 0xFFFFFFFF), 0 when the file cannot be opened.
uint32_t utils_file_size(const std::string& path);
void utils_delete_file(const std::string& path);
// Reads up to `count` bytes of an existing file into `buffer`; returns the number read, 0 when the file
// cannot be opened (the buffer is then untouched).
uint32_t utils_read_file(const std::string& path, void* buffer, uint32_t count);
// Replaces the file by `count` bytes of `buffer`: written to a temporary file in the same folder, flushed,
// then renamed over `path`, so a crash leaves the old or the new file. No result, no report.
void utils_write_file(const std::string& path, const void* buffer, uint32_t count);

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Text
// ---------------------------------------------------------------------------------------------------------

// Copies `text` and a terminating zero into `buffer`, which has room for text.size() + 1 bytes.
void utils_copy_to_buffer(char* buffer, std::string_view text);
// The two zero-terminated texts are equal (each is taken up to its first zero byte, if any).
bool utils_same_text(std::string_view a, std::string_view b);
// Replaces each "%s" of `pattern`, left to right, by the next argument. A "%s" left without an argument
// stays as it is.
std::string utils_format(std::string_view pattern, const std::vector<std::string>& args);
// Trims, appends one blank and cuts at every blank: "  a  b " gives "a", "", "b"; a blank text gives none.
TStringArray utils_split_words(std::string_view text);
// Appends words[first..] to `text`, each followed by a blank, then trims `text`. A negative `first`
// counts as 0.
void utils_join_words(const TStringArray& words, int first, std::string& text);
// Removes the bytes 0 to 32 from both ends.
std::string utils_trim(std::string_view text);
// Trims, then turns each byte 1 to 31 into a blank.
std::string utils_blank_controls(std::string_view text);
// Change only the ASCII letters; accented letters stay as they are.
std::string utils_lower(std::string_view text);
std::string utils_upper(std::string_view text);
std::string utils_int_to_str(int32_t n);
// Decimal with an optional leading '-' or '+' ("+3" gives 3); 0 when the text is not entirely such a
// number (blanks included) or does not fit in 32 bits.
int32_t utils_str_to_int(std::string_view text);
float utils_min(float a, float b);
float utils_max(float a, float b);
// Truncates toward zero, then adds 1 when the fractional part is above 0 (clamped to the int32 range,
// NaN gives 0).
int32_t utils_ceil(float x);
// "0" prefixed below 10.
std::string utils_pad2(uint8_t n);
// "00" prefixed below 10, "0" below 100.
std::string utils_pad3(uint16_t n);

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Date and time (local time)
// ---------------------------------------------------------------------------------------------------------

// "2008-07-14" (year_first, '-') or "14.07.2008" (day first, '.').
std::string utils_date_text(bool year_first, char separator);
// "09:05:03" with ':'.
std::string utils_time_text(char separator);
// "J%s - H%s:%s:%s" of days (3 digits), hours, minutes, seconds: 90061 gives "J001 - H01:01:01".
std::string utils_duration_text(uint32_t seconds);

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Random numbers (seeded from the clock at program start)
// ---------------------------------------------------------------------------------------------------------

// Reseeds the generator from the clock.
void utils_randomize();
// Reseeds the generator with a fixed value (reproducible sequences in tests).
void utils_random_seed(uint32_t seed);
// A number from 0 to range - 1; 0 when range <= 0.
int32_t utils_random(int32_t range);

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Shell and download
// ---------------------------------------------------------------------------------------------------------

// Opens a web address or a document with the desktop's handler; nothing happens when there is none.
void utils_open_url(std::string_view target);
// Downloads `url` to the file `path`, blocking; the result is ignored (see http_download).
void utils_download_file(std::string_view url, const std::string& path);

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Frame clock and stopwatch
// ---------------------------------------------------------------------------------------------------------

// The frame clock, in counts of the clock (nanoseconds for both clocks).
struct s_frame_clock {
    double ticks_per_ms;        // frequency / 1000
    int64_t frequency;          // counts per second
    int64_t start;              // counter at timer_init
    int64_t now;                // counter at the last timer_frame_due
    int64_t last_frame;         // counter when the last frame was granted
    int64_t next_second;        // counter at which frames_this_second restarts
    double frame_interval;      // frequency / frames per second
    int32_t frames_this_second; // frames granted since the last whole second
};

// Clears the frame clock and starts it at `frames_per_second` (values below 1 count as 1); also resets
// the stopwatch.
void timer_init(int32_t frames_per_second);
// Called once per main-loop pass: true when a frame is due. The next frame is measured from the moment
// this one was granted, so frames never come closer than the interval and late frames are not made up.
bool timer_frame_due();
// Stopwatch base := now.
void timer_reset();
// Whole seconds since the stopwatch base.
uint32_t timer_seconds();
// Milliseconds since the stopwatch base, fractional.
double timer_milliseconds();
// The frame clock's state (read only).
const s_frame_clock& timer_frame_clock();
// Tests and the headless harness: true switches to a manual clock standing at 0 that only moves with
// timer_manual_advance_*; false returns to the monotonic clock. Call timer_init after switching.
void timer_use_manual_clock(bool manual);
void timer_manual_advance_ns(uint64_t ns);
void timer_manual_advance_us(uint64_t us);

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Single-instance lock
// ---------------------------------------------------------------------------------------------------------

// Takes the lock `name` ("VLMCLIENT", "VLMUPDATER"): true means another instance holds it (and nothing is
// kept); false means this process now holds it (or the lock could not be made at all). One lock per
// process: taking another releases the previous one.
bool utils_lock_instance(const std::string& name);
// Releases the lock taken above (the process end releases it too).
void utils_unlock_instance();
// Whether some holder (another process, or this one's own lock) has the lock `name` right now; keeps
// nothing.
bool utils_instance_running(const std::string& name);
