// HTTP downloads of common/platform/http against servers started on the loopback interface.
#include "common/platform/http.h"

#include "test_dir.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Fills byte i with the low eight bits of i * 7 + i / 251. The first term alone repeats every 256
// bytes; the second shifts the pattern, so byte 0 is 0 but byte 256 is 1793 & 0xFF = 1, and a
// misplaced 256-byte block does not look like its neighbour.
std::string test_body(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return body;
}

const std::string BODY = test_body(300000);

struct s_progress_call {
    uint64_t length, received;
};

// One web server for the whole suite, on a free port.
struct HttpTest : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so whatever must outlive one test is
    // static, while dir is new each time. The handlers run on the server's threads and reach these
    // members without captures.
    static httplib::Server* server;
    static std::thread* thread;
    static int port;
    static std::string cache_control;
    s_test_dir dir;

    static void SetUpTestSuite() {
        server = new httplib::Server;
        server->Get("/file", [](const httplib::Request& req, httplib::Response& res) {
            cache_control = req.get_header_value("Cache-Control");
            res.set_content(BODY, "application/octet-stream");
        });
        server->Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                    // The provider is called again with the offset reached so far: 0, 65536 and so
                    // on to 262144, where 37856 bytes remain, then 300000, where done() ends the
                    // body.
                    if (offset < BODY.size())
                        sink.write(BODY.data() + offset, std::min<size_t>(65536, BODY.size() - offset));
                    else
                        sink.done();
                    return true;
                });
        });
        // Hostile bodies: one that never ends, one that trickles a byte at a time.
        server->Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
                // The body itself has no end; passing on the result of write stops the provider
                // once the client has hung up.
                return sink.write(BODY.data(), 65536);
            });
        });
        server->Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
                // About five bytes a second keep arriving, so a check for silence would not end
                // this transfer; a bound on the total time does.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return sink.write("x", 1);
            });
        });
        server->Get("/moved",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/file"); });
        server->Get("/loop",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server->Get("/error", [](const httplib::Request&, httplib::Response& res) {
            // The reply carries a body, so a download that ignored the status would save this page
            // as the file.
            res.status = 500;
            res.set_content("server error page", "text/plain");
        });
        port = server->bind_to_any_port("127.0.0.1"); // listening from here on: no race with the thread
        thread = new std::thread([] { server->listen_after_bind(); });
    }
    static void TearDownTestSuite() {
        // stop() makes listen_after_bind return, which lets join finish; the server is deleted
        // last because its thread uses it until then.
        server->stop();
        thread->join();
        delete thread;
        delete server;
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
};

httplib::Server* HttpTest::server = nullptr;
std::thread* HttpTest::thread = nullptr;
int HttpTest::port = 0;
std::string HttpTest::cache_control;

// A port nothing listens on: bound, then closed.
int closed_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // sin_port is still zero here, so the system picks a free port, and getsockname reads back
    // which one. With no listen call and the socket closed, a connection to it is refused.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

} // namespace

TEST_F(HttpTest, DownloadsTheBodyAndReportsProgress) {
    std::vector<s_progress_call> calls;
    cache_control.clear();
    ASSERT_TRUE(http_download(url("/file"), dir.file("data.bin"), [&](uint64_t length, uint64_t received) {
        calls.push_back({length, received});
    }));
    EXPECT_EQ(test_read(dir.file("data.bin")), BODY);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"data.bin"});
    EXPECT_EQ(cache_control, "no-cache");
    ASSERT_FALSE(calls.empty());
    // Starting from 0 with a strict comparison, the loop rejects a call made before the first byte
    // arrives and two calls with the same count.
    uint64_t last = 0;
    for (const s_progress_call& c : calls) {
        EXPECT_EQ(c.length, BODY.size());
        EXPECT_GT(c.received, last);
        last = c.received;
    }
    EXPECT_EQ(last, BODY.size());
}

TEST_F(HttpTest, UnannouncedLengthReportsZero) {
    std::vector<s_progress_call> calls;
    ASSERT_TRUE(http_download(url("/chunked"), dir.file("data.bin"), [&](uint64_t length, uint64_t received) {
        calls.push_back({length, received});
    }));
    EXPECT_EQ(test_read(dir.file("data.bin")), BODY);
    ASSERT_FALSE(calls.empty());
    for (const s_progress_call& c : calls)
        EXPECT_EQ(c.length, 0u);
    EXPECT_EQ(calls.back().received, BODY.size());
}

TEST_F(HttpTest, FollowsRedirectsAndReplacesTheOldFile) {
    test_write(dir.file("data.bin"), "old");
    ASSERT_TRUE(http_download(url("/moved"), dir.file("data.bin"), nullptr));
    EXPECT_EQ(test_read(dir.file("data.bin")), BODY);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"data.bin"});
}

// A failed download leaves no new file and keeps the one already there.
TEST_F(HttpTest, FailuresLeaveNoFile) {
    // No route is registered for /missing, so the server answers 404; /loop redirects to itself,
    // so the client has to give up by itself.
    std::string paths[] = {"/missing", "/error", "/loop"};
    for (const std::string& p : paths) {
        EXPECT_FALSE(http_download(url(p), dir.file("data.bin"), nullptr)) << p;
        EXPECT_TRUE(dir.entries().empty()) << p;
    }
    EXPECT_FALSE(http_download("http://127.0.0.1:" + std::to_string(closed_port()) + "/file",
                               dir.file("data.bin"), nullptr));
    EXPECT_TRUE(dir.entries().empty());
    EXPECT_FALSE(http_download(url("/file"), dir.file("no/folder/data.bin"), nullptr));
    EXPECT_FALSE(http_download("file:///etc/hostname", dir.file("data.bin"), nullptr));
    EXPECT_TRUE(dir.entries().empty());
    test_write(dir.file("data.bin"), "old");
    EXPECT_FALSE(http_download(url("/missing"), dir.file("data.bin"), nullptr));
    EXPECT_EQ(test_read(dir.file("data.bin")), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"data.bin"});
}

// The server announces 1000 bytes, sends 5 and hangs up.
TEST_F(HttpTest, TruncatedBodyLeavesNoFile) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    // The bind asked for port 0, so the number chosen is read back for the URL. Listening before
    // the thread starts lets the connection queue until accept is reached.
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::thread peer([listener] {
        int c = accept(listener, nullptr, nullptr);
        char request[4096];
        (void)!read(c, request, sizeof request);
        // The request has been read first, because closing a socket with unread input can reset
        // the connection and lose the reply. sizeof reply - 1 leaves out the terminating zero.
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nshort";
        (void)!write(c, reply, sizeof reply - 1);
        close(c);
    });
    EXPECT_FALSE(http_download("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x",
                               dir.file("data.bin"), nullptr));
    peer.join();
    close(listener);
    EXPECT_TRUE(dir.entries().empty());
}

// A body past the size bound (announced or not, or endless) or a transfer past the time bound fails and
// leaves no file; a body of exactly the bound is whole.
TEST_F(HttpTest, SizeAndTimeBounds) {
    // The first limit is a byte count and the second a time. Both sides of the size check are
    // tried with /file: 300000 passes and 299999 fails. /endless reaches 1 << 20 = 1048576 after
    // 16 pieces of 65536 bytes.
    const struct {
        const char* path;
        s_http_limits limits;
        bool ok;
    } cases[] = {
        {"/file", {BODY.size(), 0}, true},
        {"/file", {BODY.size() - 1, 0}, false},
        {"/chunked", {BODY.size() - 1, 0}, false},
        {"/endless", {1u << 20, 0}, false},
        {"/trickle", {0, 1}, false},
    };
    for (const auto& c : cases) {
        // Keeps the highest count reported, so a transfer that ran past its bound before failing
        // is caught too.
        uint64_t most = 0;
        EXPECT_EQ(http_download(
                      url(c.path), dir.file("data.bin"),
                      [&](uint64_t, uint64_t received) { most = std::max(most, received); }, c.limits),
                  c.ok)
            << c.path;
        if (c.limits.max_bytes > 0) {
            EXPECT_LE(most, c.limits.max_bytes) << c.path;
        }
        EXPECT_EQ(dir.entries().empty(), !c.ok) << c.path;
        // The first case leaves a complete file, which would make the next case's check for an
        // empty folder fail.
        std::remove(dir.file("data.bin").c_str());
    }
}

TEST_F(HttpTest, UtilsDownloadFile) {
    utils_download_file(url("/file"), dir.file("infos.vlm"));
    EXPECT_EQ(test_read(dir.file("infos.vlm")), BODY);
}
