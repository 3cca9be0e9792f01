// Wire server address file (infos.vlm): three text lines, the signature "VLM 0.1", then the game
// server's host and its port in decimal digits, each scrambled (scrambler.h). The reference server's
// web server writes it for /infos.vlm; the client downloads it and reads it before connecting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/wire/scrambler.h"

inline constexpr const char* WIRE_INFOS_SIGNATURE = "VLM 0.1";

// The file for `host` and `port`, lines ended by CR LF; empty when a scrambled line would hold a line
// break or a zero byte under this key (the client could not read it back).
std::string wire_infos_write(std::string_view host, uint16_t port, const wire_scramble_key& key);

// Reads the first three lines of `text` (ended by LF or CR LF; a missing line is empty). False, with
// `host` and `port` untouched, unless the first line is exactly the signature. Otherwise `host` is the
// unscrambled second line and `port` the unscrambled third line's decimal value, or 0 when it is not
// a number from 0 to 65535.
bool wire_infos_read(std::string_view text, const wire_scramble_key& key, std::string& host, uint16_t& port);
