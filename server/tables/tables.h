// The tables area: the game tables of the lobby and the room. Creating, listing, joining (with a
// password), leaving, ejection, the seats, the settings, teams and ready marks, the start of a match,
// and the table chat. Installed by the Server in the transport and the packet table; list_packet()
// gives the whole list to a player who enters the lobby (the chat area sends it).
//
// Decisions the protocol leaves to the server:
// - Numbers: a new table takes the lowest free number (shown to players as number + 1). At most
//   TablesLimits::max_tables tables; past that a create gets answer 1.
// - Names: up to TABLE_NAME_MAX bytes (the client's form limit), no control bytes; a longer one, or
//   one with control bytes, cannot come from the client and ends the connection. A blank name
//   becomes "Velmora !", the form's own default.
// - Passwords: up to 10 bytes; kept only as a keyed BLAKE2b hash with a random key per table and
//   compared in constant time. A wrong one gets answer 5.
// - Seats: a new table has its four seats open, the creator in seat 0 as leader; a player who joins
//   takes the lowest open seat. The record's maximum is the number of seats that are not closed; its
//   player count counts computer seats too. Player id in a seat record: the character's id (>= 1),
//   0 for a computer, -1 open, -2 closed.
// - Computer opponent: with the leader's seat buttons. Closing an open seat closes it; "opening" a
//   closed seat seats a computer there (name "Ordinateur N", N the seat + 1, level 1, 50 % of
//   victories, always ready, no avatar); ejecting the computer opens the seat again. So the leader's
//   button goes round open -> closed -> computer -> open. A table needs a player to stay: computers
//   alone do not keep it.
// - Leader: when the leader leaves (or drops), the player seated the longest becomes leader. When the
//   last player leaves, the table is removed (0x2402 then 0x7001 to the lobby).
// - Settings: a new table is "Libre", "30 sec", "Sans carte" (starting characters are novices, and
//   "Avec cartes" refuses novices, level 1 or below). Turning "Equipe" on puts even seats in team 1
//   and odd seats in team 2; a newcomer then joins the smaller team (team 1 on a tie); "Libre" takes
//   every team away. Ready marks toggle; the leader's stays off; computers are always ready.
// - What a change sends, in the order the client reads it: to the lobby 0x2401 (the record) then
//   0x7001 (the notice that redraws the tile from it); then 0x7030 to every seated player again (a
//   record received clears the client's own leader mark, which the settings packet restores); then
//   the seat notices: 0x7021 to the player whose request it was, 0x7022 to the others, 0x7023 when
//   several seats change at once (team mode, a new leader); while a match runs, the settings wait
//   for its end. A player who sits down gets 0x7000 (0 and the number) after the record, then
//   0x7030 and 0x7023.
// - Refusals of the leader's requests: the sender is put back in step (0x7030 for a settings change;
//   0x7021 for the leader's seat request so that its progress dialog closes, 0x7024 for anyone else's)
//   and nothing changes. A start by anyone but the leader is answered 7.
// - At a playing table the room's requests (seats, settings, team, ready, start) are ignored; chat and
//   leaving still work. Joining a playing table is answered 6; joining a table that is gone, 4 (no
//   seat to take).
// - The start: at least two seats taken, teams even in team mode, every other player ready, no novice
//   when cards are staked. Then every seated player gets 0x7070 (0, colour = seat + 1), the table is
//   marked playing and the lobby told. The card selection (0x7100) and the match come next, in the
//   match area: it takes the playing tables from here (table(), match_over()).
// - Chat: say and emote go to every other seated player, a whisper only to the seated player named
//   (letter case ignored), else 0x3510 (1 connected but elsewhere, 0 unknown). At most
//   TablesLimits::chat_max bytes; texts with control bytes are dropped.
// - Floods: per connection, one budget for the requests that change tables (each one reaches the
//   whole lobby), one for chat lines and one for seat avatars (the room asks for up to four at
//   once, and again as seats change: they must not spend the budget of the requests whose progress
//   dialog waits for an answer); past it a packet is dropped and logged.
// - Until a player has chosen a character, table packets end the connection (out of order).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/packet_table.h"
#include "net/transport.h"
#include "store/store.h"

namespace vlm {

inline constexpr uint32_t TABLE_ENTRY_SIZE = 344;
inline constexpr uint32_t TABLE_NAME_MAX = 20;
inline constexpr uint32_t TABLE_PASSWORD_MAX = 10;
inline constexpr int TABLE_SEATS = 4;
inline constexpr int32_t TABLE_SEAT_COMPUTER_ID = 0;
inline constexpr int32_t TABLE_SEAT_OPEN_ID = -1;
inline constexpr int32_t TABLE_SEAT_CLOSED_ID = -2;
inline constexpr uint8_t TABLE_NOVICE_LEVEL = 1;

enum TableAnswer : uint8_t {
    TABLE_SEATED = 0,
    TABLE_LIMIT_REACHED = 1,
    TABLE_NOT_ENOUGH_CARDS = 2,
    TABLE_ALREADY_SEATED = 3,
    TABLE_FULL = 4,
    TABLE_WRONG_PASSWORD = 5,
    TABLE_PLAYING = 6,
};

enum TableLeft : uint8_t { TABLE_LEFT_DONE = 0, TABLE_LEFT_NOT_SEATED = 1, TABLE_LEFT_EJECTED = 2 };

enum TableStartRefusal : uint8_t {
    TABLE_START_PLAYERS_MISSING = 1,
    TABLE_START_TEAMS_UNEVEN = 2,
    TABLE_START_NOT_READY = 3,
    TABLE_START_NOVICE = 4,
    TABLE_START_NOT_LEADER = 7,
};

enum TableChatError : uint32_t { TABLE_CHAT_UNKNOWN = 0, TABLE_CHAT_NOT_HERE = 1 };

struct TablesLimits {
    uint32_t max_tables = 64;
    uint32_t chat_max = 128; // bytes of one chat line: the chat box takes as many
    // Budgets per connection: a burst, then one more every refill_ms.
    uint32_t request_burst = 10;
    int64_t request_refill_ms = 500;
    uint32_t chat_burst = 6;
    int64_t chat_refill_ms = 1000;
    uint32_t avatar_burst = 8;
    int64_t avatar_refill_ms = 500;
};

enum class SeatKind : uint8_t { Open, Closed, Player, Computer };

struct TableSeat {
    SeatKind kind = SeatKind::Open;
    uint64_t connection = 0; // the player's session
    int64_t character_id = 0;
    std::string name;
    uint8_t level = 0;
    uint8_t win_rate = 0;
    uint32_t avatar_number = 0;
    std::string avatar_key;
    uint8_t team = 0;
    bool ready = false;
    uint64_t seated_order = 0; // increasing with every seating: the smallest has sat the longest
    bool taken() const { return kind == SeatKind::Player || kind == SeatKind::Computer; }
};

struct GameTable {
    uint16_t number = 0;
    std::string name;
    bool has_password = false;
    std::array<uint8_t, 16> password_key{};
    std::array<uint8_t, 32> password_hash{};
    std::array<TableSeat, TABLE_SEATS> seats{};
    uint8_t leader = 0;
    uint8_t match_type = 0; // 0 "Libre", 1 "Equipe"
    uint8_t turn_time = 1;  // 0 to 4: 15, 30, 45, 60 s, unlimited
    uint8_t stake = 1;      // 0 "Avec cartes", 1 "Sans carte"
    bool playing = false;
    uint8_t taken() const;
    uint8_t not_closed() const;
};

class TablesArea {
  public:
    explicit TablesArea(Store& store, TablesLimits limits = {});
    // Takes the slots of the table packets and frees the seat of a connection that ends.
    void install(Transport& transport, PacketTable& table);
    // 0x2400 with every table, by number.
    std::vector<uint8_t> list_packet() const;
    // The 344-byte record of one table, as 0x2400 and 0x2401 carry it.
    static std::vector<uint8_t> entry(const GameTable& table);
    // Before the first table (the tests lower them to reach them quickly).
    void set_limits(const TablesLimits& limits) { limits_ = limits; }
    // Who hears the table changes: by default every session with a chosen character.
    void set_lobby_filter(std::function<bool(const Session&)> in_lobby) { in_lobby_ = std::move(in_lobby); }
    const GameTable* table(uint16_t number) const;
    size_t table_count() const { return tables_.size(); }
    // The match of a playing table is over: the table waits again and the lobby is told.
    void match_over(Transport& transport, uint16_t number);

  private:
    struct Budget {
        uint32_t tokens = 0;
        int64_t last_ms = 0;
        bool started = false;
    };
    struct Floods {
        Budget requests, chat, avatars;
    };
    using Handler = void (TablesArea::*)(Transport&, Session&, const PacketReader&);

    // [SECTION] handlers
    void on_create(Transport& t, Session& s, const PacketReader& p);
    void on_join(Transport& t, Session& s, const PacketReader& p);
    void on_leave(Transport& t, Session& s, const PacketReader& p);
    void on_avatar(Transport& t, Session& s, const PacketReader& p);
    void on_open_close(Transport& t, Session& s, const PacketReader& p);
    void on_eject(Transport& t, Session& s, const PacketReader& p);
    void on_configure(Transport& t, Session& s, const PacketReader& p);
    void on_team(Transport& t, Session& s, const PacketReader& p);
    void on_start(Transport& t, Session& s, const PacketReader& p);
    void on_ready(Transport& t, Session& s, const PacketReader& p);
    void on_say(Transport& t, Session& s, const PacketReader& p);
    void on_whisper(Transport& t, Session& s, const PacketReader& p);
    void on_disconnect(Transport& t, Session& s);

    // [SECTION] helpers
    bool allowed(Budget& budget, uint32_t burst, int64_t refill_ms, int64_t now);
    // The session's budgets; false (and a log line) when the packet must be dropped.
    bool request_allowed(Transport& t, Session& s);
    bool chat_allowed(Transport& t, Session& s);
    GameTable* seated_table(Session& s);
    // Seats the session's player at `seat`; false when the store has no such character.
    bool seat_player(GameTable& table, int seat, Session& s);
    void answer_seated(Transport& t, Session& s, const GameTable& table);
    // Removes the player from the table: notices, a new leader, or the table's removal.
    // `requester`: whose request it was (the leader's ejection), answered with 0x7021 on that seat.
    void unseat(Transport& t, Session& s, uint8_t left_code, bool tell_player, uint64_t requester = 0);
    // 0x2401 and 0x7001 to the lobby.
    void announce_record(Transport& t, const GameTable& table);
    // The record, then the settings to every seated player but `skip_settings`.
    void announce(Transport& t, const GameTable& table, uint64_t skip_settings = 0);
    void announce_removed(Transport& t, uint16_t number);
    void send_settings(Transport& t, Session& s, const GameTable& table);
    void send_seated(Transport& t, const GameTable& table, const std::vector<uint8_t>& packet,
                     uint64_t except = 0);
    void seat_notices(Transport& t, const GameTable& table, int seat, uint64_t requester);
    void set_teams(GameTable& table);
    uint8_t smaller_team(const GameTable& table, int except_seat) const;
    bool in_lobby(const Session& s) const { return in_lobby_(s); }

    Store& store_;
    TablesLimits limits_;
    std::map<uint16_t, GameTable> tables_;
    std::map<uint64_t, Floods> floods_; // by connection
    uint64_t seat_counter_ = 0;
    std::function<bool(const Session&)> in_lobby_;
};

} // namespace vlm
