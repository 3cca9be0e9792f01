// The game server's transport (see transport.h). Nothing a client sends is trusted: the announced
// length is checked against the largest packet before anything is buffered for it, and handlers read
// through PacketReader, which is bounded by the packet.
#include "net/transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "log.h"

namespace vlm {

namespace {

constexpr size_t RECEIVE_CHUNK = 64 * 1024;
// A client may not take more than this per pass, so one flood does not starve the others.
constexpr size_t RECEIVE_PER_STEP = 1024 * 1024;
// An emptied send queue keeps up to this much reserved for the next answers.
constexpr size_t SEND_KEEP = 256 * 1024;

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A whole packet and one more read: what a receive buffer may need at most.
constexpr size_t RECEIVE_MAX = size_t(WIRE_MAX_PACKET) + 6 + RECEIVE_CHUNK;

// The part of a receive buffer's capacity that counts against the shared budget.
size_t shared_part(size_t capacity) {
    return capacity > Transport::RECEIVE_KEEP ? capacity - Transport::RECEIVE_KEEP : 0;
}

// Drops the sent part of the send queue.
void compact_sent(SessionConnection& c) {
    c.out.erase(c.out.begin(), c.out.begin() + std::ptrdiff_t(c.out_head));
    c.out_head = 0;
}

// The peer's numeric address and port.
std::pair<std::string, std::string> peer_text(const sockaddr_storage& addr) {
    char host[NI_MAXHOST] = "?", service[NI_MAXSERV] = "?";
    getnameinfo(reinterpret_cast<const sockaddr*>(&addr), sizeof addr, host, sizeof host, service,
                sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
    return {host, service};
}

} // namespace

Transport::Transport() : wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), clock_(steady_ms) {}

Transport::~Transport() {
    stop();
    if (wake_fd_ >= 0) close(wake_fd_);
}

void Transport::wake() {
    // Without the eventfd (the system refused one) the loop still wakes at the end of its wait.
    // A failed write means the counter is full: a wake is due anyway.
    uint64_t one = 1;
    if (wake_fd_ < 0) return;
    [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
}

bool Transport::start(const std::string& host, uint16_t port, uint32_t idle_timeout_s, uint32_t max_clients,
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
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    listener_ = fd;
    log_info("game", "listening on " + host + ":" + std::to_string(port_));
    return true;
}

void Transport::stop() {
    for (auto& [fd, s] : sessions_)
        s.end_connection();
    sessions_.clear();
    by_id_.clear();
    receive_shared_ = 0;
    client_count_ = 0;
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
}

void Transport::send(Session& session, const std::vector<uint8_t>& packet) {
    SessionConnection& c = session.connection;
    if (!c.drop_reason.empty()) return;
    if (c.out.size() - c.out_head + packet.size() > SEND_QUEUE_LIMIT) {
        drop(session, "not reading its answers");
        return;
    }
    // The sent part goes before the queue would pass the limit as a whole.
    if (c.out.size() + packet.size() > SEND_QUEUE_LIMIT) compact_sent(c);
    if (c.out.size() + packet.size() > c.out.capacity()) {
        // Doubling as a vector does, but never past the limit.
        size_t grown = std::max(c.out.size() + packet.size(), std::max(2 * c.out.capacity(), RECEIVE_CHUNK));
        c.out.reserve(std::min(grown, SEND_QUEUE_LIMIT));
    }
    c.out.insert(c.out.end(), packet.begin(), packet.end());
}

size_t Transport::send_memory() const {
    size_t total = 0;
    for (const auto& [fd, s] : sessions_)
        total += s.connection.out.capacity();
    return total;
}

void Transport::drop(Session& session, const std::string& reason) {
    if (session.connection.drop_reason.empty()) session.connection.drop_reason = reason;
}

void Transport::drop_after_send(Session& session, const std::string& reason) {
    if (!session.connection.drop_reason.empty()) return;
    session.connection.flush_before_drop = true;
    drop(session, reason);
}

void Transport::for_each(const std::function<void(Session&)>& visit) {
    for (auto& [fd, s] : sessions_)
        if (s.connection.drop_reason.empty()) visit(s);
}

Session* Transport::find(uint64_t id) {
    auto it = by_id_.find(id);
    return it != by_id_.end() && it->second->connection.drop_reason.empty() ? it->second : nullptr;
}

namespace {

// Tells a client refused at the door why ("CLO": the server is full), without a session.
void refuse_at_door(int fd, const char* reason) {
    std::vector<uint8_t> packet = PacketWriter(PACKET_CONNECTION_REFUSED).text(6, reason).finish();
    [[maybe_unused]] ssize_t n = ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

void Transport::accept_clients() {
    for (;;) {
        sockaddr_storage addr = {};
        socklen_t len = sizeof addr;
        int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        auto [address, service] = peer_text(addr);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        add_client(fd, address, address + ":" + service);
    }
}

bool Transport::adopt(int fd, const std::string& address) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        close(fd);
        return false;
    }
    return add_client(fd, address, address);
}

bool Transport::add_client(int fd, const std::string& address, const std::string& peer) {
    if (sessions_.size() >= max_clients_) {
        log_warning("game", "refused " + peer + ": " + std::to_string(max_clients_) + " clients already");
        refuse_at_door(fd, "CLO");
        close(fd);
        return false;
    }
    size_t same = 0;
    for (const auto& [other_fd, s] : sessions_)
        same += s.connection.address == address;
    if (same >= limits_.per_address) {
        log_warning("game", "refused " + peer + ": " + std::to_string(same) + " connections from " + address +
                                " already");
        refuse_at_door(fd, "CLO");
        close(fd);
        return false;
    }
    SessionConnection& c = sessions_[fd].connection;
    c.id = next_id_++;
    by_id_[c.id] = &sessions_[fd];
    c.fd = fd;
    c.peer = peer;
    c.address = address;
    c.connected_ms = c.last_heard_ms = clock_();
    client_count_ = sessions_.size();
    log_info("game", "client " + std::to_string(c.id) + " connected from " + peer);
    if (connect_handler_) connect_handler_(*this, sessions_[fd]);
    return true;
}

void Transport::receive(Session& session) {
    SessionConnection& c = session.connection;
    scratch_.resize(RECEIVE_CHUNK);
    size_t taken = 0;
    while (taken < RECEIVE_PER_STEP && c.drop_reason.empty()) {
        ssize_t n = recv(c.fd, scratch_.data(), RECEIVE_CHUNK, 0);
        if (n > 0) {
            taken += size_t(n);
            c.last_heard_ms = clock_();
            if (!store_received(session, size_t(n))) return;
            frame(session);
            release_receive(c);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        drop(session,
             n == 0 ? "closed by the client" : std::string("receive failed: ") + std::strerror(errno));
    }
}

bool Transport::store_received(Session& session, size_t count) {
    SessionConnection& c = session.connection;
    size_t needed = c.in.size() + count;
    if (needed > c.in.capacity()) {
        // Doubling, so that a large packet is copied a few times only, but never past the packet the
        // header announces: memory follows the bytes that arrived, not what a header claims.
        size_t grown = std::min(std::max(2 * c.in.capacity(), RECEIVE_CHUNK), RECEIVE_MAX);
        s_wire_frame f = wire_frame(std::span<const uint8_t>(c.in));
        if (f.result == WIRE_FRAME_MORE && f.total) grown = std::min(grown, size_t(f.total));
        size_t capacity = std::max(needed, grown);
        size_t extra = shared_part(capacity) - shared_part(c.in.capacity());
        if (receive_shared_ + extra > limits_.receive_total) {
            drop(session, "its packet would pass the receive memory shared by all clients");
            return false;
        }
        c.in.reserve(capacity);
        receive_shared_ += extra;
    }
    c.in.insert(c.in.end(), scratch_.begin(), scratch_.begin() + std::ptrdiff_t(count));
    return true;
}

void Transport::release_receive(SessionConnection& c) {
    if (c.in.capacity() <= RECEIVE_KEEP || c.in.size() > RECEIVE_CHUNK) return;
    // The large packet is consumed: its memory goes back, what follows it stays.
    receive_shared_ -= shared_part(c.in.capacity());
    std::vector<uint8_t> kept;
    kept.reserve(RECEIVE_CHUNK);
    kept.assign(c.in.begin(), c.in.end());
    c.in.swap(kept);
}

size_t Transport::receive_memory() const {
    size_t total = 0;
    for (const auto& [fd, s] : sessions_)
        total += s.connection.in.capacity();
    return total;
}

void Transport::frame(Session& session) {
    SessionConnection& c = session.connection;
    size_t head = 0;
    while (c.drop_reason.empty()) {
        s_wire_frame f = wire_frame(std::span<const uint8_t>(c.in).subspan(head));
        if (f.result == WIRE_FRAME_MORE) break;
        if (f.result == WIRE_FRAME_TOO_LARGE) {
            drop(session, "packet announcing " + std::to_string(f.payload) + " bytes");
            break;
        }
        PacketReader packet(c.in.data() + head, f.total);
        if (f.id == PACKET_KEEPALIVE) {
            ++keepalives_;
            send(session, PacketWriter(PACKET_KEEPALIVE).finish());
        } else if (handler_) {
            handler_(*this, session, packet);
        }
        head += f.total;
    }
    c.in.erase(c.in.begin(), c.in.begin() + std::ptrdiff_t(head));
}

void Transport::flush(Session& session) {
    SessionConnection& c = session.connection;
    while (c.out_head < c.out.size()) {
        ssize_t n = ::send(c.fd, c.out.data() + c.out_head, c.out.size() - c.out_head, MSG_NOSIGNAL);
        if (n > 0) {
            c.out_head += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        drop(session, std::string("send failed: ") + std::strerror(errno));
        return;
    }
    // A client that keeps a few answers in flight never lets the queue drain: the sent part goes once
    // it is at least half of the queue (each byte is moved at most once on average).
    if (c.out_head < c.out.size() && c.out_head * 2 < c.out.size()) return;
    compact_sent(c);
    // A drained queue keeps a small buffer; the memory of a burst goes back.
    if (c.out.empty() && c.out.capacity() > SEND_KEEP) {
        c.out.clear();
        c.out.shrink_to_fit();
    }
}

void Transport::step(int wait_ms) {
    if (listener_ < 0) return;
    std::vector<pollfd> fds;
    fds.push_back({listener_, POLLIN, 0});
    for (auto& [fd, s] : sessions_)
        fds.push_back(
            {fd, short(POLLIN | (s.connection.out_head < s.connection.out.size() ? POLLOUT : 0)), 0});
    if (wake_fd_ >= 0) fds.push_back({wake_fd_, POLLIN, 0});
    int r = poll(fds.data(), fds.size(), wait_ms);
    if (r < 0 && errno != EINTR) log_error("game", std::string("poll failed: ") + std::strerror(errno));
    if (wake_fd_ >= 0 && (fds.back().revents & POLLIN)) {
        uint64_t count;
        [[maybe_unused]] ssize_t n = read(wake_fd_, &count, sizeof count); // resets the counter
    }
    for (size_t i = 1; i + (wake_fd_ >= 0 ? 1 : 0) < fds.size(); ++i) {
        auto it = sessions_.find(fds[i].fd);
        if (it == sessions_.end()) continue;
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) receive(it->second);
    }
    if (fds[0].revents & POLLIN) accept_clients();
    int64_t now = clock_();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        Session& s = it->second;
        SessionConnection& c = s.connection;
        if (c.drop_reason.empty() || c.flush_before_drop) flush(s);
        if (c.drop_reason.empty() && now - c.last_heard_ms > int64_t(idle_timeout_ms_))
            drop(s, "silent for " + std::to_string((now - c.last_heard_ms) / 1000) + " s");
        if (c.drop_reason.empty() && !s.account.logged_in &&
            now - c.connected_ms > int64_t(limits_.login_timeout_s) * 1000)
            drop(s, "not logged in within " + std::to_string(limits_.login_timeout_s) + " s");
        if (c.drop_reason.empty()) {
            ++it;
            continue;
        }
        log_info("game", "client " + std::to_string(c.id) + " (" + c.peer + ") dropped: " + c.drop_reason);
        receive_shared_ -= shared_part(c.in.capacity());
        for (const DisconnectHandler& handler : disconnect_handlers_)
            handler(*this, s);
        by_id_.erase(c.id);
        s.end_connection();
        ++dropped_;
        it = sessions_.erase(it);
    }
    client_count_ = sessions_.size();
}

} // namespace vlm
