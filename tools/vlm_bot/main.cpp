// vlm_bot: drives N simulated players against a running VLMServer over the game protocol and reports
// the protocol errors, the general channel's round trip and the matches completed (bot.h). With
// --server it first makes the accounts and characters that are missing through the server's admin
// commands, the password going through a pipe, never on a command line.
//
//   vlm_bot [--host H] [--port P] [--bots N] [--seconds S] [--chat-every MS] [--move-ms MS] [--prefix NAME]
//           [--password-file FILE] [--server PROGRAM [--data DIR] [--config FILE]] [--watch-pid PID]
//
// --watch-pid: the report adds that process's CPU share and resident memory over the measured time.
// The password of the bots' accounts is the first line of FILE (default vlm_bot.password); a missing
// file is made with a random password, readable by its owner only. Exit status: 0 without errors, 1
// with errors, 2 on bad arguments or when the accounts cannot be made.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bot.h"

extern char** environ;

namespace {

using vlm::bot::BotOptions;

std::atomic<bool> stop_requested{false};

void on_signal(int) {
    stop_requested = true;
}

struct Admin {
    std::string program, data, config;
    std::vector<std::string> command(std::vector<std::string> words) const {
        std::vector<std::string> argv{program};
        if (!config.empty()) argv.insert(argv.end(), {"--config", config});
        if (!data.empty()) argv.insert(argv.end(), {"--data", data});
        argv.insert(argv.end(), words.begin(), words.end());
        return argv;
    }
};

// Runs `argv`, writing `input` to its standard input and keeping its standard output in `output`
// (when given); its exit status, or -1 when it cannot start.
int run(const std::vector<std::string>& argv, const std::string& input, std::string* output) {
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0) return -1;
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    if (spawned == 0 && !input.empty()) {
        [[maybe_unused]] ssize_t n = write(to_child[1], input.data(), input.size());
    }
    close(to_child[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(from_child[0], buffer, sizeof buffer)) > 0;)
        if (output) output->append(buffer, size_t(n));
    close(from_child[0]);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The bots' password: the file's first line, or a new random one written to a new file (0600).
bool password_from(const std::string& path, std::string& password) {
    std::ifstream in(path);
    if (in && std::getline(in, password) && !password.empty()) return true;
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::ifstream random("/dev/urandom", std::ios::binary);
    unsigned char bytes[20];
    if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
    password.clear();
    for (unsigned char b : bytes)
        password += alphabet[b % (sizeof alphabet - 1)];
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string line = password + "\n";
    const bool ok = write(fd, line.data(), line.size()) == ssize_t(line.size());
    close(fd);
    return ok;
}

// Makes the accounts and characters the store lacks, a few admin commands at a time.
bool make_accounts(const Admin& admin, const BotOptions& o) {
    std::string listing;
    if (run(admin.command({"account", "list"}), "", &listing) != 0) {
        std::fprintf(stderr, "vlm_bot: %s account list failed\n", admin.program.c_str());
        return false;
    }
    std::set<std::string> accounts, with_character;
    for (size_t at = 0; at < listing.size();) {
        size_t end = listing.find('\n', at);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(at, end - at);
        at = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        accounts.insert(line.substr(0, tab));
        if (line.find("characters: ", tab) != std::string::npos) with_character.insert(line.substr(0, tab));
    }
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    auto worker = [&] {
        for (int i; (i = next++) < o.bots;) {
            const std::string account = vlm::bot::bot_account(o, i);
            if (!accounts.count(account) &&
                run(admin.command({"account", "add", account}), o.password + "\n", nullptr) != 0)
                ok = false;
            if (!with_character.count(account) &&
                run(admin.command({"character", "add", account, vlm::bot::bot_character(o, i)}), "",
                    nullptr) != 0)
                ok = false;
        }
    };
    // Each account costs an Argon2id hash: a few at once, within the machine's share.
    std::vector<std::thread> workers;
    for (int k = 0; k < 6; ++k)
        workers.emplace_back(worker);
    for (std::thread& w : workers)
        w.join();
    return ok;
}

bool number(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == 0 && out >= low && out <= high;
}

int usage() {
    std::fputs("usage: vlm_bot [--host H] [--port P] [--bots N] [--seconds S] [--chat-every MS]\n"
               "               [--move-ms MS] [--prefix NAME] [--password-file FILE]\n"
               "               [--server PROGRAM [--data DIR] [--config FILE]] [--watch-pid PID]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    BotOptions o;
    Admin admin;
    std::string password_file = "vlm_bot.password";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        const char* v = argv[++i];
        long n = 0;
        if (a == "--host")
            o.host = v;
        else if (a == "--port" && number(v, 1, 65535, n))
            o.port = uint16_t(n);
        else if (a == "--bots" && number(v, 1, 5000, n))
            o.bots = int(n);
        else if (a == "--seconds" && number(v, 1, 86400, n))
            o.seconds = double(n);
        else if (a == "--chat-every" && number(v, 100, 600000, n))
            o.chat_every_ms = n;
        else if (a == "--move-ms" && number(v, 0, 20000, n))
            o.move_ms = n;
        else if (a == "--prefix" && std::strlen(v) >= 1 && std::strlen(v) <= 20)
            o.prefix = v;
        else if (a == "--watch-pid" && number(v, 1, 1 << 30, n))
            o.watch_pid = int(n);
        else if (a == "--password-file")
            password_file = v;
        else if (a == "--server")
            admin.program = v;
        else if (a == "--data")
            admin.data = v;
        else if (a == "--config")
            admin.config = v;
        else
            return usage();
    }
    if (!password_from(password_file, o.password)) {
        std::fprintf(stderr, "vlm_bot: cannot read or make the password file %s\n", password_file.c_str());
        return 2;
    }
    if (!admin.program.empty() && !make_accounts(admin, o)) {
        std::fputs("vlm_bot: the accounts could not all be made\n", stderr);
        return 2;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGPIPE, SIG_IGN);
    const vlm::bot::BotReport report = vlm::bot::bot_run(o, &stop_requested);
    for (const std::string& e : report.first_errors)
        std::fprintf(stderr, "vlm_bot: error: %s\n", e.c_str());
    std::fputs(vlm::bot::bot_report_text(report).c_str(), stdout);
    return report.errors ? 1 : 0;
}
