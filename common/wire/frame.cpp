// Wire framing and field access (see frame.h).
#include "common/wire/frame.h"

#include <algorithm>
#include <cstring>

s_wire_frame wire_frame(std::span<const uint8_t> bytes) {
    // Starting from MORE covers both waiting cases: an incomplete header and an incomplete
    // payload.
    s_wire_frame f = {WIRE_FRAME_MORE, 0, 0, 0};
    if (bytes.size() < WIRE_HEADER_SIZE) return f;
    f.id = uint16_t(wire_read(bytes, WIRE_ID_OFFSET, 2));
    f.payload = wire_read(bytes, WIRE_LENGTH_OFFSET, 4);
    // The limit is reduced by the header size instead of adding to the payload, since 0xFFFFFFFF +
    // 6 would wrap to 5 and pass.
    if (f.payload > WIRE_MAX_PACKET - WIRE_HEADER_SIZE) {
        f.result = WIRE_FRAME_TOO_LARGE;
        return f;
    }
    f.total = f.payload + WIRE_HEADER_SIZE;
    if (bytes.size() >= f.total) f.result = WIRE_FRAME_COMPLETE;
    return f;
}

uint32_t wire_read(std::span<const uint8_t> packet, uint32_t offset, uint32_t width) {
    // Summed in 64 bits so that an offset near the 32-bit maximum cannot wrap back inside the
    // packet.
    if (uint64_t(offset) + width > packet.size()) return 0;
    uint32_t v = 0;
    for (uint32_t i = 0; i < width; ++i)
        v |= uint32_t(packet[offset + i]) << (8 * i);
    return v;
}

std::string wire_read_text(std::span<const uint8_t> packet, uint32_t offset, uint32_t width) {
    if (offset >= packet.size()) return "";
    size_t n = std::min<size_t>(width, packet.size() - offset);
    const char* field = reinterpret_cast<const char*>(packet.data() + offset);
    return std::string(field, strnlen(field, n));
}

void wire_write(uint8_t* at, uint32_t value, uint32_t width) {
    // Nothing is bounds-checked here: the caller must provide width writable bytes. 0x1234 in two
    // bytes becomes 34 12.
    for (uint32_t i = 0; i < width; ++i)
        at[i] = uint8_t(value >> (8 * i));
}
