// Wire format shared with the client: packet framing (16-bit id, 32-bit payload length, payload, all
// little-endian), bounded field reads, packet building, and the additive scrambler of the server
// address file and the login handshake. Used by the game server's sessions and the web server.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlm {

constexpr uint32_t PACKET_HEADER_SIZE = 6;
constexpr uint32_t PACKET_MAX_SIZE = 16u * 1024u * 1024u; // header included, as the client's limit
constexpr uint16_t PACKET_KEEPALIVE = 0x0000;

// A received packet. Every read is checked against the packet's own bytes: a field that does not lie
// wholly inside gives 0, an empty text or zero bytes; no offset from a client is trusted.
class PacketReader {
  public:
    PacketReader(const uint8_t* data, uint32_t length) : data_(data), length_(length) {}
    uint16_t id() const { return u16(0); }
    uint32_t length() const { return length_; }
    uint8_t u8(uint32_t offset) const { return uint8_t(field(offset, 1)); }
    uint16_t u16(uint32_t offset) const { return uint16_t(field(offset, 2)); }
    uint32_t u32(uint32_t offset) const { return field(offset, 4); }
    // Text field of `width` bytes: up to its first zero byte, or all of it.
    std::string text(uint32_t offset, uint32_t width) const;
    // Raw bytes; the part past the packet's end is zero.
    std::vector<uint8_t> bytes(uint32_t offset, uint32_t count) const;

  private:
    uint32_t field(uint32_t offset, uint32_t width) const;
    const uint8_t* data_;
    uint32_t length_;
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

using ScrambleKey = std::array<uint8_t, 10>;
std::string scramble(std::string_view text, const ScrambleKey& key);
std::string unscramble(std::string_view text, const ScrambleKey& key);

// The server address file: "VLM 0.1", then host and port, each scrambled, one per line. Empty when a
// scrambled byte would be a line break or a zero byte (the client could not read it back).
std::string infos_file(const std::string& host, uint16_t port, const ScrambleKey& key);

} // namespace vlm
