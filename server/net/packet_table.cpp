// The server's handler table (see packet_table.h).
#include "net/packet_table.h"

#include <algorithm>

namespace vlm {

namespace {

// Filled at compile time by the same test that counts SLOT_COUNT; keep the two alike. A looser
// test here would overrun the array, a stricter one would leave zeros at the end and break the
// order the search needs.
constexpr std::array<uint16_t, PacketTable::SLOT_COUNT> slot_ids = [] {
    std::array<uint16_t, PacketTable::SLOT_COUNT> ids{};
    size_t n = 0;
    for (const s_wire_packet& p : wire_packets)
        if (wire_to_server(p) && p.id != PACKET_KEEPALIVE) ids[n++] = p.id;
    return ids;
}();

// The slot of `id`, or SLOT_COUNT when it has none. The description lists ids in increasing order.
size_t slot_of(uint16_t id) {
    // With ids 3, 5 and 9, 5 gives slot 1, while 6 stops at 9, which differs, so it has no slot.
    auto it = std::lower_bound(slot_ids.begin(), slot_ids.end(), id);
    return it != slot_ids.end() && *it == id ? size_t(it - slot_ids.begin()) : PacketTable::SLOT_COUNT;
}

} // namespace

const std::array<uint16_t, PacketTable::SLOT_COUNT>& PacketTable::ids() {
    return slot_ids;
}

bool PacketTable::accepts(uint16_t id) {
    return slot_of(id) < SLOT_COUNT;
}

bool PacketTable::set(uint16_t id, Handler handler) {
    size_t slot = slot_of(id);
    if (slot == SLOT_COUNT) return false;
    // A later call for the same id replaces the handler, and an empty one clears the slot.
    handlers_[slot] = std::move(handler);
    return true;
}

bool PacketTable::handled(uint16_t id) const {
    size_t slot = slot_of(id);
    return slot < SLOT_COUNT && handlers_[slot];
}

PacketTable::Handler PacketTable::handler(uint16_t id) const {
    size_t slot = slot_of(id);
    return slot < SLOT_COUNT ? handlers_[slot] : Handler();
}

void PacketTable::dispatch(Transport& transport, Session& session, const PacketReader& packet) {
    size_t slot = slot_of(packet.id());
    // The slot is tested first, since SLOT_COUNT is one past the last handler.
    if (slot == SLOT_COUNT || !handlers_[slot]) {
        ++skipped_;
        return;
    }
    handlers_[slot](transport, session, packet);
}

} // namespace vlm
