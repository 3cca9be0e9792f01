// The login area against a real VLMServer in process, driven by a raw wire client on loopback and a
// manual clock: handshake, identification, refusals, the slowdown, characters, avatars and the choice;
// then the admin commands (the real program, on the data folder of the running server) and the web
// site's account page.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stb_image_write.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/wire/scrambler.h"
#include "log.h"
#include "login/avatars.h"
#include "login/login.h"
#include "net/packet.h"
#include "packager.h"
#include "server.h"
#include "store/sqlite_store.h"
#include "web/site.h"

namespace fs = std::filesystem;
using namespace vlm;

namespace {

using Bytes = std::vector<uint8_t>;

// [SECTION] fixture: the server on a manual clock, stepped by the test's thread

struct TempDir {
    // Stays empty when mkdtemp fails, because only a successful call assigns it. Otherwise it is
    // the unique folder mkdtemp made by filling in the XXXXXX of the pattern in place.
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vlm_login_XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    // Removes the folder with everything the server, the admin commands and the tests wrote into
    // it.
    ~TempDir() { fs::remove_all(path); }
};

// One demo account on a fresh data folder for each test. The members' order matters: dir is
// declared before server, so it is destroyed after it, and the folder goes only once the server
// has let go of its files.
struct LoginServer {
    TempDir dir;
    // The server's only notion of time: it stands still until a test adds to it, so anything that
    // depends on a delay happens at a chosen moment and not by the speed of the machine.
    int64_t now_ms = 1'000'000;
    std::unique_ptr<Server> server;
    LoginServer() {
        log_set_level(LogLevel::Warning);
        ServerConfig c;
        // Port 0 lets the system pick a free port, so tests can run side by side. The ports really
        // in use are read back through http_port() and game_port().
        c.http_port = 0;
        c.game_port = 0;
        c.data_dir = (dir.path / "data").string();
        c.demo_account = "demo";
        c.demo_password = "demo-pass";
        server = std::make_unique<Server>(c);
        // Installed before start(), so no part of the run is timed by another clock. The lambda
        // reads now_ms through this, so the fixture must stay where it was built.
        server->set_clock([this] { return now_ms; });
        std::string error;
        // EXPECT and not ASSERT: the fatal form returns from the function and does not compile in
        // a constructor.
        EXPECT_TRUE(server->start(error)) << error;
    }
    ~LoginServer() { server->shutdown(); }
    // The running server's own store. Tests write to it directly to prepare accounts and bans, and
    // read it to check what a client or a command has caused.
    Store& store() { return server->store(); }
    // One turn of the server on the calling thread. The game side makes progress only here, so a
    // client that waits for an answer has to keep calling it.
    void step() { server->step(2); }
};

// A raw game client: frames what the server sends with the wire description's framing.
struct WireClient {
    LoginServer& s;
    int fd = -1;
    // Bytes received and not yet taken. It may hold part of a packet or several packets, since TCP
    // keeps no packet borders.
    Bytes in;
    // Set once the server's end is gone. Packets that arrived before that may still be waiting in
    // the buffer.
    bool closed = false;
    explicit WireClient(LoginServer& server, const char* from = "127.0.0.1") : s(server) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(s.server->game_port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ~WireClient() { close(fd); }
    void send(const Bytes& packet) {
        // MSG_NOSIGNAL turns a write to a connection the server has ended into a failed
        // expectation. Without it, SIGPIPE would kill the whole test program.
        EXPECT_EQ(::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL), ssize_t(packet.size()));
    }
    void receive() {
        uint8_t b[65536];
        for (;;) {
            // Must not block: the server runs on this same thread, so a waiting recv would stop
            // the very code that is to send the data.
            ssize_t n = recv(fd, b, sizeof b, MSG_DONTWAIT);
            if (n > 0) in.insert(in.end(), b, b + n);
            // 0 is an orderly close and ECONNRESET an abrupt one; both count as the server ending
            // the connection. Other errors, such as EAGAIN when nothing is there yet, only end
            // this round of reading.
            if (n == 0 || (n < 0 && errno == ECONNRESET)) closed = true;
            if (n <= 0) return;
        }
    }
    std::optional<Bytes> take() {
        s_wire_frame f = wire_frame(in);
        // Anything but a complete frame leaves the buffer untouched, so a packet that came in
        // halves is framed again once more bytes are in.
        if (f.result != WIRE_FRAME_COMPLETE) return std::nullopt;
        Bytes p(in.begin(), in.begin() + f.total);
        in.erase(in.begin(), in.begin() + f.total);
        return p;
    }
    // The next packet, stepping the server meanwhile; nothing when the connection ends first or
    // `steps` pass without one.
    std::optional<Bytes> next(int steps = 3000) {
        for (int i = 0; i < steps; ++i) {
            // Buffered packets come before the closed flag. A refusal and the close that follows
            // it may arrive in the same receive(), and the refusal must still reach the test.
            if (auto p = take()) return p;
            if (closed) return std::nullopt;
            s.step();
            receive();
        }
        // The last turn of the loop may have brought a packet that no further turn would look at.
        return take();
    }
    // Whether the server ends the connection (after any packets, which are dropped).
    bool ends() {
        // next() gives nothing either when the connection is closed or when its steps run out.
        // Both stop the loop, and the flag returned below tells them apart, so a server that
        // merely stays silent yields false.
        while (!closed && next())
            ;
        return closed;
    }
    // The handshake; true when the server asks for the credentials.
    bool handshake(uint16_t version = LOGIN_PROTOCOL_VERSION, bool right_answer = true) {
        // The server speaks first: its challenge comes without any request.
        std::optional<Bytes> challenge = next();
        if (!challenge ||
            PacketReader(challenge->data(), uint32_t(challenge->size())).id() != PACKET_CHALLENGE)
            return false;
        // The text starts at byte 6, where the fields of the packets used here begin, and runs to
        // the end of the packet.
        std::string text(challenge->begin() + 6, challenge->end());
        EXPECT_GE(text.size(), 1u);
        EXPECT_LE(text.size(), LOGIN_CHALLENGE_MAX);
        std::string answered = text;
        // Swaps the first character for one that is sure to differ: 'A' becomes 'B' and anything
        // else becomes 'A'. The length stays the same, so only the content of the answer is wrong.
        if (!right_answer) answered[0] = answered[0] == 'A' ? 'B' : 'A';
        std::string answer = wire_scramble(answered, wire_default_key());
        // The answer starts at byte 6. The packet is brought to 16 bytes first, so the version
        // lands at its fixed offset 16 whatever the length of the text.
        send(PacketWriter(PACKET_CHALLENGE_ANSWER).text(6, answer).size(16).u16(16, version).finish());
        std::optional<Bytes> reply = next();
        // False covers both a connection that ended without a reply and a reply of another kind.
        // In the second case the packet has been consumed, so a test that wants to inspect it must
        // do the exchange by hand.
        return reply &&
               PacketReader(reply->data(), uint32_t(reply->size())).id() == PACKET_CREDENTIALS_REQUEST;
    }
    void send_login(const std::string& identifier, const std::string& password) {
        // Two fields of 32 bytes: the identifier from 6 to 37, the password from 38 to 69, which
        // gives the total of 70.
        send(PacketWriter(PACKET_LOGIN).text(6, identifier).text(38, password).size(70).finish());
    }
    // Handshake and login; the server's answer.
    std::optional<Bytes> login(const std::string& identifier, const std::string& password) {
        if (!handshake()) return std::nullopt;
        send_login(identifier, password);
        return next();
    }
    // Sends a bare packet, or one with a slot in byte 6, and returns whatever packet comes next
    // without checking its id. Slots count from 1 here. Nothing comes back if the server ends the
    // connection instead.
    std::optional<Bytes> request(uint16_t id, std::optional<uint8_t> slot = std::nullopt) {
        PacketWriter p(id);
        if (slot) p.u8(6, *slot);
        send(p.finish());
        return next();
    }
};

// Offsets given to the reader count from the start of the packet, header included, and so does
// length().
PacketReader read(const Bytes& p) {
    return PacketReader(p.data(), uint32_t(p.size()));
}

// A missing packet counts as not accepted, so the result of login() or next() can be passed
// straight in.
bool accepted(const std::optional<Bytes>& p) {
    return p && read(*p).id() == PACKET_LOGIN_ACCEPTED;
}

// [SECTION] login and characters

TEST(ServerLogin, DemoLogsInListsAvatarsAndChooses) {
    LoginServer s;
    WireClient c(s);
    ASSERT_TRUE(accepted(c.login("DEMO", "demo-pass"))); // identifiers ignore letter case
    std::optional<Bytes> list = c.request(PACKET_CHARACTER_LIST);
    ASSERT_TRUE(list);
    PacketReader l = read(*list);
    ASSERT_EQ(l.id(), PACKET_CHARACTER_LIST);
    // Byte 6 holds the number of characters and the entries follow from byte 7, each
    // LOGIN_CHARACTER_ENTRY bytes long.
    ASSERT_EQ(l.u8(6), 2);
    EXPECT_EQ(l.length(), 7u + 2 * LOGIN_CHARACTER_ENTRY);
    for (uint32_t i = 0; i < 2; ++i) {
        uint32_t e = 7 + LOGIN_CHARACTER_ENTRY * i;
        // The name opens the entry and is the link to the stored character, against which the rest
        // is compared.
        std::optional<CharacterInfo> stored = s.store().find_character(l.text(e, 32));
        ASSERT_TRUE(stored) << l.text(e, 32);
        // The store counts slots from 0, while requests and answers on the wire count from 1;
        // hence the i + 1 in the avatar request below.
        EXPECT_EQ(stored->slot, i);
        EXPECT_EQ(l.u8(e + 32), 0);      // not banned
        EXPECT_EQ(l.u8(e + 38), 1);      // level
        EXPECT_EQ(l.u32(e + 41), 1500u); // money
        EXPECT_EQ(s.store().cards(stored->id).size(), 10u);
        EXPECT_FALSE(s.store().skills(stored->id).empty());
        EXPECT_FALSE(s.store().items(stored->id).empty());
        uint32_t number = l.u32(e + 56);
        std::string key = l.text(e + 60, 32);
        EXPECT_NE(number, 0u);
        EXPECT_EQ(key.size(), 32u);
        // The avatar: same number and key, data that unpacks to a 128 x 128 image block.
        std::optional<Bytes> avatar = c.request(PACKET_CHARACTER_AVATAR, uint8_t(i + 1));
        ASSERT_TRUE(avatar);
        PacketReader a = read(*avatar);
        ASSERT_EQ(a.id(), PACKET_CHARACTER_AVATAR);
        EXPECT_EQ(a.u8(6), i + 1);
        // Non-zero announces that a picture follows; the empty slot below gets 0 here.
        ASSERT_NE(a.u8(7), 0);
        EXPECT_EQ(a.u32(8), number);
        EXPECT_EQ(a.text(16, 32), key);
        // The key takes bytes 16 to 47, so the compressed data starts at 48. Its size is at byte
        // 12, and the two must add up to the whole packet.
        ASSERT_EQ(a.length(), 48 + a.u32(12));
        Bytes block(AVATAR_BLOCK_SIZE);
        ASSERT_EQ(packager_decompress(avatar->data() + 48, a.u32(12), block.data(), AVATAR_BLOCK_SIZE), 0);
        // Width and height are little-endian: bytes 128 and 0 give 128 + 0 * 256 = 128.
        EXPECT_EQ(block[0] | block[1] << 8, 128);
        EXPECT_EQ(block[4] | block[5] << 8, 128);
    }
    // The empty third slot: the answer says no data follows.
    std::optional<Bytes> empty = c.request(PACKET_CHARACTER_AVATAR, 3);
    ASSERT_TRUE(empty);
    EXPECT_EQ(read(*empty).u8(7), 0);
    // The answer repeats the chosen slot when the choice is accepted; a refused choice carries 0
    // in the same byte.
    std::optional<Bytes> choice = c.request(PACKET_CHARACTER_CHOICE, 2);
    ASSERT_TRUE(choice);
    EXPECT_EQ(read(*choice).id(), PACKET_CHARACTER_CHOICE);
    EXPECT_EQ(read(*choice).u8(6), 2);
}

// A data folder made before characters existed holds the demo account alone: opening it gives the
// account its two characters, once.
TEST(ServerLogin, DemoAccountOfAnOlderFolderGetsItsCharacters) {
    // No server runs here: server_open_store() is called directly on a folder prepared by hand.
    TempDir dir;
    ServerConfig c;
    c.data_dir = (dir.path / "data").string();
    c.demo_account = "demo";
    c.demo_password = "demo-pass";
    std::string error;
    {
        // The inner block closes this store before the same database file is opened again below.
        SqliteStore old;
        fs::create_directories(c.data_dir);
        // The file must carry the name server_open_store() looks for in the folder. Under another
        // name the prepared account would not be found, and the test would only cover a new
        // folder.
        ASSERT_TRUE(old.open((fs::path(c.data_dir) / "velmora.db").string(), error)) << error;
        ASSERT_TRUE(old.create_account("demo", "demo-pass"));
    }
    // The first round adds the characters to the existing account. The second opens the same
    // folder again and must still find two, not four or an error about taken names.
    for (int round = 0; round < 2; ++round) {
        SqliteStore store;
        ASSERT_TRUE(server_open_store(c, store, error)) << error;
        std::optional<AccountInfo> demo = store.find_account("demo");
        ASSERT_TRUE(demo);
        std::vector<CharacterInfo> all = store.characters(demo->id);
        ASSERT_EQ(all.size(), 2u) << "round " << round;
        EXPECT_EQ(all[0].name, "Aldric");
        EXPECT_EQ(all[1].name, "Maelis");
    }
}

TEST(ServerLogin, HandshakeFaultsEndTheConnection) {
    struct s_case {
        const char* what;
        uint16_t version;
        bool right_answer;
        bool version_refused;
    };
    const s_case cases[] = {
        {"wrong scrambled answer", LOGIN_PROTOCOL_VERSION, false, false},
        {"protocol version 2", 2, true, true},
        {"protocol version 0", 0, true, true},
    };
    LoginServer s;
    for (const s_case& k : cases) {
        // A new connection for each case, since the one before has been ended by the server.
        WireClient c(s);
        EXPECT_FALSE(c.handshake(k.version, k.right_answer)) << k.what;
        // handshake() took the reply; a version refusal is what it was.
        EXPECT_TRUE(c.ends()) << k.what;
    }
    // The same version fault, done by hand because handshake() hides the reply it took.
    WireClient refused(s);
    ASSERT_TRUE(refused.next()); // the challenge
    // No answer text is written, only the version. The expected reply is still the version
    // refusal, so the server has to judge the version before the answer.
    refused.send(PacketWriter(PACKET_CHALLENGE_ANSWER).size(16).u16(16, 2).finish());
    std::optional<Bytes> reply = refused.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(read(*reply).id(), PACKET_VERSION_REFUSED);
    EXPECT_TRUE(refused.ends());
}

TEST(ServerLogin, PacketsOutOfTurnEndTheConnection) {
    // The order of the values matters: the comparisons with >= below build each stage on top of
    // the earlier ones.
    enum e_stage { CHALLENGED, CREDENTIALS, LOGGED_IN, LISTED, CHOSEN };
    struct s_case {
        const char* what;
        e_stage stage;
        uint16_t id;
        int slot; // -1: no field
    };
    const s_case cases[] = {
        {"login before the answer", CHALLENGED, PACKET_LOGIN, -1},
        {"character list before the answer", CHALLENGED, PACKET_CHARACTER_LIST, -1},
        {"a second answer", CREDENTIALS, PACKET_CHALLENGE_ANSWER, -1},
        {"character list before the login", CREDENTIALS, PACKET_CHARACTER_LIST, -1},
        {"choice before the login", CREDENTIALS, PACKET_CHARACTER_CHOICE, 1},
        {"choice before the list", LOGGED_IN, PACKET_CHARACTER_CHOICE, 1},
        {"avatar before the list", LOGGED_IN, PACKET_CHARACTER_AVATAR, 1},
        {"a second login", LOGGED_IN, PACKET_LOGIN, -1},
        {"choice of an empty slot", LISTED, PACKET_CHARACTER_CHOICE, 3},
        {"choice of slot 0", LISTED, PACKET_CHARACTER_CHOICE, 0},
        {"a second choice", CHOSEN, PACKET_CHARACTER_CHOICE, 1},
    };
    LoginServer s;
    for (const s_case& k : cases) {
        // The cases share one server and one account. The demo account is free for the next case
        // because the previous connection was seen to end; otherwise the login would be refused as
        // already connected.
        WireClient c(s);
        if (k.stage == CHALLENGED)
            ASSERT_TRUE(c.next()) << k.what;
        else if (k.stage == CREDENTIALS)
            ASSERT_TRUE(c.handshake()) << k.what;
        else
            ASSERT_TRUE(accepted(c.login("demo", "demo-pass"))) << k.what;
        if (k.stage >= LISTED) {
            // The list must be asked for before an avatar or a choice is allowed, so the later
            // stages go through it too.
            ASSERT_TRUE(c.request(PACKET_CHARACTER_LIST)) << k.what;
        }
        if (k.stage >= CHOSEN) {
            ASSERT_TRUE(c.request(PACKET_CHARACTER_CHOICE, 1)) << k.what;
        }
        PacketWriter p(k.id);
        if (k.slot >= 0) p.u8(6, uint8_t(k.slot));
        // The credentials are right and the packet complete, so a login that ends the connection
        // does so because of its moment and not its content.
        if (k.id == PACKET_LOGIN) p.text(6, "demo").text(38, "demo-pass").size(70);
        c.send(p.finish());
        EXPECT_TRUE(c.ends()) << k.what;
    }
}

TEST(ServerLogin, RefusalsGiveTheirCodeAndReason) {
    LoginServer s;
    ASSERT_TRUE(s.store().create_account("bob", "bob-pass"));
    ASSERT_EQ(s.store().set_account_ban("bob", true, "Triche au jeu"), StoreResult::Done);
    // It must outlive the loop below: the case with the right demo password expects "connected"
    // only while this session lasts.
    WireClient holder(s); // keeps the demo account connected
    ASSERT_TRUE(accepted(holder.login("demo", "demo-pass")));
    struct s_case {
        const char* identifier;
        const char* password;
        uint8_t code;
        const char* reason;
    };
    // The order of the server's checks shows here: a wrong password is reported as such even when
    // the account is connected or banned. The clock stands still and the cases share one address,
    // so wrong passwords beyond the free failures would be held back instead of answered.
    const s_case cases[] = {
        {"nobody", "whatever", LOGIN_REFUSED_NO_ACCOUNT, ""},
        {"demo", "demo-pas", LOGIN_REFUSED_PASSWORD, ""},
        {"demo", "demo-pass", LOGIN_REFUSED_CONNECTED, ""},
        {"bob", "bob-pass", LOGIN_REFUSED_BANNED, "Triche au jeu"},
        {"bob", "wrong", LOGIN_REFUSED_PASSWORD, ""}, // the ban reason only for the right password
    };
    for (const s_case& k : cases) {
        WireClient c(s);
        std::optional<Bytes> reply = c.login(k.identifier, k.password);
        ASSERT_TRUE(reply) << k.identifier;
        PacketReader r = read(*reply);
        EXPECT_EQ(r.id(), PACKET_LOGIN_REFUSED) << k.identifier;
        EXPECT_EQ(r.u8(6), k.code) << k.identifier;
        if (k.code == LOGIN_REFUSED_BANNED) {
            // The reason fills the rest of the packet after the code in byte 6, so its length is
            // the packet's length minus 7.
            EXPECT_EQ(r.text(7, r.length() - 7), k.reason);
        }
        EXPECT_TRUE(c.ends()) << k.identifier;
    }
    // Once the first session is gone, the account logs in again.
    close(holder.fd);
    // The destructor closes fd again. With -1 that does nothing; with the old number it could
    // close a later socket that was given the same descriptor.
    holder.fd = -1;
    // Closing the client's end is not enough: the server must take its turns to notice it. The
    // bound keeps a server that never does from hanging the test.
    for (int i = 0; i < 3000 && s.server->transport().client_count() > 0; ++i)
        s.step();
    WireClient again(s);
    EXPECT_TRUE(accepted(again.login("demo", "demo-pass")));
    // A banned host is refused at the door.
    ASSERT_EQ(s.store().set_host_ban("127.0.0.2", true), StoreResult::Done);
    WireClient banned(s, "127.0.0.2");
    // Read without a handshake, since the refusal takes the place of the challenge.
    std::optional<Bytes> door = banned.next();
    ASSERT_TRUE(door);
    EXPECT_EQ(read(*door).id(), PACKET_CONNECTION_REFUSED);
    EXPECT_EQ(read(*door).text(6, 3), "BAN");
    EXPECT_TRUE(banned.ends());
}

TEST(ServerLogin, BannedCharacterGivesItsReasonAndLeavesTheChoiceOpen) {
    LoginServer s;
    // Maelis is the demo account's second character, so slot 2 in a choice.
    ASSERT_EQ(s.store().set_character_ban("Maelis", true, "Langage"), StoreResult::Done);
    WireClient c(s);
    ASSERT_TRUE(accepted(c.login("demo", "demo-pass")));
    std::optional<Bytes> list = c.request(PACKET_CHARACTER_LIST);
    ASSERT_TRUE(list);
    // Skips the count and the first entry: 7 + LOGIN_CHARACTER_ENTRY is where the second character
    // begins, and its flag lies 32 bytes further, after the name.
    EXPECT_EQ(read(*list).u8(7 + LOGIN_CHARACTER_ENTRY + 32), 1); // the banned flag of slot 1
    std::optional<Bytes> refused = c.request(PACKET_CHARACTER_CHOICE, 2);
    ASSERT_TRUE(refused);
    PacketReader r = read(*refused);
    // 0 marks the refusal, and the reason follows from byte 7 to the end.
    EXPECT_EQ(r.u8(6), 0);
    EXPECT_EQ(r.text(7, r.length() - 7), "Langage");
    // The refused choice has not used up the turn: another slot can be chosen on the same
    // connection.
    std::optional<Bytes> chosen = c.request(PACKET_CHARACTER_CHOICE, 1);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(read(*chosen).u8(6), 1);
}

TEST(ServerLogin, AvatarKeyChangesWithThePicture) {
    LoginServer s;
    std::optional<CharacterInfo> before = s.store().find_character("Aldric");
    ASSERT_TRUE(before);
    Bytes picture = avatar_compress(avatar_demo_block(3));
    std::optional<Avatar> after = s.store().set_avatar(before->id, picture);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->number, before->avatar_number); // the cache file keeps its name...
    EXPECT_NE(after->key, before->avatar_key);       // ...and is fetched again
    WireClient c(s);
    ASSERT_TRUE(accepted(c.login("demo", "demo-pass")));
    std::optional<Bytes> list = c.request(PACKET_CHARACTER_LIST);
    ASSERT_TRUE(list);
    EXPECT_EQ(read(*list).text(7 + 60, 32), after->key);
    std::optional<Bytes> avatar = c.request(PACKET_CHARACTER_AVATAR, 1);
    ASSERT_TRUE(avatar);
    EXPECT_EQ(read(*avatar).text(16, 32), after->key);
    // From byte 48 on, the packet carries the stored compressed picture byte for byte.
    EXPECT_EQ(Bytes(avatar->begin() + 48, avatar->end()), picture);
}

// [SECTION] the slowdown of repeated failures

TEST(ServerLogin, RepeatedFailuresAreAnsweredLaterWithoutHoldingOthers) {
    LoginServer s;
    ASSERT_TRUE(s.store().create_account("carol", "carol-pass"));
    ThrottlePolicy policy; // the server's
    // The free failures are answered at once (the clock does not move).
    for (uint32_t i = 0; i <= policy.free_failures; ++i) {
        // A new connection each time, so the count can only be kept by address and account, not by
        // connection.
        WireClient attacker(s, "127.0.0.2");
        std::optional<Bytes> reply = attacker.login("demo", "guess" + std::to_string(i));
        ASSERT_TRUE(reply) << i;
        EXPECT_EQ(read(*reply).u8(6), LOGIN_REFUSED_PASSWORD);
    }
    // The next one waits, even with the right password.
    WireClient attacker(s, "127.0.0.2");
    ASSERT_TRUE(attacker.handshake());
    attacker.send_login("demo", "demo-pass");
    // Silence alone could also mean a closed connection; the count of parked logins on the next
    // line shows that the attempt is being held.
    EXPECT_FALSE(attacker.next(200));
    EXPECT_EQ(s.server->login().parked(), 1u);
    // The same account from another address waits too.
    WireClient other_address(s, "127.0.0.3");
    ASSERT_TRUE(other_address.handshake());
    other_address.send_login("DEMO", "guess");
    EXPECT_FALSE(other_address.next(200));
    // Another player, meanwhile, logs in at once.
    WireClient player(s);
    EXPECT_TRUE(accepted(player.login("carol", "carol-pass")));
    // When the wait is over, the parked attempts are answered.
    s.now_ms += policy.first_delay_ms;
    EXPECT_TRUE(accepted(attacker.next()));
    std::optional<Bytes> late = other_address.next();
    ASSERT_TRUE(late);
    // The first held client has just logged in to this account, yet the answer is about the
    // password, which is judged before the connected state.
    EXPECT_EQ(read(*late).u8(6), LOGIN_REFUSED_PASSWORD);
    EXPECT_EQ(s.server->login().parked(), 0u);
}

TEST(ServerLogin, PlayerLeavingWhileThePasswordIsCheckedIsForgotten) {
    LoginServer s;
    {
        WireClient leaver(s);
        ASSERT_TRUE(leaver.handshake());
        leaver.send_login("demo", "demo-pass");
    } // closed before or while the password is checked, on a worker thread
    for (int i = 0; i < 3000 && (s.server->login().checking() || s.server->transport().client_count()); ++i)
        s.step();
    EXPECT_EQ(s.server->login().checking(), 0u);
    EXPECT_EQ(s.server->transport().client_count(), 0u);
    // The verdict that came back for nobody left no trace: the account logs in again.
    WireClient again(s);
    EXPECT_TRUE(accepted(again.login("demo", "demo-pass")));
}

TEST(ServerLogin, SlowdownDoublesAndForgets) {
    ThrottlePolicy p;
    // Tested alone, without a server: the time is passed to each call, so no clock is needed.
    LoginThrottle t(p);
    int64_t now = 0;
    for (uint32_t i = 0; i < p.free_failures; ++i)
        t.failed("a", "acc", now);
    // Using up the free failures costs nothing yet; the failure after them sets the first delay.
    EXPECT_EQ(t.wait_ms("a", "x", now), 0);
    t.failed("a", "acc", now);
    EXPECT_EQ(t.wait_ms("a", "other", now), p.first_delay_ms); // by address
    EXPECT_EQ(t.wait_ms("b", "ACC", now), p.first_delay_ms);   // by account, any case
    EXPECT_EQ(t.wait_ms("b", "other", now), 0);                // neither
    t.failed("a", "acc", now);
    // The address and the account have the same count here, one failure past the first delay, so
    // the wait is that delay doubled once.
    EXPECT_EQ(t.wait_ms("a", "acc", now), 2 * p.first_delay_ms);
    // Far more doublings than needed to reach the limit, so the wait must stop at max_delay_ms and
    // not overflow.
    for (int i = 0; i < 40; ++i)
        t.failed("a", "acc", now);
    EXPECT_EQ(t.wait_ms("a", "acc", now), p.max_delay_ms);
    // A success clears the account only. If it cleared the address as well, one valid account
    // would be enough to reset the count between guesses at others.
    t.succeeded("acc");
    EXPECT_EQ(t.wait_ms("b", "acc", now), 0);            // the account's count went
    EXPECT_EQ(t.wait_ms("a", "x", now), p.max_delay_ms); // the address keeps its own
    // The last failure was at 0, so its age is exactly forget_ms, which is already old enough to
    // be dropped.
    t.forget_old(now + p.forget_ms);
    EXPECT_EQ(t.tracked(), 0u);
}

// [SECTION] admin commands, on the data folder of a running server

struct CommandResult {
    // The program's exit code, or -1 when it did not exit by itself, for example when a signal
    // ended it.
    int status;
    std::string out, err;
};

// Reads in binary so that bytes are compared as written. A file that cannot be opened gives an
// empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the server program once through the shell and waits for it. The input and both outputs go
// through files in work that each call overwrites, so calls sharing a folder must follow one
// another.
CommandResult run_admin(const fs::path& work, const std::string& data, const std::vector<std::string>& words,
                        const std::string& input) {
    // The temporary stream is closed at the end of this statement, so the input is complete before
    // the command starts. An empty input gives the program an end of file at once instead of
    // leaving it waiting for a terminal.
    std::ofstream(work / "stdin.txt", std::ios::binary) << input;
    // Each word is put in single quotes to keep spaces and accents intact, so no word or path may
    // itself contain a single quote.
    std::string command = std::string(VLM_SERVER_PROGRAM) + " --data '" + data + "'";
    for (const std::string& w : words)
        command += " '" + w + "'";
    command += " <'" + (work / "stdin.txt").string() + "' >'" + (work / "out.txt").string() + "' 2>'" +
               (work / "err.txt").string() + "'";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(work / "out.txt"), slurp(work / "err.txt")};
}

TEST(ServerAdmin, CommandsActOnTheRunningServersData) {
    // Stays up for the whole test: the commands run in another process on its folder, and their
    // effects are read through the store of this one.
    LoginServer s;
    const std::string data = (s.dir.path / "data").string();
    {
        // Starts as all zeroes, so setting every third byte from the first leaves pure red: 255,
        // 0, 0 for each pixel.
        std::vector<uint8_t> rgb(200 * 100 * 3);
        for (size_t i = 0; i < rgb.size(); i += 3)
            rgb[i] = 255; // red
        ASSERT_NE(stbi_write_png((s.dir.path / "red.png").c_str(), 200, 100, 3, rgb.data(), 200 * 3), 0);
        // The name says PNG and the content does not, so the refusal has to come from reading the
        // data and not the extension.
        std::ofstream(s.dir.path / "notapicture.png") << "GIF89a...";
    }
    // A hex escape swallows every hex digit that follows. These end in time because 'p' is not
    // one; a name with a letter from a to f after the accent would need its literal split.
    const std::string hero = "Z\xc3\xa9phyr", hero_game = "Z\xe9phyr"; // typed in UTF-8, kept in Windows-1252
    Store& st = s.store();
    // The cases run in order on the same data and build on one another: zoe is created by the
    // first, and hero belongs to her. Moving or removing one can break those after it.
    struct s_case {
        std::vector<std::string> words;
        std::string input;
        int status;
        std::string says; // on stdout when 0, on stderr otherwise
        std::function<bool()> effect;
    };
    // Status 0 is done, 1 a request refused for its content, 2 a badly formed command. A password
    // given as a word is a usage error, as it is expected on standard input. A refused case also
    // checks that nothing changed: after the attempt to add ZOE, zoe's first password still works.
    const std::vector<s_case> cases = {
        {{"account", "add", "zoe"},
         "zoe-pass\n",
         0,
         "added",
         [&] { return st.check_password("zoe", "zoe-pass") > 0; }},
        {{"account", "add", "zed", "zed-pass"}, "", 2, "usage", [&] { return !st.find_account("zed"); }},
        {{"account", "add", "ZOE"},
         "other\n",
         1,
         "taken",
         [&] { return st.check_password("zoe", "zoe-pass") > 0; }},
        {{"account", "add", "zq"}, "zq-pass\n", 1, "3", [&] { return !st.find_account("zq"); }},
        {{"account", "add", "zia"}, "", 1, "standard input", [&] { return !st.find_account("zia"); }},
        {{"character", "add", "zoe", hero},
         "",
         0,
         "added",
         [&] {
             // Looked up under the Windows-1252 spelling, which proves that the name was converted
             // on its way in from the command line.
             auto c = st.find_character(hero_game);
             return c && c->account_id == st.find_account("zoe")->id;
         }},
        {{"character", "add", "nobody", "Xyzzy"},
         "",
         1,
         "no such account",
         [&] { return !st.find_character("Xyzzy"); }},
        {{"character", "add", "demo", "Aldric"},
         "",
         1,
         "taken",
         [&] { return st.characters(st.find_account("demo")->id).size() == 2; }},
        {{"character", "ban", hero, "triche", "au", "jeu"},
         "",
         0,
         "banned",
         [&] {
             auto c = st.find_character(hero_game);
             // The reason was typed as three separate words and is stored as one text, joined by
             // spaces.
             return c->banned && c->ban_reason == "triche au jeu";
         }},
        {{"character", "unban", hero},
         "",
         0,
         "unbanned",
         [&] { return !st.find_character(hero_game)->banned; }},
        {{"character", "ban", "Nobody", "x"}, "", 1, "no such character", [] { return true; }},
        {{"account", "ban", "zoe", "spam"},
         "",
         0,
         "banned",
         [&] {
             auto a = st.find_account("zoe");
             return a->banned && a->ban_reason == "spam";
         }},
        {{"account", "unban", "zoe"}, "", 0, "unbanned", [&] { return !st.find_account("zoe")->banned; }},
        {{"account", "ban", "zoe"}, "", 2, "usage", [&] { return !st.find_account("zoe")->banned; }},
        {{"host", "ban", "10.0.0.7"}, "", 0, "banned", [&] { return st.host_banned("10.0.0.7"); }},
        {{"host", "ban", "example.org"}, "", 1, "numeric", [] { return true; }},
        {{"host", "unban", "10.0.0.7"}, "", 0, "unbanned", [&] { return !st.host_banned("10.0.0.7"); }},
        {{"avatar", "set", hero, (s.dir.path / "red.png").string()},
         "",
         0,
         "set",
         [&] {
             auto c = st.find_character(hero_game);
             // An avatar number of 0 means the character has none, so the store is only asked when
             // there is one.
             auto a = c && c->avatar_number ? st.avatar(c->avatar_number) : std::nullopt;
             Bytes block(AVATAR_BLOCK_SIZE);
             if (!a || packager_decompress(a->data.data(), uint32_t(a->data.size()), block.data(),
                                           AVATAR_BLOCK_SIZE) != 0)
                 return false;
             // The pixel at row 50, column 50, after the 8 bytes of header: 8 + 4 * (50 * 128 +
             // 50) = 25808. Red in this byte order reads 0, 0, 255, 255.
             const uint8_t* centre = block.data() + 8 + 4 * (50 * 128 + 50); // B, G, R, A
             return centre[0] == 0 && centre[1] == 0 && centre[2] == 255 && centre[3] == 255;
         }},
        {{"avatar", "set", hero, (s.dir.path / "notapicture.png").string()},
         "",
         1,
         "not a PNG or JPEG",
         [] { return true; }},
        {{"account", "list"}, "", 0, "zoe\tcharacters: " + hero, [] { return true; }},
        {{"account", "frobnicate"}, "", 2, "unknown command", [] { return true; }},
    };
    for (const s_case& k : cases) {
        std::string line;
        for (const std::string& w : k.words)
            line += w + " ";
        CommandResult r = run_admin(s.dir.path, data, k.words, k.input);
        EXPECT_EQ(r.status, k.status) << line << r.err;
        // Success speaks on stdout and failure on stderr, so text on the wrong stream fails the
        // case.
        EXPECT_NE((k.status == 0 ? r.out : r.err).find(k.says), std::string::npos) << line << r.out << r.err;
        EXPECT_TRUE(k.effect()) << line;
        // A password never comes back on the screen.
        EXPECT_EQ((r.out + r.err).find("-pass"), std::string::npos) << line;
    }
    // The running server sees the new account at once.
    WireClient c(s);
    EXPECT_TRUE(accepted(c.login("zoe", "zoe-pass")));
}

// [SECTION] the web site

TEST(ServerSite, AccountPageValidatesAndTheAccountLogsIn) {
    LoginServer s;
    // The calls of this client block, and nobody calls step() meanwhile, so the site has to answer
    // independently of the game loop.
    httplib::Client http("127.0.0.1", s.server->http_port());
    auto form = http.Get("/compte");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);
    EXPECT_NE(form->body.find("name=\"mot_de_passe\""), std::string::npos);
    EXPECT_EQ(form->body.find("<script"), std::string::npos);
    struct s_case {
        const char *identifier, *password, *confirmation, *character;
        const char* message;
        const char* echoed = nullptr; // the form's values come back escaped
    };
    // Lengths are tried just under the minimum of 3, and the taken names in another letter case
    // than the stored ones. The last case fails on the confirmation so that the form comes back
    // with markup in its values.
    const s_case cases[] = {
        {"ab", "secret", "secret", "Hero", "L'identifiant doit comporter de 3 à 31 caractères."},
        {"abc", "zq", "zq", "Hero", "Le mot de passe doit comporter de 3 à 31 caractères."},
        {"abc", "secret", "secreT", "Hero", "Les deux mots de passe ne sont pas identiques."},
        {"abc", "secret", "secret", "He", "Le nom du personnage doit comporter de 3 à 31 caractères."},
        {"abc", "secret", "secret", " Hero", "sans espace au début ni à la fin"},
        {"abc\xe2\x98\x83", "secret", "secret", "Hero", "que le jeu ne sait pas afficher"},
        {"DEMO", "secret", "secret", "Hero", "Cet identifiant est déjà pris."},
        {"abc", "secret", "secret", "aldric", "Ce nom de personnage est déjà pris."},
        {"<b>x</b>", "secret", "autre", "Hero\"><i>", "Les deux mots de passe ne sont pas identiques.",
         "value=\"&lt;b&gt;x&lt;/b&gt;\""},
    };
    for (const s_case& k : cases) {
        httplib::Params params{{"identifiant", k.identifier},
                               {"mot_de_passe", k.password},
                               {"confirmation", k.confirmation},
                               {"personnage", k.character}};
        auto r = http.Post("/compte", params);
        ASSERT_TRUE(r) << k.message;
        EXPECT_EQ(r->status, 400) << k.message;
        // The page holds the message in its escaped form, so the expected text goes through the
        // same function before the search.
        EXPECT_NE(r->body.find(site_escape(k.message)), std::string::npos) << k.message << r->body;
        if (k.echoed) {
            EXPECT_NE(r->body.find(k.echoed), std::string::npos) << r->body;
        }
        EXPECT_EQ(r->body.find("<b>x"), std::string::npos);
        EXPECT_EQ(r->body.find("\"><i>"), std::string::npos);
        // This searches the whole page, so a case's password must be a text that the form does not
        // contain for another reason.
        EXPECT_EQ(r->body.find(k.password), std::string::npos) << "the password is never echoed";
    }
    // Only the demo account exists. The cases where just the character's name was wrong have not
    // left an account without a character behind.
    EXPECT_EQ(s.store().account_count(), 1);
    // The tenth form from this address: nine refused ones came before it. Another case in the
    // table above would use up the allowance and make this one fail.
    auto made = http.Post("/compte", httplib::Params{{"identifiant", "eloise"},
                                                     {"mot_de_passe", "Mot de passe 1"},
                                                     {"confirmation", "Mot de passe 1"},
                                                     {"personnage", "H\xc3\xa9lo\xc3\xafse"}});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->status, 200);
    EXPECT_NE(made->body.find("Vous pouvez vous connecter"), std::string::npos);
    WireClient c(s);
    ASSERT_TRUE(accepted(c.login("eloise", "Mot de passe 1")));
    std::optional<Bytes> list = c.request(PACKET_CHARACTER_LIST);
    ASSERT_TRUE(list);
    EXPECT_EQ(read(*list).u8(6), 1);
    // Seven characters in seven bytes: each accented letter took two bytes in the UTF-8 form and
    // takes one in Windows-1252.
    EXPECT_EQ(read(*list).text(7, 32), "H\xe9lo\xefse");
    // One address may post ten forms per window; the eleventh is refused.
    auto limited = http.Post("/compte", httplib::Params{{"identifiant", "x"}});
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    // A form past the size limit is refused before it is read.
    auto large = http.Post("/compte", std::string(8192, 'x'), "application/x-www-form-urlencoded");
    ASSERT_TRUE(large);
    // The address is already over its allowance, yet the answer is 413 and not 429, so the size is
    // checked before the count of forms.
    EXPECT_EQ(large->status, 413);
}

TEST(ServerSite, HomePageShowsTheNewsEscaped) {
    LoginServer s;
    fs::create_directories(s.dir.path / "data" / "update" / "data");
    // Written after the server has started, so the page cannot rely on news read at startup. Four
    // lines come first, then five for each item: link, title, date, a number and the text, in
    // which | separates lines. The second item has a link that must not be used.
    std::ofstream(s.dir.path / "data" / "update" / "data" / "data.php", std::ios::binary)
        << "0\r\nhttp://x/list\r\nhttp://x/e.jpg\r\nhttp://x/e\r\nhttp://x/n1\r\nOuverture\r\n15/12/"
           "2026\r\n1\r\n"
           "Ligne une|ligne <script>deux</script>\r\njavascript:alert(1)\r\nMise \xe0 "
           "jour\r\n16/12/2026\r\n2\r\n"
           "Texte\r\n";
    httplib::Client http("127.0.0.1", s.server->http_port());
    auto home = http.Get("/");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->status, 200);
    // The bar has become a line break, the markup in the text is escaped, and the byte E0 of the
    // Windows-1252 title comes out as the UTF-8 pair C3 A0.
    for (const char* shown : {"<a href=\"http://x/n1\">Ouverture</a>", "15/12/2026",
                              "Ligne une<br>ligne &lt;script&gt;", "Mise \xc3\xa0 jour", "href=\"/compte\""})
        EXPECT_NE(home->body.find(shown), std::string::npos) << shown;
    EXPECT_EQ(home->body.find("<script"), std::string::npos);
    // The second item's title is still shown, as checked above; only its link is dropped.
    EXPECT_EQ(home->body.find("javascript:"), std::string::npos);
}

} // namespace
