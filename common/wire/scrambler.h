// Wire scrambler: the additive byte scrambler of the login handshake and the server address file,
// and its ten-byte key. The client scrambles with the key of its settings ([game] scramble_key), the
// server with its config's; both default to WIRE_DEFAULT_SCRAMBLE_KEY, and they must match.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int WIRE_KEY_SIZE = 10;
using wire_scramble_key = std::array<uint8_t, WIRE_KEY_SIZE>;

// The key every client and server is built with, as 20 hex digits (the form of the settings files).
inline constexpr const char* WIRE_DEFAULT_SCRAMBLE_KEY = "3D7A11C4529E2768B3C2";

// Reads exactly 20 hex digits (either case) into `key`; false, with `key` untouched, for anything else.
bool wire_parse_key(std::string_view hex, wire_scramble_key& key);
// WIRE_DEFAULT_SCRAMBLE_KEY's ten bytes.
wire_scramble_key wire_default_key();

// For each key byte in order, adds it to every byte of the text, modulo 256. The length never changes;
// any byte may come out, zero included.
std::string wire_scramble(std::string_view text, const wire_scramble_key& key);
// The inverse: subtracts the key bytes from the last to the first.
std::string wire_unscramble(std::string_view text, const wire_scramble_key& key);
