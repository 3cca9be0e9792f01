// Server configuration (see config.h). Relative paths of the config file are taken from its folder,
// those of the command line from the current folder. The file is read with the game's INI reader and
// the values parsed with its number helpers (common/base), so the server and the programs agree on the
// format.
#include "config.h"

#include "common/base/ini.h"
#include "common/base/utils.h"
#include "common/wire/scrambler.h"

#include <cstdio>
#include <filesystem>

namespace vlm {

namespace fs = std::filesystem;

namespace {

// Decimal digits only, within [low, high].
bool parse_number(const std::string& text, uint32_t low, uint32_t high, uint32_t& out) {
    // `out` is written only once the checks have passed, so a refused value leaves the earlier
    // setting in place: "70000" for a port is over 65535, and http_port keeps its 8780.
    uint32_t v = 0;
    if (!utils_parse_decimal(text, v) || v < low || v > high) return false;
    out = v;
    return true;
}

// Empty and absolute paths come back untouched, and so does any path when base_dir is empty, which
// is how the command line gets the current folder. Otherwise the two are joined and tidied by text
// alone: "../data" with base "/etc/vlm" becomes "/etc/data".
std::string resolve(const std::string& path, const std::string& base_dir) {
    if (path.empty() || fs::path(path).is_absolute() || base_dir.empty()) return path;
    return (fs::path(base_dir) / path).lexically_normal().string();
}

// Accounts follow the client's login form: 3 to 31 printable characters.
bool valid_login_text(const std::string& text) {
    if (text.size() < 3 || text.size() > 31) return false;
    // The unsigned type matters: where plain char is signed, UTF-8 bytes from 128 up would be
    // negative, fall below 32 and be refused as control characters.
    for (unsigned char c : text)
        if (c < 32 || c == 127) return false;
    return true;
}

// Reads a password from the first line of a file, or of standard input for "-": a password given on
// the command line is readable by every user of the machine (/proc/PID/cmdline).
bool read_password_file(const std::string& path, std::string& password) {
    FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!in) return false;
    // At most 255 bytes of the line are kept. A longer password arrives cut, but is still far over
    // the 31 that valid_login_text allows, so it is refused rather than silently shortened.
    char line[256];
    const bool got = std::fgets(line, sizeof line, in) != nullptr;
    if (in != stdin) std::fclose(in);
    if (!got) return false;
    password = line;
    // Only line ends are stripped: "secret\r\n" gives "secret", while spaces at either end remain
    // part of the password. An empty first line gives "", which the caller's length check refuses.
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r'))
        password.pop_back();
    return true;
}

// Ties a flag to the section and key it stands for, so a command line value goes through the same
// checks in config_set as one from the file.
struct s_option {
    const char* flag;
    const char* section;
    const char* key;
};

const s_option options[] = {
    {"--http-host", "http", "host"},
    {"--http-port", "http", "port"},
    {"--http-workers", "http", "workers"},
    {"--http-read-timeout", "http", "read_timeout"},
    {"--game-host", "game", "host"},
    {"--game-port", "game", "port"},
    {"--public-host", "game", "public_host"},
    {"--public-port", "game", "public_port"},
    {"--idle-timeout", "game", "idle_timeout"},
    {"--max-clients", "game", "max_clients"},
    {"--max-per-address", "game", "max_per_address"},
    {"--max-tables", "game", "max_tables"},
    {"--login-timeout", "game", "login_timeout"},
    {"--login-threads", "game", "login_threads"},
    {"--receive-memory", "game", "receive_memory"},
    {"--scramble-key", "game", "scramble_key"},
    {"--data", "data", "folder"},
    {"--demo-account", "demo", "account"},
    {"--demo-password-file", "demo", "password_file"},
    {"--log-file", "log", "file"},
    {"--match-seed", "match", "seed"},
    {"--content", "match", "content"},
};

} // namespace

ServerConfig::ServerConfig() {
    // Every client is built with this key (its Velmora.ini setting [game] scramble_key).
    config_parse_key(WIRE_DEFAULT_SCRAMBLE_KEY, scramble_key);
}

bool config_parse_key(const std::string& hex, std::array<uint8_t, 10>& key) {
    return utils_parse_hex_bytes(hex, key.data(), key.size());
}

bool config_set(ServerConfig& c, const std::string& section, const std::string& key, const std::string& value,
                const std::string& base_dir, std::string& error) {
    std::string s = utils_lower(section), k = utils_lower(key);
    uint32_t n = 0;
    auto port = [&](uint16_t& out) {
        if (!parse_number(value, 0, 65535, n)) return false;
        out = uint16_t(n);
        return true;
    };
    bool ok = true;
    if (s == "http" && k == "host")
        c.http_host = value;
    else if (s == "http" && k == "port")
        ok = port(c.http_port);
    else if (s == "http" && k == "workers")
        ok = parse_number(value, 1, 4096, c.http_workers);
    else if (s == "http" && k == "read_timeout")
        ok = parse_number(value, 1, 600, c.http_read_timeout);
    else if (s == "game" && k == "host")
        c.game_host = value;
    else if (s == "game" && k == "port")
        ok = port(c.game_port);
    else if (s == "game" && k == "public_host")
        c.public_host = value;
    else if (s == "game" && k == "public_port")
        ok = port(c.public_port);
    else if (s == "game" && k == "idle_timeout")
        ok = parse_number(value, 1, 86400, c.idle_timeout);
    else if (s == "game" && k == "max_clients")
        ok = parse_number(value, 1, 100000, c.max_clients);
    else if (s == "game" && k == "max_per_address")
        ok = parse_number(value, 1, 100000, c.max_per_address);
    else if (s == "game" && k == "max_tables")
        ok = parse_number(value, 1, 65535, c.max_tables);
    else if (s == "game" && k == "login_timeout")
        ok = parse_number(value, 1, 3600, c.login_timeout);
    else if (s == "game" && k == "login_threads")
        ok = parse_number(value, 0, 64, c.login_threads);
    else if (s == "game" && k == "receive_memory") // at least one largest packet (16 MiB)
        ok = parse_number(value, 16, 1024 * 1024, c.receive_memory);
    else if (s == "game" && k == "scramble_key")
        ok = config_parse_key(value, c.scramble_key);
    else if (s == "data" && k == "folder") {
        ok = !value.empty();
        if (ok) c.data_dir = resolve(value, base_dir);
    } else if (s == "demo" && k == "account") {
        ok = value.empty() || valid_login_text(value);
        if (ok) c.demo_account = value;
    } else if (s == "demo" && k == "password") {
        ok = value.empty() || valid_login_text(value);
        if (ok) c.demo_password = value;
    } else if (s == "demo" && k == "password_file") {
        std::string password;
        ok =
            value.empty() || (read_password_file(value == "-" ? value : resolve(value, base_dir), password) &&
                              valid_login_text(password));
        if (ok && !value.empty()) c.demo_password = password;
    } else if (s == "log" && k == "file")
        c.log_file = resolve(value, base_dir);
    else if (s == "chat" && k == "welcome") {
        ok = value.size() <= 2000;
        if (ok) c.welcome = value;
    } else if (s == "match" && k == "seed")
        ok = parse_number(value, 0, 0xFFFFFFFFu, c.match_seed);
    else if (s == "match" && k == "content") {
        ok = !value.empty();
        if (ok) c.content_dir = resolve(value, base_dir);
    } else {
        error = "unknown setting [" + section + "] " + key;
        return false;
    }
    // The value itself is left out: it may be a password.
    if (!ok) error = "bad value for [" + section + "] " + key;
    return ok;
}

// Lines are applied in file order and the first bad one stops the load, with those before it
// already stored. After false, `config` may therefore be half filled and should not be used to
// run.
bool config_load_file(const std::string& path, ServerConfig& config, std::string& error) {
    std::vector<s_ini_line> lines;
    if (!ini_load(path, lines)) {
        error = "cannot read " + path;
        return false;
    }
    std::string base = fs::path(path).parent_path().string();
    for (const s_ini_line& line : lines) {
        std::string why;
        // A good line leaves by `continue`. The code after it runs only with `why` filled, here or
        // by config_set, and gives for instance "server.ini:7: bad value for [http] port".
        if (line.kind == INI_LINE_BAD)
            why = "expected key=value";
        else if (config_set(config, line.section, line.key, line.value, base, why))
            continue;
        error = path + ":" + std::to_string(line.number) + ": " + why;
        return false;
    }
    return true;
}

ConfigResult config_from_command_line(int argc, const char* const* argv, const std::string& program_dir,
                                      ServerConfig& config, std::string& error) {
    // The config file first, so that the command line overrides it.
    std::string config_path;
    // This pass looks only for help and the config file. Help returns before that file is opened,
    // so it works even when the file is broken. With several --config the last one counts; the
    // files are not merged.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") return ConfigResult::Help;
        if (a == "--config" && i + 1 < argc)
            config_path = argv[++i];
        else if (a.rfind("--config=", 0) == 0)
            config_path = a.substr(9);
    }
    if (config_path.empty()) {
        // The default file is optional, so its presence is tested first; a file named with
        // --config goes straight to config_load_file, which fails when it cannot be read.
        std::string beside = (fs::path(program_dir) / "VLMServer.ini").string();
        if (fs::exists(beside)) config_path = beside;
    }
    if (!config_path.empty() && !config_load_file(config_path, config, error)) return ConfigResult::Error;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], value;
        // Only the first '=' splits: "--log-file=a=b.log" gives the flag "--log-file" and the
        // value "a=b.log". Without one, substr(0, npos) is the whole argument.
        size_t eq = a.find('=');
        std::string flag = a.substr(0, eq);
        if (flag == "--config") {
            // The first pass has used the path; in the two-word form it must be stepped over, or
            // it would be reported as an unknown option.
            if (eq == std::string::npos) ++i;
            continue;
        }
        // Tested ahead of the table so that the user learns the reason instead of reading "unknown
        // option"; as the flag is already split, "--demo-password=x" is caught too.
        if (flag == "--demo-password") {
            error =
                "--demo-password is refused: a password on the command line is readable by every user; "
                "use --demo-password-file FILE (- for standard input) or [demo] password in the config file";
            return ConfigResult::Error;
        }
        const s_option* option = nullptr;
        for (const s_option& o : options)
            if (flag == o.flag) option = &o;
        if (!option) {
            error = "unknown option " + flag + " (see --help)";
            return ConfigResult::Error;
        }
        // The "=" form can carry an empty value, as in "--demo-account=". Otherwise the next
        // argument is taken whatever it starts with, which lets "--demo-password-file -" work.
        if (eq != std::string::npos)
            value = a.substr(eq + 1);
        else if (i + 1 < argc)
            value = argv[++i];
        else {
            error = "option " + flag + " needs a value";
            return ConfigResult::Error;
        }
        std::string why;
        if (!config_set(config, option->section, option->key, value, "", why)) {
            error = flag + ": " + why;
            return ConfigResult::Error;
        }
    }
    return ConfigResult::Run;
}

std::string config_help() {
    return R"(Usage: VLMServer [options]

The reference server of Velmora Online: the game server (TCP) and the web server (HTTP) that publishes
the game server's address at /infos.vlm and the update tree under /update/.

Settings come from the built-in defaults, then the config file, then the command line.
  --config FILE          config file (default: VLMServer.ini beside the program, when present);
                         relative paths inside it are taken from its folder
  --http-host HOST       address the web server listens on          [http] host    (127.0.0.1)
  --http-port PORT       web server port, 0 for any free port        [http] port    (8780)
  --http-workers N       web connections served at once; the others wait
                                                                     [http] workers (64)
  --http-read-timeout SECONDS
                         drop a web request whose bytes stop coming for this long
                                                                     [http] read_timeout (5)
  --game-host HOST       address the game server listens on         [game] host    (127.0.0.1)
  --game-port PORT       game server port, 0 for any free port       [game] port    (8781)
  --public-host HOST     game host written into /infos.vlm           [game] public_host (127.0.0.1)
  --public-port PORT     game port written into /infos.vlm, 0 for the listening port
                                                                     [game] public_port (0)
  --idle-timeout SECONDS drop a client silent for this long          [game] idle_timeout (90)
  --max-clients N        connections served at once                  [game] max_clients (256)
  --max-per-address N    connections served at once from one address [game] max_per_address (8)
  --max-tables N         game tables open at once                    [game] max_tables (64)
  --login-timeout SECONDS
                         drop a connection not logged in after this long
                                                                     [game] login_timeout (30)
  --login-threads N      threads checking passwords beside the game loop; 0 checks them on
                         the loop, which then stalls for each login   [game] login_threads (2)
  --receive-memory MIB   memory that packets being received may hold past each client's
                         128 KiB, all clients together; a client whose packet would pass it
                         is dropped (at least 16)                    [game] receive_memory (256)
  --scramble-key HEX     the 10-byte scrambler key as 20 hex digits; must equal the clients'
                         Velmora.ini [game] scramble_key             [game] scramble_key
  --data DIR             data folder: database velmora.db and the update tree update/
                                                                     [data] folder  (data)
  --demo-account ID      identifier of the demo account made in a fresh data folder
                                                                     [demo] account
  --demo-password-file FILE
                         its password (3 to 31 characters), the first line of FILE (- for
                         standard input; never on the command line, where every user could read
                         it), stored as an Argon2id hash and never logged
                                                                     [demo] password_file
                                                                     or [demo] password
  --log-file FILE        also append the log to FILE                 [log] file
  --match-seed N         seed of the first match, each later one the next number; 0 draws
                         every match's seed at random (each is logged)  [match] seed (0)
  --content DIR          the card and item tables (cards.tsv, items.tsv) of the rewards
                                                                     [match] content (content)
  --help                 this text

Web server (request bodies past 64 KiB are refused with 413; an answer the client does not take
for 10 s is dropped; idle kept-alive connections close after 5 s or 32 requests):
  GET /                  the home page: the news of the launch data (update/data/data.php)
  GET, POST /compte      the account page: identifier, password twice, first character's name
                         (ten posts per address every ten minutes)
  GET /infos.vlm         "VLM 0.1", then the public game host and port, scrambled
  GET /update/...        the files of <data>/update/ as they lie (data/data.php, the patch list,
                         patches with their signatures, the event banner); nothing outside it

Game server: packets of a 16-bit id, a 32-bit payload length (little-endian) and the payload. A client
announcing more than 16 MiB, silent past the idle timeout, not logged in by the login timeout, or
leaving 32 MiB of answers unread is dropped; keepalives (id 0) are answered with a keepalive.

The log goes to stderr: one line per event, "date time LEVEL component: text". SIGINT or SIGTERM
stops the server.
)";
}

} // namespace vlm
