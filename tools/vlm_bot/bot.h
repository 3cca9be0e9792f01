// vlm_bot's core: N simulated players on one thread against a running VLMServer, over the real game
// protocol. Each bot logs in, chooses its character, enters the game, talks in the general channel,
// creates tables or joins the other bots' ones, plays its matches with the computer opponent's
// strategy (server/match/computer.h) on a board it keeps from the match packets, leaves the table,
// and now and then hangs up and comes back. Whatever a correct client would not get (an unexpected
// packet, a refusal, the end of the connection) counts as an error. Used by the vlm_bot program
// (main.cpp) and, in process, by its test.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/wire/scrambler.h"

namespace vlm::bot {

struct BotOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 8781;
    int bots = 20;
    // Bot i plays account prefix + i (its character: prefix + "_" + i), all with `password`.
    std::string prefix = "bot";
    std::string password;
    wire_scramble_key scramble_key = wire_default_key();
    // The measured time, counted from the moment every bot has entered the game (or the ramp's end).
    double seconds = 10;
    // At most this many logins in flight at once: the server checks each password with Argon2id.
    int logins_at_once = 16;
    // Mean time between two general messages of one bot (the server's flood limit is 1 a second).
    int64_t chat_every_ms = 3000;
    // Time in the lobby between two tables, and a host's wait for a guest before it seats a computer.
    int64_t lobby_ms = 2000;
    int64_t host_wait_ms = 3000;
    // Mean thinking time before each move of a match (0: at once).
    int64_t move_ms = 1500;
    // Chance, after each match, that the bot hangs up and logs in again a second later.
    double reconnect_chance = 0.1;
    uint64_t seed = 1;
    // A server process on this machine whose CPU time and resident memory the report gives (0: none).
    int watch_pid = 0;
};

struct BotReport {
    uint64_t errors = 0;
    std::vector<std::string> first_errors; // the first few, for the reader
    uint64_t logins = 0;                   // successful, reconnections included
    uint64_t chat_sent = 0;
    uint64_t chat_received = 0; // deliveries measured (one message reaches every other bot)
    // Chat round trip in milliseconds: a bot's general message until another bot receives it.
    double chat_p50_ms = 0, chat_p90_ms = 0, chat_p99_ms = 0, chat_max_ms = 0;
    uint64_t matches = 0;     // completed (rewards received by the bot that started it)
    uint64_t races = 0;       // refusals a correct client may get from a stale view (a table just filled)
    uint64_t tables_full = 0; // creations refused because the server has its most tables open
    double ramp_seconds = 0;  // until every bot had entered
    double measured_seconds = 0;
    // The watched server over the measured time: CPU time per wall time (100: one core), and its
    // resident memory, the largest seen (sampled every second) and at the end.
    double server_cpu_percent = 0;
    double server_loop_cpu_percent = 0; // its main thread alone: the game loop (logins check beside)
    double server_rss_max_mib = 0, server_rss_end_mib = 0;
};

// Runs the bots until the measured time is over (or `stop` turns true), then hangs them all up.
BotReport bot_run(const BotOptions& options, const std::atomic<bool>* stop = nullptr);

// The report as "key value" lines.
std::string bot_report_text(const BotReport& report);

std::string bot_account(const BotOptions& options, int index);
std::string bot_character(const BotOptions& options, int index);

} // namespace vlm::bot
