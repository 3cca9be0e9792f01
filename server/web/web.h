// The web server: /infos.vlm (the public game host and port, scrambled as the client reads them) and
// the update tree, the files of <data>/update/ served as they lie under /update/. Runs cpp-httplib on
// its own threads; started and stopped by the Server.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vlm {

class WebServer {
  public:
    WebServer();
    ~WebServer();
    // Binds host:port (0 for any free port) and starts serving; false with `error` on failure.
    bool start(const std::string& host, uint16_t port, const std::string& update_dir,
               const std::string& infos, std::string& error);
    void stop();
    uint16_t port() const { return port_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    uint16_t port_ = 0;
};

// The file of the update tree that `relative` (the request path after /update/) names, or "" when it
// is not a regular file inside `update_dir` (no "..", no absolute path, no link leading out).
std::string update_file_path(const std::string& update_dir, const std::string& relative);

} // namespace vlm
