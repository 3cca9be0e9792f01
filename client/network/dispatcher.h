// Dispatcher: routes every complete packet to the packet handler of the scene module that owns its id,
// through a fixed table built into the client from the wire description (common/wire/packets.h).
// Called by the framing (network_parse) once per packet, while the packet sits at the front of the
// receive buffer.
#pragma once

#include <cstdint>

// A packet handler: the packet id and the packet's total length, header included.
using dispatcher_handler = void (*)(uint16_t id, uint32_t length);

// The ids the server may send to a scene module; the table must come to this many (checked at build).
constexpr int DISPATCHER_ROUTED_IDS = 95;

// Calls the handler of `id` with both arguments; an id outside the table is ignored.
void dispatcher_dispatch(uint16_t id, uint32_t length);
// The handler of `id`, or nullptr when the id is not routed.
dispatcher_handler dispatcher_route(uint16_t id);
// Installs a tap that sees every complete packet before it is routed, routed or not (packet logs,
// tests); nullptr removes it.
void dispatcher_set_tap(dispatcher_handler tap);
// Every routed id in increasing order (DISPATCHER_ROUTED_IDS of them).
const uint16_t* dispatcher_routed_ids();
