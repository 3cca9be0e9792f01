// Dispatcher: the routing table from packet id to scene packet handler (see dispatcher.h).
// The table is built at compile time from the wire description (common/wire/packets.h): every packet
// the server may send goes to the handler of the module that owns it, expanded into one byte per
// possible id, so a lookup is one load.
#include "client/network/dispatcher.h"

#include <array>
#include <cstddef>

#include "client/game/scene_main_lobby.h"
#include "client/scenes/scene_login.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_chat.h"
#include "client/scenes/scene_main_menu.h"
#include "client/scenes/scene_main_shop.h"
#include "common/wire/packets.h"

namespace {

// The packet handler of each scene module. The network module has none: the keepalive the server may
// send is skipped unseen.
constexpr dispatcher_handler dispatcher_handler_of(e_wire_module module) {
    switch (module) {
    case WIRE_MODULE_LOGIN:
        return login_packet;
    case WIRE_MODULE_MAIN:
        return main_packet;
    case WIRE_MODULE_CHAT:
        return chat_packet;
    case WIRE_MODULE_LOBBY:
        return lobby_packet;
    case WIRE_MODULE_MENU:
        return menu_packet;
    case WIRE_MODULE_SHOP:
        return shop_packet;
    default:
        return nullptr;
    }
}

// Route 0 is "no handler"; route m + 1 is the handler of wire module m.
constexpr std::array<dispatcher_handler, WIRE_MODULE_COUNT + 1> dispatcher_handlers = [] {
    std::array<dispatcher_handler, WIRE_MODULE_COUNT + 1> handlers{};
    for (int m = 0; m < WIRE_MODULE_COUNT; ++m)
        handlers[std::size_t(m + 1)] = dispatcher_handler_of(e_wire_module(m));
    return handlers;
}();

// Every module but the network has a handler. (Asked of the module, not of the handler's address: a
// function's address is not a constant to compare under every build's flags.)
constexpr bool dispatcher_routed(const s_wire_packet& p) {
    return wire_to_client(p) && p.module != WIRE_MODULE_NETWORK;
}

constexpr int dispatcher_count_routed() {
    int n = 0;
    for (const s_wire_packet& p : wire_packets)
        n += dispatcher_routed(p) ? 1 : 0;
    return n;
}
static_assert(dispatcher_count_routed() == DISPATCHER_ROUTED_IDS);

constexpr std::array<uint8_t, 65536> dispatcher_build_routes() {
    std::array<uint8_t, 65536> routes{};
    for (const s_wire_packet& p : wire_packets)
        if (dispatcher_routed(p)) routes[p.id] = uint8_t(p.module + 1);
    return routes;
}

constexpr std::array<uint16_t, DISPATCHER_ROUTED_IDS> dispatcher_build_ids() {
    std::array<uint16_t, DISPATCHER_ROUTED_IDS> ids{};
    std::size_t n = 0;
    for (const s_wire_packet& p : wire_packets)
        if (dispatcher_routed(p)) ids[n++] = p.id;
    return ids;
}

constexpr std::array<uint8_t, 65536> dispatcher_routes = dispatcher_build_routes();
constexpr std::array<uint16_t, DISPATCHER_ROUTED_IDS> dispatcher_ids = dispatcher_build_ids();

dispatcher_handler dispatcher_tap = nullptr;

} // namespace

void dispatcher_dispatch(uint16_t id, uint32_t length) {
    if (dispatcher_tap) dispatcher_tap(id, length);
    dispatcher_handler handler = dispatcher_handlers[dispatcher_routes[id]];
    if (handler) handler(id, length);
}

dispatcher_handler dispatcher_route(uint16_t id) {
    return dispatcher_handlers[dispatcher_routes[id]];
}

void dispatcher_set_tap(dispatcher_handler tap) {
    dispatcher_tap = tap;
}

const uint16_t* dispatcher_routed_ids() {
    return dispatcher_ids.data();
}
