// Utils: files and folders, text helpers and number parsing, date and time texts, random numbers (see
// utils.h). Called by every module of the client, by the updater, the server's config and the tools.
#include "common/base/utils.h"

#include "common/base/temp_file.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct s_utils_state {
    std::string argv0;
    std::mt19937 random;
};

uint32_t utils_clock_seed() {
    auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // Folds the high half of the count into the low half, so both influence the 32-bit seed.
    return static_cast<uint32_t>(now ^ (now >> 32));
}

// Seeded when the program loads, before main.
s_utils_state utils{{}, std::mt19937(utils_clock_seed())};

// Opens an existing regular file for reading; -1 otherwise (folders open on Linux, but are not files).
int utils_open_regular(const std::string& path, struct stat& st) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    // Checks the open descriptor rather than the path, so the answer is about the very file the
    // caller goes on to read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool is_blank(char c) {
    // Without the unsigned cast, bytes from 128 up would be negative where char is signed and
    // count as blanks, and utils_trim would cut accented letters off the ends.
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

// [SECTION] Files and folders

void utils_set_command_line(int argc, const char* const* argv) {
    utils.argv0 = (argc > 0 && argv != nullptr && argv[0] != nullptr) ? argv[0] : "";
}

std::string utils_app_dir() {
    size_t slash = utils.argv0.rfind('/');
    // The slash is kept, so callers can append a file name directly: "/opt/game/client" gives
    // "/opt/game/". A relative argument 0 gives a relative folder.
    if (slash != std::string::npos) return utils.argv0.substr(0, slash + 1);
    // Started through PATH (no folder in argument 0): ask the system where the program is.
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return "";
    std::string dir = exe.parent_path().string();
    // A program directly in the root folder has the parent "/", which must not get a second slash.
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

bool utils_dir_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void utils_create_dir(const std::string& path) {
    // Makes only the last folder of the path; its parents must exist. The result is ignored, so an
    // existing folder is no error, and a caller that needs certainty has to ask utils_dir_exists.
    mkdir(path.c_str(), 0777);
}

bool utils_file_exists(const std::string& path) {
    struct stat st;
    // Existence is tested by opening, so a file this process may not read counts as missing, as it
    // does for utils_read_file.
    int fd = utils_open_regular(path, st);
    if (fd < 0) return false;
    close(fd);
    return true;
}

uint32_t utils_file_size(const std::string& path) {
    struct stat st;
    int fd = utils_open_regular(path, st);
    if (fd < 0) return 0;
    close(fd);
    return st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(st.st_size);
}

void utils_delete_file(const std::string& path) {
    unlink(path.c_str());
}

uint32_t utils_read_file(const std::string& path, void* buffer, uint32_t count) {
    struct stat st;
    int fd = utils_open_regular(path, st);
    if (fd < 0) return 0;
    uint32_t done = 0;
    char* p = static_cast<char*>(buffer);
    while (done < count) {
        // One read may deliver less than asked, so the loop goes on until count is reached or the
        // file ends. On an error the bytes read so far still count, and the buffer beyond the
        // returned size is left as it was; options_load depends on that for its defaults.
        ssize_t n = read(fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    close(fd);
    return done;
}

void utils_write_file(const std::string& path, const void* buffer, uint32_t count) {
    std::string temp;
    int fd = temp_file_create(path, temp);
    if (fd < 0) return;
    // Until the commit only the temporary is touched, so a write that fails halfway, on a full
    // disk for instance, leaves the old file whole.
    if (!temp_file_write(fd, buffer, count)) {
        temp_file_discard(fd, temp);
        return;
    }
    temp_file_commit(fd, temp, path);
}

// [SECTION] Text

void utils_copy_to_buffer(char* buffer, std::string_view text) {
    // The buffer must hold text.size() + 1 bytes; nothing here checks it.
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}

bool utils_same_text(std::string_view a, std::string_view b) {
    // Both texts end at their first zero byte, as C strings in fixed buffers do: "AB" followed by
    // a zero and leftovers equals "AB". Without a zero, find gives npos and substr keeps the whole
    // text.
    a = a.substr(0, a.find('\0'));
    b = b.substr(0, b.find('\0'));
    return a == b;
}

std::string utils_format(std::string_view pattern, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    size_t i = 0;
    while (i < pattern.size()) {
        // A "%s" without an argument left stays as written: "%s-%s" with the single argument "a"
        // gives "a-%s". Inserted arguments are not scanned again, so a "%s" inside one is
        // harmless, and surplus arguments are ignored.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next < args.size()) {
            out += args[next++];
            i += 2;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

TStringArray utils_split_words(std::string_view text) {
    TStringArray words;
    std::string s = utils_trim(text);
    if (s.empty()) return words;
    // The added space closes the last word, so the loop needs no special case after it.
    s += ' ';
    size_t begin = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only the space separates, and each one does: "a", two spaces, "b" gives three words, the
        // middle one empty. A tab inside the text stays part of its word.
        if (s[i] == ' ') {
            words.push_back(s.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    return words;
}

void utils_join_words(const TStringArray& words, int first, std::string& text) {
    // Words are appended to what text already holds, with nothing put between: "Say " with the
    // words "a" and "b" from first = 1 gives "Say b". A negative first starts at 0; one past the
    // end adds nothing.
    for (size_t i = first < 0 ? 0 : static_cast<size_t>(first); i < words.size(); ++i) {
        text += words[i];
        text += ' ';
    }
    text = utils_trim(text);
}

std::string utils_trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string utils_blank_controls(std::string_view text) {
    // Trimming comes first, so control bytes at the ends vanish and only those inside become
    // spaces. A zero byte inside the text is kept.
    std::string s = utils_trim(text);
    for (char& c : s)
        if (c >= 1 && c <= 31) c = ' ';
    return s;
}

std::string utils_lower(std::string_view text) {
    std::string s(text);
    // Only ASCII letters change, whatever the locale; accented bytes stay as they are, so names
    // differing in the case of an accented letter remain different.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string utils_upper(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string utils_int_to_str(int32_t n) {
    return std::to_string(n);
}

int32_t utils_str_to_int(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return 0;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
        // The limit is one above INT32_MAX because the sign is applied later: "-2147483648" must
        // pass here, while "2147483648" is turned down by the range check below. Stopping at once
        // also keeps value from overflowing on long digit strings.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) return 0;
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<int32_t>(value);
}

float utils_min(float a, float b) {
    return a < b ? a : b;
}

float utils_max(float a, float b) {
    return a > b ? a : b;
}

int32_t utils_ceil(float x) {
    if (std::isnan(x)) return 0;
    // Converting a float outside the int32_t range is undefined, so NaN and both ends are settled
    // before the cast. The largest float below this limit is 2147483520, which fits.
    if (x >= 2147483647.0f) return INT32_MAX;
    if (x <= -2147483648.0f) return INT32_MIN;
    float whole = std::trunc(x);
    int32_t n = static_cast<int32_t>(whole);
    // Truncation goes towards zero, so only a positive remainder rounds up: 2.1 gives 3, while
    // -2.7 gives -2. Floats that still have a fraction are far below INT32_MAX, so n + 1 cannot
    // overflow.
    return (x - whole > 0.0f) ? n + 1 : n;
}

std::string utils_pad2(uint8_t n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

std::string utils_pad3(uint16_t n) {
    return (n < 10 ? "00" : n < 100 ? "0" : "") + std::to_string(n);
}

namespace {

// The value of a hex digit, -1 for any other byte.
int utils_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits of `base` (10 or 16) only, at least one, within 32 bits.
bool utils_parse_digits(std::string_view text, uint32_t base, uint32_t& out) {
    if (text.empty()) return false;
    uint64_t value = 0;
    for (char c : text) {
        int digit = utils_hex_digit(c);
        // Letters have values from 10 up, so base 10 refuses them here.
        if (digit < 0 || static_cast<uint32_t>(digit) >= base) return false;
        value = value * base + static_cast<uint64_t>(digit);
        // Checked after each digit: value is below 2^32 before the next multiplication, so the
        // 64-bit sum cannot wrap. out is set only after the last digit, so a failure leaves the
        // caller's value alone.
        if (value > UINT32_MAX) return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

} // namespace

bool utils_parse_decimal(std::string_view text, uint32_t& out) {
    return utils_parse_digits(text, 10, out);
}

bool utils_parse_u32(std::string_view text, uint32_t& out) {
    // A bare "0x" is too short for this branch and fails as decimal at the 'x'. A leading zero
    // does not mean octal: "010" is 10.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return utils_parse_digits(text.substr(2), 16, out);
    return utils_parse_digits(text, 10, out);
}

bool utils_parse_hex_bytes(std::string_view text, uint8_t* bytes, size_t count) {
    if (text.size() != count * 2) return false;
    // All digits are checked before the first byte is stored, so a refused text leaves bytes
    // untouched.
    for (char c : text)
        if (utils_hex_digit(c) < 0) return false;
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(utils_hex_digit(text[2 * i]) * 16 + utils_hex_digit(text[2 * i + 1]));
    return true;
}

// [SECTION] Date and time

namespace {

bool utils_time_fixed = false;
std::tm utils_fixed_time{};

std::tm utils_local_now() {
    if (utils_time_fixed) return utils_fixed_time;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

} // namespace

void utils_fix_local_time(const std::tm* fixed) {
    utils_time_fixed = fixed != nullptr;
    if (fixed) utils_fixed_time = *fixed;
}

std::string utils_date_text(bool year_first, char separator) {
    // The clock is read once, so the three parts belong to the same moment even around midnight.
    std::tm tm = utils_local_now();
    std::string year = std::to_string(tm.tm_year + 1900);
    std::string month = utils_pad2(static_cast<uint8_t>(tm.tm_mon + 1));
    std::string day = utils_pad2(static_cast<uint8_t>(tm.tm_mday));
    if (year_first) return year + separator + month + separator + day;
    return day + separator + month + separator + year;
}

std::string utils_time_text(char separator) {
    std::tm tm = utils_local_now();
    return utils_pad2(static_cast<uint8_t>(tm.tm_hour)) + separator +
           utils_pad2(static_cast<uint8_t>(tm.tm_min)) + separator +
           utils_pad2(static_cast<uint8_t>(tm.tm_sec));
}

std::string utils_duration_text(uint32_t seconds) {
    uint32_t days = seconds / 86400; // at most 49710: fits the 16 bits of utils_pad3
    uint32_t rest = seconds % 86400;
    // 90061 seconds are 1 day and a rest of 3661, shown as "J001 - H01:01:01".
    return utils_format("J%s - H%s:%s:%s", {utils_pad3(static_cast<uint16_t>(days)),
                                            utils_pad2(static_cast<uint8_t>(rest / 3600)),
                                            utils_pad2(static_cast<uint8_t>(rest % 3600 / 60)),
                                            utils_pad2(static_cast<uint8_t>(rest % 60))});
}

// [SECTION] Random numbers

void utils_randomize() {
    utils.random.seed(utils_clock_seed());
}

void utils_random_seed(uint32_t seed) {
    // Gives a repeatable sequence within one build; the standard leaves the algorithm of
    // uniform_int_distribution open, so another standard library may draw other numbers from the
    // same seed.
    utils.random.seed(seed);
}

int32_t utils_random(int32_t range) {
    // The distribution needs a lower bound not above the upper one, which range - 1 breaks for 0
    // or less. A range of 6 gives 0 to 5.
    if (range <= 0) return 0;
    return std::uniform_int_distribution<int32_t>(0, range - 1)(utils.random);
}
