// Wire scrambler (see scrambler.h). Ten passes of additions modulo 256 are one addition of the key
// bytes' sum, so each direction walks the text once.
#include "common/wire/scrambler.h"

namespace {

uint8_t wire_key_sum(const wire_scramble_key& key) {
    uint8_t sum = 0;
    for (uint8_t k : key)
        sum = uint8_t(sum + k);
    return sum;
}

} // namespace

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
