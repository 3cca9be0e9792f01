// Packets as the server reads and builds them: a bounded reader over one received packet and a
// writer that grows a packet and fills in its payload length. The layout (16-bit id, 32-bit payload
// length, payload, all little-endian) and the field rules are the wire description's
// (common/wire/frame.h); these classes apply them with the server's C++ idioms. Used by the transport
// and every packet handler.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/wire/frame.h"
#include "common/wire/packets.h"

namespace vlm {

// A received packet. Every read is checked against the packet's own bytes: a field that does not lie
// wholly inside gives 0, an empty text or zero bytes; no offset from a client is trusted.
class PacketReader {
  public:
    PacketReader(const uint8_t* data, uint32_t length) : bytes_(data, length) {}
    uint16_t id() const { return u16(WIRE_ID_OFFSET); }
    uint32_t length() const { return uint32_t(bytes_.size()); }
    uint8_t u8(uint32_t offset) const { return uint8_t(wire_read(bytes_, offset, 1)); }
    uint16_t u16(uint32_t offset) const { return uint16_t(wire_read(bytes_, offset, 2)); }
    uint32_t u32(uint32_t offset) const { return wire_read(bytes_, offset, 4); }
    // Text field of `width` bytes: up to its first zero byte, or all of it.
    std::string text(uint32_t offset, uint32_t width) const { return wire_read_text(bytes_, offset, width); }
    // Raw bytes; the part past the packet's end is zero.
    std::vector<uint8_t> bytes(uint32_t offset, uint32_t count) const;

  private:
    std::span<const uint8_t> bytes_;
};

// A packet under construction; the payload length is filled in by finish().
class PacketWriter {
  public:
    explicit PacketWriter(uint16_t id);
    PacketWriter& u8(uint32_t offset, uint8_t v);
    PacketWriter& u16(uint32_t offset, uint16_t v);
    PacketWriter& u32(uint32_t offset, uint32_t v);
    // The text's bytes and one zero byte.
    PacketWriter& text(uint32_t offset, std::string_view s);
    PacketWriter& bytes(uint32_t offset, const void* data, uint32_t count);
    // Grows the packet to `total` bytes (a fixed field at the end that is left empty).
    PacketWriter& size(uint32_t total);
    const std::vector<uint8_t>& finish();

  private:
    uint8_t* at(uint32_t offset, uint32_t width);
    std::vector<uint8_t> data_;
};

} // namespace vlm
