// The web server (see web.h).
#include "web/web.h"

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The validator of a file's current content: its size and modification time. An updater that was cut
// off sends it back in If-Range to continue only while the file is unchanged.
std::string entity_tag(const struct stat& st) {
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                      static_cast<unsigned long long>(st.st_mtim.tv_nsec));
    return tag;
}

std::string http_date(time_t when) {
    char text[64];
    struct tm tm {};
    gmtime_r(&when, &tm);
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

// A descriptor closed with its last owner (the response's content provider outlives the handler).
struct OpenFile {
    int fd = -1;
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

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
        // One open file for the validator and the bytes, so that both describe the same content.
        auto in = std::make_shared<OpenFile>();
        in->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (in->fd < 0 || ::fstat(in->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            res.status = 404;
            return;
        }
        const uint64_t size = uint64_t(st.st_size);
        const std::string tag = entity_tag(st);
        const std::string modified = http_date(st.st_mtim.tv_sec);
        res.set_header("ETag", tag);
        res.set_header("Last-Modified", modified);
        res.set_header("Accept-Ranges", "bytes");
        // The library applies the request's ranges after this handler; it knows neither If-Range nor a
        // range past the end. A validator other than the current one asks for the whole file (200),
        // and a range starting past the end is answered 416 with the file's length.
        auto& ranges = const_cast<httplib::Request&>(req).ranges;
        if (!ranges.empty() && req.has_header("If-Range")) {
            const std::string if_range = req.get_header_value("If-Range");
            if (if_range != tag && if_range != modified) ranges.clear();
        }
        if (ranges.size() == 1 && ranges[0].first >= 0 && uint64_t(ranges[0].first) >= size) {
            ranges.clear();
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        res.set_content_provider(size, content_type(path),
                                 [in](size_t offset, size_t length, httplib::DataSink& sink) {
                                     char buffer[65536];
                                     const size_t n = std::min(length, sizeof buffer);
                                     ssize_t got;
                                     do {
                                         got = ::pread(in->fd, buffer, n, off_t(offset));
                                     } while (got < 0 && errno == EINTR);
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
