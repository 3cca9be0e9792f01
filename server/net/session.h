// A client's session on the game server, split by lifetime so that each stage ends by clearing one
// part: the connection lives from accept to drop; the account from a successful login to logout or
// drop; the table from taking a seat to leaving it; the match from its setup to its end. A later part
// never outlives an earlier one, so ending a stage clears its part and every later one (Session::
// end_* below). The transport owns the sessions; the game areas (login, chat, tables, match, shop)
// fill the later parts as they arrive.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vlm {

// The socket and what the transport keeps for it.
struct SessionConnection {
    uint64_t id = 0; // 1, 2, ... in order of arrival, for the log
    int fd = -1;
    std::string peer;    // "address:port", for the log
    std::string address; // the peer's address alone, for the limit per address
    int64_t connected_ms = 0;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out; // queued answers; out_head bytes of it are sent already
    size_t out_head = 0;
    int64_t last_heard_ms = 0;
    std::string drop_reason;        // set: closed at the end of this step
    bool flush_before_drop = false; // the queued answers go out (as far as the socket takes them) first
    // Closes the socket (when open) and forgets everything.
    void clear();
};

// Where a client stands in the login sequence (the login area, server/login/). Each packet of the
// sequence is taken in one stage only; anything else ends the connection.
enum class LoginStage : uint8_t {
    Greeting,    // connected; the challenge is not sent yet
    Challenged,  // the challenge is sent; waiting for its answer
    Credentials, // the answer was right; waiting for identifier and password
    Checking,    // identifier and password received; the answer waits on the slowdown
    LoggedIn,    // logged in; the characters may be listed and one chosen
    Playing,     // a character is chosen
};

// The player behind the connection: the login sequence, then the account and character once logged
// in.
struct SessionAccount {
    // Set by the login handler when a login succeeds. Until then the transport drops the session at
    // the login deadline, so connections that never log in cannot hold the slots.
    bool logged_in = false;
    LoginStage stage = LoginStage::Greeting;
    std::string challenge; // the text sent with the challenge
    int64_t account_id = 0;
    std::string identifier; // as the store writes it
    uint8_t rights = 0;
    bool characters_listed = false;
    std::array<int64_t, 3> characters{}; // character id by slot, 0 for an empty slot
    int64_t character_id = 0;            // the chosen character
    uint8_t character_slot = 0;
    std::string character_name; // as the store writes it
    uint8_t access_level = 0;   // the chosen character's, 0 to 3; the chat area keeps it current
    void clear() { *this = SessionAccount{}; }
};

// The game table the player sits at (the tables area, server/tables/).
struct SessionTable {
    bool seated = false;
    uint16_t number = 0; // the table's number
    uint8_t seat = 0;    // 0 to 3
    void clear() { *this = SessionTable{}; }
};

// The player's part in a match (the match area, server/match/): from the card selection to the rewards.
// Other areas read `playing` to refuse what a player may not do during a match (skills, the shop); the
// match itself lives in the match area, its rules in the pure engine.
struct SessionMatch {
    bool playing = false;
    uint16_t table = 0; // the table's number
    uint8_t seat = 0;   // 0 to 3
    void clear() { *this = SessionMatch{}; }
};

struct Session {
    SessionConnection connection;
    SessionAccount account;
    SessionTable table;
    SessionMatch match;

    // The match is over: its part goes.
    void end_match() { match.clear(); }
    // The player left the table (or was ejected): the match and the seat go.
    void end_table() {
        end_match();
        table.clear();
    }
    // The player logged out: everything but the connection goes.
    void end_account() {
        end_table();
        account.clear();
    }
    // The connection is over: everything goes, the socket is closed.
    void end_connection() {
        end_account();
        connection.clear();
    }
};

} // namespace vlm
