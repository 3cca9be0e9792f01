// server_fuzz.cpp: libFuzzer target for the game server's packet stream. One server is started for the
// whole run (temporary data folder and store, web server and game port on loopback); each input is one
// client: one end of a socket pair handed to the transport, the input's bytes written to the other end,
// framed by the transport and handed through the server's packet table to every handler registered
// there, so that handlers added later are fuzzed as they arrive. The client then closes; the session
// must be dropped, and every answer read back must be a whole packet the server may send.
//
// Input: a sequence of records.
//   0x00-0x7F, id (2 bytes), n (2 bytes), n bytes: a packet with a correct header. The id is taken when
//     the packet table has a slot for it, else the id of slot (id modulo the slot count).
//   0x80-0xBE, n (2 bytes), n bytes: raw bytes (broken headers, keepalives, ids with no slot).
//   0xBF, n (3 bytes), one byte: that byte n modulo 2^18 times (the payloads of large packets, rare
//     and bounded so that most inputs stay cheap).
//   0xC0-0xFF: what came before is written and the transport stepped, so what follows arrives apart.
//   Integers are little-endian; a record cut short by the end of the input is taken as raw bytes.
// Seeds (seeds/): one packet of every id the table has a slot for (id_XXXX_NAME, checked by the
// server_fuzz_seeds test), plus streams cut in pieces, keepalives and broken framing.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/wire/frame.h"
#include "common/wire/packets.h"
#include "log.h"
#include "net/packet_table.h"
#include "server.h"

namespace {

struct s_fuzz_server {
    vlm::Server* server = nullptr;
    std::string data_dir;
    int client = -1;
    std::vector<uint8_t> answers; // read back and not yet framed
};

s_fuzz_server f;

void check(bool ok) {
    if (!ok) std::abort();
}

void stop_server() {
    if (!f.server) return;
    f.server->shutdown();
    delete f.server;
    f.server = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(f.data_dir, ec);
}

// Reads what the server sent; every whole packet must be one the protocol lets the server send.
void read_answers() {
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(f.client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        f.answers.insert(f.answers.end(), buffer, buffer + n);
    }
    size_t head = 0;
    for (;;) {
        const s_wire_frame frame = wire_frame(std::span<const uint8_t>(f.answers).subspan(head));
        check(frame.result != WIRE_FRAME_TOO_LARGE);
        if (frame.result == WIRE_FRAME_MORE) break;
        const s_wire_packet* packet = wire_packet_find(frame.id);
        check(packet && wire_to_client(*packet));
        head += frame.total;
    }
    f.answers.erase(f.answers.begin(), f.answers.begin() + std::ptrdiff_t(head));
}

void step() {
    f.server->transport().step(0);
    read_answers();
}

// Writes `bytes` to the server, stepping it whenever the socket is full; stops early when the server
// has dropped the session.
void deliver(std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at < bytes.size() && f.server->transport().client_count() > 0) {
        const ssize_t n = ::send(f.client, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n > 0)
            at += size_t(n);
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            step();
        else
            break;
    }
    bytes.clear();
    step();
}

uint16_t u16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// The packet id a table record names.
uint16_t table_id(uint16_t wanted) {
    if (vlm::PacketTable::accepts(wanted)) return wanted;
    const auto& ids = vlm::PacketTable::ids();
    return ids[wanted % ids.size()];
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/vlm_server_fuzz.XXXXXX";
    if (!::mkdtemp(folder)) std::abort();
    f.data_dir = folder;
    // Every input connects and leaves: only warnings and errors are worth a line.
    vlm::log_set_level(vlm::LogLevel::Warning);
    vlm::ServerConfig config;
    config.data_dir = f.data_dir + "/data";
    config.http_port = 0;
    config.game_port = 0;
    config.http_workers = 2;
    config.demo_account = "demo";
    config.demo_password = "fuzz-demo-password";
    f.server = new vlm::Server(config);
    std::string error;
    if (!f.server->start(error)) {
        std::fprintf(stderr, "server_fuzz: %s\n", error.c_str());
        std::abort();
    }
    // A clock that stands still: no input is dropped for silence or a missed login deadline.
    f.server->transport().set_clock([] { return int64_t(0); });
    std::atexit(stop_server);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vlm::Transport& transport = f.server->transport();
    int fds[2];
    check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
    f.client = fds[1];
    check(::fcntl(f.client, F_SETFL, ::fcntl(f.client, F_GETFL) | O_NONBLOCK) == 0);
    check(transport.adopt(fds[0], "fuzz"));
    f.answers.clear();

    std::vector<uint8_t> pending;
    size_t at = 0;
    while (at < size) {
        const uint8_t op = data[at];
        if (op >= 0xC0) {
            ++at;
            deliver(pending);
            continue;
        }
        if (op == 0xBF) {
            if (size - at < 5) break;
            const size_t n = (size_t(u16(data + at + 1)) | size_t(data[at + 3]) << 16) & 0x3FFFF;
            pending.insert(pending.end(), n, data[at + 4]);
            at += 5;
            continue;
        }
        const size_t head = op < 0x80 ? 5 : 3;
        if (size - at < head) break;
        const size_t n = std::min<size_t>(u16(data + at + head - 2), size - at - head);
        const uint8_t* body = data + at + head;
        if (op < 0x80) {
            uint8_t header[WIRE_HEADER_SIZE];
            wire_write(header + WIRE_ID_OFFSET, table_id(u16(data + at + 1)), 2);
            wire_write(header + WIRE_LENGTH_OFFSET, uint32_t(n), 4);
            pending.insert(pending.end(), header, header + WIRE_HEADER_SIZE);
        }
        pending.insert(pending.end(), body, body + n);
        at += head + n;
    }
    pending.insert(pending.end(), data + at, data + size);
    deliver(pending);

    // The client leaves: the server must notice and drop the session within a few passes.
    ::shutdown(f.client, SHUT_WR);
    for (int pass = 0; pass < 100 && transport.client_count() > 0; ++pass)
        step();
    check(transport.client_count() == 0);
    read_answers();
    ::close(f.client);
    f.client = -1;
    return 0;
}
