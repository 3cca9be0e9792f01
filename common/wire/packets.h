// Wire packets: every packet id of the game protocol, named once, with its direction and the client
// module that owns it. The client's dispatcher builds its routing table from this list, the server
// builds its handler table from it, and both write ids by these names; no other file spells an id's
// number. Included by client/network/, server/net/, the tools and the tests.
//
// Ids are grouped by their high byte, one group per area of the game: 0x00xx and 0x1xxx login,
// 0x2xxx player data and chat presence, 0x30xx-0x36xx chat and table chat, 0x4000-0x6000 menus,
// 0x7xxx game tables and matches, 0x8xxx shop. A request uses the id of the answer it provokes, so
// most ids travel both ways.
#pragma once

#include <cstdint>

enum e_wire_direction : uint8_t {
    WIRE_TO_CLIENT, // the server sends it; the client routes it to its owning module
    WIRE_TO_SERVER, // the client sends it; the server routes it to its handler
    WIRE_BOTH,      // a request from the client and the server's answer or notice under the same id
};

// The client module that reads the packet (when it comes from the server) or builds it (when the
// client sends it). Network: the connection layer of either program, never routed to a scene.
enum e_wire_module : uint8_t {
    WIRE_MODULE_NETWORK,
    WIRE_MODULE_LOGIN, // Scene_Login
    WIRE_MODULE_MAIN,  // Scene_Main
    WIRE_MODULE_CHAT,  // Scene_Main_Chat
    WIRE_MODULE_LOBBY, // Scene_Main_Lobby
    WIRE_MODULE_MENU,  // Scene_Main_Menu
    WIRE_MODULE_SHOP,  // Scene_Main_Shop
    WIRE_MODULE_COUNT
};

// X(name, id, direction, module, meaning): one line per packet, in increasing id order.
// clang-format off
#define WIRE_PACKETS(X) \
    /* [SECTION] connection */ \
    X(PACKET_KEEPALIVE,              0x0000, BOTH,      NETWORK, "keepalive; the server answers in kind") \
    /* [SECTION] handshake, login and characters */ \
    X(PACKET_CONNECTION_REFUSED,     0x0001, TO_CLIENT, LOGIN, "connection refused, three-letter reason") \
    X(PACKET_VERSION_REFUSED,        0x0002, TO_CLIENT, LOGIN, "client version too old") \
    X(PACKET_CHALLENGE,              0x0010, TO_CLIENT, LOGIN, "handshake challenge") \
    X(PACKET_CHALLENGE_ANSWER,       0x0011, TO_SERVER, LOGIN, "handshake answer") \
    X(PACKET_CREDENTIALS_REQUEST,    0x0012, TO_CLIENT, LOGIN, "the server asks for identifier and password") \
    X(PACKET_LOGIN,                  0x1000, TO_SERVER, LOGIN, "identifier and password") \
    X(PACKET_LOGIN_ACCEPTED,         0x1001, TO_CLIENT, LOGIN, "login accepted") \
    X(PACKET_LOGIN_REFUSED,          0x1002, TO_CLIENT, LOGIN, "login refused: reason code, ban reason") \
    X(PACKET_CHARACTER_LIST,         0x1100, BOTH,      LOGIN, "the account's characters") \
    X(PACKET_CHARACTER_AVATAR,       0x1110, BOTH,      LOGIN, "avatar of one character") \
    X(PACKET_CHARACTER_CHOICE,       0x1200, BOTH,      LOGIN, "character choice and its answer") \
    /* [SECTION] player data */ \
    X(PACKET_PLAYER_DATA,            0x2000, BOTH,      MAIN, "asks for the player's data; the data is complete") \
    X(PACKET_CHARACTER_STATS,        0x2010, TO_CLIENT, MAIN, "character statistics update") \
    X(PACKET_MAIN_IGNORED,           0x2011, TO_CLIENT, MAIN, "accepted and ignored") \
    X(PACKET_PLAYER_CARDS,           0x2100, TO_CLIENT, MAIN, "the player's card collection") \
    X(PACKET_PLAYER_SKILLS,          0x2200, TO_CLIENT, MAIN, "the player's skills and four status bytes") \
    X(PACKET_PLAYER_ITEMS,           0x2300, TO_CLIENT, MAIN, "the player's items (inventory)") \
    X(PACKET_SHOP_CATALOGUE,         0x2310, TO_CLIENT, MAIN, "the shop's catalogue") \
    X(PACKET_TABLE_LIST,             0x2400, TO_CLIENT, MAIN, "list of game tables") \
    X(PACKET_TABLE_LIST_ENTRY,       0x2401, TO_CLIENT, MAIN, "one game table added or changed") \
    X(PACKET_TABLE_LIST_REMOVE,      0x2402, TO_CLIENT, MAIN, "one game table removed") \
    X(PACKET_PLAYER_LIST,            0x2500, TO_CLIENT, MAIN, "list of connected players") \
    X(PACKET_WELCOME,                0x2600, TO_CLIENT, MAIN, "welcome message") \
    /* [SECTION] chat, moderation and presence */ \
    X(PACKET_PLAYER_INFO,            0x2700, BOTH,      CHAT, "information about a connected player") \
    X(PACKET_PLAYER_AVATAR,          0x2701, BOTH,      CHAT, "avatar of a connected player") \
    X(PACKET_COMMAND_REFUSED,        0x3000, TO_CLIENT, CHAT, "command refused, with error code") \
    X(PACKET_PLAYER_JOINED,          0x3001, TO_CLIENT, CHAT, "a player joined the server") \
    X(PACKET_PLAYER_LEFT,            0x3002, TO_CLIENT, CHAT, "a player left the server") \
    X(PACKET_PLAYER_LAGGED_OUT,      0x3003, TO_CLIENT, CHAT, "a player left (latency too high)") \
    X(PACKET_PLAYER_EJECTED,         0x3004, TO_CLIENT, CHAT, "a player was ejected, by whom and why") \
    X(PACKET_SELF_EJECTED,           0x3005, TO_CLIENT, CHAT, "you were ejected, by whom and why") \
    X(PACKET_GENERAL_SAY,            0x3100, BOTH,      CHAT, "general channel message") \
    X(PACKET_GENERAL_EMOTE,          0x3101, BOTH,      CHAT, "general channel action") \
    X(PACKET_GAME_STARTED,           0x3200, TO_CLIENT, CHAT, "announcement: a game started") \
    X(PACKET_GAME_ENDED,             0x3201, TO_CLIENT, CHAT, "announcement: a game ended, with scores") \
    X(PACKET_GAME_CANCELLED,         0x3202, TO_CLIENT, CHAT, "announcement: a game was cancelled") \
    X(PACKET_MODERATOR_SAY,          0x3300, BOTH,      CHAT, "moderators' channel message") \
    X(PACKET_MODERATOR_EMOTE,        0x3301, BOTH,      CHAT, "moderators' channel action") \
    X(PACKET_MODERATOR_LOG,          0x3302, TO_CLIENT, CHAT, "moderators' log: a moderator used a command") \
    X(PACKET_KICK,                   0x3310, TO_SERVER, CHAT, "moderator command: eject a player") \
    X(PACKET_ANNOUNCE,               0x3320, BOTH,      CHAT, "announcement") \
    X(PACKET_CREATION_INFO,          0x3330, BOTH,      CHAT, "creation information of a player") \
    X(PACKET_BAN_ADD,                0x3340, BOTH,      CHAT, "ban recorded") \
    X(PACKET_BAN_REMOVE,             0x3350, BOTH,      CHAT, "ban removed") \
    X(PACKET_NEW_DECK,               0x3360, BOTH,      CHAT, "a new deck given to a player") \
    X(PACKET_PRIVATE_SAY,            0x3400, BOTH,      CHAT, "private message") \
    X(PACKET_PRIVATE_EMOTE,          0x3401, BOTH,      CHAT, "private action") \
    X(PACKET_PRIVATE_AWAY,           0x3450, TO_CLIENT, CHAT, "the private correspondent is away") \
    /* [SECTION] table chat */ \
    X(PACKET_TABLE_PLAYER_JOINED,    0x3500, TO_CLIENT, LOBBY, "a player joined the game table") \
    X(PACKET_TABLE_PLAYER_LEFT,      0x3501, TO_CLIENT, LOBBY, "a player left or was ejected from the game table") \
    X(PACKET_TABLE_SAY,              0x3502, BOTH,      LOBBY, "table chat message") \
    X(PACKET_TABLE_EMOTE,            0x3503, BOTH,      LOBBY, "table chat action") \
    X(PACKET_TABLE_WHISPER,          0x3504, BOTH,      LOBBY, "table chat whisper") \
    X(PACKET_TABLE_CHAT_ERROR,       0x3510, TO_CLIENT, LOBBY, "table chat error") \
    /* [SECTION] absence */ \
    X(PACKET_PLAYER_AWAY,            0x3600, BOTH,      CHAT, "going away or back; a player is now away") \
    X(PACKET_PLAYER_AWAY_REASON,     0x3601, TO_CLIENT, CHAT, "a player changed the reason of absence") \
    X(PACKET_PLAYER_BACK,            0x3602, TO_CLIENT, CHAT, "a player is back") \
    X(PACKET_SELF_AWAY,              0x3603, TO_CLIENT, CHAT, "you are now away") \
    X(PACKET_SELF_AWAY_REASON,       0x3604, TO_CLIENT, CHAT, "you changed your reason of absence") \
    X(PACKET_SELF_BACK,              0x3605, TO_CLIENT, CHAT, "you are back") \
    /* [SECTION] collection menus */ \
    X(PACKET_CARD_DISCARD,           0x4000, BOTH,      MENU, "throwing a card away, and its result") \
    X(PACKET_SKILL_SWITCH,           0x5000, BOTH,      MENU, "switching a skill, and its result") \
    X(PACKET_ITEM_USE,               0x6000, BOTH,      MENU, "using an item on a card, and its result") \
    /* [SECTION] game tables */ \
    X(PACKET_TABLE_CREATE,           0x7000, BOTH,      LOBBY, "creating a table; answer to creating or joining one") \
    X(PACKET_TABLE_CHANGED,          0x7001, TO_CLIENT, LOBBY, "a table record was added, changed or removed") \
    X(PACKET_TABLE_LEFT,             0x7002, TO_CLIENT, LOBBY, "answer to leaving a table, or ejection") \
    X(PACKET_TABLE_IGNORED,          0x7003, TO_CLIENT, LOBBY, "accepted and ignored") \
    X(PACKET_SEAT_AVATAR_REQUEST,    0x7010, TO_SERVER, LOBBY, "asks for a seat occupant's avatar") \
    X(PACKET_SEAT_AVATAR,            0x7011, TO_CLIENT, LOBBY, "seat occupant's avatar") \
    X(PACKET_SEAT_OPEN_CLOSE,        0x7020, TO_SERVER, LOBBY, "opens or closes a seat") \
    X(PACKET_SEAT_DONE,              0x7021, TO_CLIENT, LOBBY, "a seat changed on the local player's request") \
    X(PACKET_SEAT_CHANGED,           0x7022, TO_CLIENT, LOBBY, "a seat changed for another reason") \
    X(PACKET_SEATS_REFRESH,          0x7023, TO_CLIENT, LOBBY, "redraw all four seats") \
    X(PACKET_SEAT_REFRESH,           0x7024, TO_CLIENT, LOBBY, "redraw one seat") \
    X(PACKET_SEAT_EJECT,             0x7025, TO_SERVER, LOBBY, "ejects the player of a seat") \
    X(PACKET_TABLE_SETTINGS,         0x7030, TO_CLIENT, LOBBY, "the table's settings and the local player's role") \
    X(PACKET_TABLE_JOIN,             0x7040, TO_SERVER, LOBBY, "joins a table") \
    X(PACKET_TABLE_LEAVE,            0x7050, TO_SERVER, LOBBY, "leaves the table") \
    X(PACKET_TABLE_CONFIGURE,        0x7060, BOTH,      LOBBY, "a settings change, and that it was taken") \
    X(PACKET_TABLE_TEAM,             0x7061, TO_SERVER, LOBBY, "chooses a team") \
    X(PACKET_MATCH_START,            0x7070, BOTH,      LOBBY, "the leader starts; the match begins, or the start was refused") \
    X(PACKET_PLAYER_READY,           0x7071, TO_SERVER, LOBBY, "a player other than the leader is ready") \
    X(PACKET_SELECTION_CANCELLED,    0x7080, TO_CLIENT, LOBBY, "the match is called off during the card selection") \
    /* [SECTION] matches */ \
    X(PACKET_MATCH_SETUP,            0x7100, BOTH,      LOBBY, "the chosen cards; board kind, starting player, blocked cells, hand") \
    X(PACKET_MATCH_TURN,             0x7200, TO_CLIENT, LOBBY, "a player's turn begins") \
    X(PACKET_MATCH_PLACE,            0x7210, BOTH,      LOBBY, "a card placed on the board") \
    X(PACKET_MATCH_TARGET,           0x7211, BOTH,      LOBBY, "the placed card may attack one of several cards; the chosen one") \
    X(PACKET_MATCH_CARD_STATS,       0x7212, TO_CLIENT, LOBBY, "a card's statistics changed") \
    X(PACKET_MATCH_SCORES,           0x7220, TO_CLIENT, LOBBY, "scores") \
    X(PACKET_MATCH_CAPTURE,          0x7300, TO_CLIENT, LOBBY, "cards captured") \
    X(PACKET_MATCH_BATTLE,           0x7310, TO_CLIENT, LOBBY, "a battle with its numbers") \
    X(PACKET_MATCH_COMBO,            0x7320, TO_CLIENT, LOBBY, "a combo") \
    X(PACKET_MATCH_RESULT,           0x7400, TO_CLIENT, LOBBY, "the match result") \
    X(PACKET_MATCH_IGNORED,          0x7401, TO_CLIENT, LOBBY, "accepted and ignored") \
    X(PACKET_END_CARDS,              0x7410, TO_CLIENT, LOBBY, "the match cards of every player") \
    X(PACKET_END_CHOICE,             0x7411, BOTH,      LOBBY, "the winner's choice of cards") \
    X(PACKET_MATCH_OVER_NOTICE,      0x7500, TO_CLIENT, LOBBY, "the match is over") \
    X(PACKET_MATCH_CANCELLED_NOTICE, 0x7501, TO_CLIENT, LOBBY, "the match was cancelled") \
    X(PACKET_END_REWARDS,            0x7510, TO_CLIENT, LOBBY, "the rewards of the match") \
    /* [SECTION] shop */ \
    X(PACKET_SHOP_BUY,               0x8000, BOTH,      SHOP, "a purchase; refusal code of a purchase") \
    X(PACKET_SHOP_ITEM_BOUGHT,       0x8001, TO_CLIENT, SHOP, "an item purchase succeeded") \
    X(PACKET_SHOP_CARD_BOUGHT,       0x8002, TO_CLIENT, SHOP, "a card purchase succeeded") \
    X(PACKET_SHOP_CARDS_OBTAINED,    0x8003, TO_CLIENT, SHOP, "the cards obtained by a purchase") \
    X(PACKET_SHOP_SELL,              0x8100, BOTH,      SHOP, "a sale; refusal code of a sale") \
    X(PACKET_SHOP_SOLD,              0x8101, TO_CLIENT, SHOP, "a sale succeeded")
// clang-format on

// The ids by name: `case PACKET_MATCH_PLACE:` in a handler, `network_wfifow(0, PACKET_MATCH_PLACE)`.
enum e_wire_packet_id : uint16_t {
#define WIRE_PACKET_ID(name, id, direction, module, meaning) name = id,
    WIRE_PACKETS(WIRE_PACKET_ID)
#undef WIRE_PACKET_ID
};

struct s_wire_packet {
    uint16_t id;
    const char* name;
    e_wire_direction direction;
    e_wire_module module;
    const char* meaning;
};

inline constexpr s_wire_packet wire_packets[] = {
#define WIRE_PACKET_ENTRY(name, id, direction, module, meaning)                                              \
    {id, #name, WIRE_##direction, WIRE_MODULE_##module, meaning},
    WIRE_PACKETS(WIRE_PACKET_ENTRY)
#undef WIRE_PACKET_ENTRY
};

inline constexpr int WIRE_PACKET_COUNT = int(sizeof wire_packets / sizeof wire_packets[0]);

// True when the server may send the packet (the client routes it) / the client may send it.
constexpr bool wire_to_client(const s_wire_packet& p) {
    return p.direction != WIRE_TO_SERVER;
}
constexpr bool wire_to_server(const s_wire_packet& p) {
    return p.direction != WIRE_TO_CLIENT;
}

// The packet with that id, or nullptr when the protocol has none.
constexpr const s_wire_packet* wire_packet_find(uint16_t id) {
    int low = 0, high = WIRE_PACKET_COUNT;
    while (low < high) {
        int mid = (low + high) / 2;
        if (wire_packets[mid].id < id)
            low = mid + 1;
        else
            high = mid;
    }
    return low < WIRE_PACKET_COUNT && wire_packets[low].id == id ? &wire_packets[low] : nullptr;
}

constexpr bool wire_packets_in_order() {
    for (int i = 1; i < WIRE_PACKET_COUNT; ++i)
        if (wire_packets[i].id <= wire_packets[i - 1].id) return false;
    return true;
}
static_assert(wire_packets_in_order(), "each id is listed once, in increasing order (the lookups need it)");

// "Scene_Login" and so on: the module's name in logs and test messages.
const char* wire_module_name(e_wire_module module);
