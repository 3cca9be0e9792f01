// The socket library over socketpairs and loopback TCP: little-endian accessors, packet building and
// sending, the parse callback and the end-of-connection flag, connect results, the buffer limit, a
// packet larger than the kernel's buffers sent to a slow reader, a peer hanging up on pending output.
// Everything stays on the machine: numeric loopback addresses, and names the hosts file answers.
#include "socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

int parse_calls = 0;
void count_parse() {
    ++parse_calls;
}

struct SocketTest : ::testing::Test {
    socket_handle s = socket_init();
    int peer = -1;

    void SetUp() override {
        parse_calls = 0;
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        peer = fds[1];
        ASSERT_EQ(socket_attach(s, fds[0]), 1);
        socket_set_parsefunc(s, count_parse);
    }
    void TearDown() override {
        if (peer >= 0) close(peer);
        socket_free(s);
    }
    void peer_send(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(write(peer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    std::vector<uint8_t> peer_receive(size_t count) {
        std::vector<uint8_t> bytes(count);
        size_t got = 0;
        while (got < count) {
            ssize_t n = read(peer, bytes.data() + got, count - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        bytes.resize(got);
        return bytes;
    }
};

TEST_F(SocketTest, AccessorsAreLittleEndianAndBoundedByTheBuffer) {
    peer_send({0x11, 0x22, 0x33, 0x44, 0x55});
    socket_listen(s);
    EXPECT_EQ(parse_calls, 1);
    ASSERT_EQ(socket_rfiforest(s), 5u);
    EXPECT_EQ(socket_rfifob(s, 4), 0x55);
    EXPECT_EQ(socket_rfifow(s, 0), 0x2211);
    EXPECT_EQ(socket_rfifol(s, 1), 0x55443322u);
    EXPECT_EQ(socket_rfifop(s, 2)[0], 0x33);
    // Past the buffered bytes: nothing.
    EXPECT_EQ(socket_rfifol(s, 2), 0u);
    EXPECT_EQ(socket_rfifow(s, 4), 0);
    EXPECT_EQ(socket_rfifob(s, 5), 0);
    EXPECT_EQ(socket_rfifol(s, 0xFFFFFFFEu), 0u);
    socket_rfifoskip(s, 3);
    EXPECT_EQ(socket_rfiforest(s), 2u);
    EXPECT_EQ(socket_rfifow(s, 0), 0x5544);
    socket_rfifoskip(s, 100);
    EXPECT_EQ(socket_rfiforest(s), 0u);
}

TEST_F(SocketTest, PacketsLeaveInOrderAndUnwrittenBytesAreZero) {
    socket_wfifol(s, 0, 0xFFFFFFFFu);
    socket_wfifol(s, 4, 0xFFFFFFFFu);
    socket_wfifoset(s, 8);
    socket_wfifow(s, 0, 0xA1B2);
    socket_wfifob(s, 7, 0x7F);
    const char text[] = "ab";
    socket_wfifop(s, 2, text, 2);
    socket_wfifoset(s, 8);
    EXPECT_EQ(socket_wfifopending(s), 16u);
    socket_listen(s);
    EXPECT_EQ(socket_wfifopending(s), 0u);
    std::vector<uint8_t> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xB2, 0xA1, 'a',  'b',  0,    0,    0,    0x7F};
    EXPECT_EQ(peer_receive(16), expected);
}

TEST_F(SocketTest, WritesPastTheLargestPacketAreIgnored) {
    socket_wfifol(s, SOCKET_MAX_PACKET - 2, 0x12345678u);
    socket_wfifob(s, 0, 9);
    socket_wfifoset(s, 1);
    socket_listen(s);
    EXPECT_EQ(peer_receive(1), std::vector<uint8_t>{9});
}

TEST_F(SocketTest, BytesBeforeThePeerClosesAreParsedThenTheEndIsReportedOnce) {
    peer_send({1, 2, 3});
    close(peer);
    peer = -1;
    std::vector<std::pair<uint32_t, uint8_t>> seen; // (bytes buffered, eof) at each call
    static std::vector<std::pair<uint32_t, uint8_t>>* log;
    static socket_handle handle;
    log = &seen;
    handle = s;
    socket_set_parsefunc(s, [] { log->push_back({socket_rfiforest(handle), socket_eof(handle)}); });
    for (int i = 0; i < 3; ++i)
        socket_listen(s);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(3u, uint8_t(0)));
    EXPECT_EQ(seen[1].second, 1);
    EXPECT_NE(socket_eof(s), 0);
    // After the end nothing is queued any more.
    socket_wfifob(s, 0, 1);
    socket_wfifoset(s, 1);
    EXPECT_EQ(socket_wfifopending(s), 0u);
}

TEST_F(SocketTest, DisconnectEndsWithoutCallingTheParser) {
    socket_disconnect(s);
    EXPECT_NE(socket_eof(s), 0);
    socket_listen(s);
    EXPECT_EQ(parse_calls, 0);
    char byte;
    EXPECT_EQ(read(peer, &byte, 1), 0); // our end is closed
}

TEST_F(SocketTest, CloseEndsEveryConnection) {
    socket_close();
    EXPECT_NE(socket_eof(s), 0);
    char byte;
    EXPECT_EQ(read(peer, &byte, 1), 0);
}

TEST_F(SocketTest, BufferNeverGrowsPastTheLargestPacket) {
    // A parser that never skips: the peer's bytes pile up until the limit ends the connection.
    std::vector<uint8_t> chunk(1 << 20, 0xAB);
    ASSERT_EQ(socket_feed(s, chunk.data(), uint32_t(chunk.size())), chunk.size());
    std::vector<uint8_t> big(SOCKET_MAX_PACKET, 1);
    EXPECT_EQ(socket_feed(s, big.data(), uint32_t(big.size())), SOCKET_MAX_PACKET - chunk.size());
    EXPECT_EQ(socket_rfiforest(s), SOCKET_MAX_PACKET);
    peer_send({1, 2, 3});
    socket_listen(s);
    EXPECT_NE(socket_eof(s), 0);
}

// A TCP listener on 127.0.0.1 and a free port; `receive_buffer` (bytes, 0: the system's) is what the
// accepted connections get for their receive buffer.
int loopback_listener(uint16_t& port, int receive_buffer = 0) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer) setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 4) != 0) {
        close(listener);
        return -1;
    }
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return listener;
}

TEST(SocketConnect, LoopbackListenerAcceptsAndAClosedPortRefuses) {
    uint16_t port = 0;
    int listener = loopback_listener(port);
    ASSERT_GE(listener, 0);

    socket_handle s = socket_init();
    EXPECT_EQ(socket_connect(s, "127.0.0.1", port), 1);
    EXPECT_EQ(socket_eof(s), 0);
    int server = accept(listener, nullptr, nullptr);
    ASSERT_GE(server, 0);
    socket_wfifow(s, 0, 0x0102);
    socket_wfifoset(s, 2);
    socket_listen(s);
    uint8_t got[2] = {};
    EXPECT_EQ(read(server, got, 2), 2);
    EXPECT_EQ(got[0], 0x02);
    EXPECT_EQ(got[1], 0x01);
    close(server);
    close(listener);

    // The port is free now: refused at once. The same handle is reused for each attempt.
    EXPECT_NE(socket_connect(s, "127.0.0.1", port), 1);
    EXPECT_NE(socket_connect(s, "", port), 1);
    EXPECT_NE(socket_connect(s, "127.0.0.1", 0), 1);
    // A name that cannot be resolved: a label longer than 63 bytes cannot be put into a DNS query, so
    // the resolver gives up without a packet leaving the machine (a made-up name would ask the network).
    EXPECT_NE(socket_connect(s, (std::string(64, 'a') + ".invalid").c_str(), 80), 1);
    socket_free(s);
}

// Names go through the resolver: "localhost" comes from the hosts file (files before dns), no query.
TEST(SocketConnect, AHostNameIsResolved) {
    uint16_t port = 0;
    int listener = loopback_listener(port);
    ASSERT_GE(listener, 0);
    socket_handle s = socket_init();
    EXPECT_EQ(socket_connect(s, "localhost", port), 1);
    int server = accept(listener, nullptr, nullptr);
    EXPECT_GE(server, 0);
    if (server >= 0) close(server);
    close(listener);
    socket_free(s);
}

// The library's handle connected over loopback TCP to a plain descriptor, the peer, whose receive
// buffer is small: what the library sends piles up in its own queue while the peer does not read.
struct SocketLoopback : ::testing::Test {
    socket_handle s = socket_init();
    int peer = -1;
    static inline int parse_calls = 0, ends_seen = 0;
    static inline socket_handle handle = nullptr;

    void SetUp() override {
        parse_calls = ends_seen = 0;
        handle = s;
        uint16_t port = 0;
        const int listener = loopback_listener(port, 4096);
        ASSERT_GE(listener, 0);
        ASSERT_EQ(socket_connect(s, "127.0.0.1", port), 1);
        peer = accept(listener, nullptr, nullptr);
        close(listener);
        ASSERT_GE(peer, 0);
        socket_set_parsefunc(s, [] {
            ++parse_calls;
            ends_seen += socket_eof(handle) != 0;
        });
    }
    void TearDown() override {
        if (peer >= 0) close(peer);
        socket_free(s);
    }
    // Queues one packet of `size` bytes counting up from 0 (mod 251, so no period lines up with a buffer).
    static std::vector<uint8_t> pattern(size_t size) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i % 251);
        return bytes;
    }
    void queue(const std::vector<uint8_t>& packet) {
        socket_wfifop(s, 0, packet.data(), uint32_t(packet.size()));
        socket_wfifoset(s, uint32_t(packet.size()));
    }
};

// Far more than the kernel holds for this connection (the peer's small window plus the send buffer).
constexpr size_t BIG_PACKET = 8u << 20;

TEST_F(SocketLoopback, APacketLargerThanTheSocketBuffersReachesASlowReaderWhole) {
    const std::vector<uint8_t> packet = pattern(BIG_PACKET);
    queue(packet);
    socket_listen(s);
    const uint32_t left = socket_wfifopending(s);
    ASSERT_GT(left, 0u) << "the kernel took the whole packet at once: the test proves nothing here";
    // A peer that does not read: the library keeps the rest and the connection, frame after frame.
    for (int i = 0; i < 20; ++i)
        socket_listen(s);
    EXPECT_EQ(socket_wfifopending(s), left);
    EXPECT_EQ(socket_eof(s), 0);

    // The peer reads a little at a time, the library sends more at each listen.
    std::vector<uint8_t> got;
    std::vector<uint8_t> bite(16384);
    for (int rounds = 0; got.size() < packet.size() && rounds < 200000; ++rounds) {
        pollfd p = {peer, POLLIN, 0};
        if (poll(&p, 1, 0) == 1) {
            const ssize_t n = read(peer, bite.data(), bite.size());
            ASSERT_GT(n, 0) << "the connection ended after " << got.size() << " bytes";
            got.insert(got.end(), bite.begin(), bite.begin() + n);
        }
        socket_listen(s);
    }
    ASSERT_EQ(got.size(), packet.size());
    EXPECT_TRUE(got == packet) << "bytes lost, repeated or reordered";
    EXPECT_EQ(socket_wfifopending(s), 0u);
    EXPECT_EQ(socket_eof(s), 0);
    EXPECT_EQ(parse_calls, 0); // nothing arrived, nothing ended
}

TEST_F(SocketLoopback, APeerHangingUpWithOutputPendingEndsTheConnectionOnce) {
    queue(pattern(BIG_PACKET));
    socket_listen(s);
    ASSERT_GT(socket_wfifopending(s), 0u);
    // The peer goes away with our bytes unread: the next sends fail (a reset, or a broken pipe that
    // must not raise SIGPIPE and kill the program).
    close(peer);
    peer = -1;
    for (int i = 0; i < 100 && !socket_eof(s); ++i)
        socket_listen(s);
    EXPECT_NE(socket_eof(s), 0);
    EXPECT_EQ(ends_seen, 1);
    EXPECT_EQ(parse_calls, 1); // only the end: nothing was received
    EXPECT_EQ(socket_wfifopending(s), 0u) << "bytes that can never leave are not pending";
    for (int i = 0; i < 5; ++i)
        socket_listen(s);
    EXPECT_EQ(parse_calls, 1);

    // The same handle connects again with empty queues.
    uint16_t port = 0;
    const int listener = loopback_listener(port);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(socket_connect(s, "127.0.0.1", port), 1);
    peer = accept(listener, nullptr, nullptr);
    close(listener);
    ASSERT_GE(peer, 0);
    socket_wfifob(s, 0, 0x5A);
    socket_wfifoset(s, 1);
    EXPECT_EQ(socket_wfifopending(s), 1u);
    socket_listen(s);
    uint8_t byte = 0;
    EXPECT_EQ(read(peer, &byte, 1), 1);
    EXPECT_EQ(byte, 0x5A);
}

TEST(SocketHandle, NullHandleIsHarmless) {
    socket_listen(nullptr);
    socket_wfifoset(nullptr, 6);
    socket_rfifoskip(nullptr, 1);
    EXPECT_EQ(socket_rfiforest(nullptr), 0u);
    EXPECT_EQ(socket_rfifol(nullptr, 0), 0u);
    EXPECT_NE(socket_eof(nullptr), 0);
    socket_free(nullptr);
}

} // namespace
