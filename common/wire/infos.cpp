// Wire server address file (see infos.h).
#include "common/wire/infos.h"

#include "common/base/utils.h"

namespace {

// The decimal port, or 0 when the text is not one.
uint16_t wire_parse_port(std::string_view text) {
    uint32_t value = 0;
    // The range test precedes the narrowing cast, which would otherwise turn 65537 into port 1.
    return utils_parse_decimal(text, value) && value <= 65535 ? uint16_t(value) : 0;
}

} // namespace

std::string wire_infos_write(std::string_view host, uint16_t port, const wire_scramble_key& key) {
    std::string h = wire_scramble(host, key), p = wire_scramble(std::to_string(port), key);
    // Scrambling can produce bytes that wire_infos_read would take for line ends, so both lines
    // are checked. The explicit length 3 is needed to include the zero byte, where a plain literal
    // would stop.
    for (const std::string* line : {&h, &p})
        if (line->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return "";
    return std::string(WIRE_INFOS_SIGNATURE) + "\r\n" + h + "\r\n" + p + "\r\n";
}

bool wire_infos_read(std::string_view text, const wire_scramble_key& key, std::string& host, uint16_t& port) {
    std::string_view lines[3];
    size_t pos = 0;
    for (std::string_view& line : lines) {
        // After a final line without a newline, pos is one past the end; stopping here leaves the
        // remaining lines empty and keeps substr in range.
        if (pos > text.size()) break;
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = end + 1;
    }
    if (lines[0] != WIRE_INFOS_SIGNATURE) return false;
    host = wire_unscramble(lines[1], key);
    port = wire_parse_port(wire_unscramble(lines[2], key));
    return true;
}
