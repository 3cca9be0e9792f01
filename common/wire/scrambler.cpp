// Wire scrambler (see scrambler.h). Ten passes of additions modulo 256 are one addition of the key
// bytes' sum, so each direction walks the text once.
#include "common/wire/scrambler.h"

#include "common/base/utils.h"

namespace {

uint8_t wire_key_sum(const wire_scramble_key& key) {
    uint8_t sum = 0;
    for (uint8_t k : key)
        sum = uint8_t(sum + k);
    return sum;
}

} // namespace

bool wire_parse_key(std::string_view hex, wire_scramble_key& key) {
    return utils_parse_hex_bytes(hex, key.data(), key.size());
}

wire_scramble_key wire_default_key() {
    wire_scramble_key key{};
    wire_parse_key(WIRE_DEFAULT_SCRAMBLE_KEY, key);
    return key;
}

std::string wire_scramble(std::string_view text, const wire_scramble_key& key) {
    uint8_t sum = wire_key_sum(key);
    std::string out(text);
    for (char& c : out)
        c = char(uint8_t(uint8_t(c) + sum));
    return out;
}

std::string wire_unscramble(std::string_view text, const wire_scramble_key& key) {
    uint8_t sum = wire_key_sum(key);
    std::string out(text);
    for (char& c : out)
        c = char(uint8_t(uint8_t(c) - sum));
    return out;
}
