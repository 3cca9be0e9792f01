// VLMServer: the reference game server and web server of Velmora Online, and its admin commands
// (admin/admin.h). See --help.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "admin/admin.h"
#include "log.h"
#include "server.h"

namespace {

std::atomic<bool> stop_requested{false};

void on_signal(int) {
    stop_requested = true;
}

std::string program_dir(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0);
    return self.parent_path().string();
}

} // namespace

int main(int argc, char** argv) {
    vlm::ServerConfig config;
    std::string error;
    // Options first, then the words of an admin command, if any.
    const int command = vlm::admin_command_start(argc, argv);
    switch (vlm::config_from_command_line(command, argv, program_dir(argv[0]), config, error)) {
    case vlm::ConfigResult::Help:
        std::fputs(vlm::config_help().c_str(), stdout);
        std::fputs(("\n" + vlm::admin_help()).c_str(), stdout);
        return 0;
    case vlm::ConfigResult::Error:
        std::fprintf(stderr, "VLMServer: %s\n", error.c_str());
        return 2;
    case vlm::ConfigResult::Run:
        break;
    }
    if (command < argc) {
        vlm::log_set_level(vlm::LogLevel::Warning); // the command's own line is what the user reads
        return vlm::admin_run(config, std::vector<std::string>(argv + command, argv + argc), stdin, stdout,
                              stderr);
    }
    if (!vlm::log_open_file(config.log_file)) {
        std::fprintf(stderr, "VLMServer: cannot open the log file %s\n", config.log_file.c_str());
        return 2;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGPIPE, SIG_IGN);
    vlm::Server server(config);
    if (!server.start(error)) {
        vlm::log_error("server", error);
        server.shutdown();
        return 1;
    }
    server.run(stop_requested);
    server.shutdown();
    vlm::log_close_file();
    return 0;
}
