// Socket: non-blocking TCP connections with in-place framed receive buffers (see socket.h).
// The receive buffer keeps the unread bytes in one block so that the caller can read a whole packet
// at its offsets; it is compacted before each receive and grows only up to SOCKET_MAX_PACKET.
#include "socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct s_socket {
    int fd = -1;
    uint8_t eof = 0;
    socket_parsefunc parse = nullptr;
    std::vector<uint8_t> in; // received bytes live in [head, tail)
    size_t head = 0, tail = 0;
    std::vector<uint8_t> out; // queued bytes live in [out_head, out.size())
    size_t out_head = 0;
    std::vector<uint8_t> build; // the packet under construction
    size_t build_used = 0;      // bytes of build that may be nonzero
};

namespace {

constexpr size_t SOCKET_MIN_BUFFER = 64 * 1024;
// Receives per listen call: enough for a burst, never an endless loop against a flooding peer.
constexpr int SOCKET_RECEIVES_PER_LISTEN = 64;

std::mutex socket_registry_lock;
std::set<s_socket*> socket_registry; // every live handle, for socket_close

void socket_close_fd(s_socket* s) {
    if (s->fd >= 0) close(s->fd);
    s->fd = -1;
}

void socket_reset(s_socket* s) {
    socket_close_fd(s);
    s->eof = 0;
    s->head = s->tail = 0;
    s->out.clear();
    s->out_head = 0;
}

// Output still queued when a connection ends can never leave: dropped, its memory released, so that
// nothing reads as pending.
void socket_drop_output(s_socket* s) {
    std::vector<uint8_t>().swap(s->out);
    s->out_head = 0;
}

// The connection has ended on its own: stop using it and tell the parse callback once.
void socket_end(s_socket* s) {
    socket_close_fd(s);
    s->eof = 1;
    socket_drop_output(s);
    if (s->parse) s->parse();
}

void socket_tune(int fd) {
    int one = 1;
    // Packets are small and interactive: send them at once.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Room for at least `want` more bytes after tail, within SOCKET_MAX_PACKET of buffered data.
// Returns the room available (0 when the buffer holds SOCKET_MAX_PACKET unread bytes).
size_t socket_make_room(s_socket* s, size_t want) {
    size_t used = s->tail - s->head;
    if (s->head > 0) {
        if (used) std::memmove(s->in.data(), s->in.data() + s->head, used);
        s->head = 0;
        s->tail = used;
    }
    size_t limit = SOCKET_MAX_PACKET;
    size_t need = std::min(limit, used + want);
    if (s->in.size() < need) {
        size_t size = std::max(s->in.size(), SOCKET_MIN_BUFFER);
        while (size < need)
            size *= 2;
        s->in.resize(std::min(size, limit));
    }
    return s->in.size() - s->tail;
}

bool socket_flush(s_socket* s) {
    while (s->out_head < s->out.size()) {
        ssize_t n = send(s->fd, s->out.data() + s->out_head, s->out.size() - s->out_head, MSG_NOSIGNAL);
        if (n > 0) {
            s->out_head += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
    s->out.clear();
    s->out_head = 0;
    return true;
}

bool socket_build_fits(s_socket* s, uint32_t offset, uint32_t count) {
    if (!s || uint64_t(offset) + count > SOCKET_MAX_PACKET) return false;
    size_t end = size_t(offset) + count;
    if (s->build.size() < end)
        s->build.resize(std::max(end, std::min<size_t>(SOCKET_MAX_PACKET, 2 * s->build.size())));
    s->build_used = std::max(s->build_used, end);
    return true;
}

uint32_t socket_read_le(const s_socket* s, uint32_t offset, uint32_t width) {
    if (!s || uint64_t(offset) + width > s->tail - s->head) return 0;
    const uint8_t* p = s->in.data() + s->head + offset;
    uint32_t v = 0;
    for (uint32_t i = 0; i < width; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

void socket_write_le(s_socket* s, uint32_t offset, uint32_t value, uint32_t width) {
    if (!socket_build_fits(s, offset, width)) return;
    for (uint32_t i = 0; i < width; ++i)
        s->build[offset + i] = uint8_t(value >> (8 * i));
}

int64_t socket_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One address: a non-blocking connect that waits at most until `deadline`.
int socket_try_connect(const addrinfo* a, int64_t deadline) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) return -1;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
    if (errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    for (;;) {
        int64_t left = deadline - socket_now_ms();
        if (left <= 0) break;
        pollfd p = {fd, POLLOUT, 0};
        int r = poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) return fd;
        break;
    }
    close(fd);
    return -1;
}

} // namespace

socket_handle socket_init(void) {
    s_socket* s = new s_socket;
    std::lock_guard<std::mutex> guard(socket_registry_lock);
    socket_registry.insert(s);
    return s;
}

int32_t socket_connect(socket_handle s, const char* host, uint16_t port) {
    if (!s) return 0;
    socket_reset(s);
    if (!host || !*host || port == 0) return 0;
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(host, service.c_str(), &hints, &list) != 0) return 0;
    int64_t deadline = socket_now_ms() + SOCKET_CONNECT_TIMEOUT_MS;
    int fd = -1;
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next)
        fd = socket_try_connect(a, deadline);
    freeaddrinfo(list);
    if (fd < 0) return 0;
    socket_tune(fd);
    s->fd = fd;
    return 1;
}

int32_t socket_attach(socket_handle s, int fd) {
    if (!s || fd < 0) return 0;
    socket_reset(s);
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return 0;
    socket_tune(fd);
    s->fd = fd;
    return 1;
}

void socket_set_parsefunc(socket_handle s, socket_parsefunc parse) {
    if (s) s->parse = parse;
}

void socket_listen(socket_handle s) {
    if (!s || s->fd < 0 || s->eof) return;
    if (!socket_flush(s)) {
        socket_end(s);
        return;
    }
    for (int i = 0; i < SOCKET_RECEIVES_PER_LISTEN; ++i) {
        size_t room = socket_make_room(s, SOCKET_MIN_BUFFER);
        if (room == 0) {
            // A full buffer that the framing did not consume: the peer announced more than we allow.
            socket_end(s);
            return;
        }
        ssize_t n = recv(s->fd, s->in.data() + s->tail, room, 0);
        if (n > 0) {
            s->tail += size_t(n);
            if (s->parse) s->parse();
            if (s->fd < 0) return; // the callback disconnected
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        socket_end(s);
        return;
    }
    // Answers queued by the packet handlers leave in the same call.
    if (!socket_flush(s)) socket_end(s);
}

uint8_t socket_eof(socket_handle s) {
    return s ? s->eof : 1;
}

void socket_disconnect(socket_handle s) {
    if (!s) return;
    socket_close_fd(s);
    s->eof = 1;
    socket_drop_output(s);
}

uint32_t socket_rfiforest(socket_handle s) {
    return s ? uint32_t(s->tail - s->head) : 0;
}
uint8_t socket_rfifob(socket_handle s, uint32_t offset) {
    return uint8_t(socket_read_le(s, offset, 1));
}
uint16_t socket_rfifow(socket_handle s, uint32_t offset) {
    return uint16_t(socket_read_le(s, offset, 2));
}
uint32_t socket_rfifol(socket_handle s, uint32_t offset) {
    return socket_read_le(s, offset, 4);
}

const uint8_t* socket_rfifop(socket_handle s, uint32_t offset) {
    if (!s || offset > s->tail - s->head) return nullptr;
    return s->in.data() + s->head + offset;
}

void socket_rfifoskip(socket_handle s, uint32_t count) {
    if (!s) return;
    s->head += std::min<size_t>(count, s->tail - s->head);
    if (s->head == s->tail) s->head = s->tail = 0;
}

uint32_t socket_feed(socket_handle s, const void* data, uint32_t count) {
    if (!s || s->eof || !data) return 0;
    size_t room = socket_make_room(s, count);
    size_t taken = std::min<size_t>(room, count);
    std::memcpy(s->in.data() + s->tail, data, taken);
    s->tail += taken;
    if (taken && s->parse) s->parse();
    return uint32_t(taken);
}

void socket_wfifob(socket_handle s, uint32_t offset, uint8_t value) {
    socket_write_le(s, offset, value, 1);
}
void socket_wfifow(socket_handle s, uint32_t offset, uint16_t value) {
    socket_write_le(s, offset, value, 2);
}
void socket_wfifol(socket_handle s, uint32_t offset, uint32_t value) {
    socket_write_le(s, offset, value, 4);
}

void socket_wfifop(socket_handle s, uint32_t offset, const void* data, uint32_t count) {
    if (!data || !socket_build_fits(s, offset, count)) return;
    if (count) std::memcpy(s->build.data() + offset, data, count);
}

void socket_wfifoset(socket_handle s, uint32_t count) {
    if (!s || !socket_build_fits(s, 0, count)) return;
    if (s->fd >= 0 && !s->eof) s->out.insert(s->out.end(), s->build.begin(), s->build.begin() + count);
    std::fill(s->build.begin(), s->build.begin() + s->build_used, 0);
    s->build_used = 0;
}

uint32_t socket_wfifopending(socket_handle s) {
    return s ? uint32_t(s->out.size() - s->out_head) : 0;
}

void socket_close(void) {
    std::lock_guard<std::mutex> guard(socket_registry_lock);
    for (s_socket* s : socket_registry)
        socket_disconnect(s);
}

void socket_free(socket_handle s) {
    if (!s) return;
    {
        std::lock_guard<std::mutex> guard(socket_registry_lock);
        socket_registry.erase(s);
    }
    socket_close_fd(s);
    delete s;
}
