// A client's session on the game server, split by lifetime so that each stage ends by clearing one
// part: the connection lives from accept to drop; the account from a successful login to logout or
// drop; the table from taking a seat to leaving it; the match from its setup to its end. A later part
// never outlives an earlier one, so ending a stage clears its part and every later one (Session::
// end_* below). The transport owns the sessions; the game areas (login, chat, tables, match, shop)
// fill the later parts as they arrive.
#pragma once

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
    std::string drop_reason; // set: closed at the end of this step
    // Closes the socket (when open) and forgets everything.
    void clear();
};

// The player behind the connection once logged in. The login area adds the account id, the rights
// and the chosen character here.
struct SessionAccount {
    // Set by the login handler when a login succeeds. Until then the transport drops the session at
    // the login deadline, so connections that never log in cannot hold the slots.
    bool logged_in = false;
    void clear() { *this = SessionAccount{}; }
};

// The game table the player sits at. Nothing is kept yet: the tables area adds the table number and
// the seat here.
struct SessionTable {
    void clear() { *this = SessionTable{}; }
};

// The player's part in a running match. Nothing is kept yet: the match area adds the player's seat in
// the engine's state and the pending choices here; the rules themselves stay in the pure engine.
struct SessionMatch {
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
