// The game server on loopback, stepped by hand on a manual clock: many clients, keepalive answers,
// packets split across arrivals, handlers with bounded reads, silent and oversized clients dropped,
// the client limit.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game.h"
#include "log.h"

using namespace vlm;

namespace {

using bytes = std::vector<uint8_t>;

// The server runs in the test's own thread and moves only inside game.step, so every helper that
// waits for it has to keep stepping. Time is the `now` field, in milliseconds, and moves only when
// a test adds to it, which keeps the timeout tests independent of the machine's speed.
struct GameTest : ::testing::Test {
    GameServer game;
    int64_t now = 0;
    // Owned by the fixture: TearDown closes them even after a failed assertion, so a test must not
    // close one itself.
    std::vector<int> clients;

    void SetUp() override {
        log_set_level(LogLevel::Warning);
        game.set_clock([this] { return now; });
        std::string error;
        // Port 0 lets the system pick a free port, read back through game.port(). The tests below
        // rely on the other two numbers: 10 seconds of silence allowed and at most 3 clients.
        ASSERT_TRUE(game.start("127.0.0.1", 0, 10, 3, error)) << error;
    }
    void TearDown() override {
        for (int fd : clients)
            close(fd);
        log_set_level(LogLevel::Info);
    }
    // The kernel completes the connection from the listen queue, so connect returns before the
    // server has accepted anything; a test that needs the client counted must step until
    // client_count says so.
    int connect_client() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(game.port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        clients.push_back(fd);
        return fd;
    }
    // Steps until the condition holds (bounded: it never hangs).
    template <class F> bool step_until(F done) {
        for (int i = 0; i < 200 && !done(); ++i)
            game.step(10);
        return done();
    }
    // Returns void because ASSERT_EQ can only be used in a function that does.
    static void send_bytes(int fd, const bytes& b) {
        ASSERT_EQ(write(fd, b.data(), b.size()), ssize_t(b.size()));
    }
    // What the server sent to `fd`: waits (bounded) for `count` bytes, or for the end when count is 0.
    bytes receive(int fd, size_t count) {
        // May return more than `count` bytes, as a whole read is appended, or fewer when the
        // rounds run out; callers compare the result to notice either.
        bytes got;
        for (int i = 0; i < 200; ++i) {
            game.step(5);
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
    bool closed_by_server(int fd) {
        for (int i = 0; i < 200; ++i) {
            game.step(5);
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            uint8_t b[256];
            ssize_t n = recv(fd, b, sizeof b, 0);
            // Data read before the end is thrown away. A reset counts as closing too: that is what
            // a client gets when the server closes a socket with unread bytes in it.
            if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
        }
        return false;
    }
};

// The payload starts at offset 6, behind the id (2 bytes) and the length (4 bytes). An empty
// payload with id 0 gives the keepalive, six zero bytes.
bytes packet(uint16_t id, const bytes& payload) {
    return bytes(PacketWriter(id).bytes(6, payload.data(), uint32_t(payload.size())).finish());
}

TEST_F(GameTest, KeepalivesAreAnsweredForEveryClient) {
    int a = connect_client(), b = connect_client();
    ASSERT_TRUE(step_until([&] { return game.client_count() == 2; }));
    send_bytes(a, packet(0, {}));
    send_bytes(b, packet(0, {}));
    EXPECT_EQ(receive(a, 6), bytes(6, 0));
    EXPECT_EQ(receive(b, 6), bytes(6, 0));
    EXPECT_EQ(game.keepalives_received(), 2u);
}

TEST_F(GameTest, PacketsReachTheHandlerWholeAndInOrder) {
    std::vector<std::pair<uint16_t, std::string>> seen;
    game.set_packet_handler([&](GameServer& g, Session& s, const PacketReader& p) {
        seen.push_back({p.id(), p.text(6, 100)});
        g.send(s, PacketWriter(p.id()).u32(6, p.length()).finish());
    });
    int fd = connect_client();
    bytes first = packet(0x3100, {'h', 'e', 'l', 'l', 'o'}); // no zero: the text stops at the packet's end
    bytes second = packet(0x3400, {'x', 0, 'y'});
    bytes all = first;
    all.insert(all.end(), second.begin(), second.end());
    // Eight bytes are the first header and "he", so the packet is still incomplete.
    send_bytes(fd, bytes(all.begin(), all.begin() + 8));
    ASSERT_TRUE(step_until([&] { return game.client_count() == 1; }));
    // The client being counted does not prove that its bytes were read, so a few more steps give a
    // premature handler call the chance to show.
    for (int i = 0; i < 5; ++i)
        game.step(5);
    EXPECT_TRUE(seen.empty());
    // This arrival ends the first packet and holds all of the second, so both must come out of it,
    // in order.
    send_bytes(fd, bytes(all.begin() + 8, all.end()));
    ASSERT_TRUE(step_until([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0], std::make_pair(uint16_t(0x3100), std::string("hello")));
    EXPECT_EQ(seen[1], std::make_pair(uint16_t(0x3400), std::string("x")));
    bytes answers = receive(fd, 20);
    // Each answer is an id and a length of 4, low byte first, then the length the handler saw,
    // header included: 6 + 5 = 11 and 6 + 3 = 9.
    EXPECT_EQ(answers, (bytes{0x00, 0x31, 4, 0, 0, 0, 11, 0, 0, 0, 0x00, 0x34, 4, 0, 0, 0, 9, 0, 0, 0}));
}

TEST_F(GameTest, SilentClientsAreDroppedAfterTheTimeout) {
    int quiet = connect_client(), talker = connect_client();
    ASSERT_TRUE(step_until([&] { return game.client_count() == 2; }));
    now += 6000;
    send_bytes(talker, packet(0, {}));
    // Waiting for the answer makes sure the packet was read at 6 s. If the clock moved on first,
    // it could be counted as arriving at 11 s and the talker's 5 s of silence would not be tested.
    EXPECT_EQ(receive(talker, 6).size(), 6u);
    now += 5000; // quiet: 11 s of silence, talker: 5 s
    EXPECT_TRUE(closed_by_server(quiet));
    EXPECT_EQ(game.client_count(), 1u);
}

TEST_F(GameTest, OversizedAnnouncementDropsTheClient) {
    int fd = connect_client();
    // Only a header is sent, so the announced length alone must cause the drop: 0x00FFFFFB is
    // 16777211, and with the 6 header bytes 16777217, one more than 2^24.
    send_bytes(fd, {0x00, 0x31, 0xFB, 0xFF, 0xFF, 0x00});
    EXPECT_TRUE(closed_by_server(fd));
    EXPECT_EQ(game.client_count(), 0u);
}

TEST_F(GameTest, ClientsBeyondTheLimitAreRefused) {
    for (int i = 0; i < 3; ++i)
        connect_client();
    // All three must be counted first, or the extra client might be accepted within the limit.
    ASSERT_TRUE(step_until([&] { return game.client_count() == 3; }));
    int extra = connect_client();
    EXPECT_TRUE(closed_by_server(extra));
    EXPECT_EQ(game.client_count(), 3u);
}

} // namespace
