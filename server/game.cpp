// The game server (see game.h). Nothing a client sends is trusted: the announced length is checked
// against the largest packet before anything is buffered for it, and handlers read through
// PacketReader, which is bounded by the packet.
#include "game.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "log.h"

namespace vlm {

namespace {

constexpr size_t RECEIVE_CHUNK = 64 * 1024;
// A client may not take more than this per pass, so one flood does not starve the others.
constexpr size_t RECEIVE_PER_STEP = 1024 * 1024;
// A client that reads nothing while answers pile up is dropped past this.
constexpr size_t SEND_QUEUE_LIMIT = 2 * PACKET_MAX_SIZE;

// Monotonic, so setting the machine's wall clock cannot make silent clients time out early or
// late.
int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The numeric flags avoid a name lookup, which could hold up the whole loop while a client is
// being accepted.
std::string peer_text(const sockaddr_storage& addr) {
    char host[NI_MAXHOST] = "?", service[NI_MAXSERV] = "?";
    getnameinfo(reinterpret_cast<const sockaddr*>(&addr), sizeof addr, host, sizeof host, service,
                sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
    return std::string(host) + ":" + service;
}

} // namespace

GameServer::GameServer() : clock_(steady_ms) {}

GameServer::~GameServer() {
    stop();
}

bool GameServer::start(const std::string& host, uint16_t port, uint32_t idle_timeout_s, uint32_t max_clients,
                       std::string& error) {
    idle_timeout_ms_ = idle_timeout_s * 1000;
    max_clients_ = max_clients;
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list) {
        error = "game server: unknown address " + host;
        return false;
    }
    // Non-blocking because accept_clients calls accept4 until it fails; on a blocking socket that
    // last call would hang the server.
    int fd = socket(list->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    bool ok = fd >= 0 && bind(fd, list->ai_addr, list->ai_addrlen) == 0 && listen(fd, 64) == 0;
    freeaddrinfo(list);
    if (!ok) {
        error =
            "game server cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    sockaddr_storage addr = {};
    socklen_t len = sizeof addr;
    // Asks the kernel for the port really bound: with port 0 it picks a free one, and port_ must
    // hold that number.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    listener_ = fd;
    log_info("game", "listening on " + host + ":" + std::to_string(port_));
    return true;
}

// Answers still queued are discarded. listener_ goes back to -1, which makes step return at once
// and lets the destructor call this again without harm.
void GameServer::stop() {
    for (auto& [fd, s] : sessions_)
        close(fd);
    sessions_.clear();
    client_count_ = 0;
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
}

// Only queues the bytes; flush writes them later in step. The limit counts what is unsent: with
// 1000 bytes in `out` and out_head at 400, 600 are pending.
void GameServer::send(Session& s, const std::vector<uint8_t>& packet) {
    if (!s.drop_reason.empty()) return;
    if (s.out.size() - s.out_head + packet.size() > SEND_QUEUE_LIMIT) {
        drop(s, "not reading its answers");
        return;
    }
    s.out.insert(s.out.end(), packet.begin(), packet.end());
}

// Only marks the session. step closes and erases it at the end of its pass, so the Session
// references held by receive, frame and a handler stay valid meanwhile. The first reason given is
// kept.
void GameServer::drop(Session& s, const std::string& reason) {
    if (s.drop_reason.empty()) s.drop_reason = reason;
}

void GameServer::accept_clients() {
    for (;;) {
        sockaddr_storage addr = {};
        socklen_t len = sizeof addr;
        int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        std::string peer = peer_text(addr);
        // Accepted and then closed instead of left waiting: a pending connection would keep the
        // listener readable and make every poll return at once.
        if (sessions_.size() >= max_clients_) {
            log_warning("game", "refused " + peer + ": " + std::to_string(max_clients_) + " clients already");
            close(fd);
            continue;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Session& s = sessions_[fd];
        s.id = next_id_++;
        s.fd = fd;
        s.peer = peer;
        s.last_heard_ms = clock_();
        client_count_ = sessions_.size();
        log_info("game", "client " + std::to_string(s.id) + " connected from " + peer);
    }
}

void GameServer::receive(Session& s) {
    size_t taken = 0;
    while (taken < RECEIVE_PER_STEP && s.drop_reason.empty()) {
        size_t old = s.in.size();
        // recv writes straight into the grown tail, then the buffer is cut back to what came: 100
        // bytes held and 30 received leave 130, and an error leaves 100.
        s.in.resize(old + RECEIVE_CHUNK);
        ssize_t n = recv(s.fd, s.in.data() + old, RECEIVE_CHUNK, 0);
        s.in.resize(old + size_t(n > 0 ? n : 0));
        if (n > 0) {
            taken += size_t(n);
            s.last_heard_ms = clock_();
            frame(s);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        drop(s, n == 0 ? "closed by the client" : std::string("receive failed: ") + std::strerror(errno));
    }
}

// Handles each complete packet in `in` and keeps an incomplete tail for the next receive. `head`
// counts the bytes consumed, which are erased once at the end rather than after each packet.
void GameServer::frame(Session& s) {
    size_t head = 0;
    while (s.drop_reason.empty() && s.in.size() - head >= PACKET_HEADER_SIZE) {
        PacketReader header(s.in.data() + head, PACKET_HEADER_SIZE);
        uint32_t payload = header.u32(2);
        // Compared by subtraction so that a length near 2^32 cannot wrap round; adding the header
        // first could turn it into a small total that passes.
        if (payload > PACKET_MAX_SIZE - PACKET_HEADER_SIZE) {
            drop(s, "packet announcing " + std::to_string(payload) + " bytes");
            break;
        }
        uint32_t total = payload + PACKET_HEADER_SIZE;
        if (s.in.size() - head < total) break;
        PacketReader packet(s.in.data() + head, total);
        if (packet.id() == PACKET_KEEPALIVE) {
            ++keepalives_;
            send(s, PacketWriter(PACKET_KEEPALIVE).finish());
        } else if (handler_) {
            handler_(*this, s, packet);
        }
        head += total;
    }
    s.in.erase(s.in.begin(), s.in.begin() + std::ptrdiff_t(head));
}

void GameServer::flush(Session& s) {
    while (s.out_head < s.out.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
        // would by default end the process.
        ssize_t n = ::send(s.fd, s.out.data() + s.out_head, s.out.size() - s.out_head, MSG_NOSIGNAL);
        if (n > 0) {
            s.out_head += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        drop(s, std::string("send failed: ") + std::strerror(errno));
        return;
    }
    s.out.clear();
    s.out_head = 0;
}

void GameServer::step(int wait_ms) {
    if (listener_ < 0) return;
    std::vector<pollfd> fds;
    // The listener takes slot 0, so clients start at 1. They ask for POLLOUT only while bytes are
    // pending, since an idle socket is nearly always writable and would wake poll at once.
    fds.push_back({listener_, POLLIN, 0});
    for (auto& [fd, s] : sessions_)
        fds.push_back({fd, short(POLLIN | (s.out_head < s.out.size() ? POLLOUT : 0)), 0});
    int r = poll(fds.data(), fds.size(), wait_ms);
    if (r < 0 && errno != EINTR) log_error("game", std::string("poll failed: ") + std::strerror(errno));
    for (size_t i = 1; i < fds.size(); ++i) {
        auto it = sessions_.find(fds[i].fd);
        if (it == sessions_.end()) continue;
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) receive(it->second);
    }
    if (fds[0].revents & POLLIN) accept_clients();
    // Read after receiving, so no last_heard_ms is later than `now`. The loop flushes before it
    // tests for silence, so answers made in this pass go out at once.
    int64_t now = clock_();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        Session& s = it->second;
        if (s.drop_reason.empty()) flush(s);
        if (s.drop_reason.empty() && now - s.last_heard_ms > int64_t(idle_timeout_ms_))
            drop(s, "silent for " + std::to_string((now - s.last_heard_ms) / 1000) + " s");
        if (s.drop_reason.empty()) {
            ++it;
            continue;
        }
        log_info("game", "client " + std::to_string(s.id) + " (" + s.peer + ") dropped: " + s.drop_reason);
        // erase destroys `s`, so logging and closing come first; it returns the next iterator,
        // which is why this path does not advance `it` itself.
        close(s.fd);
        it = sessions_.erase(it);
    }
    client_count_ = sessions_.size();
}

} // namespace vlm
