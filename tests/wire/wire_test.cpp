// The wire description on its own: the packet table's shape, the framing of byte streams written by
// hand from the packet layout, the scrambler and the server address file. The bytes here are written
// from the layout (id, then payload length, little-endian), never computed from the header's
// constants, so that a mistake in the description shows even though client and server share it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/wire/frame.h"
#include "common/wire/infos.h"
#include "common/wire/packets.h"
#include "common/wire/scrambler.h"

namespace {

using bytes = std::vector<uint8_t>;

TEST(WirePackets, EveryIdNamedOnceWithAnOwner) {
    std::set<std::string> names;
    int to_client = 0, to_server = 0;
    for (const s_wire_packet& p : wire_packets) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(names.insert(p.name).second);
        EXPECT_EQ(std::string_view(p.name).substr(0, 7), "PACKET_");
        EXPECT_LT(p.module, WIRE_MODULE_COUNT);
        EXPECT_NE(std::string(wire_module_name(p.module)), "?");
        EXPECT_EQ(wire_packet_find(p.id), &p);
        EXPECT_NE(std::string(p.meaning), "");
        to_client += wire_to_client(p) && p.module != WIRE_MODULE_NETWORK;
        to_server += wire_to_server(p) && p.module != WIRE_MODULE_NETWORK;
    }
    // The server may send 95 ids to the scene modules; clients send 43 kinds of request.
    EXPECT_EQ(to_client, 95);
    EXPECT_EQ(to_server, 43);
    EXPECT_EQ(wire_packet_find(0xBEEF), nullptr);
    EXPECT_EQ(wire_packet_find(0xFFFF), nullptr);
}

struct s_frame_case {
    const char* name;
    bytes stream;
    e_wire_frame_result result;
    uint16_t id;
    uint32_t total;
};

TEST(WireFrame, Cases) {
    // Ids 0x1234 and 0x5678 are nobody's: the framing does not look at what an id means.
    const s_frame_case cases[] = {
        {"nothing", {}, WIRE_FRAME_MORE, 0, 0},
        {"five header bytes", {0x34, 0x12, 0x01, 0x00, 0x00}, WIRE_FRAME_MORE, 0, 0},
        {"keepalive", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, WIRE_FRAME_COMPLETE, PACKET_KEEPALIVE, 6},
        {"header of a 3-byte payload", {0x34, 0x12, 0x03, 0x00, 0x00, 0x00, 'a'}, WIRE_FRAME_MORE, 0x1234, 9},
        {"whole, and the next packet behind it",
         {0x34, 0x12, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c', 0x78, 0x56},
         WIRE_FRAME_COMPLETE,
         0x1234,
         9},
        {"length bytes in little-endian order",
         {0x78, 0x56, 0x00, 0x01, 0x00, 0x00},
         WIRE_FRAME_MORE,
         0x5678,
         262},
        {"largest packet", {0x34, 0x12, 0xFA, 0xFF, 0xFF, 0x00}, WIRE_FRAME_MORE, 0x1234, 16u * 1024 * 1024},
        {"one byte over", {0x34, 0x12, 0xFB, 0xFF, 0xFF, 0x00}, WIRE_FRAME_TOO_LARGE, 0x1234, 0},
        {"length at the top of 32 bits",
         {0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF},
         WIRE_FRAME_TOO_LARGE,
         0x1234,
         0},
    };
    for (const s_frame_case& k : cases) {
        SCOPED_TRACE(k.name);
        s_wire_frame f = wire_frame(k.stream);
        EXPECT_EQ(f.result, k.result);
        if (k.stream.size() < 6) continue;
        EXPECT_EQ(f.id, k.id);
        if (k.result != WIRE_FRAME_TOO_LARGE) {
            EXPECT_EQ(f.total, k.total);
        }
    }
    EXPECT_EQ(wire_frame(bytes{0x34, 0x12, 0xFB, 0xFF, 0xFF, 0x00}).payload, 0xFFFFFBu);
}

TEST(WireFields, ReadsStayInsideThePacket) {
    // A 13-byte packet followed by bytes of another that no read may reach.
    const bytes stream = {0x34, 0x12, 7, 0, 0, 0, 0xA1, 0x34, 0x12, 'h', 'i', 0, 'Q', 0xEE, 0xFF};
    std::span<const uint8_t> packet(stream.data(), 13);
    EXPECT_EQ(wire_read(packet, 6, 1), 0xA1u);
    EXPECT_EQ(wire_read(packet, 7, 2), 0x1234u);
    EXPECT_EQ(wire_read(packet, 9, 4), uint32_t('h' | 'i' << 8 | 'Q' << 24));
    EXPECT_EQ(wire_read(packet, 10, 4), 0u); // would end past the packet
    EXPECT_EQ(wire_read(packet, 0xFFFFFFFE, 4), 0u);
    EXPECT_EQ(wire_read_text(packet, 9, 32), "hi");
    EXPECT_EQ(wire_read_text(packet, 12, 32), "Q"); // no zero before the end: stops at the packet's end
    EXPECT_EQ(wire_read_text(packet, 6, 2), "\xA1\x34");
    EXPECT_EQ(wire_read_text(packet, 13, 4), "");
    uint8_t out[4] = {};
    wire_write(out, 0x0A0B0C0D, 4);
    EXPECT_EQ(bytes(out, out + 4), (bytes{0x0D, 0x0C, 0x0B, 0x0A}));
    wire_write(out, 0xA1B2, 2);
    EXPECT_EQ(bytes(out, out + 2), (bytes{0xB2, 0xA1}));
}

TEST(WireScrambler, KeysAndBytes) {
    wire_scramble_key key{};
    ASSERT_TRUE(wire_parse_key(WIRE_DEFAULT_SCRAMBLE_KEY, key));
    EXPECT_EQ(key, (wire_scramble_key{0x3D, 0x7A, 0x11, 0xC4, 0x52, 0x9E, 0x27, 0x68, 0xB3, 0xC2}));
    EXPECT_EQ(wire_default_key(), key);
    // The default key's bytes add up to 0x80 modulo 256: every byte gets its high bit flipped.
    EXPECT_EQ(wire_scramble("0", key), "\xB0");
    // A key whose sum is 55 (0x37) tells scrambling from unscrambling.
    const wire_scramble_key counting = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(wire_scramble("A\xD0", counting), std::string("x\x07"));
    EXPECT_EQ(wire_unscramble("x\x07", counting), "A\xD0");
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(char(i));
    EXPECT_EQ(wire_unscramble(wire_scramble(all, counting), counting), all);
    EXPECT_EQ(wire_scramble(all, counting).size(), 256u);

    wire_scramble_key untouched = counting;
    for (const char* bad : {"", "3D7A11C4529E2768B3C", "3D7A11C4529E2768B3C2F", "3D7A11C4529E2768B3CG",
                            " 3D7A11C4529E2768B3C"}) {
        EXPECT_FALSE(wire_parse_key(bad, untouched)) << bad;
        EXPECT_EQ(untouched, counting) << bad;
    }
    EXPECT_TRUE(wire_parse_key("0a0B0c0D0e0F10111213", untouched));
    EXPECT_EQ(untouched, (wire_scramble_key{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13}));
}

TEST(WireInfos, WrittenAndReadFromTheLayout) {
    const wire_scramble_key key = wire_default_key();
    // "VLM 0.1", then 127.0.0.1 and 8781 with each byte's high bit flipped, CR LF after each line.
    const std::string file = "VLM 0.1\r\n\xB1\xB2\xB7\xAE\xB0\xAE\xB0\xAE\xB1\r\n\xB8\xB7\xB8\xB1\r\n";
    EXPECT_EQ(wire_infos_write("127.0.0.1", 8781, key), file);
    std::string host = "old";
    uint16_t port = 1;
    ASSERT_TRUE(wire_infos_read(file, key, host, port));
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 8781);
    // Plain line feeds and a missing last line end are read the same.
    ASSERT_TRUE(wire_infos_read("VLM 0.1\n\xB1\xB2\xB7\xAE\xB0\xAE\xB0\xAE\xB1\n\xB8\xB7", key, host, port));
    EXPECT_EQ(port, 87);
    // A key that turns '0' into a line feed cannot write port 8780.
    wire_scramble_key bad{};
    bad[0] = uint8_t('\n' - '0');
    EXPECT_EQ(wire_infos_write("h", 8780, bad), "");
}

struct s_infos_case {
    const char* name;
    std::string text;
    bool read;
    const char* host;
    uint16_t port;
};

TEST(WireInfos, ReaderCases) {
    const wire_scramble_key key = wire_default_key();
    const std::string host = wire_scramble("game.example", key);
    const s_infos_case cases[] = {
        {"good", "VLM 0.1\n" + host + "\n" + wire_scramble("8781", key) + "\n", true, "game.example", 8781},
        {"signature case", "vlm 0.1\n" + host + "\n", false, "keep", 7},
        {"signature blank", "VLM 0.1 \n" + host + "\n", false, "keep", 7},
        {"signature version", "VLM 0.2\n" + host + "\n", false, "keep", 7},
        {"empty", "", false, "keep", 7},
        {"port not digits", "VLM 0.1\n" + host + "\n" + wire_scramble("87a1", key), true, "game.example", 0},
        {"port too large", "VLM 0.1\n" + host + "\n" + wire_scramble("70000", key), true, "game.example", 0},
        {"port unscrambled", "VLM 0.1\n" + host + "\n8781\n", true, "game.example", 0},
        {"two lines", "VLM 0.1\n" + wire_scramble("h", key) + "\n", true, "h", 0},
        {"signature only", "VLM 0.1", true, "", 0},
    };
    for (const s_infos_case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string h = "keep";
        uint16_t p = 7;
        EXPECT_EQ(wire_infos_read(k.text, key, h, p), k.read);
        EXPECT_EQ(h, k.host);
        EXPECT_EQ(p, k.port);
    }
}

} // namespace
