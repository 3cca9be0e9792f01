// Wire format (see protocol.h).
#include "protocol.h"

#include <algorithm>
#include <cstring>

namespace vlm {

// Reads and builds little-endian packets, and scrambles text for the server address file. Numeric
// reads go through field(), which checks them against length_, while writes take absolute offsets
// and go through at(), which grows a zero-filled buffer as needed. Separate fields may therefore
// be written in any order, but finish() has to come last because it derives the payload length
// from the buffer's size. unscramble() undoes scramble() under the same key, and infos_file()
// builds on scramble().
uint32_t PacketReader::field(uint32_t offset, uint32_t width) const {
    // The sum is taken in 64 bits: offset 0xFFFFFFFF with width 2 would wrap to 1 in 32 bits and
    // pass the check.
    if (uint64_t(offset) + width > length_) return 0;
    uint32_t v = 0;
    for (uint32_t i = 0; i < width; ++i)
        v |= uint32_t(data_[offset + i]) << (8 * i);
    return v;
}

std::string PacketReader::text(uint32_t offset, uint32_t width) const {
    if (offset >= length_) return "";
    uint32_t n = std::min(width, length_ - offset);
    const char* p = reinterpret_cast<const char*>(data_ + offset);
    return std::string(p, strnlen(p, n));
}

std::vector<uint8_t> PacketReader::bytes(uint32_t offset, uint32_t count) const {
    // The cap bounds the allocation whatever `count` a packet asked for, so the result can be
    // shorter than `count`.
    std::vector<uint8_t> out(std::min(count, PACKET_MAX_SIZE), 0);
    if (offset < length_) {
        uint32_t n = std::min(uint32_t(out.size()), length_ - offset);
        std::memcpy(out.data(), data_ + offset, n);
    }
    return out;
}

PacketWriter::PacketWriter(uint16_t id) : data_(PACKET_HEADER_SIZE, 0) {
    u16(0, id);
}

// The pointer holds only until the next call that grows data_, since resize may move the buffer.
uint8_t* PacketWriter::at(uint32_t offset, uint32_t width) {
    size_t end = size_t(offset) + width;
    if (data_.size() < end) data_.resize(end, 0);
    return data_.data() + offset;
}

PacketWriter& PacketWriter::u8(uint32_t offset, uint8_t v) {
    *at(offset, 1) = v;
    return *this;
}

PacketWriter& PacketWriter::u16(uint32_t offset, uint16_t v) {
    uint8_t* p = at(offset, 2);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    return *this;
}

PacketWriter& PacketWriter::u32(uint32_t offset, uint32_t v) {
    uint8_t* p = at(offset, 4);
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
    return *this;
}

PacketWriter& PacketWriter::text(uint32_t offset, std::string_view s) {
    uint8_t* p = at(offset, uint32_t(s.size()) + 1);
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = 0;
    return *this;
}

PacketWriter& PacketWriter::bytes(uint32_t offset, const void* d, uint32_t count) {
    if (count) std::memcpy(at(offset, count), d, count);
    return *this;
}

PacketWriter& PacketWriter::size(uint32_t total) {
    if (total > data_.size()) data_.resize(total, 0);
    return *this;
}

const std::vector<uint8_t>& PacketWriter::finish() {
    // The header is not counted: a 10-byte buffer stores 4, at offset 2 behind the id.
    u32(2, uint32_t(data_.size()) - PACKET_HEADER_SIZE);
    return data_;
}

std::string scramble(std::string_view text, const ScrambleKey& key) {
    std::string out(text);
    // Additions wrap modulo 256, so a byte of 250 moved by 10 becomes 4.
    for (uint8_t k : key)
        for (char& c : out)
            c = char(uint8_t(c) + k);
    return out;
}

std::string unscramble(std::string_view text, const ScrambleKey& key) {
    std::string out(text);
    for (auto k = key.rbegin(); k != key.rend(); ++k)
        for (char& c : out)
            c = char(uint8_t(c) - *k);
    return out;
}

std::string infos_file(const std::string& host, uint16_t port, const ScrambleKey& key) {
    std::string h = scramble(host, key), p = scramble(std::to_string(port), key);
    // The explicit length 3 keeps the zero byte in the search set, where a plain C string would
    // end before it.
    for (const std::string* line : {&h, &p})
        if (line->find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return "";
    return "VLM 0.1\r\n" + h + "\r\n" + p + "\r\n";
}

} // namespace vlm
