// Utils: the small standard library of the client, the updater, the server and the tools: whole-file
// helpers, Windows-1252 text helpers and number parsing, local date and time texts, the pseudo-random
// generator. Texts are std::string holding Windows-1252 bytes. Main thread only.
//
// Its neighbours in common/base have their own headers: the error report (error_report.h), the clocks
// (timer.h), the single-instance lock (instance_lock.h), the INI reader (ini.h); opening a URL and
// downloading a file are platform code (common/platform/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

using TStringArray = std::vector<std::string>;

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
// Decimal digits only (no sign, no blank), at least one, within 32 bits: true and `out` set; otherwise
// false and `out` untouched.
bool utils_parse_decimal(std::string_view text, uint32_t& out);
// "0x" or "0X" followed by hex digits, or else decimal digits, within 32 bits; otherwise false and `out`
// untouched.
bool utils_parse_u32(std::string_view text, uint32_t& out);
// Exactly 2 * `count` hex digits (either case), read as `count` bytes in order, high digit first; otherwise
// false and `bytes` untouched.
bool utils_parse_hex_bytes(std::string_view text, uint8_t* bytes, size_t count);

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Date and time (local time)
// ---------------------------------------------------------------------------------------------------------

// "2008-07-14" (year_first, '-') or "14.07.2008" (day first, '.').
std::string utils_date_text(bool year_first, char separator);
// "09:05:03" with ':'.
std::string utils_time_text(char separator);
// "J%s - H%s:%s:%s" of days (3 digits), hours, minutes, seconds: 90061 gives "J001 - H01:01:01".
std::string utils_duration_text(uint32_t seconds);
// Makes the two texts above read a fixed local time (golden images, the headless demo); null goes back
// to the clock.
void utils_fix_local_time(const std::tm* fixed);

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Random numbers (seeded from the clock at program start)
// ---------------------------------------------------------------------------------------------------------

// Reseeds the generator from the clock.
void utils_randomize();
// Reseeds the generator with a fixed value (reproducible sequences in tests).
void utils_random_seed(uint32_t seed);
// A number from 0 to range - 1; 0 when range <= 0.
int32_t utils_random(int32_t range);
