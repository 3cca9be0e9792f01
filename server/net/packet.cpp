// Packets as the server reads and builds them (see packet.h).
#include "net/packet.h"

#include <algorithm>
#include <cstring>

namespace vlm {

std::vector<uint8_t> PacketReader::bytes(uint32_t offset, uint32_t count) const {
    // The cap keeps a huge count from forcing a huge allocation, so the result can be shorter than
    // asked.
    std::vector<uint8_t> out(std::min(count, WIRE_MAX_PACKET), 0);
    if (offset < bytes_.size()) {
        // The test above keeps this subtraction from wrapping. In a 10-byte packet, offset 8 and
        // count 4 copy two bytes and leave two zeros.
        size_t n = std::min(out.size(), bytes_.size() - offset);
        std::memcpy(out.data(), bytes_.data() + offset, n);
    }
    return out;
}

PacketWriter::PacketWriter(uint16_t id) : data_(WIRE_HEADER_SIZE, 0) {
    u16(WIRE_ID_OFFSET, id);
}

// Grows the packet with zeros to reach the field, so fields may be written in any order. The
// pointer holds only until the next growth.
uint8_t* PacketWriter::at(uint32_t offset, uint32_t width) {
    size_t end = size_t(offset) + width;
    if (data_.size() < end) data_.resize(end, 0);
    return data_.data() + offset;
}

PacketWriter& PacketWriter::u8(uint32_t offset, uint8_t v) {
    wire_write(at(offset, 1), v, 1);
    return *this;
}

PacketWriter& PacketWriter::u16(uint32_t offset, uint16_t v) {
    wire_write(at(offset, 2), v, 2);
    return *this;
}

PacketWriter& PacketWriter::u32(uint32_t offset, uint32_t v) {
    wire_write(at(offset, 4), v, 4);
    return *this;
}

PacketWriter& PacketWriter::text(uint32_t offset, std::string_view s) {
    uint8_t* p = at(offset, uint32_t(s.size()) + 1);
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = 0;
    return *this;
}

PacketWriter& PacketWriter::bytes(uint32_t offset, const void* d, uint32_t count) {
    // A zero count does not grow the packet, whatever the offset.
    if (count) std::memcpy(at(offset, count), d, count);
    return *this;
}

PacketWriter& PacketWriter::size(uint32_t total) {
    if (total > data_.size()) data_.resize(total, 0);
    return *this;
}

const std::vector<uint8_t>& PacketWriter::finish() {
    // The header made by the constructor keeps this from wrapping. The result refers to the
    // writer's own buffer: copy it to outlive the writer.
    u32(WIRE_LENGTH_OFFSET, uint32_t(data_.size()) - WIRE_HEADER_SIZE);
    return data_;
}

} // namespace vlm
