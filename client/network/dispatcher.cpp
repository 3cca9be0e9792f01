// Dispatcher: the routing table from packet id to scene packet handler (see dispatcher.h).
// The table is expanded at compile time into one byte per possible id, so a lookup is one load.
#include "client/network/dispatcher.h"

#include <array>
#include <cstddef>

#include "client/game/scene_main_lobby.h"
#include "client/scenes/scene_login.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_chat.h"
#include "client/scenes/scene_main_menu.h"
#include "client/scenes/scene_main_shop.h"

namespace {

enum : uint8_t { ROUTE_NONE, ROUTE_LOGIN, ROUTE_MAIN, ROUTE_CHAT, ROUTE_LOBBY, ROUTE_MENU, ROUTE_SHOP };

const dispatcher_handler dispatcher_handlers[] = {nullptr,      login_packet, main_packet, chat_packet,
                                                  lobby_packet, menu_packet,  shop_packet};

struct s_dispatcher_route {
    uint16_t id;
    uint8_t route;
};

// Every id the server may send, grouped by area: login, player data, chat, table chat, menus, tables
// and matches, shop.
constexpr s_dispatcher_route dispatcher_table[DISPATCHER_ROUTED_IDS] = {
    {0x0001, ROUTE_LOGIN}, {0x0002, ROUTE_LOGIN}, {0x0010, ROUTE_LOGIN}, {0x0012, ROUTE_LOGIN},
    {0x1001, ROUTE_LOGIN}, {0x1002, ROUTE_LOGIN}, {0x1100, ROUTE_LOGIN}, {0x1110, ROUTE_LOGIN},
    {0x1200, ROUTE_LOGIN},

    {0x2000, ROUTE_MAIN},  {0x2010, ROUTE_MAIN},  {0x2011, ROUTE_MAIN},  {0x2100, ROUTE_MAIN},
    {0x2200, ROUTE_MAIN},  {0x2300, ROUTE_MAIN},  {0x2310, ROUTE_MAIN},  {0x2400, ROUTE_MAIN},
    {0x2401, ROUTE_MAIN},  {0x2402, ROUTE_MAIN},  {0x2500, ROUTE_MAIN},  {0x2600, ROUTE_MAIN},

    {0x2700, ROUTE_CHAT},  {0x2701, ROUTE_CHAT},  {0x3000, ROUTE_CHAT},  {0x3001, ROUTE_CHAT},
    {0x3002, ROUTE_CHAT},  {0x3003, ROUTE_CHAT},  {0x3004, ROUTE_CHAT},  {0x3005, ROUTE_CHAT},
    {0x3100, ROUTE_CHAT},  {0x3101, ROUTE_CHAT},  {0x3200, ROUTE_CHAT},  {0x3201, ROUTE_CHAT},
    {0x3202, ROUTE_CHAT},  {0x3300, ROUTE_CHAT},  {0x3301, ROUTE_CHAT},  {0x3302, ROUTE_CHAT},
    {0x3320, ROUTE_CHAT},  {0x3330, ROUTE_CHAT},  {0x3340, ROUTE_CHAT},  {0x3350, ROUTE_CHAT},
    {0x3360, ROUTE_CHAT},  {0x3400, ROUTE_CHAT},  {0x3401, ROUTE_CHAT},  {0x3450, ROUTE_CHAT},

    {0x3500, ROUTE_LOBBY}, {0x3501, ROUTE_LOBBY}, {0x3502, ROUTE_LOBBY}, {0x3503, ROUTE_LOBBY},
    {0x3504, ROUTE_LOBBY}, {0x3510, ROUTE_LOBBY},

    {0x3600, ROUTE_CHAT},  {0x3601, ROUTE_CHAT},  {0x3602, ROUTE_CHAT},  {0x3603, ROUTE_CHAT},
    {0x3604, ROUTE_CHAT},  {0x3605, ROUTE_CHAT},

    {0x4000, ROUTE_MENU},  {0x5000, ROUTE_MENU},  {0x6000, ROUTE_MENU},

    {0x7000, ROUTE_LOBBY}, {0x7001, ROUTE_LOBBY}, {0x7002, ROUTE_LOBBY}, {0x7003, ROUTE_LOBBY},
    {0x7011, ROUTE_LOBBY}, {0x7021, ROUTE_LOBBY}, {0x7022, ROUTE_LOBBY}, {0x7023, ROUTE_LOBBY},
    {0x7024, ROUTE_LOBBY}, {0x7030, ROUTE_LOBBY}, {0x7060, ROUTE_LOBBY}, {0x7070, ROUTE_LOBBY},
    {0x7080, ROUTE_LOBBY}, {0x7100, ROUTE_LOBBY}, {0x7200, ROUTE_LOBBY}, {0x7210, ROUTE_LOBBY},
    {0x7211, ROUTE_LOBBY}, {0x7212, ROUTE_LOBBY}, {0x7220, ROUTE_LOBBY}, {0x7300, ROUTE_LOBBY},
    {0x7310, ROUTE_LOBBY}, {0x7320, ROUTE_LOBBY}, {0x7400, ROUTE_LOBBY}, {0x7401, ROUTE_LOBBY},
    {0x7410, ROUTE_LOBBY}, {0x7411, ROUTE_LOBBY}, {0x7500, ROUTE_LOBBY}, {0x7501, ROUTE_LOBBY},
    {0x7510, ROUTE_LOBBY},

    {0x8000, ROUTE_SHOP},  {0x8001, ROUTE_SHOP},  {0x8002, ROUTE_SHOP},  {0x8003, ROUTE_SHOP},
    {0x8100, ROUTE_SHOP},  {0x8101, ROUTE_SHOP},
};

constexpr std::array<uint8_t, 65536> dispatcher_build_routes() {
    std::array<uint8_t, 65536> routes{};
    for (const s_dispatcher_route& r : dispatcher_table)
        routes[r.id] = r.route;
    return routes;
}

constexpr std::array<uint16_t, DISPATCHER_ROUTED_IDS> dispatcher_build_ids() {
    std::array<uint16_t, DISPATCHER_ROUTED_IDS> ids{};
    for (int i = 0; i < DISPATCHER_ROUTED_IDS; ++i)
        ids[std::size_t(i)] = dispatcher_table[i].id;
    return ids;
}

constexpr std::array<uint8_t, 65536> dispatcher_routes = dispatcher_build_routes();
constexpr std::array<uint16_t, DISPATCHER_ROUTED_IDS> dispatcher_ids = dispatcher_build_ids();

constexpr bool dispatcher_ids_increase() {
    for (int i = 1; i < DISPATCHER_ROUTED_IDS; ++i)
        if (dispatcher_ids[std::size_t(i)] <= dispatcher_ids[std::size_t(i - 1)]) return false;
    return true;
}
static_assert(dispatcher_ids_increase(), "routed ids are listed once each, in increasing order");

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
