// The server's handler table: one slot for every packet id that the wire description lets a client
// send (common/wire/packets.h), the keepalive excepted (the transport answers it). Each game area
// (login, chat, tables, match, shop) puts its handlers in the slots of its ids when the server starts;
// the transport hands every framed packet to dispatch(). A packet whose id has no slot (the client may
// not send it) or an empty slot (no area handles it yet) is skipped and counted.
#pragma once

#include <array>
#include <cstdint>

#include "net/transport.h"

namespace vlm {

class PacketTable {
  public:
    using Handler = Transport::PacketHandler;

    // Every id with a slot, in increasing order.
    static constexpr size_t SLOT_COUNT = [] {
        size_t n = 0;
        for (const s_wire_packet& p : wire_packets)
            n += wire_to_server(p) && p.id != PACKET_KEEPALIVE ? 1 : 0;
        return n;
    }();
    static const std::array<uint16_t, SLOT_COUNT>& ids();

    // Whether `id` has a slot.
    static bool accepts(uint16_t id);
    // Puts `handler` in the slot of `id`; false (and nothing changes) when the id has no slot.
    bool set(uint16_t id, Handler handler);
    // Whether a handler sits in the slot of `id`.
    bool handled(uint16_t id) const;
    // The handler in the slot of `id` (empty when none), so that an area can wrap another's.
    Handler handler(uint16_t id) const;
    // Calls the handler of the packet's id; skips and counts the packet when there is none.
    void dispatch(Transport& transport, Session& session, const PacketReader& packet);
    uint64_t skipped() const { return skipped_; }

  private:
    std::array<Handler, SLOT_COUNT> handlers_;
    uint64_t skipped_ = 0;
};

} // namespace vlm
