// The web server: /infos.vlm (the public game host and port, scrambled as the client reads them) and
// the update tree, the files of <data>/update/ served as they lie under /update/. Runs cpp-httplib on
// its own threads; started and stopped by the Server.
//
// Its limits keep one host from holding it: request bodies are refused past a small size (nothing
// served takes one), a connection that stops sending its request is closed after the read timeout,
// one that stops reading after the write timeout, and the workers far outnumber what a stalled
// browser or updater holds. cpp-httplib offers no hook before a request's headers are read, so
// connections are not counted per address here; a client that keeps dribbling header bytes holds a
// worker until its header line limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "web/site.h"

namespace vlm {

struct WebLimits {
    // Bytes of a request body; a larger body is discarded as it arrives (never held) and answered 413.
    size_t max_body = 64 * 1024;
    unsigned read_timeout_s = 5;     // a request whose next bytes take longer is dropped
    unsigned write_timeout_s = 10;   // an answer the client does not take for this long is dropped
    unsigned keep_alive_s = 5;       // an idle kept-alive connection closes after this
    size_t keep_alive_requests = 32; // requests per connection
    size_t workers = 64;             // connections served at once; the others wait for a worker
};

class WebServer {
  public:
    WebServer();
    ~WebServer();
    // Before start.
    void set_limits(const WebLimits& limits) { limits_ = limits; }
    // Before start: the game's web site (home page, account page); none unless set.
    void set_site(const SiteConfig& site) { site_ = site; }
    // Binds host:port (0 for any free port) and starts serving; false with `error` on failure.
    bool start(const std::string& host, uint16_t port, const std::string& update_dir,
               const std::string& infos, std::string& error);
    void stop();
    uint16_t port() const { return port_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    WebLimits limits_;
    SiteConfig site_;
    uint16_t port_ = 0;
};

// The file of the update tree that `relative` (the request path after /update/) names, or "" when it
// is not a regular file inside `update_dir` (no "..", no absolute path, no link leading out).
std::string update_file_path(const std::string& update_dir, const std::string& relative);

} // namespace vlm
