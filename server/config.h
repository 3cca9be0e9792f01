// Server configuration: built-in defaults, then the config file (VLMServer.ini beside the program, or
// --config), then the command line. Read once by main before anything starts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vlm {

struct ServerConfig {
    std::string http_host = "127.0.0.1";
    uint16_t http_port = 8780;
    uint32_t http_workers = 64;          // web connections served at once
    uint32_t http_read_timeout = 5;      // seconds before a web request whose bytes stop coming is dropped
    std::string game_host = "127.0.0.1"; // address the game port listens on
    uint16_t game_port = 8781;
    std::string public_host = "127.0.0.1"; // game host named in /infos.vlm
    uint16_t public_port = 0;              // game port named in /infos.vlm; 0: the listening port
    uint32_t idle_timeout = 90;            // seconds of silence before a client is dropped
    uint32_t max_clients = 256;
    uint32_t max_per_address = 8;  // connections at once from one address
    uint32_t max_tables = 64;      // game tables at once (a table seats up to four)
    uint32_t login_timeout = 30;   // seconds a connection may stay without logging in
    uint32_t login_threads = 2;    // threads checking passwords beside the game loop (0: on the loop)
    uint32_t receive_memory = 256; // MiB that large packets being received may hold, all clients
    std::array<uint8_t, 10> scramble_key{};
    std::string data_dir = "data";
    std::string demo_account;
    std::string demo_password; // never logged
    std::string log_file;
    // The welcome message players get on entering the game, UTF-8 as typed; "\n" breaks the line.
    std::string welcome = "Bienvenue sur Velmora Online !\\nSoyez courtois dans les canaux de discussion.";
    // Matches: the seed of the first match (0: each match draws its own), and the folder of the card
    // and item tables (cards.tsv, items.tsv) the rewards read.
    uint32_t match_seed = 0;
    std::string content_dir = "content";
    ServerConfig();
};

enum class ConfigResult { Run, Help, Error };

// Reads the command line (and the config file it names, or the default one in `program_dir`) into
// `config`. On Error, `error` says why.
ConfigResult config_from_command_line(int argc, const char* const* argv, const std::string& program_dir,
                                      ServerConfig& config, std::string& error);
// Applies one "key" of "section" (as in the config file); false with `error` when the value is bad.
bool config_set(ServerConfig& config, const std::string& section, const std::string& key,
                const std::string& value, const std::string& base_dir, std::string& error);
// Reads a config file; false with `error` on a bad line or value, or when it cannot be read.
bool config_load_file(const std::string& path, ServerConfig& config, std::string& error);
bool config_parse_key(const std::string& hex, std::array<uint8_t, 10>& key);
std::string config_help();

} // namespace vlm
