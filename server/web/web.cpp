// The web server (see web.h).
#include "web/web.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "log.h"

namespace vlm {

namespace fs = std::filesystem;

struct WebServer::Impl {
    httplib::Server http;
    std::thread thread;
    std::atomic<bool> finished{false}; // the serving thread has returned
};

namespace {

std::string content_type(const fs::path& path) {
    std::string ext = path.extension().string();
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".png") return "image/png";
    if (ext == ".txt" || ext == ".php" || ext == ".ini") return "text/plain";
    return "application/octet-stream";
}

bool inside(const fs::path& root, const fs::path& path) {
    auto r = root.begin(), p = path.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == path.end() || *p != *r) return false;
    return p != path.end();
}

} // namespace

std::string update_file_path(const std::string& update_dir, const std::string& relative) {
    if (relative.empty() || relative.find('\0') != std::string::npos ||
        relative.find('\\') != std::string::npos)
        return "";
    fs::path rel(relative);
    if (rel.is_absolute()) return "";
    for (const fs::path& part : rel)
        if (part == "..") return "";
    std::error_code ec;
    fs::path root = fs::canonical(update_dir, ec);
    if (ec) return "";
    // Links are followed, then the real place must still be inside the tree.
    fs::path file = fs::canonical(root / rel, ec);
    if (ec || !inside(root, file) || !fs::is_regular_file(file, ec)) return "";
    return file.string();
}

WebServer::WebServer() : impl_(std::make_unique<Impl>()) {}

WebServer::~WebServer() {
    stop();
}

bool WebServer::start(const std::string& host, uint16_t port, const std::string& update_dir,
                      const std::string& infos, std::string& error) {
    httplib::Server& http = impl_->http;
    size_t workers = limits_.workers;
    http.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    http.set_payload_max_length(limits_.max_body);
    http.set_read_timeout(time_t(limits_.read_timeout_s), 0);
    http.set_write_timeout(time_t(limits_.write_timeout_s), 0);
    http.set_keep_alive_timeout(time_t(limits_.keep_alive_s));
    http.set_keep_alive_max_count(limits_.keep_alive_requests);
    http.Get("/infos.vlm", [infos](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(infos, "application/octet-stream");
    });
    http.Get(R"(/update/(.+))", [update_dir](const httplib::Request& req, httplib::Response& res) {
        std::string path = update_file_path(update_dir, req.matches[1]);
        if (path.empty()) {
            res.status = 404;
            res.set_content("Not found\n", "text/plain");
            return;
        }
        auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
        std::error_code ec;
        uint64_t size = fs::file_size(path, ec);
        if (!*in || ec) {
            res.status = 404;
            return;
        }
        res.set_content_provider(size, content_type(path),
                                 [in](size_t offset, size_t length, httplib::DataSink& sink) {
                                     char buffer[65536];
                                     in->clear();
                                     in->seekg(std::streamoff(offset));
                                     size_t n = std::min(length, sizeof buffer);
                                     in->read(buffer, std::streamsize(n));
                                     std::streamsize got = in->gcount();
                                     if (got <= 0) return false;
                                     return sink.write(buffer, size_t(got));
                                 });
    });
    if (!site_.database.empty()) site_install(http, site_);
    http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        log_info("http", req.remote_addr + " " + req.method + " " + log_sanitize(req.path) + " " +
                             std::to_string(res.status));
    });
    int bound = port ? (http.bind_to_port(host, port) ? port : -1) : http.bind_to_any_port(host);
    if (bound <= 0) {
        error = "web server cannot listen on " + host + ":" + std::to_string(port);
        return false;
    }
    port_ = uint16_t(bound);
    impl_->thread = std::thread([this] {
        impl_->http.listen_after_bind();
        impl_->finished = true;
    });
    // cpp-httplib's stop() does nothing until the serving loop has begun: a stop right after start
    // would leave the thread serving forever. Wait for the loop (or for its end on failure).
    while (!impl_->http.is_running() && !impl_->finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    log_info("http", "listening on " + host + ":" + std::to_string(port_));
    return true;
}

void WebServer::stop() {
    if (!impl_->thread.joinable()) return;
    impl_->http.stop();
    impl_->thread.join();
}

} // namespace vlm
