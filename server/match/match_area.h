// The match area: a game table's match from the card selection to the rewards, on the server side. It
// takes the tables whose match the tables area has just started, runs the selection, feeds the players'
// moves to the pure engine (engine.h) and turns its events into packets, plays the computer seats and
// the silent players on the game loop's clock (tick), runs the winner's choice of the cards at stake,
// and writes everything the match changed in one store call before the players get their new data and
// rewards. Installed by the Server after the tables area (it wraps two of its handlers), ticked after
// every transport step. The decisions are written down in MATCH.md beside this file.
//
//   table started (0x7070) -> selection: 0x7100 from each player (five cards he owns), computers
//   choose at once -> 0x7100 set-up to each player -> turns: 0x7210 and 0x7211 from the player whose
//   turn it is; every event as its packet -> 0x7400 result, 0x7500 -> [0x7410 cards at stake, 0x7411
//   the winner's choice] -> store -> player data -> [0x7411 transfer] -> 0x7510 rewards -> the table
//   waits again (TablesArea::match_over).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chat/chat.h"
#include "match/engine.h"
#include "net/packet_table.h"
#include "net/transport.h"
#include "store/store.h"
#include "tables/tables.h"

namespace vlm {

// Past the deadline a player's client sees, the server waits this long before it plays for him.
inline constexpr int64_t MATCH_GRACE_MS = 5000;
// The computer's thinking time, after the show of the moves before its turn.
inline constexpr int64_t MATCH_COMPUTER_MS = 1000;
// The winner's choice: the end view's own clock, after the closing show of the match.
inline constexpr int64_t MATCH_CHOICE_MS = 90000;
inline constexpr int64_t MATCH_CLOSING_MS = 5000;

struct MatchSettings {
    // 0: every match draws its seed at random; otherwise the n-th match since the start (0, 1, ...)
    // plays seed + n, so that a run replays. Each match's seed is logged either way.
    uint64_t seed = 0;
    match::Catalogue catalogue; // the skills cards carry and the items a winner may receive
};

class MatchArea {
  public:
    MatchArea(Store& store, TablesArea& tables, ChatArea& chat, MatchSettings settings = {});
    // Takes the match packets' slots and wraps the tables area's start and leave (so it must come
    // after TablesArea::install); hears about ended connections.
    void install(Transport& transport, PacketTable& table);
    // Plays what is due: computer moves, moves for players gone silent, the winner's choice.
    void tick(Transport& transport);
    void set_settings(MatchSettings settings) { settings_ = std::move(settings); }
    size_t match_count() const { return matches_.size(); }
    // The seed of the match running at the table.
    std::optional<uint64_t> seed_of(uint16_t table) const;
    // The engine's state of the match running at the table (nullptr before the set-up).
    const match::MatchState* state_of(uint16_t table) const;

  private:
    enum class Stage { Selection, Playing, Choice };
    struct Seat {
        bool computer = false;
        uint64_t connection = 0; // a player's session
        bool present = true;     // still seated and connected
        int64_t character_id = 0;
        std::string name;
        uint8_t team = 0;
        bool chosen = false;
        std::array<match::Card, match::HAND_SIZE> cards{};
        std::array<CardCopy, match::HAND_SIZE> copies{}; // a computer's cards as a collection holds them
        int refusals = 0;                                // logged refusals
    };
    struct Match {
        uint16_t table = 0;
        uint8_t turn_seconds = 0; // 0: unlimited
        bool stake = false;       // "Avec cartes"
        Stage stage = Stage::Selection;
        std::array<std::optional<Seat>, match::MAX_SEATS> seats;
        uint64_t seed = 0;
        match::MatchState state;
        match::Rng computer_rng;
        // The deadline of the current turn as the player's client counts it, and when the server acts
        // for the seat (0: never).
        int64_t deadline_ms = 0;
        int64_t act_ms = 0;
        match::Outcome outcome;
    };

    // [SECTION] handlers
    void on_start(Transport& t, Session& s, const PacketReader& p);
    void on_leave(Transport& t, Session& s, const PacketReader& p);
    void on_selection(Transport& t, Session& s, const PacketReader& p);
    void on_place(Transport& t, Session& s, const PacketReader& p);
    void on_target(Transport& t, Session& s, const PacketReader& p);
    void on_choice(Transport& t, Session& s, const PacketReader& p);
    void on_disconnect(Transport& t, Session& s);

    // [SECTION] stages
    void begin(Transport& t, const GameTable& table);
    void set_up(Transport& t, Match& m);
    // After a move: the next turn's timing, or the end.
    void after_move(Transport& t, Match& m, const std::vector<match::Event>& events);
    void schedule_turn(Transport& t, Match& m, int64_t show_ms);
    void act(Transport& t, Match& m);
    void end(Transport& t, Match& m);
    void choose_for_winner(Transport& t, Match& m);
    void finish(Transport& t, Match& m, const std::vector<match::Transfer>& transfers);
    void cancel(Transport& t, Match& m);
    // A player leaves the match (left the table or disconnected).
    void leave(Transport& t, Session& s, bool disconnected);
    void close(Transport& t, Match& m);

    // [SECTION] helpers
    // The match and seat of a player in a match, else nullptr.
    Match* match_of(const Session& s, uint8_t& seat);
    Session* player(Transport& t, const Match& m, uint8_t seat);
    void send_all(Transport& t, const Match& m, const std::vector<uint8_t>& packet);
    // Every event as its packet: a placement to the others (to the placer too when the server played
    // it), a prompt to the seat that must answer, a result to each seat with its own, the rest to all.
    void send_events(Transport& t, Match& m, const std::vector<match::Event>& events, bool placer_too);
    void refused(Match& m, uint8_t seat, const std::string& what);
    std::vector<std::string> names(const Match& m) const;

    Store& store_;
    TablesArea& tables_;
    ChatArea& chat_;
    MatchSettings settings_;
    uint64_t matches_started_ = 0;
    std::map<uint16_t, Match> matches_;    // by table number
    std::map<uint64_t, uint16_t> players_; // table of each player's connection in a match
    PacketTable::Handler tables_start_, tables_leave_;
};

} // namespace vlm
