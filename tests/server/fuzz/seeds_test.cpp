// The server fuzz target's seed corpus holds one packet of every id the packet table has a slot for,
// so that a handler put in a slot is fuzzed from a packet of its own id from the first run on. A new
// id without its seed fails here: add seeds/id_XXXX_NAME (a table record, see server_fuzz.cpp). Every
// id past the handshake and the login also needs seeds/game_XXXX_NAME: the same record after the
// handshake and login records (0xBD 0xBE slot), so that its handler is reached by a player in game.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/wire/packets.h"
#include "net/packet_table.h"

namespace {

// Whether a seed named prefix... holds, after `lead` bytes that must match, a table record of `id`.
bool has_seed(const std::string& prefix, const std::vector<uint8_t>& lead, uint16_t id) {
    for (const auto& entry : std::filesystem::directory_iterator(SERVER_FUZZ_SEEDS)) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const size_t n = lead.size();
        if (bytes.size() < n + 5 || !std::equal(lead.begin(), lead.end(), bytes.begin())) return false;
        // A table record (op below 0x80) naming the id, little-endian.
        return bytes[n] < 0x80 && (bytes[n + 1] | bytes[n + 2] << 8) == id;
    }
    return false;
}

TEST(ServerFuzzSeeds, OnePacketOfEverySlotId) {
    for (uint16_t id : vlm::PacketTable::ids()) {
        char name[16];
        std::snprintf(name, sizeof name, "%04x_", id);
        EXPECT_TRUE(has_seed(std::string("id_") + name, {}, id)) << "no seed packet for id " << name;
        if (id == PACKET_CHALLENGE_ANSWER || id == PACKET_LOGIN) continue;
        EXPECT_TRUE(has_seed(std::string("game_") + name, {0xBD, 0xBE, 0x01}, id))
            << "no logged-in seed for id " << name;
    }
}

} // namespace
