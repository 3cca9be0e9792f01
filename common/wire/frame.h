// Wire framing: the packet header's layout, the framing of a received byte stream as a pure function,
// and bounded little-endian field access inside one packet. The client's network_parse and the
// server's transport both frame with wire_frame; their field primitives read and write through
// wire_read and wire_write.
//
// Packet layout (both directions), all integers little-endian:
//   offset 0, 2 bytes: packet id (packets.h)
//   offset 2, 4 bytes: payload length, the bytes that follow the header
//   offset 6:          the payload; a packet's fields are addressed from its first header byte
#pragma once

#include <cstdint>
#include <span>
#include <string>

inline constexpr uint32_t WIRE_ID_OFFSET = 0;
inline constexpr uint32_t WIRE_LENGTH_OFFSET = 2;
inline constexpr uint32_t WIRE_HEADER_SIZE = 6;
// The largest packet either side accepts, header included: a longer announced packet is a protocol
// error that ends the connection.
inline constexpr uint32_t WIRE_MAX_PACKET = 16u * 1024u * 1024u;

enum e_wire_frame_result : uint8_t {
    WIRE_FRAME_MORE,      // the next packet has not wholly arrived; keep the bytes and wait
    WIRE_FRAME_COMPLETE,  // the next packet is whole: `total` bytes, id `id`
    WIRE_FRAME_TOO_LARGE, // the header announces more than WIRE_MAX_PACKET: end the connection
};

struct s_wire_frame {
    e_wire_frame_result result;
    uint16_t id;      // once the header has arrived
    uint32_t payload; // announced payload length, once the header has arrived
    uint32_t total;   // header + payload, once the header has arrived (and not too large)
};

// Frames the packet at the front of `bytes` (the received bytes not yet consumed).
s_wire_frame wire_frame(std::span<const uint8_t> bytes);

// The little-endian field of `width` bytes (1, 2 or 4) at `offset` of `packet`, or 0 when it does not
// lie wholly inside the packet.
uint32_t wire_read(std::span<const uint8_t> packet, uint32_t offset, uint32_t width);
// A text field of `width` bytes at `offset`: its bytes up to the first zero, or all of them when there
// is none; the part of the field past the packet's end is not read.
std::string wire_read_text(std::span<const uint8_t> packet, uint32_t offset, uint32_t width);
// Stores `value` little-endian in `width` bytes (1, 2 or 4) at `at`.
void wire_write(uint8_t* at, uint32_t value, uint32_t width);
