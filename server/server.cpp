// VLMServer as one object (see server.h).
#include "server.h"

#include <algorithm>
#include <filesystem>

#include "common/base/cp1252.h"
#include "common/wire/infos.h"
#include "log.h"
#include "login/characters.h"

namespace vlm {

namespace fs = std::filesystem;

// Prepares the data folder and runs the server's life from start to shutdown. server_open_store()
// creates the folders, opens the database and seeds the demo account into a new one;
// Server::start() calls it first, then brings up the transport and last the web server, whose
// address file needs the game port. After that, step() alternates between network work and the
// login area's deferred work, and run() repeats it until told to stop. Packets travel from the
// transport through the packet table to the handlers that the constructor installed.
bool server_open_store(const ServerConfig& config, SqliteStore& store, std::string& error) {
    std::error_code ec;
    fs::path data(config.data_dir);
    // Creating the nested folder makes the data folder too, and folders that already exist are not
    // an error.
    fs::create_directories(data / "update", ec);
    if (ec) {
        error = "cannot create the data folder " + data.string() + ": " + ec.message();
        return false;
    }
    if (!store.open((data / "velmora.db").string(), error)) return false;
    if (!store.fresh()) {
        // A data folder made before characters existed holds the demo account without any: it gets its
        // two now. Not fatal: the names may have been taken meanwhile.
        std::optional<AccountInfo> demo;
        if (!config.demo_account.empty()) demo = store.find_account(config.demo_account);
        if (demo && store.characters(demo->id).empty()) {
            std::string why;
            if (store_seed_demo_characters(store, demo->id, why))
                log_info("database", "demo account \"" + log_sanitize(config.demo_account) +
                                         "\" given its two characters");
            else
                log_warning("database", "demo account without characters: " + why);
        }
        return true;
    }
    if (config.demo_account.empty() || config.demo_password.empty()) {
        log_warning("database", "fresh data folder without a demo account: give --demo-account and "
                                "--demo-password-file (or [demo] account and password_file) to "
                                "make one");
        return true;
    }
    // Unlike the missing characters above, a failure here stops the start, and `error` carries the
    // reason to the caller.
    if (!store_seed_demo(store, config.demo_account, config.demo_password, error)) return false;
    log_info("database",
             "demo account \"" + log_sanitize(config.demo_account) + "\" created, with two characters");
    return true;
}

namespace {

// The longest wait of the login slowdown stays well inside the login deadline: a client whose answer
// came after it would be dropped without a word, and its player left with a locked form.
ThrottlePolicy login_policy(const ServerConfig& config) {
    ThrottlePolicy policy;
    // Half the deadline is the ceiling: a login_timeout of 10 s allows at most 10 * 1000 / 2 =
    // 5000 ms. The product is computed in 64 bits.
    policy.max_delay_ms = std::min<int64_t>(policy.max_delay_ms, int64_t(config.login_timeout) * 1000 / 2);
    // This must follow the line above, so that the first delay is held under the lowered maximum
    // and not the default one.
    policy.first_delay_ms = std::min(policy.first_delay_ms, policy.max_delay_ms);
    return policy;
}

// The configured welcome message as players get it: Windows-1252, "\n" turned into a line break.
std::string welcome_text(const std::string& utf8) {
    std::string text = utf8_to_cp1252(utf8);
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

} // namespace

Server::Server(ServerConfig config, Store* areas_store)
    : config_(std::move(config)), login_(areas_store ? *areas_store : store_, config_.scramble_key,
                                         login_policy(config_), config_.login_threads),
      tables_(areas_store ? *areas_store : store_),
      chat_(areas_store ? *areas_store : store_, welcome_text(config_.welcome)),
      collection_(areas_store ? *areas_store : store_), shop_(areas_store ? *areas_store : store_),
      match_(areas_store ? *areas_store : store_, tables_, chat_) {
    TablesLimits tables_limits;
    tables_limits.max_tables = config_.max_tables;
    tables_.set_limits(tables_limits);
    login_.install(transport_, packets_);
    tables_.install(transport_, packets_);
    chat_.install(transport_, packets_);
    collection_.install(transport_, packets_);
    shop_.install(transport_, packets_);
    // After the tables area: the match hears of a table's start and of a player leaving around its
    // handlers.
    match_.install(transport_, packets_);
    // Players entering the game get the whole list of tables with their data.
    chat_.set_table_list([this] { return tables_.list_packet(); });
}

bool Server::start(std::string& error) {
    fs::path data(config_.data_dir);
    if (!server_open_store(config_, store_, error)) return false;
    store_.checkpoint_beside();
    chat_.load_history();
    MatchSettings match;
    match.seed = config_.match_seed;
    std::string why;
    if (!match::load_catalogue(config_.content_dir, match.catalogue, why))
        log_warning("match", why + ": matches reward no items and train only the skills of the copies");
    match_.set_settings(std::move(match));
    transport_.set_packet_handler([this](Transport& transport, Session& session, const PacketReader& packet) {
        packets_.dispatch(transport, session, packet);
    });
    TransportLimits limits;
    limits.receive_total = size_t(config_.receive_memory) << 20;
    limits.per_address = config_.max_per_address;
    limits.login_timeout_s = config_.login_timeout;
    transport_.set_limits(limits);
    if (!transport_.start(config_.game_host, config_.game_port, config_.idle_timeout, config_.max_clients,
                          error))
        return false;
    uint16_t public_port = config_.public_port ? config_.public_port : transport_.port();
    std::string infos = wire_infos_write(config_.public_host, public_port, config_.scramble_key);
    if (infos.empty()) {
        error = "the scramble key turns a byte of the public host or port into a line break or a zero byte; "
                "choose another key (the clients' must match)";
        return false;
    }
    WebLimits web_limits;
    web_limits.workers = config_.http_workers;
    web_limits.read_timeout_s = config_.http_read_timeout;
    web_.set_limits(web_limits);
    SiteConfig site;
    site.database = (data / "velmora.db").string();
    site.launch_data = (data / "update" / "data" / "data.php").string();
    web_.set_site(site);
    if (!web_.start(config_.http_host, config_.http_port, (data / "update").string(), infos, error))
        return false;
    log_info("server", "data folder " + fs::absolute(data).lexically_normal().string() +
                           ", game address for "
                           "clients " +
                           log_sanitize(config_.public_host) + ":" + std::to_string(public_port));
    return true;
}

void Server::step(int wait_ms) {
    transport_.step(wait_ms);
    login_.tick(transport_);
    chat_.tick(transport_);
    match_.tick(transport_);
}

void Server::run(const std::atomic<bool>& stop) {
    while (!stop)
        step(100);
}

void Server::shutdown() {
    web_.stop();
    transport_.stop();
    chat_.flush_history();
    store_.close();
    log_info("server", "stopped");
}

} // namespace vlm
