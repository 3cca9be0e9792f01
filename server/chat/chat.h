// The chat area: what a playing client gets on entering the game and everything it says afterwards.
//
//   PACKET_PLAYER_DATA (once, after the character choice)
//       -> statistics, collection, skills, items, shop catalogue, game tables, connected players,
//          welcome message, then PACKET_PLAYER_DATA (complete). The player is then present: the others
//          get PACKET_PLAYER_JOINED and a new list of connected players.
//   general, moderators' and private channels, absence, player information and avatars, moderator
//   commands, game announcements (called by the tables and match areas).
// Any of these before the player data was asked for, or a second PACKET_PLAYER_DATA, ends the
// connection as the login area does for packets out of turn.
//
// Decisions (what players and moderators can count on):
// - Echo: plain messages and actions (general, moderators', private) are not sent back to their
//   author, whose client writes its own line. Announcements (PACKET_ANNOUNCE) reach their author too.
// - The sender's name always comes from the session; a name in the packet is never read.
// - Texts: messages are cut to CHAT_TEXT_MAX bytes (the client's chat line holds 128 characters),
//   reasons to CHAT_REASON_MAX (their 256-byte fields); control bytes become blanks, so a player
//   cannot colour or break the lines of the others. A message empty after that is dropped.
// - Absence (PACKET_PLAYER_AWAY): a reason while present: away with that reason; a reason while away:
//   the reason changes; no reason (payload 0, the away button) or an empty one (/away alone): away
//   without a reason while present, back while away.
// - Moderators' channel: read and written from access level 1 ("Animateur") up; a plain player's
//   message there is refused with code 1.
// - Levels per command: KICK and ANNOUNCE 1, CREATEINFOS, BAN+, BAN- and DECK 2. The level is read
//   from the store at each command and each message to the moderators' channel, so a level changed
//   by the admin command counts at once there; the list and the moderators' channel readers see it
//   from the player's next such request or next login.
//   A command on a player of the same or a higher level is refused with code 2; for an account ban,
//   the highest level among the account's characters counts.
// - DECK: allowed when the player has at most 4 cards; he gets the ten cards a new character starts
//   with (cards 1 to 10, starter_kit()), his collection is sent again, then PACKET_NEW_DECK.
// - Flood: every request of this area after the data takes a token from a bucket of CHAT_FLOOD_BURST
//   tokens refilled at one per CHAT_FLOOD_REFILL_MS. Without a token the request is refused with code
//   1 ("no right to use this"), and the CHAT_FLOOD_KICK_AFTER-th refusal in a row ejects the player
//   ("Serveur", reason "Flood").
// - Names given in requests are matched against the connected players ignoring the case of a to z.
// - Lists of connected players are sent at most once per game loop step (tick), whatever number of
//   players joined, left or changed meanwhile; the joining player gets his own at once. Past
//   CHAT_LIST_EVERY_STEP players, at most once per CHAT_LIST_MS_PER_PLAYER ms per player present (half
//   a second for 250): a list to every player costs the square of their number in bytes (10 MB for
//   500), and the client only has the whole list to refresh its panel.
// - History: a player entering gets, after his data, the newest CHAT_HISTORY_LINES messages and
//   actions of the general channel as the ordinary packets, oldest first (his own among them). They
//   are kept in memory and in the store; the store gets them in one transaction at most every
//   CHAT_HISTORY_FLUSH_MS (and at shutdown), so a busy channel costs the game loop one small write a
//   second rather than one per line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "net/packet_table.h"
#include "net/transport.h"
#include "store/store.h"

namespace vlm {

inline constexpr size_t CHAT_TEXT_MAX = 250;
inline constexpr size_t CHAT_REASON_MAX = 255;
inline constexpr int CHAT_FLOOD_BURST = 8;
inline constexpr int64_t CHAT_FLOOD_REFILL_MS = 1000;
inline constexpr int CHAT_FLOOD_KICK_AFTER = 5;
inline constexpr uint32_t CHAT_PLAYER_ENTRY = 40;
inline constexpr uint8_t CHAT_STATUS_FREE = 0;    // "Libre"
inline constexpr uint8_t CHAT_STATUS_PLAYING = 1; // "En jeu"
inline constexpr size_t CHAT_LIST_EVERY_STEP = 64;
inline constexpr int64_t CHAT_LIST_MS_PER_PLAYER = 2;
inline constexpr size_t CHAT_HISTORY_LINES = 20;
inline constexpr int64_t CHAT_HISTORY_FLUSH_MS = 1000;

// Codes of PACKET_COMMAND_REFUSED.
enum ChatRefusal : uint32_t {
    CHAT_NOT_CONNECTED = 0,
    CHAT_NO_RIGHT = 1,
    CHAT_NO_RIGHT_ON_PLAYER = 2,
    CHAT_BAN_NO_PLAYER = 3,
    CHAT_ACCOUNT_BANNED_ALREADY = 4,
    CHAT_CHARACTER_BANNED_ALREADY = 5,
    CHAT_UNBAN_NO_PLAYER = 6,
    CHAT_ACCOUNT_NOT_BANNED = 7,
    CHAT_CHARACTER_NOT_BANNED = 8,
    CHAT_DECK_TOO_MANY_CARDS = 9,
    CHAT_FLOOD = CHAT_NO_RIGHT,
};

// Access level each moderator command needs.
inline constexpr uint8_t CHAT_LEVEL_MODERATORS = 1; // the moderators' channel
inline constexpr uint8_t CHAT_LEVEL_KICK = 1;
inline constexpr uint8_t CHAT_LEVEL_ANNOUNCE = 1;
inline constexpr uint8_t CHAT_LEVEL_CREATION_INFO = 2;
inline constexpr uint8_t CHAT_LEVEL_BAN = 2;
inline constexpr uint8_t CHAT_LEVEL_DECK = 2;

// One player's line of a game's end announcement.
struct GameScore {
    std::string name;
    uint8_t score = 0;
    uint8_t side = 0;
};

class ChatArea {
  public:
    using TableList = std::function<std::vector<uint8_t>()>;
    // `welcome`: Windows-1252.
    ChatArea(Store& store, std::string welcome);
    // Takes the slots of its packets and hears about ended connections.
    void install(Transport& transport, PacketTable& table);
    // Where the PACKET_TABLE_LIST sent with the player's data comes from; a list of no tables until set.
    void set_table_list(TableList source) { table_list_ = std::move(source); }
    // Sends the list of connected players when it changed since the last step, and writes the new
    // history lines when their time has come. Called by the game loop after each transport step.
    void tick(Transport& transport);
    // Reads the history the store kept (at start, once the store is open).
    void load_history();
    // Writes the history lines not yet in the store (the tick does it; the Server at shutdown).
    void flush_history();
    // The player's status in the list (CHAT_STATUS_FREE, CHAT_STATUS_PLAYING); for the tables and match
    // areas. Nothing for a player who is not present.
    void set_status(Session& session, uint8_t status);
    // Game announcements to every present player (at most 4 names or scores are sent).
    void announce_game_start(Transport& transport, const std::vector<std::string>& names);
    void announce_game_end(Transport& transport, bool sides, const std::vector<GameScore>& scores);
    void announce_game_cancelled(Transport& transport, const std::vector<std::string>& names);
    // Whether the session has received its data and is in the list.
    bool present(const Session& session) const { return present_.count(session.connection.id) != 0; }
    size_t player_count() const { return present_.size(); }

  private:
    struct Presence {
        uint8_t guild = 0;
        uint32_t extra_value = 0;
        uint8_t status = CHAT_STATUS_FREE;
        bool away = false;
        std::string reason;
        double tokens = CHAT_FLOOD_BURST;
        int64_t refilled_ms = 0;
        int refusals = 0; // flood refusals in a row
    };
    using Handler = void (ChatArea::*)(Transport&, Session&, const PacketReader&);

    void on_player_data(Transport& t, Session& s, const PacketReader& p);
    void on_general(Transport& t, Session& s, const PacketReader& p);
    void on_moderators(Transport& t, Session& s, const PacketReader& p);
    void on_private(Transport& t, Session& s, const PacketReader& p);
    void on_away(Transport& t, Session& s, const PacketReader& p);
    void on_info(Transport& t, Session& s, const PacketReader& p);
    void on_avatar(Transport& t, Session& s, const PacketReader& p);
    void on_kick(Transport& t, Session& s, const PacketReader& p);
    void on_announce(Transport& t, Session& s, const PacketReader& p);
    void on_creation_info(Transport& t, Session& s, const PacketReader& p);
    void on_ban(Transport& t, Session& s, const PacketReader& p);
    void on_unban(Transport& t, Session& s, const PacketReader& p);
    void on_deck(Transport& t, Session& s, const PacketReader& p);
    void on_disconnect(Transport& t, Session& s);

    // Present, in turn and within the flood limit; otherwise the request is answered (refusal, drop or
    // ejection) and false.
    bool admit(Transport& t, Session& s, const PacketReader& p);
    // The moderator's level from the store (kept in the session) is at least `level`; else code 1.
    bool allowed(Transport& t, Session& s, uint8_t level);
    Session* find_player(Transport& t, const std::string& name);
    // The level a ban of `c` (or of its account) is measured against.
    uint8_t ban_level(const CharacterInfo& c, bool account);
    std::vector<uint8_t> players_packet(Transport& t);
    // Sends `packet` to every present player but `except` (0: none), or, when `min_level` is given,
    // to those of that access level and above.
    void broadcast(Transport& t, const std::vector<uint8_t>& packet, uint64_t except = 0, int min_level = -1);
    void refuse(Transport& t, Session& s, uint32_t code);
    void moderator_log(Transport& t, uint32_t code, const Session& moderator, const std::string& target);
    // Ejects `target`: PACKET_SELF_EJECTED to him, then his end; PACKET_PLAYER_EJECTED to the others.
    void eject(Transport& t, Session& target, const std::string& by, bool with_reason,
               const std::string& reason);

    Store& store_;
    std::string welcome_;
    TableList table_list_;
    std::map<uint64_t, Presence> present_; // by connection id, in order of arrival
    bool list_changed_ = false;
    int64_t list_sent_ms_ = 0;
    std::deque<ChatLine> history_;          // the newest lines, oldest first
    std::vector<ChatLine> history_unsaved_; // not in the store yet; never more than CHAT_HISTORY_LINES
    int64_t history_saved_ms_ = 0;
};

} // namespace vlm
