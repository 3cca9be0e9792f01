// The game server's transport on loopback, stepped by hand on a manual clock: many clients, keepalive
// answers, packets split across arrivals, handlers with bounded reads, silent, oversized and
// never-reading clients dropped while the others are still served, the client limit, adopted sockets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "log.h"
#include "net/transport.h"

using namespace vlm;

namespace {

using bytes = std::vector<uint8_t>;

bytes packet(uint16_t id, const bytes& payload) {
    return bytes(PacketWriter(id).bytes(6, payload.data(), uint32_t(payload.size())).finish());
}

struct TransportTest : ::testing::Test {
    Transport transport;
    int64_t now = 0;
    std::vector<int> clients;

    void SetUp() override {
        log_set_level(LogLevel::Warning);
        transport.set_clock([this] { return now; });
        std::string error;
        ASSERT_TRUE(transport.start("127.0.0.1", 0, 10, 3, error)) << error;
    }
    void TearDown() override {
        for (int fd : clients)
            close(fd);
        log_set_level(LogLevel::Info);
    }
    // A client on loopback; `receive_buffer` (bytes) fixes its kernel receive buffer, which otherwise
    // grows with what piles up in it.
    // `from` picks the client's own loopback address (127.0.0.0/8 all loops back).
    int connect_client(int receive_buffer = 0, const char* from = nullptr) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (receive_buffer) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        if (from) {
            sockaddr_in local = {};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, from, &local.sin_addr);
            EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        }
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(transport.port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        clients.push_back(fd);
        return fd;
    }
    // Steps until the condition holds (bounded: it never hangs).
    template <class F> bool step_until(F done) {
        for (int i = 0; i < 200 && !done(); ++i)
            transport.step(10);
        return done();
    }
    // Writes `b` without blocking, stepping the server as it goes; false when the server ended the
    // connection first (or the bound passed).
    bool send_stepping(int fd, const bytes& b) {
        size_t sent = 0;
        for (int i = 0; i < 100000 && sent < b.size(); ++i) {
            ssize_t n = ::send(fd, b.data() + sent, b.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0)
                sent += size_t(n);
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
            transport.step(n > 0 ? 0 : 1);
        }
        return sent == b.size();
    }
    static void send_bytes(int fd, const bytes& b) {
        ASSERT_EQ(write(fd, b.data(), b.size()), ssize_t(b.size()));
    }
    // What the server sent to `fd`: waits (bounded) for `count` bytes, or for the end when count is 0.
    bytes receive(int fd, size_t count) {
        bytes got;
        for (int i = 0; i < 200; ++i) {
            transport.step(5);
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            uint8_t buffer[4096];
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return got; // closed
            got.insert(got.end(), buffer, buffer + n);
            if (count && got.size() >= count) return got;
        }
        return got;
    }
    // Reads and throws away what the server sent until it closes the connection; false when it does
    // not within the bound.
    bool closed_by_server(int fd, size_t max_bytes = 1 << 20) {
        size_t read = 0;
        for (int i = 0; i < 2000 && read <= max_bytes; ++i) {
            transport.step(0);
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            uint8_t b[65536];
            ssize_t n = recv(fd, b, sizeof b, 0);
            if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
            if (n > 0) read += size_t(n);
        }
        return false;
    }
    // The server still holds the connection: after one more pass, nothing is left to read from it and
    // it has not ended (a drop closes the socket within the pass that decides it).
    bool still_open(int fd) {
        transport.step(0);
        uint8_t b;
        ssize_t n = recv(fd, &b, 1, MSG_DONTWAIT | MSG_PEEK);
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
};

TEST_F(TransportTest, KeepalivesAreAnsweredForEveryClient) {
    int a = connect_client(), b = connect_client();
    ASSERT_TRUE(step_until([&] { return transport.client_count() == 2; }));
    send_bytes(a, packet(PACKET_KEEPALIVE, {}));
    send_bytes(b, packet(PACKET_KEEPALIVE, {}));
    EXPECT_EQ(receive(a, 6), bytes(6, 0));
    EXPECT_EQ(receive(b, 6), bytes(6, 0));
    EXPECT_EQ(transport.keepalives_received(), 2u);
    EXPECT_TRUE(still_open(a));
    EXPECT_TRUE(still_open(b));
    EXPECT_EQ(transport.client_count(), 2u);
    EXPECT_EQ(transport.clients_dropped(), 0u);
}

TEST_F(TransportTest, PacketsReachTheHandlerWholeAndInOrder) {
    std::vector<std::pair<uint16_t, std::string>> seen;
    transport.set_packet_handler([&](Transport& t, Session& s, const PacketReader& p) {
        seen.push_back({p.id(), p.text(6, 100)});
        t.send(s, PacketWriter(p.id()).u32(6, p.length()).finish());
    });
    int fd = connect_client();
    bytes first = packet(PACKET_GENERAL_SAY, {'h', 'e', 'l', 'l', 'o'}); // no zero: ends at the packet's end
    bytes second = packet(PACKET_PRIVATE_SAY, {'x', 0, 'y'});
    bytes all = first;
    all.insert(all.end(), second.begin(), second.end());
    send_bytes(fd, bytes(all.begin(), all.begin() + 8));
    ASSERT_TRUE(step_until([&] { return transport.client_count() == 1; }));
    for (int i = 0; i < 5; ++i)
        transport.step(5);
    EXPECT_TRUE(seen.empty());
    send_bytes(fd, bytes(all.begin() + 8, all.end()));
    ASSERT_TRUE(step_until([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0], std::make_pair(uint16_t(PACKET_GENERAL_SAY), std::string("hello")));
    EXPECT_EQ(seen[1], std::make_pair(uint16_t(PACKET_PRIVATE_SAY), std::string("x")));
    bytes answers = receive(fd, 20);
    EXPECT_EQ(answers, (bytes{0x00, 0x31, 4, 0, 0, 0, 11, 0, 0, 0, 0x00, 0x34, 4, 0, 0, 0, 9, 0, 0, 0}));
    EXPECT_TRUE(still_open(fd));
    EXPECT_EQ(transport.client_count(), 1u);
}

TEST_F(TransportTest, SilentClientsAreDroppedAfterTheTimeout) {
    int quiet = connect_client(), talker = connect_client();
    ASSERT_TRUE(step_until([&] { return transport.client_count() == 2; }));
    now += 6000;
    send_bytes(talker, packet(PACKET_KEEPALIVE, {}));
    EXPECT_EQ(receive(talker, 6).size(), 6u);
    now += 5000; // quiet: 11 s of silence, talker: 5 s
    EXPECT_TRUE(closed_by_server(quiet));
    EXPECT_EQ(transport.client_count(), 1u);
    EXPECT_TRUE(still_open(talker));
}

TEST_F(TransportTest, OversizedAnnouncementDropsTheClient) {
    int fd = connect_client();
    send_bytes(fd, {0x00, 0x31, 0xFB, 0xFF, 0xFF, 0x00});
    EXPECT_TRUE(closed_by_server(fd));
    EXPECT_EQ(transport.client_count(), 0u);
}

TEST_F(TransportTest, ClientThatNeverReadsIsDroppedWhileOthersAreServed) {
    // Every request is answered with 1 MiB. The greedy client asks and never reads: once the kernel's
    // buffers are full its answers pile up in the server's queue until the limit drops it.
    constexpr uint32_t ANSWER = 1u << 20;
    size_t answered = 0;
    transport.set_packet_handler([&](Transport& t, Session& s, const PacketReader& p) {
        t.send(s, PacketWriter(p.id()).size(ANSWER).finish());
        ++answered;
    });
    // A small receive buffer keeps what the kernel holds for the greedy client (and the test's memory)
    // small; the server's send buffer still takes a few MiB.
    int greedy = connect_client(64 * 1024), other = connect_client();
    ASSERT_TRUE(step_until([&] { return transport.client_count() == 2; }));
    // The queue limit plus more than the kernel's buffers hold; past this the limit did not work.
    const size_t max_requests = (Transport::SEND_QUEUE_LIMIT + (32u << 20)) / ANSWER;
    size_t requests = 0;
    while (transport.clients_dropped() == 0 && requests < max_requests) {
        send_bytes(greedy, packet(PACKET_PLAYER_INFO, {}));
        ++requests;
        // Each request is answered (or its answer drops the client) before the next goes out.
        ASSERT_TRUE(step_until([&] { return answered == requests || transport.clients_dropped(); }));
        if (requests % 16 == 0) { // the others are served all along
            send_bytes(other, packet(PACKET_KEEPALIVE, {}));
            ASSERT_EQ(receive(other, 6), bytes(6, 0)) << "after " << requests << " requests";
        }
    }
    ASSERT_EQ(transport.clients_dropped(), 1u) << requests << " requests";
    EXPECT_GT(requests, Transport::SEND_QUEUE_LIMIT / ANSWER); // not before the limit
    EXPECT_EQ(transport.client_count(), 1u);
    EXPECT_TRUE(closed_by_server(greedy, 2 * Transport::SEND_QUEUE_LIMIT));
    send_bytes(other, packet(PACKET_KEEPALIVE, {}));
    EXPECT_EQ(receive(other, 6), bytes(6, 0));
    EXPECT_TRUE(still_open(other));
}

TEST_F(TransportTest, ClientReadingWhatItAsksForKeepsTheQueueSmall) {
    // The client keeps four 1 MiB answers in flight and reads everything: the queue never drains, so
    // its sent part must go as it leaves. 64 MiB go through; the queue stays under its limit (it
    // grew with everything sent when the sent part stayed until a full drain).
    const bytes answer = PacketWriter(PACKET_PLAYER_INFO).size(1u << 20).finish();
    transport.set_packet_handler([&](Transport& t, Session& s, const PacketReader&) { t.send(s, answer); });
    int fd = connect_client(64 * 1024);
    ASSERT_TRUE(step_until([&] { return transport.client_count() == 1; }));
    constexpr size_t ANSWERS = 64, IN_FLIGHT = 4;
    const size_t total = ANSWERS * answer.size();
    size_t requested = 0, received = 0, peak = 0;
    for (int i = 0; i < 200000 && received < total && transport.clients_dropped() == 0; ++i) {
        while (requested < ANSWERS && requested * answer.size() < received + IN_FLIGHT * answer.size()) {
            send_bytes(fd, packet(PACKET_PLAYER_INFO, {}));
            ++requested;
        }
        transport.step(1);
        peak = std::max(peak, transport.send_memory());
        uint8_t buffer[65536];
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            received += size_t(n);
    }
    EXPECT_EQ(received, total);
    EXPECT_EQ(transport.clients_dropped(), 0u);
    EXPECT_LE(peak, Transport::SEND_QUEUE_LIMIT);
    EXPECT_LE(peak, 16 * answer.size()) << "queue memory at its peak";
    EXPECT_TRUE(still_open(fd));
    // Drained: the burst's memory went back.
    EXPECT_LE(transport.send_memory(), 256u * 1024);
    std::printf("send queue peak: %zu bytes for %zu bytes sent\n", peak, received);
}

// The largest packet a client may send: 16 MiB with its header.
bytes largest_packet() {
    return packet(PACKET_PLAYER_INFO, bytes(WIRE_MAX_PACKET - 6, 0x5A));
}

TEST_F(TransportTest, LargePacketsGiveTheirMemoryBack) {
    std::vector<uint32_t> lengths;
    transport.set_packet_handler(
        [&](Transport&, Session&, const PacketReader& p) { lengths.push_back(p.length()); });
    const bytes large = largest_packet();
    int fds[3] = {connect_client(), connect_client(), connect_client()};
    ASSERT_TRUE(step_until([&] { return transport.client_count() == 3; }));
    size_t peak = 0;
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(send_stepping(fds[i], large));
        ASSERT_TRUE(step_until([&] {
            peak = std::max(peak, transport.receive_memory());
            return lengths.size() == i + 1;
        }));
    }
    EXPECT_EQ(lengths, std::vector<uint32_t>(3, WIRE_MAX_PACKET));
    EXPECT_GE(peak, size_t(WIRE_MAX_PACKET)); // each packet was held whole once
    // Each client is back to a small buffer (they held 16 MiB each when buffers never shrank).
    EXPECT_LE(transport.receive_memory(), 3 * Transport::RECEIVE_KEEP);
    EXPECT_EQ(transport.clients_dropped(), 0u);
    std::printf("receive memory: peak %zu, after three 16 MiB packets %zu bytes\n", peak,
                transport.receive_memory());
}

TEST_F(TransportTest, LargePacketsShareOneBudget) {
    // 24 MiB shared: one large packet fits, a second one being received at once does not.
    constexpr size_t BUDGET = 24u << 20;
    transport.set_limits({BUDGET});
    size_t handled = 0;
    transport.set_packet_handler([&](Transport&, Session&, const PacketReader&) { ++handled; });
    const bytes large = largest_packet();
    const bytes first_part(large.begin(), large.begin() + (12 << 20));
    const bytes rest(large.begin() + (12 << 20), large.end());
    int a = connect_client(), b = connect_client();
    ASSERT_TRUE(step_until([&] { return transport.client_count() == 2; }));
    ASSERT_TRUE(send_stepping(a, first_part));
    ASSERT_TRUE(step_until([&] { return transport.receive_memory() >= first_part.size(); }));
    // b's packet passes the budget while it arrives: b goes, a keeps its place.
    send_stepping(b, first_part); // fails or not, depending on when the kernel learns of the drop
    EXPECT_TRUE(closed_by_server(b));
    EXPECT_EQ(transport.clients_dropped(), 1u);
    EXPECT_LE(transport.receive_memory(), BUDGET + 2 * Transport::RECEIVE_KEEP);
    ASSERT_TRUE(send_stepping(a, rest));
    ASSERT_TRUE(step_until([&] { return handled == 1; }));
    // Freed, the budget takes the next large packet.
    int c = connect_client();
    ASSERT_TRUE(send_stepping(c, large));
    ASSERT_TRUE(step_until([&] { return handled == 2; }));
    EXPECT_TRUE(still_open(a));
    EXPECT_TRUE(still_open(c));
    EXPECT_EQ(transport.clients_dropped(), 1u);
}

TEST_F(TransportTest, ClientsBeyondTheLimitAreRefused) {
    for (int i = 0; i < 3; ++i)
        connect_client();
    ASSERT_TRUE(step_until([&] { return transport.client_count() == 3; }));
    int extra = connect_client();
    EXPECT_TRUE(closed_by_server(extra));
    EXPECT_EQ(transport.client_count(), 3u);
}

TEST_F(TransportTest, OneAddressCannotTakeEverySlot) {
    TransportLimits limits;
    limits.per_address = 2;
    transport.set_limits(limits);
    connect_client(0, "127.0.0.1");
    connect_client(0, "127.0.0.1");
    ASSERT_TRUE(step_until([&] { return transport.client_count() == 2; }));
    int third = connect_client(0, "127.0.0.1");
    EXPECT_TRUE(closed_by_server(third));
    // The last slot is still there for another host.
    int other = connect_client(0, "127.0.0.2");
    ASSERT_TRUE(step_until([&] { return transport.client_count() == 3; }));
    EXPECT_TRUE(still_open(other));
}

TEST_F(TransportTest, ConnectionsThatNeverLogInAreDroppedAtTheDeadline) {
    TransportLimits limits;
    limits.login_timeout_s = 30;
    transport.set_limits(limits);
    // A player packet stands for a successful login here.
    transport.set_packet_handler(
        [](Transport&, Session& s, const PacketReader&) { s.account.logged_in = true; });
    int idle = connect_client(), player = connect_client();
    ASSERT_TRUE(step_until([&] { return transport.client_count() == 2; }));
    send_bytes(player, packet(PACKET_PLAYER_INFO, {}));
    // Both keep the connection alive (idle timeout 10 s); only the player logged in.
    for (int64_t t : {9000, 18000, 27000, 30000}) {
        now = t;
        for (int fd : {idle, player}) {
            send_bytes(fd, packet(PACKET_KEEPALIVE, {}));
            ASSERT_EQ(receive(fd, 6), bytes(6, 0)) << "at " << t << " ms";
        }
    }
    EXPECT_TRUE(still_open(idle)); // 30 s: not past the deadline yet
    now = 30001;
    EXPECT_TRUE(closed_by_server(idle));
    EXPECT_EQ(transport.clients_dropped(), 1u);
    now = 39000;
    send_bytes(player, packet(PACKET_KEEPALIVE, {}));
    EXPECT_EQ(receive(player, 6), bytes(6, 0));
    EXPECT_TRUE(still_open(player));
}

} // namespace

// A socket handed over whole (one end of a socket pair) is a client like an accepted one: served, and
// counted against the limit per address.
TEST_F(TransportTest, AdoptedSocketsAreServedUnderTheSameLimits) {
    TransportLimits limits;
    limits.per_address = 1;
    transport.set_limits(limits);
    int first[2], second[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, first), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, second), 0);
    clients.insert(clients.end(), {first[1], second[1]});
    ASSERT_TRUE(transport.adopt(first[0], "local"));
    EXPECT_FALSE(transport.adopt(second[0], "local"));
    EXPECT_TRUE(closed_by_server(second[1]));
    send_bytes(first[1], packet(PACKET_KEEPALIVE, {}));
    EXPECT_EQ(receive(first[1], 6), bytes(6, 0));
    EXPECT_EQ(transport.client_count(), 1u);
}

TEST_F(TransportTest, EndedConnectionsReachTheDisconnectHandlersOnceWithTheirAccount) {
    // The handler sees the leaving session's account (the areas tell the others who left) while the
    // leaver is no longer among the sessions it can reach.
    std::vector<std::string> left;
    size_t reachable_during_handler = 99;
    transport.set_connect_handler(
        [](Transport&, Session& s) { s.account.character_name = "n" + std::to_string(s.connection.id); });
    transport.add_disconnect_handler([&](Transport& t, Session& s) {
        left.push_back(s.account.character_name);
        reachable_during_handler = 0;
        t.for_each([&](Session&) { ++reachable_during_handler; });
    });
    int first = connect_client(), second = connect_client();
    ASSERT_TRUE(step_until([&] { return transport.client_count() == 2; }));
    close(first);
    clients.erase(clients.begin());
    ASSERT_TRUE(step_until([&] { return transport.client_count() == 1; }));
    EXPECT_EQ(left, std::vector<std::string>{"n1"});
    EXPECT_EQ(reachable_during_handler, 1u);
    EXPECT_TRUE(still_open(second));
    EXPECT_EQ(left.size(), 1u);
}
