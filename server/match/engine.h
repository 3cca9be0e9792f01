// The match engine: the rules of a card match as pure functions on a value type. No sockets, no SQL, no
// clock: the match area (later) owns the clock and the grace period around a turn's deadline, feeds the
// moves it receives here, and turns every returned event into one packet. The same setup and the same
// moves always give the same events, so a match replays from its seed. The rules, with their numbers,
// are written down in RULES.md beside this file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vlm::match {

constexpr int HAND_SIZE = 5;
constexpr int MAX_SEATS = 4;
constexpr uint8_t NO_SEAT = 0xFF;
constexpr uint8_t NO_CELL = 0xFF;
constexpr uint8_t MAX_STAT = 15; // glyph "F"

// Statistic glyphs (indices into the card sheets' glyph strip).
enum StatIndex { STAT_ATTACK = 0, STAT_KIND = 1, STAT_PHYSICAL = 2, STAT_MAGICAL = 3 };
constexpr uint8_t GLYPH_PHYSICAL = 16; // "P"
constexpr uint8_t GLYPH_MAGICAL = 17;  // "M"
constexpr uint8_t GLYPH_MIXED = 18;    // "X"

// Seeded generator (splitmix64): small, fast and the same on every platform.
struct Rng {
    uint64_t state = 0;
    uint64_t next();
    // Uniform in 0..n-1 (n > 0).
    uint32_t below(uint32_t n);
    bool operator==(const Rng&) const = default;
};

// One card copy as it plays: what the store holds of it.
struct Card {
    uint32_t uid = 0;
    uint8_t number = 0; // card definition 1..100
    uint16_t skill_id = 0;
    std::array<uint8_t, 4> stats{}; // attack, kind, physical defence, magical defence (glyph indices)
    uint8_t badge = 0;
    std::array<uint8_t, 8> arrows{}; // nonzero: arrow present, index 0 top then clockwise
    bool operator==(const Card&) const = default;
};

struct SeatSetup {
    uint8_t seat = 0; // table seat 0..3
    uint8_t team = 0; // 0 none, 1 or 2
    std::array<Card, HAND_SIZE> cards{};
};

struct MatchSetup {
    uint8_t kind = 0; // 0: 4x4 board, 1 and 2: 5x5 board
    std::vector<SeatSetup> seats;
    uint8_t blocked_cells = 0; // wanted; lowered so that every card still finds a cell
    uint8_t stake = 0;         // cards the winner may take at the end (0: none)
    uint64_t seed = 0;
};

struct BoardCell {
    bool blocked = false;
    bool has_card = false;
    Card card;
    uint8_t placer = NO_SEAT; // the seat whose hand the card came from
    uint8_t owner = NO_SEAT;  // the seat that placed or last captured it (its colour is the frame's)
    bool operator==(const BoardCell&) const = default;
};

struct SeatState {
    bool playing = false;
    bool forfeited = false;
    uint8_t team = 0;
    std::array<Card, HAND_SIZE> cards{}; // the match cards in hand order, kept after they are played
    std::array<bool, HAND_SIZE> in_hand{};
    std::array<uint8_t, HAND_SIZE> cell{}; // where each played card lies, NO_CELL while in hand
    bool operator==(const SeatState&) const = default;
};

enum class Phase { Playing, Target, Over };

struct MatchState {
    uint8_t kind = 0;
    uint8_t width = 4; // 4 or 5
    std::vector<BoardCell> cells;
    std::vector<uint8_t> blocked; // blocked cells in the order the client reveals them
    std::array<SeatState, MAX_SEATS> seats{};
    std::vector<uint8_t> turn_order; // playing seats, teams alternating
    size_t turn_index = 0;
    uint8_t starting_seat = NO_SEAT;
    uint8_t stake = 0;
    Phase phase = Phase::Playing;
    // The pending target choice (phase Target): the placed card's cell and the cells it may attack.
    uint8_t target_attacker = NO_CELL;
    std::vector<uint8_t> target_candidates;
    Rng rng;
    bool ended_by_forfeit = false;
    uint8_t forfeited_seat = NO_SEAT;

    uint8_t current_seat() const { return turn_order.empty() ? NO_SEAT : turn_order[turn_index]; }
    // The frame colour of a seat: its team's when it has one, else its own.
    uint8_t colour_of(uint8_t seat) const;
    int cell_count() const { return int(width) * int(width); }
    bool operator==(const MatchState&) const = default;
};

// Results as the client reads them.
constexpr uint8_t RESULT_DEFEAT = 0;
constexpr uint8_t RESULT_VICTORY = 1;
constexpr uint8_t RESULT_DRAW = 2;
constexpr uint8_t RESULT_ABANDON = 255; // the others won because a seat forfeited

enum class EventKind {
    Placed,       // seat placed card at cell (sent to the others)
    TargetPrompt, // seat must choose which of `cells` the card at `cell` attacks
    Battle,       // seat = winner, cell = attacker, other_cell = defender, numbers = start/final pairs
    Capture,      // seat captured `cells`
    Combo,        // from source `cell`, seat captured `cells`, pushed along `directions`
    CardStats,    // the card at `cell` now shows card.stats and card.badge
    Scores,       // values = score per seat 0..3, 0xFF for a seat not playing
    Turn,         // seat's turn begins
    Result,       // values = result per seat 0..3, 0xFF for a seat not playing
};

struct Event {
    EventKind kind = EventKind::Turn;
    uint8_t seat = NO_SEAT;
    uint8_t cell = NO_CELL;
    uint8_t other_cell = NO_CELL;
    std::array<uint8_t, 4> numbers{}; // battle: attacker start, final, defender start, final
    Card card;                        // Placed: the card; CardStats: its new statistics and badge
    std::vector<uint8_t> cells;
    std::vector<uint8_t> directions;
    std::array<uint8_t, 4> values{0xFF, 0xFF, 0xFF, 0xFF};
    bool operator==(const Event&) const = default;
};

enum class Refusal {
    None,
    BadSetup,      // start_match: seats, teams, kind or cards that cannot make a match
    MatchOver,     // the match has ended
    NotPlaying,    // the seat takes no part (or has forfeited)
    NotYourTurn,   // out of turn
    PromptPending, // a placement while the seat must answer its target prompt
    NoPrompt,      // a target answer with no prompt
    NotACandidate, // a target answer naming a cell not offered
    CellOffBoard,  // a cell number beyond the board
    CellBlocked,   // a blocked cell
    CellOccupied,  // a cell that holds a card
    CardNotInHand, // no card with that instance id in the seat's hand
};
const char* refusal_text(Refusal r);

struct MoveResult {
    Refusal refusal = Refusal::None; // on a refusal, state is the input unchanged and events is empty
    MatchState state;
    std::vector<Event> events;
    bool ok() const { return refusal == Refusal::None; }
};

// [SECTION] moves
// Sets up the board (blocked cells and starting seat drawn from the seed). The set-up itself announces
// the first turn: no Turn event is returned. A Scores event follows when the scores differ from the
// ones the client shows after the set-up (5 per seat, 10 on a kind 2 board).
MoveResult start_match(const MatchSetup& setup);
// Seat places the card with instance id `uid` from its hand on `cell`.
MoveResult place_card(const MatchState& state, uint8_t seat, uint32_t uid, uint8_t cell);
// Seat answers its target prompt with `cell`.
MoveResult answer_target(const MatchState& state, uint8_t seat, uint8_t cell);
// Seat leaves the match (left the table, disconnected): the match ends at once.
MoveResult forfeit(const MatchState& state, uint8_t seat);
// The move the client plays itself when its clock runs out, for the seat whose turn it is: the default
// (first) candidate of an open prompt; else its first card in hand on an empty cell drawn by the match's
// generator.
MoveResult timeout_move(const MatchState& state);

// [SECTION] scores and end of match
// The score of every seat 0..3 (0xFF for a seat not playing): the cards of its colour, in hand and on
// the board. In team play both seats of a team show the team's score.
std::array<uint8_t, 4> scores(const MatchState& state);

// Board geometry and battle numbers the engine and the computer opponent both read.
// The cell next to `cell` in direction d (0 top, then clockwise), or -1 off the board.
int neighbour(const MatchState& state, int cell, int d);
// A statistic glyph's value, 0 for a glyph past MAX_STAT.
uint8_t stat_value(uint8_t glyph);
// The defence a card opposes to an attacker of the given kind glyph.
uint8_t defence_against(const Card& defender, uint8_t kind);

struct StakeCard {
    uint8_t colour = 0; // the colour the card ends the match in
    Card card;
    bool selectable = false; // the winner may take it
};
struct StakeRow {
    uint8_t seat = 0;
    std::array<StakeCard, HAND_SIZE> cards{};
};
struct Outcome {
    std::array<uint8_t, 4> results{0xFF, 0xFF, 0xFF, 0xFF};
    std::array<uint8_t, 4> scores{0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t winner_seat = NO_SEAT; // NO_SEAT for a draw
    uint8_t winner_colour = NO_SEAT;
    std::vector<StakeRow> rows; // every playing seat, in seat order
    uint8_t picks = 0;          // cards the winner must take; 0: no card stage
};
// Valid once the phase is Over.
Outcome match_outcome(const MatchState& state);

// A card of the stage: the seat of its row and its column 0..4.
using StakePick = std::pair<uint8_t, uint8_t>;
// Transfer kinds shown to each seat (the client's notices).
constexpr uint8_t TRANSFER_NONE = 0;
constexpr uint8_t TRANSFER_GAINED = 3; // with the gain banner
constexpr uint8_t TRANSFER_LOST = 4;   // with the loss banner
constexpr uint8_t TRANSFER_SEEN = 5;   // the card's name alone
struct Transfer {
    uint8_t row_seat = 0;
    uint8_t column = 0;
    uint32_t uid = 0;               // the copy that changes hands
    std::array<uint8_t, 4> kinds{}; // per seat 0..3
};
// Checks the winner's choice: right seat, exactly `picks` distinct selectable cards. Empty `error` on
// success.
std::vector<Transfer> end_choice(const Outcome& outcome, uint8_t seat, const std::vector<StakePick>& picks,
                                 std::string& error);

// [SECTION] rewards
struct Catalogue {
    std::array<uint16_t, 101> card_skill{}; // skill carried by each card definition, 0 none
    std::vector<uint16_t> reward_items;     // item ids a winner may receive
};
// Reads content/cards.tsv and content/items.tsv (the sources the game archive is built from).
bool load_catalogue(const std::string& content_dir, Catalogue& out, std::string& error);

struct Rewards {
    uint16_t money = 0;
    uint16_t cp = 0;
    std::vector<uint16_t> items;                             // at most 5
    std::vector<std::pair<uint16_t, uint16_t>> skill_points; // skill id, points gained
};
// What `seat` earns from the match; pure: the same outcome, state and seed give the same rewards.
Rewards match_rewards(const MatchState& state, const Outcome& outcome, uint8_t seat,
                      const Catalogue& catalogue, uint64_t seed);

} // namespace vlm::match
