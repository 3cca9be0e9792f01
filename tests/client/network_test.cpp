// The client's Network module over a socketpair: packets framed in place across arrivals, bounded
// field reads, the write primitives, the keepalive on the manual clock, the lost handler, the server
// address file. The framing itself, the scrambler and the routing table are held against the wire
// description in tests/wire/.
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/network/dispatcher.h"
#include "client/network/network.h"
#include "client/resources/resources.h"
#include "common/base/settings.h"
#include "common/base/timer.h"
#include "common/base/utils.h"

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<uint8_t>;

// Builds one packet as it travels on the wire: the id low byte first, the payload size as four
// bytes low byte first, then the payload. The size field leaves out the 6 header bytes, while the
// lengths reported to the tap include them: packet(say, {1, 2, 3}) carries 3 in its header and is
// seen with length 9.
bytes packet(uint16_t id, const bytes& payload) {
    bytes p = {uint8_t(id), uint8_t(id >> 8)};
    uint32_t n = uint32_t(payload.size());
    for (int i = 0; i < 4; ++i)
        p.push_back(uint8_t(n >> (8 * i)));
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

// Joining packets first lets a test deliver several of them, or a whole one and a fragment, in a
// single write, so that one network_update finds them all waiting.
bytes join(std::initializer_list<bytes> parts) {
    bytes all;
    for (const bytes& b : parts)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

// One dispatched packet. The length is that of the whole packet, header included, so an empty
// payload shows as 6. The defaulted comparison is what lets EXPECT_EQ compare whole vectors of
// these.
struct s_seen {
    uint16_t id;
    uint32_t length;
    bool operator==(const s_seen&) const = default;
};

std::vector<s_seen> seen;
std::function<void()> inside_handler; // runs while each packet is handled
// The packet is recorded before the hook runs, and the hook runs inside the dispatch, while the
// network_rfifo reads still refer to this packet.
void tap(uint16_t id, uint32_t length) {
    seen.push_back({id, length});
    if (inside_handler) inside_handler();
}

int lost_calls = 0;
void count_lost() {
    ++lost_calls;
}

// Attaches one end of a local socket pair to the Network module and keeps the other in peer, where
// the test plays the server. The clock is manual, so time stands still until a test advances it,
// and nothing is read or dispatched until a test calls network_update.
struct NetworkTest : ::testing::Test {
    int peer = -1;

    void SetUp() override {
        // Settings come before network_init: a changed scrambler key is picked up by running
        // network_init after the load, as the scrambler test does.
        settings_load("");
        timer_use_manual_clock(true);
        timer_init(40);
        network_init();
        seen.clear();
        inside_handler = nullptr;
        lost_calls = 0;
        dispatcher_set_tap(tap);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        peer = fds[1];
        // From here the fixture closes only peer itself; the attached end is left to
        // network_close.
        ASSERT_TRUE(network_attach(fds[0]));
    }
    void TearDown() override {
        // The tap goes first, so nothing is recorded while the connection is being closed. A test
        // that has already closed its end sets peer to -1, which keeps the descriptor from being
        // closed twice.
        dispatcher_set_tap(nullptr);
        network_close();
        if (peer >= 0) close(peer);
        timer_use_manual_clock(false);
    }
    // A failed ASSERT here leaves only this helper; the calling test is marked as failed but goes
    // on.
    void send(const bytes& b) { ASSERT_EQ(write(peer, b.data(), b.size()), ssize_t(b.size())); }
    // What the client has sent so far (never waits).
    bytes sent() {
        // Reading takes the bytes out of the socket, so each call returns only what came since the
        // last one, up to 4096 bytes. When nothing waits, recv returns -1 and the result is empty.
        bytes b(4096);
        ssize_t n = recv(peer, b.data(), b.size(), MSG_DONTWAIT);
        b.resize(n > 0 ? size_t(n) : 0);
        return b;
    }
};

// The two vectors need the same number of elements, because the loop reads after[i] for each
// arrival. The lists in after are cumulative: seen is cleared between cases, not between arrivals.
struct s_framing_case {
    const char* name;
    std::vector<bytes> arrivals;            // each is written, then one service call runs
    std::vector<std::vector<s_seen>> after; // packets dispatched so far, after each arrival
};

TEST_F(NetworkTest, FramingCases) {
    const uint16_t say = PACKET_GENERAL_SAY, ignored = PACKET_MAIN_IGNORED, turn = PACKET_MATCH_TURN;
    // Whole lengths are 9, 6 and 8 bytes. The first case cuts c after 3 bytes, inside its size
    // field, so its length is not yet known; the second cuts a after 7, with the header complete
    // and one of three payload bytes present.
    bytes a = packet(say, {1, 2, 3}), b = packet(ignored, {}), c = packet(turn, {9, 9});
    const s_framing_case cases[] = {
        {"two packets and 3 bytes of a third",
         {join({a, b, bytes(c.begin(), c.begin() + 3)}), bytes(c.begin() + 3, c.end())},
         {{{say, 9}, {ignored, 6}}, {{say, 9}, {ignored, 6}, {turn, 8}}}},
        {"partial payload",
         {bytes(a.begin(), a.begin() + 7), bytes(a.begin() + 7, a.end())},
         {{}, {{say, 9}}}},
        {"empty payload", {packet(PACKET_LOGIN_ACCEPTED, {})}, {{{PACKET_LOGIN_ACCEPTED, 6}}}},
        {"unknown ids and the server's keepalive",
         {join({packet(PACKET_KEEPALIVE, {}), packet(0xBEEF, {7}), packet(say, {})})},
         {{{PACKET_KEEPALIVE, 6}, {0xBEEF, 7}, {say, 6}}}},
    };
    for (const s_framing_case& k : cases) {
        SCOPED_TRACE(k.name);
        seen.clear();
        for (size_t i = 0; i < k.arrivals.size(); ++i) {
            send(k.arrivals[i]);
            network_update();
            EXPECT_EQ(seen, k.after[i]) << "after arrival " << i;
        }
        // All cases share one connection, so a case that left bytes behind would shift the framing
        // of the next one.
        EXPECT_EQ(socket_rfiforest(network_state().socket), 0u);
    }
}

TEST_F(NetworkTest, ReadsStayInsideThePacketBeingHandled) {
    // Holds the result of each read, because the packet can be read only while it is being handled
    // and the checks run after network_update has returned.
    struct s_reads {
        uint8_t b;
        uint16_t w;
        uint32_t l, past_l, straddle_l;
        std::string text, nozero, past_text;
        uint8_t data[6];
    };
    std::vector<s_reads> reads;
    inside_handler = [&] {
        s_reads r;
        r.b = network_rfifob(6);
        r.w = network_rfifow(7);
        r.l = network_rfifol(9);
        // The packet length is the offset of the first byte after the packet, 19 for the first one
        // (6 + 13). The next read starts at 17, with two bytes inside and two outside.
        r.past_l = network_rfifol(network_state().packet_length);
        r.straddle_l = network_rfifol(network_state().packet_length - 2);
        network_rfifostr(13, 4, r.text);
        network_rfifostr(9, 4, r.nozero);
        network_rfifostr(network_state().packet_length, 10, r.past_text);
        network_rfifodata(network_state().packet_length - 2, 6, r.data);
        reads.push_back(r);
    };
    // The second packet follows at once: nothing of it may show through reads of the first.
    bytes first =
        packet(PACKET_PLAYER_CARDS, {0xA1, 0x34, 0x12, 'w', 'x', 'y', 'z', 'h', 'i', 0, 'Q', 0xEE, 0xFF});
    // The hook runs for both packets, hence two records. Only the first is examined, since the
    // offsets are laid out for its payload.
    send(join({first, packet(PACKET_PLAYER_SKILLS, {0x55, 0x66, 0x77, 0x88})}));
    network_update();
    ASSERT_EQ(reads.size(), 2u);
    const s_reads& r = reads[0];
    EXPECT_EQ(r.b, 0xA1);
    EXPECT_EQ(r.w, 0x1234);
    EXPECT_EQ(r.l, uint32_t('w' | 'x' << 8 | 'y' << 16 | uint32_t('z') << 24));
    EXPECT_EQ(r.past_l, 0u);
    // A number that crosses the end reads as 0 as a whole, not as the two bytes that are inside.
    // The raw data read at the same offset differs: it keeps EE FF and fills the other four bytes
    // with zeros.
    EXPECT_EQ(r.straddle_l, 0u);
    EXPECT_EQ(r.text, "hi");
    EXPECT_EQ(r.nozero, "wxyz"); // no zero byte in the field: all of it
    EXPECT_EQ(r.past_text, "");
    EXPECT_EQ(bytes(r.data, r.data + 6), (bytes{0xEE, 0xFF, 0, 0, 0, 0}));
    // Outside a handler there is no packet to read.
    EXPECT_EQ(network_rfifol(0), 0u);
}

TEST_F(NetworkTest, TextWrittenAtOffsetSixTouchesOnlyItsBytes) {
    network_wfifol(0, 0xFFFFFFFFu);
    network_wfifol(4, 0xFFFFFFFFu);
    network_wfifol(8, 0xFFFFFFFFu);
    // Committing the 12 bytes of 0xFF moves the write position, so the offsets that follow count
    // from the end of this block. If they did not, the login packet would overwrite it and the
    // expected bytes would not match.
    network_wfifoset(12);
    network_wfifow(0, PACKET_LOGIN);
    // The payload is 6 bytes for a text of three letters; the remaining three are expected as
    // zeros.
    network_wfifol(2, 6);
    network_wfifostr(6, "abc");
    network_wfifoset(12);
    network_update();
    bytes expected = join({bytes(12, 0xFF), {0x00, 0x10, 6, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0}});
    EXPECT_EQ(sent(), expected);
}

TEST_F(NetworkTest, KeepaliveEveryTwentyNineSeconds) {
    // A bare header: id 0 and payload size 0.
    const bytes keepalive(6, 0);
    struct s_step {
        uint64_t at_ms; // manual clock since the connection
        bool sends;
    };
    // Each due time is approached from 1 ms before, and 29500 shows that a keepalive is not
    // repeated on the next update. The due times are 29, 58 and 87 seconds.
    const s_step steps[] = {{1000, false},  {28999, false}, {29000, true},  {29500, false},
                            {57999, false}, {58000, true},  {86999, false}, {87000, true}};
    uint64_t now = 0;
    for (const s_step& step : steps) {
        // The clock moves by differences, in microseconds: from 1000 ms to 28999 ms it advances by
        // 27,999,000.
        timer_manual_advance_us((step.at_ms - now) * 1000);
        now = step.at_ms;
        network_update();
        EXPECT_EQ(sent(), step.sends ? keepalive : bytes{}) << "at " << step.at_ms << " ms";
    }
}

TEST_F(NetworkTest, RestartedClockWrapsTheCounterAndSendsAtOnce) {
    // Connected 5 s after the clock started; 10 s later the clock is restarted.
    network_close();
    network_init();
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The end left from SetUp is closed before peer is replaced, so TearDown has just the new one
    // to close.
    close(peer);
    peer = fds[1];
    // The connection has to start later than zero; otherwise a restarted clock could not fall
    // behind it.
    timer_manual_advance_us(5000000);
    ASSERT_TRUE(network_attach(fds[0]));
    timer_manual_advance_us(5000000);
    network_update();
    // The clock is at 10 s and the connection began at 5 s; the counter stands one above the 5
    // seconds elapsed.
    EXPECT_EQ(network_state().counter, 6u);
    // The clock is now behind the connection's start, so the unsigned difference wraps to a huge
    // value and the keepalive is due at once. After it the counter starts again at 1.
    timer_reset();
    network_update();
    EXPECT_EQ(sent(), bytes(6, 0));
    EXPECT_EQ(network_state().counter, 1u);
}

TEST_F(NetworkTest, LostHandlerRunsOnceAndTheServiceStops) {
    network_set_lostfunc(count_lost);
    send(packet(PACKET_GENERAL_SAY, {1}));
    close(peer);
    peer = -1;
    // Several updates show that the packet sent before the close is still dispatched and that
    // later ones do not report the loss again.
    for (int i = 0; i < 3; ++i)
        network_update();
    EXPECT_EQ(seen, (std::vector<s_seen>{{PACKET_GENERAL_SAY, 7}}));
    EXPECT_EQ(lost_calls, 1);
    EXPECT_EQ(network_state().counter, 0u);
    // 60 seconds would cover two keepalive intervals on a live connection.
    timer_manual_advance_us(60000000);
    network_update();
    EXPECT_EQ(lost_calls, 1);
    EXPECT_EQ(network_state().counter, 0u); // no keepalive counted any more
}

TEST_F(NetworkTest, OversizedPacketEndsTheConnection) {
    network_set_lostfunc(count_lost);
    // The size bytes give 0x00FFFFFB, or 16,777,211. With the 6 header bytes the packet would be
    // one byte more than 16 MiB. Only the header is sent, so the refusal has to come from the
    // announced size, without waiting for the payload.
    bytes header = {0x00, 0x31, 0xFB, 0xFF, 0xFF, 0x00}; // payload 16 MiB - 5
    send(join({packet(PACKET_GENERAL_SAY, {}), header}));
    network_update();
    EXPECT_EQ(seen, (std::vector<s_seen>{{PACKET_GENERAL_SAY, 6}}));
    EXPECT_EQ(lost_calls, 1);
    // The peer is still open here, so the end of the connection comes from the client's side.
    EXPECT_NE(socket_eof(network_state().socket), 0);
    network_update();
    EXPECT_EQ(lost_calls, 1);
}

TEST_F(NetworkTest, ScramblerTakesTheKeyOfTheSettings) {
    EXPECT_EQ(network_scramble("A"), "\xC1"); // the default key adds 0x80
    fs::path ini = fs::temp_directory_path() / ("vlm_key_" + std::to_string(getpid()) + ".ini");
    std::string text = "[game]\nscramble_key=0102030405060708090a\n"; // adds 55
    utils_write_file(ini.string(), text.data(), uint32_t(text.size()));
    settings_load(ini.string());
    // Running network_init again is what puts the new key in use: 'A' is 0x41, and 0x41 + 55 =
    // 0x78, which is 'x'.
    network_close();
    network_init();
    EXPECT_EQ(network_scramble("A"), "x");
    EXPECT_EQ(network_unscramble("x"), "A");
    settings_load("");
    fs::remove(ini);
}

struct s_infos_case {
    const char* name;
    std::string content; // nullopt-like: "<none>" means no file
    std::string host;
    uint16_t port;
};

TEST_F(NetworkTest, ServerAddressFileCases) {
    fs::path dir = fs::temp_directory_path() / ("vlm_infos_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "infos.vlm").string();
    std::string host = network_scramble("game.example"), port = network_scramble("8781");
    const s_infos_case cases[] = {
        {"good", "VLM 0.1\n" + host + "\n" + port + "\n", "game.example", 8781},
        {"Windows line ends",
         "VLM 0.1\r\n" + network_scramble("10.0.0.2") + "\r\n" + network_scramble("9000"), "10.0.0.2", 9000},
        {"signature case", "vlm 0.1\n" + host + "\n" + port + "\n", "10.0.0.2", 9000},
        {"signature blank", "VLM 0.1 \n" + host + "\n" + port + "\n", "10.0.0.2", 9000},
        {"signature version", "VLM 0.2\n" + host + "\n" + port + "\n", "10.0.0.2", 9000},
        {"no file", "<none>", "10.0.0.2", 9000},
        {"port not digits", "VLM 0.1\n" + host + "\n" + network_scramble("87a1") + "\n", "game.example", 0},
        {"port too large", "VLM 0.1\n" + host + "\n" + network_scramble("70000") + "\n", "game.example", 0},
        {"port unscrambled", "VLM 0.1\n" + host + "\n8781\n", "game.example", 0},
        {"two lines", "VLM 0.1\n" + network_scramble("h") + "\n", "h", 0},
    };
    for (const s_infos_case& k : cases) {
        SCOPED_TRACE(k.name);
        // Without a write there is no file at the path, since the previous case's read deleted it.
        if (k.content != "<none>") utils_write_file(path, k.content.data(), uint32_t(k.content.size()));
        network_read_infos(path);
        EXPECT_EQ(network_state().server_host, k.host);
        EXPECT_EQ(network_state().server_port, k.port);
        EXPECT_FALSE(fs::exists(path)); // read once, then deleted
    }
    fs::remove_all(dir);
}

// A web server on loopback serving `body` as /infos.vlm, with the settings and the cache path pointing
// at it and at a folder of its own.
struct s_infos_server {
    httplib::Server server;
    std::string body;
    std::thread thread;
    fs::path dir;

    s_infos_server(const std::string& name, std::string served) : body(std::move(served)) {
        // The handler runs on the server's thread and reaches body through this, so the object
        // must stay where it is until stop has joined the thread.
        server.Get("/infos.vlm", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/octet-stream");
        });
        // The port is known only after binding, so the settings file naming it is written
        // afterwards.
        int port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        dir = fs::temp_directory_path() / (name + "_" + std::to_string(getpid()));
        fs::create_directories(dir);
        infos_path = (dir / "infos.vlm").string();
        std::string ini = (dir / "Velmora.ini").string();
        std::string text = "[client]\nweb_server=http://127.0.0.1:" + std::to_string(port) + "/\n";
        utils_write_file(ini, text.data(), uint32_t(text.size()));
        settings_load(ini);
    }
    void stop() {
        server.stop();
        // The destructor calls stop again after a test has done so; joinable() is then false and
        // the join is skipped.
        if (thread.joinable()) thread.join();
    }
    ~s_infos_server() {
        // The thread has to be joined before the members go: it uses server, and destroying a
        // joinable std::thread ends the program.
        stop();
        fs::remove_all(dir);
        infos_path.clear();
    }
};

TEST_F(NetworkTest, DownloadReplacesNothingWhenTheServerFails) {
    s_infos_server web("vlm_download",
                       "VLM 0.1\n" + network_scramble("127.0.0.1") + "\n" + network_scramble("8781") + "\n");
    network_download_infos();
    EXPECT_EQ(network_state().server_host, "127.0.0.1");
    EXPECT_EQ(network_state().server_port, 8781);
    EXPECT_FALSE(fs::exists(infos_path));

    // A stale file from an earlier run is never read when the download fails.
    const std::string stale = "VLM 0.1\n" + network_scramble("other") + "\n" + network_scramble("1") + "\n";
    utils_write_file(infos_path, stale.data(), uint32_t(stale.size()));
    // The settings still name this port, so the download is attempted and fails.
    web.stop();
    network_download_infos();
    EXPECT_EQ(network_state().server_host, "127.0.0.1");
    EXPECT_EQ(network_state().server_port, 8781);
}

TEST_F(NetworkTest, DownloadRefusesAnAddressFileLongerThanItsLimit) {
    // A valid file padded past the limit: read whole, its first lines would move the client elsewhere.
    s_infos_server web("vlm_download_long", "VLM 0.1\n" + network_scramble("other") + "\n" +
                                                network_scramble("1") + "\n" + std::string(64 * 1024, ' '));
    // The address is noted before the download, so the test holds whatever values the module
    // starts with.
    const std::string host = network_state().server_host;
    const uint16_t server_port = network_state().server_port;
    network_download_infos();
    EXPECT_EQ(network_state().server_host, host);
    EXPECT_EQ(network_state().server_port, server_port);
    EXPECT_FALSE(fs::exists(infos_path));
}

} // namespace
