// server_fuzz.cpp: libFuzzer target for the game server's packet stream. One server is started for the
// whole run (temporary data folder and store, web server and game port on loopback); each input is one
// client: one end of a socket pair handed to the transport, the input's bytes written to the other end,
// framed by the transport and handed through the server's packet table to every handler registered
// there, so that handlers added later are fuzzed as they arrive. The client then closes; the session
// must be dropped, and every answer read back must be a whole packet the server may send.
// The game areas see the store through FuzzStore, whose password check of the fuzz account is a plain
// comparison: an Argon2id hash per login would make each input cost a tenth of a second.
//
// Input: a sequence of records.
//   0x00-0x7F, id (2 bytes), n (2 bytes), n bytes: a packet with a correct header. The id is taken when
//     the packet table has a slot for it, else the id of slot (id modulo the slot count).
//   0x80-0xBC, n (2 bytes), n bytes: raw bytes (broken headers, keepalives, ids with no slot).
//   0xBD: what came before is written, then the challenge the server sent is answered the way the
//     client does (scrambled, protocol version 1), so that what follows gets past the handshake.
//   0xBE, slot (1 byte): what came before is written, then the session logs in as the fuzz account
//     (the demo account, made with two characters at start-up) with its password, asks for the
//     character list and chooses that slot: what follows reaches the handlers of a player in game.
//     A login the slowdown parks is answered by moving the server's clock past its wait.
//   0xBF, n (3 bytes), one byte: that byte n modulo 2^18 times (the payloads of large packets, rare
//     and bounded so that most inputs stay cheap).
//   0xC0-0xFF: what came before is written and the transport stepped, so what follows arrives apart.
//   Integers are little-endian; a record cut short by the end of the input is taken as raw bytes.
// Seeds (seeds/): one packet of every id the table has a slot for (id_XXXX_NAME, checked by the
// server_fuzz_seeds test; the ids of handlers behind the login start with 0xBD 0xBE 0x01), the chat's
// requests after the player's data was asked for (chat_XXXX_NAME), plus streams cut in pieces,
// keepalives and broken framing.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/wire/frame.h"
#include "common/wire/packets.h"
#include "common/wire/scrambler.h"
#include "log.h"
#include "net/packet_table.h"
#include "server.h"

#include "../forwarding_store.h"

namespace {

// The server's store as the game areas see it, but for the password hash of the fuzz account: the
// stored one (checked once at start-up) costs a good part of a second per login, so the logins see a
// hash of the same password made with Argon2id's smallest work factors.
class FuzzStore final : public vlm::ForwardingStore {
  public:
    int64_t account_id = 0;
    std::string cheap_hash;

    std::string password_hash(const std::string& identifier) override {
        std::optional<vlm::AccountInfo> account = inner->find_account(identifier);
        if (account && account->id == account_id) return cheap_hash;
        return inner->password_hash(identifier);
    }
};

struct s_fuzz_server {
    vlm::Server* server = nullptr;
    FuzzStore store;
    std::string data_dir;
    int64_t now_ms = 0; // the server's clock: stands still but where a parked login waits
    int client = -1;
    std::vector<uint8_t> answers; // read back and not yet framed
    std::string challenge;        // the last challenge the server sent this client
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
        if (frame.id == PACKET_CHALLENGE) {
            const auto whole = std::span<const uint8_t>(f.answers).subspan(head, frame.total);
            f.challenge = wire_read_text(whole, WIRE_HEADER_SIZE, uint32_t(frame.total - WIRE_HEADER_SIZE));
        }
        head += frame.total;
    }
    f.answers.erase(f.answers.begin(), f.answers.begin() + std::ptrdiff_t(head));
}

// One pass of the game loop (the transport, then the parked logins that are due).
void step() {
    f.server->step(0);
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

void append(std::vector<uint8_t>& pending, const std::vector<uint8_t>& packet) {
    pending.insert(pending.end(), packet.begin(), packet.end());
}

// The 0xBD record: the client's answer to the challenge read back from the server.
void answer_challenge(std::vector<uint8_t>& pending) {
    deliver(pending);
    vlm::PacketWriter answer(PACKET_CHALLENGE_ANSWER);
    answer.text(6, wire_scramble(f.challenge, f.server->config().scramble_key))
        .u16(16, vlm::LOGIN_PROTOCOL_VERSION);
    append(pending, answer.finish());
    deliver(pending);
}

// The 0xBE record: the fuzz account's login, the character list and the choice of `slot`.
void log_in(std::vector<uint8_t>& pending, uint8_t slot) {
    deliver(pending);
    const vlm::ServerConfig& config = f.server->config();
    append(
        pending,
        vlm::PacketWriter(PACKET_LOGIN).text(6, config.demo_account).text(38, config.demo_password).finish());
    deliver(pending);
    // Earlier inputs' failures slow this address down: the wait is over once the clock has moved on by
    // the longest wait.
    for (int pass = 0; pass < 4 && f.server->login().parked() > 0; ++pass) {
        f.now_ms += vlm::ThrottlePolicy{}.max_delay_ms + 1;
        step();
    }
    append(pending, vlm::PacketWriter(PACKET_CHARACTER_LIST).finish());
    append(pending, vlm::PacketWriter(PACKET_CHARACTER_CHOICE).u8(6, slot).finish());
    deliver(pending);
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
    config.login_threads = 0; // one thread: every input sees the same server
    f.server = new vlm::Server(config, &f.store);
    f.store.inner = &f.server->store();
    std::string error;
    if (!f.server->start(error)) {
        std::fprintf(stderr, "server_fuzz: %s\n", error.c_str());
        std::abort();
    }
    std::optional<vlm::AccountInfo> account = f.server->store().find_account(config.demo_account);
    if (!account ||
        f.server->store().check_password(config.demo_account, config.demo_password) != account->id) {
        std::fprintf(stderr, "server_fuzz: the demo account was not made\n");
        std::abort();
    }
    f.store.account_id = account->id;
    f.store.cheap_hash = vlm::cheap_password_hash(config.demo_password);
    if (f.store.cheap_hash.empty()) std::abort();
    // A clock that only moves past the wait of a parked login: no input is dropped for silence.
    f.server->transport().set_clock([] { return f.now_ms; });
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
    f.challenge.clear();

    std::vector<uint8_t> pending;
    size_t at = 0;
    while (at < size) {
        const uint8_t op = data[at];
        if (op >= 0xC0) {
            ++at;
            deliver(pending);
            continue;
        }
        if (op == 0xBD) {
            ++at;
            answer_challenge(pending);
            continue;
        }
        if (op == 0xBE) {
            if (size - at < 2) break;
            log_in(pending, data[at + 1]);
            at += 2;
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
