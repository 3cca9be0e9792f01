// The server fuzz target's seed corpus holds one packet of every id the packet table has a slot for,
// so that a handler put in a slot is fuzzed from a packet of its own id from the first run on. A new
// id without its seed fails here: add seeds/id_XXXX_NAME (a table record, see server_fuzz.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/packet_table.h"

namespace {

TEST(ServerFuzzSeeds, OnePacketOfEverySlotId) {
    for (uint16_t id : vlm::PacketTable::ids()) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "id_%04x_", id);
        bool found = false;
        for (const auto& entry : std::filesystem::directory_iterator(SERVER_FUZZ_SEEDS)) {
            if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            // A table record (op below 0x80) naming the id, little-endian.
            found = bytes.size() >= 5 && bytes[0] < 0x80 && (bytes[1] | bytes[2] << 8) == id;
            break;
        }
        EXPECT_TRUE(found) << "no seed packet for id " << prefix;
    }
}

} // namespace
