// VLMServer pieces: config and command line, packets, the store, update tree paths, and the whole
// server on loopback (infos file, update files, demo account, log without secrets).
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/wire/infos.h"
#include "config.h"
#include "log.h"
#include "net/packet.h"
#include "server.h"
#include "store/sqlite_store.h"
#include "web/web.h"

namespace fs = std::filesystem;
using namespace vlm;

namespace {

// A scratch folder that lives as long as the object. Declare it before the server or store that
// uses its files, so that it is destroyed after them. Don't copy it: the copy's destructor would
// delete the folder under the original.
struct TempDir {
    fs::path path;
    TempDir() {
        // The process id keeps parallel test processes apart, the counter keeps the folders of one
        // process apart.
        static int n = 0;
        path = fs::temp_directory_path() /
               ("vlm_server_" + std::to_string(getpid()) + "_" + std::to_string(n++));
        // Process ids are reused, so a run that was killed may have left a folder of the same name
        // with old files in it.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    void write(const std::string& name, const std::string& text) const {
        // Lets a name carry folders, as "update/data/data.php" does; folders that already exist
        // are no error.
        fs::create_directories((path / name).parent_path());
        // Binary mode keeps "\r\n" and zero bytes as given. The temporary stream closes at the end
        // of the statement, so the file is complete on return.
        std::ofstream(path / name, std::ios::binary) << text;
    }
};

// Gives the bytes unchanged, or an empty string when the file can't be opened.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `dir` is the folder where VLMServer.ini is looked for. `args` is taken by value, so adding the
// program name leaves the caller's case table alone.
ConfigResult parse(std::vector<const char*> args, ServerConfig& c, std::string& error,
                   const std::string& dir = "") {
    args.insert(args.begin(), "VLMServer");
    // There is no null pointer after the last argument, as main's argv would have: the count alone
    // marks the end.
    return config_from_command_line(int(args.size()), args.data(), dir, c, error);
}

TEST(ServerConfig, FileThenCommandLine) {
    TempDir dir;
    dir.write("VLMServer.ini", "; comment\n[http]\nport=9000\n[game]\nport = 9001\npublic_host=example.org\n"
                               "[data]\nfolder=store\n[demo]\naccount=alice\npassword=s3cret\n");
    ServerConfig c;
    std::string error;
    // Covers both spellings of an option: the value as the next argument, and joined with "=".
    ASSERT_EQ(parse({"--game-port", "9100", "--idle-timeout=5"}, c, error, dir.path.string()),
              ConfigResult::Run)
        << error;
    EXPECT_EQ(c.http_port, 9000);
    EXPECT_EQ(c.game_port, 9100);
    EXPECT_EQ(c.public_host, "example.org");
    EXPECT_EQ(c.idle_timeout, 5u);
    // A relative folder in the file counts from the file's own folder, not from the working
    // directory.
    EXPECT_EQ(c.data_dir, (dir.path / "store").string());
    EXPECT_EQ(c.demo_account, "alice");
    EXPECT_EQ(c.demo_password, "s3cret");
    EXPECT_EQ(c.http_host, "127.0.0.1");
    ServerConfig d;
    EXPECT_EQ(d.scramble_key, wire_default_key()); // the key every client is built with
}

TEST(ServerConfig, BadInputIsRefusedWithoutEchoingValues) {
    struct s_case {
        std::vector<const char*> args;
        const char* why;
    };
    // "zq" occurs in the password values and nowhere else, so finding it in a message means that a
    // value was echoed. 70000 is past the largest 16-bit port, 65535. The `why` text
    // "--demo-password" also matches a message that names --demo-password-file.
    const s_case cases[] = {
        {{"--game-port", "70000"}, "--game-port"},
        {{"--http-port", "80a"}, "--http-port"},
        {{"--idle-timeout", "0"}, "--idle-timeout"},
        {{"--scramble-key", "123"}, "--scramble-key"},
        {{"--demo-password", "zq\x01zqw"}, "--demo-password"},
        {{"--demo-password", "zq"}, "--demo-password"},
        {{"--bogus", "1"}, "unknown option"},
        {{"--data"}, "needs a value"},
        {{"--config", "/nonexistent/VLMServer.ini"}, "cannot read"},
    };
    for (const s_case& k : cases) {
        // A fresh config and message for each case, so that nothing left by the previous one can
        // satisfy the checks.
        ServerConfig c;
        std::string error;
        EXPECT_EQ(parse(k.args, c, error), ConfigResult::Error) << k.why;
        EXPECT_NE(error.find(k.why), std::string::npos) << error;
        EXPECT_EQ(error.find("zq"), std::string::npos) << error;
    }
    ServerConfig c;
    std::string error;
    // Help wins even after a valid option has been read.
    EXPECT_EQ(parse({"--game-port", "1", "--help"}, c, error), ConfigResult::Help);
    EXPECT_NE(config_help().find("--demo-password"), std::string::npos);
}

TEST(ServerPackets, ReadsAreBoundedByThePacket) {
    const uint8_t bytes[] = {0x10, 0x00, 3, 0, 0, 0, 'a', 'b', 'c', 'X', 'Y'}; // two bytes of something else
    // The reader is told of 9 of the 11 bytes: 6 of header (id 0x0010 and length 3, both
    // little-endian) and the payload "abc". 'X' and 'Y' must never show up in a result.
    PacketReader p(bytes, 9);
    EXPECT_EQ(p.id(), PACKET_CHALLENGE);
    EXPECT_EQ(p.u32(2), 3u);
    EXPECT_EQ(p.u8(8), 'c');
    EXPECT_EQ(p.u8(9), 0);
    // Byte 8 is inside the packet and byte 9 is not: a read that straddles the end gives 0, not
    // half a value.
    EXPECT_EQ(p.u16(8), 0);
    // In 32 bits 0xFFFFFFFE + 4 wraps round to 2, which would pass a bounds check done by plain
    // addition.
    EXPECT_EQ(p.u32(0xFFFFFFFE), 0u);
    EXPECT_EQ(p.text(6, 10), "abc");
    EXPECT_EQ(p.text(9, 4), "");
    // Unlike text(), which is cut at the packet's end, bytes() returns the length asked for and
    // fills the rest with zeros.
    EXPECT_EQ(p.bytes(7, 4), (std::vector<uint8_t>{'b', 'c', 0, 0}));
    // size(12) pads the packet to 12 bytes with its header, and finish() writes the length without
    // it: 12 - 6 = 6.
    std::vector<uint8_t> built = PacketWriter(PACKET_LOGIN_ACCEPTED).u8(6, 7).text(7, "hi").size(12).finish();
    EXPECT_EQ(built, (std::vector<uint8_t>{0x01, 0x10, 6, 0, 0, 0, 7, 'h', 'i', 0, 0, 0}));
}

TEST(ServerStore, MigratesOnceAndKeepsOnlyHashes) {
    TempDir dir;
    std::string path = (dir.path / "velmora.db").string(), error;
    {
        // The block destroys this store before the file is read raw and opened again below.
        SqliteStore db;
        ASSERT_TRUE(db.open(path, error)) << error;
        EXPECT_TRUE(db.fresh());
        EXPECT_EQ(db.schema_version(), SqliteStore::newest_schema_version());
        ASSERT_TRUE(db.create_account("Demo", "secret123"));
        EXPECT_FALSE(db.create_account("demo", "other")); // identifiers ignore letter case
        // rfind with position 0 tests for a prefix: the stored text must begin with the Argon2id
        // marker.
        EXPECT_EQ(db.password_hash("Demo").rfind("$argon2id$", 0), 0u);
        // A match gives a positive number; a wrong password and an unknown name both give 0.
        EXPECT_GT(db.check_password("DEMO", "secret123"), 0);
        EXPECT_EQ(db.check_password("Demo", "secret124"), 0);
        // Pasted into the SQL text, this name would turn the condition into one that is true for
        // any row; here it is just a name that doesn't exist.
        EXPECT_EQ(db.check_password("x' OR '1'='1", "secret123"), 0);
    }
    EXPECT_EQ(read_all(path).find("secret123"), std::string::npos);
    SqliteStore again;
    ASSERT_TRUE(again.open(path, error));
    EXPECT_FALSE(again.fresh());
    EXPECT_EQ(again.account_count(), 1);
    again.close();
    // A database from a newer server is left alone.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // user_version is an integer SQLite keeps in the database for the application's use; 99 poses
    // as a schema from a later server.
    sqlite3_exec(raw, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    SqliteStore newer;
    EXPECT_FALSE(newer.open(path, error));
    EXPECT_NE(error.find("newer"), std::string::npos);
}

TEST(ServerUpdateTree, OnlyFilesInsideTheTree) {
    TempDir dir;
    dir.write("update/data/data.php", "launch");
    dir.write("update/1.zpk", "patch");
    dir.write("secret.db", "no");
    // One link leads out of the tree and the next one stays inside. The first is refused and the
    // second served, so what counts is where the link ends, not that it is a link.
    fs::create_symlink(dir.path / "secret.db", dir.path / "update" / "link.db");
    fs::create_symlink(dir.path / "update" / "1.zpk", dir.path / "update" / "latest.zpk");
    std::string root = (dir.path / "update").string();
    struct s_case {
        const char* path;
        bool served;
    };
    // secret.db does exist where the climbing paths lead: "data/../../secret.db" goes down to
    // data, up to update, up to the test folder. Their refusal is therefore not just a missing
    // file. A folder such as "data" is refused too.
    const s_case cases[] = {
        {"data/data.php", true},
        {"1.zpk", true},
        {"latest.zpk", true},
        {"../secret.db", false},
        {"data/../../secret.db", false},
        {"/etc/passwd", false},
        {"link.db", false},
        {"data", false},
        {"missing", false},
        {"data\\data.php", false},
        {"", false},
    };
    for (const s_case& k : cases)
        EXPECT_EQ(!update_file_path(root, k.path).empty(), k.served) << k.path;
}

TEST(ServerWhole, PublishesItsAddressAndTheUpdateTree) {
    TempDir dir;
    std::string log_path = (dir.path / "server.log").string();
    // Opened before the server exists, so that the lines written at startup are captured.
    ASSERT_TRUE(log_open_file(log_path));
    ServerConfig c;
    // Port 0 lets the system pick a free port, so tests can run side by side; the real numbers are
    // asked from the server after start().
    c.http_port = 0;
    c.game_port = 0;
    c.data_dir = (dir.path / "data").string();
    c.demo_account = "demo";
    c.demo_password = "pa55word-xyz";
    // The explicit length 19 is needed: without it the string would end at the zero byte, after 13
    // bytes.
    dir.write("data/update/data/data.php", std::string("line1\r\nbanner\0bytes", 19));
    dir.write("data/secret.txt", "no");
    Server server(c);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    EXPECT_EQ(server.store().account_count(), 1);

    // start() is enough for HTTP to answer; run() is not called in this test.
    httplib::Client http("127.0.0.1", server.http_port());
    auto infos = http.Get("/infos.vlm");
    ASSERT_TRUE(infos);
    EXPECT_EQ(infos->status, 200);
    EXPECT_EQ(infos->body, wire_infos_write("127.0.0.1", server.game_port(), c.scramble_key));
    auto launch = http.Get("/update/data/data.php");
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->status, 200);
    EXPECT_EQ(launch->body, std::string("line1\r\nbanner\0bytes", 19));
    // %2e is an encoded dot and %2f an encoded slash, so the climb is tried both plain and
    // encoded.
    for (const char* bad : {"/update/../secret.txt", "/update/%2e%2e/secret.txt", "/update/..%2fsecret.txt",
                            "/update/data/../../velmora.db", "/secret.txt"}) {
        auto r = http.Get(bad);
        // No response at all also counts as a refusal.
        EXPECT_TRUE(!r || r->status == 404 || r->status == 400) << bad;
    }
    server.shutdown();
    log_close_file();
    std::string log = read_all(log_path);
    // Shows that the log really was captured, without which the absence of the password would
    // prove nothing.
    EXPECT_NE(log.find("demo account"), std::string::npos);
    EXPECT_EQ(log.find("pa55word"), std::string::npos);
}

// Waits (bounded) for the server to close `fd`.
bool closed_by_peer(int fd) {
    for (int i = 0; i < 300; ++i) { // up to 30 s
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char b[512];
        ssize_t n = recv(fd, b, sizeof b, 0);
        // A reset counts as closed: the kernel may send one instead of a normal end when the
        // server closes with unread data. Received bytes are dropped and the wait goes on.
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
    }
    return false;
}

// The caller owns the returned socket. connect() succeeds once the kernel has queued the
// connection, which can be before the server accepts it.
int connect_loopback(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
}

TEST(ServerWhole, TakesItsClientLimitsFromTheConfig) {
    TempDir dir;
    ServerConfig c;
    c.http_port = 0;
    c.game_port = 0;
    c.data_dir = (dir.path / "data").string();
    c.max_per_address = 1;
    Server server(c);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    std::atomic<bool> stop{false};
    // run() holds its thread until `stop` is set. Use no ASSERT between here and the join: its
    // early return would destroy a joinable thread, which ends the program.
    std::thread loop([&] { server.run(stop); });
    int first = connect_loopback(server.game_port());
    int second = connect_loopback(server.game_port());
    EXPECT_TRUE(closed_by_peer(second)); // accepted in order: the first holds the address's one place
    char greeting[64];
    ssize_t n = recv(first, greeting, sizeof greeting, MSG_DONTWAIT); // the login challenge, or nothing yet
    EXPECT_TRUE(n > 0 || (n < 0 && errno == EAGAIN));                 // still open
    stop = true;
    // Wait for the loop to end before shutdown(), so that the two never work on the server at
    // once.
    loop.join();
    server.shutdown();
    close(first);
    close(second);
}

TEST(ServerProgram, HelpExplainsTheOptions) {
    FILE* p = popen(VLM_SERVER_PROGRAM " --help", "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buffer[4096];
    size_t n;
    // Read to the end before pclose(), or the program could fail writing to a closed pipe.
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    // pclose() returns the wait status; 0 means a normal exit with code 0.
    EXPECT_EQ(pclose(p), 0);
    for (const char* option :
         {"--config", "--http-port", "--game-port", "--data", "--demo-account", "--demo-password",
          "--idle-timeout", "--max-per-address", "--login-timeout", "--receive-memory", "--http-workers",
          "--http-read-timeout", "/infos.vlm", "/update/"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
}

// A web server on loopback over a small update tree, with `limits`.
struct WebFixture {
    // Declared before `web`, so the folder is removed after the web server is destroyed.
    TempDir dir;
    WebServer web;
    std::vector<int> sockets;
    explicit WebFixture(const WebLimits& limits) {
        dir.write("update/data/data.php", "launch");
        web.set_limits(limits);
        std::string error;
        EXPECT_TRUE(web.start("127.0.0.1", 0, (dir.path / "update").string(), "infos", error)) << error;
    }
    ~WebFixture() {
        // The clients close first, so no half-sent request is still open when the server is told
        // to stop.
        for (int fd : sockets)
            close(fd);
        web.stop();
    }
    // A connection that sends the start of a request and then nothing.
    int stalled() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(web.port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // The blank line that ends the headers never comes, so the server has to keep waiting for
        // more.
        const char start[] = "GET /infos.vlm HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        EXPECT_EQ(write(fd, start, sizeof start - 1), ssize_t(sizeof start - 1));
        // The fixture closes the socket; callers must not.
        sockets.push_back(fd);
        return fd;
    }
};

TEST(ServerWeb, BodiesPastTheLimitAreRefused) {
    WebFixture f{WebLimits{}};
    httplib::Client http("127.0.0.1", f.web.port());
    http.set_read_timeout(30, 0);
    const std::string body(1 << 20, 'x'); // 16 times the limit
    // An unknown path, the infos and a file: the limit holds whichever one the request names.
    for (const char* path : {"/missing", "/infos.vlm", "/update/data/data.php"}) {
        auto r = http.Post(path, body, "application/octet-stream");
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 413) << path;
    }
    // The same kind of request with a one-byte body shows that the size was the reason for the
    // 413.
    auto small = http.Post("/missing", "x", "text/plain");
    ASSERT_TRUE(small);
    EXPECT_NE(small->status, 413);
}

// Patch files are served by range, with a validator, so that an interrupted download continues: If-Range
// with the current validator gets the rest (206), with another one the whole file (200); a start past the
// end gets 416.
TEST(ServerWeb, PatchFilesAreServedByRange) {
    WebFixture f{WebLimits{}};
    std::string bytes(200000, '\0');
    // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern, so byte 0 is 0 and byte 256
    // is 1. A range served from the wrong offset then differs.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    f.dir.write("update/patchs/3.zpk", bytes);
    httplib::Client http("127.0.0.1", f.web.port());
    auto whole = http.Get("/update/patchs/3.zpk");
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, bytes);
    const std::string tag = whole->get_header_value("ETag");
    const std::string modified = whole->get_header_value("Last-Modified");
    ASSERT_FALSE(tag.empty());
    ASSERT_FALSE(modified.empty());

    // Both ends of a range are included: 10-19 is 10 bytes, and the last valid position is 199999,
    // so a start at 200000 can't be met.
    const struct {
        const char* what;
        httplib::Headers headers;
        int status;
        std::string body;
        const char* content_range; // expected Content-Range, "" for none
    } cases[] = {
        {"rest", {{"Range", "bytes=150000-"}}, 206, bytes.substr(150000), "bytes 150000-199999/200000"},
        {"middle", {{"Range", "bytes=10-19"}}, 206, bytes.substr(10, 10), "bytes 10-19/200000"},
        {"same ETag",
         {{"Range", "bytes=150000-"}, {"If-Range", tag}},
         206,
         bytes.substr(150000),
         "bytes 150000-199999/200000"},
        {"same date",
         {{"Range", "bytes=150000-"}, {"If-Range", modified}},
         206,
         bytes.substr(150000),
         "bytes 150000-199999/200000"},
        {"other ETag", {{"Range", "bytes=150000-"}, {"If-Range", "\"other\""}}, 200, bytes, ""},
        {"past the end", {{"Range", "bytes=200000-"}}, 416, "", "bytes */200000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = http.Get("/update/patchs/3.zpk", c.headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        if (c.status != 416) {
            // EXPECT_EQ would print up to 200000 bytes on a failure; this prints the size.
            EXPECT_TRUE(r->body == c.body) << r->body.size();
        }
        // A missing header reads as "", so the empty expectation checks that none was sent.
        EXPECT_EQ(r->get_header_value("Content-Range"), c.content_range);
    }
}

TEST(ServerWeb, StalledRequestsLeaveWorkersForOthers) {
    // Eight connections that stop in the middle of their headers: /infos.vlm is still answered at
    // once (they took every worker when there were eight).
    WebFixture f{WebLimits{}};
    for (int i = 0; i < 8; ++i)
        f.stalled();
    httplib::Client http("127.0.0.1", f.web.port());
    http.set_read_timeout(3, 0); // a bound: the default read timeout is 5 s
    auto r = http.Get("/infos.vlm");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "infos");
}

TEST(ServerWeb, StalledRequestsAreClosedAfterTheReadTimeout) {
    WebLimits limits;
    limits.read_timeout_s = 1;
    limits.keep_alive_s = 1; // the stalled get a 400, then the connection waits this long
    limits.workers = 2;
    WebFixture f(limits);
    // With two workers the third connection may have to wait until one of the others has timed
    // out, so it also shows that workers are freed.
    int fds[3] = {f.stalled(), f.stalled(), f.stalled()}; // one more than the workers
    for (int fd : fds) {
        bool closed = false;
        for (int i = 0; i < 300 && !closed; ++i) { // up to 30 s
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char b[512];
            ssize_t n = recv(fd, b, sizeof b, 0);
            // The 400 arrives first as ordinary data (n > 0); the loop goes on until the
            // connection itself ends.
            closed = n == 0 || (n < 0 && errno == ECONNRESET);
        }
        EXPECT_TRUE(closed);
    }
    // Once the stalled connections are gone, a new client must still get its answer.
    httplib::Client http("127.0.0.1", f.web.port());
    auto r = http.Get("/infos.vlm");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

} // namespace
