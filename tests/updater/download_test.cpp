// The patch download and installation under interruptions and a hostile Cache/: downloads cut halfway
// continue with a range request (or start over when the server or the file changed), planted files and
// links in Cache/ are never followed, a damaged entry installs nothing of its patch, and a patch file
// swapped after its download or after its check is never installed.
#include "update.h"
#include "update_fixture.h"

#include "common/base/utils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Bytes that zstd stores as they are: a byte changed in the archive changes the entry, not the frame.
std::string noise(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t x = seed | 1;
    for (char& c : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = char(x);
    }
    return bytes;
}

// A signed patch served by a loopback server that can cut a body halfway and answer ranges in the ways
// servers do. The launch data and the list come from the fixture's server.
struct s_patch_server {
    enum mode_t {
        HONOUR, // ranges with If-Range, as the reference server
        IGNORE, // every answer is the whole file (200)
        ALWAYS, // ranges without looking at If-Range
        REFUSE, // 416 to every range
    };
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::mutex lock;
    std::string body, signature, etag;
    mode_t mode = HONOUR;
    size_t cut = 0;                                         // the next whole body stops after this many bytes
    std::vector<std::pair<std::string, std::string>> asked; // Range and If-Range of each patch request

    s_patch_server() {
        http.Get("/1.zpk", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> guard(lock);
            asked.emplace_back(req.get_header_value("Range"), req.get_header_value("If-Range"));
            if (!etag.empty()) res.set_header("ETag", etag);
            auto& ranges = const_cast<httplib::Request&>(req).ranges; // applied by the library afterwards
            if (!ranges.empty()) {
                if (mode == REFUSE) {
                    ranges.clear();
                    res.status = 416;
                    return;
                }
                if (mode == IGNORE || (mode == HONOUR && req.get_header_value("If-Range") != etag))
                    ranges.clear();
            }
            const size_t stop = ranges.empty() && cut > 0 ? cut : body.size();
            cut = 0;
            const std::string bytes = body;
            res.set_content_provider(bytes.size(), "application/octet-stream",
                                     [bytes, stop](size_t offset, size_t length, httplib::DataSink& sink) {
                                         if (offset >= stop) return false; // the connection breaks
                                         const size_t n = std::min({length, stop - offset, size_t(65536)});
                                         return sink.write(bytes.data() + offset, n);
                                     });
        });
        http.Get("/1.zpk.sig", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> guard(lock);
            res.set_content(signature, "application/octet-stream");
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~s_patch_server() {
        http.stop();
        thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/1.zpk"; }
    void serve(const std::string& bytes, const std::string& sig, const std::string& tag) {
        std::lock_guard<std::mutex> guard(lock);
        body = bytes, signature = sig, etag = tag;
    }
    std::vector<std::pair<std::string, std::string>> requests() {
        std::lock_guard<std::mutex> guard(lock);
        return asked;
    }
};

// Patch 1 writing `content` to v.bin, signed with the key of `f`: its bytes and signature.
std::pair<std::string, std::string> test_patch(s_update_fixture& f, const std::string& content) {
    const std::string bytes = test_archive({{"v.bin", content}, {"Actions.txt", "REP\tv.bin\tv.bin\r\n"}},
                                           f.dir.path + "/.build.zpk");
    std::remove((f.dir.path + "/.build.zpk").c_str());
    return {bytes, f.sign(1, bytes)};
}

struct UpdateDownload : ::testing::Test {
    s_update_fixture f;
    void SetUp() override { f.serve_launch(0); }
    void TearDown() override { update_close(); }

    bool run() {
        update_open(f.config());
        s_userinterface_webdata w;
        if (!update_fetch_webdata(w)) return false;
        update_fetch_patchs(w.patchs_url);
        if (!update_needed()) return true;
        update_download_patchs(nullptr);
        const bool installed = update_install_patchs(nullptr);
        if (update_merges_done()) update_repack(nullptr);
        update_store_version();
        update_close();
        return installed;
    }
    std::string cache(const std::string& name) { return f.app_dir() + "Cache/" + name; }
    std::string game(const std::string& name) { return test_read(f.app_dir() + name); }
};

// A download cut halfway leaves its partial; the next run asks for the rest or, when the server cannot
// give it, for the whole file, and installs the patch either way.
TEST_F(UpdateDownload, InterruptedDownloadsContinueOrStartOver) {
    const std::string v1 = noise(300000, 1), v2 = noise(300000, 2);
    const struct {
        const char* what;
        s_patch_server::mode_t mode;
        bool changed;     // the patch is republished (new bytes, new ETag) between the runs
        const char* etag; // "" : the server names no validator
        std::vector<std::pair<std::string, std::string>> second; // Range and If-Range asked by run 2
    } cases[] = {
        {"the rest by range", s_patch_server::HONOUR, false, "\"v1\"", {{"bytes=", "\"v1\""}}},
        {"a server that ignores ranges", s_patch_server::IGNORE, false, "\"v1\"", {{"bytes=", "\"v1\""}}},
        {"a changed file under If-Range", s_patch_server::HONOUR, true, "\"v1\"", {{"bytes=", "\"v1\""}}},
        {"a changed file, range given anyway",
         s_patch_server::ALWAYS,
         true,
         "\"v1\"",
         {{"bytes=", "\"v1\""}, {"", ""}}},
        {"416 to the range", s_patch_server::REFUSE, false, "\"v1\"", {{"bytes=", "\"v1\""}, {"", ""}}},
        {"no validator: no partial kept", s_patch_server::HONOUR, false, "", {{"", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s_update_fixture g; // a game folder of its own
        g.serve_launch(0);
        s_patch_server server;
        server.mode = c.mode;
        auto [bytes, sig] = test_patch(g, v1);
        server.serve(bytes, sig, c.etag);
        server.cut = bytes.size() / 2;
        g.set("/update/patchs.txt", "1=" + server.url() + "\r\n");
        update_open(g.config());
        s_userinterface_webdata w;
        ASSERT_TRUE(update_fetch_webdata(w));
        update_fetch_patchs(w.patchs_url);
        update_download_patchs(nullptr);
        EXPECT_FALSE(update_install_patchs(nullptr));
        update_close();
        const std::string part = g.app_dir() + "Cache/.1.zpk.part";
        if (*c.etag) {
            EXPECT_EQ(test_read(part), bytes.substr(0, bytes.size() / 2));
        } else {
            EXPECT_FALSE(fs::exists(part));
        }
        std::string content = v1;
        if (c.changed) {
            // Republished: other bytes behind the same address.
            const auto [other, other_sig] = test_patch(g, v2);
            server.serve(other, other_sig, "\"v2\"");
            content = v2;
        }
        update_open(g.config());
        ASSERT_TRUE(update_fetch_webdata(w));
        update_fetch_patchs(w.patchs_url);
        update_download_patchs(nullptr);
        EXPECT_TRUE(update_install_patchs(nullptr)) << update_failure();
        update_store_version();
        update_close();
        EXPECT_TRUE(test_read(g.app_dir() + "v.bin") == content);
        EXPECT_EQ(update_read_version(g.app_dir() + "Updater.ini"), 1);
        EXPECT_TRUE(fs::is_empty(g.app_dir() + "Cache"));
        const auto asked = server.requests();
        ASSERT_EQ(asked.size(), 1 + c.second.size());
        for (size_t i = 0; i < c.second.size(); ++i) {
            const std::string& range = asked[1 + i].first;
            EXPECT_EQ(range.substr(0, std::min(range.size(), size_t(6))), c.second[i].first) << i;
            EXPECT_EQ(asked[1 + i].second, c.second[i].second) << i;
            if (!c.second[i].first.empty()) {
                EXPECT_EQ(range, "bytes=" + std::to_string(bytes.size() / 2) + "-");
            }
        }
    }
}

// Partials are kept only for patches still to install, and only with check data for the same address.
TEST_F(UpdateDownload, PartialsAreKeptOnlyForListedPatches) {
    auto [bytes, sig] = test_patch(f, "content");
    f.set("/update/patchs/1.zpk", bytes);
    f.set("/update/patchs/1.zpk.sig", sig);
    f.list({1});
    fs::create_directories(f.app_dir() + "Cache");
    // Patch 7 is no longer listed; patch 1's partial names another address: both go.
    for (const char* name : {".7.zpk.part", ".7.zpk.part.info", ".1.zpk.part"})
        test_write(cache(name), "old");
    test_write(cache(".1.zpk.part.info"), "http://127.0.0.1:1/elsewhere\n\"x\"\n");
    ASSERT_TRUE(run());
    EXPECT_EQ(game("v.bin"), "content");
    EXPECT_TRUE(fs::is_empty(f.app_dir() + "Cache"));
}

// Files and links planted in Cache/ under the names the updater writes are replaced, never written
// through; what they point at stays as it was and the patch installs.
TEST_F(UpdateDownload, PlantedFilesAndLinksInCacheAreNeverFollowed) {
    const std::string outside = f.dir.path + "-outside";
    fs::create_directories(outside);
    const std::string inner = test_archive({{"added.txt", "added"}}, f.dir.path + "/inner.tmp");
    std::remove((f.dir.path + "/inner.tmp").c_str());
    test_archive({{"old.txt", "old"}}, f.app_dir() + "Data.zpk");
    f.publish(1, {{"v.bin", "content"}, {"inner.zpk", inner}},
              "REP\tv.bin\tv.bin\r\nADD\tinner.zpk\tData.zpk\r\n");
    f.list({1});
    const std::string url = f.base() + "/update/patchs/1.zpk";
    const struct {
        const char* name;
        bool with_info; // check data naming the right address, as a planted partial would carry
    } cases[] = {
        {"1.zpk", false},
        {"1.zpk.sig", false},
        {".1.zpk.part", true},
        {".1.zpk.part", false},
        {".inner.zpk.tmp-merge", false},
        {"Data.zpk", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_write(outside + "/victim", "victim");
        fs::remove(f.app_dir() + "v.bin");
        test_write(f.app_dir() + "Updater.ini", "");
        fs::create_directories(f.app_dir() + "Cache");
        fs::create_symlink(outside + "/victim", cache(c.name));
        if (c.with_info) test_write(cache(".1.zpk.part.info"), url + "\n\"x\"\n");
        EXPECT_TRUE(run()) << update_failure();
        EXPECT_EQ(test_read(outside + "/victim"), "victim");
        EXPECT_EQ(game("v.bin"), "content");
        EXPECT_EQ(test_archive_names(f.app_dir() + "Data.zpk"),
                  (std::vector<std::string>{"old.txt", "added.txt"}));
        for (const auto& e : fs::directory_iterator(f.app_dir() + "Cache"))
            if (!fs::is_symlink(e.path())) ADD_FAILURE() << "left in Cache: " << e.path();
        fs::remove_all(f.app_dir() + "Cache");
    }
    fs::remove_all(outside);
}

// A validly signed patch with one damaged entry installs nothing, whatever the order of its lines: no
// file written, no archive merged into, no temporary file left, the version unchanged.
TEST_F(UpdateDownload, ADamagedEntryInstallsNothingOfItsPatch) {
    const std::string inner = test_archive({{"added.txt", "added"}}, f.dir.path + "/inner.tmp");
    std::remove((f.dir.path + "/inner.tmp").c_str());
    const std::string damaged_content = noise(4096, 3);
    for (const char* script :
         {"REP\tgood.bin\tgood.bin\r\nADD\tinner.zpk\tData.zpk\r\nREP\tbad.bin\tbad.bin\r\n",
          "REP\tbad.bin\tbad.bin\r\nREP\tgood.bin\tgood.bin\r\nADD\tinner.zpk\tData.zpk\r\n"}) {
        SCOPED_TRACE(script);
        const std::string data_zpk = test_archive({{"old.txt", "old"}}, f.app_dir() + "Data.zpk");
        // bad.bin first: its frame starts right after the 80-byte header, stored as it is.
        std::string bytes = test_archive({{"bad.bin", damaged_content},
                                          {"good.bin", "good"},
                                          {"inner.zpk", inner},
                                          {"Actions.txt", script}},
                                         f.dir.path + "/.build.zpk");
        std::remove((f.dir.path + "/.build.zpk").c_str());
        bytes[80 + 2000] = char(bytes[80 + 2000] ^ 0x55);
        f.set("/update/patchs/1.zpk", bytes);
        f.set("/update/patchs/1.zpk.sig", f.sign(1, bytes));
        f.list({1});
        EXPECT_FALSE(run());
        EXPECT_EQ(update_failure(), "Mise \xE0 jour 1 : archive illisible.");
        EXPECT_FALSE(fs::exists(f.app_dir() + "good.bin"));
        EXPECT_FALSE(fs::exists(f.app_dir() + "bad.bin"));
        EXPECT_EQ(game("Data.zpk"), data_zpk);
        EXPECT_EQ(update_read_version(f.app_dir() + "Updater.ini"), 0);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(f.app_dir()))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"Cache", "Data.zpk"}));
        EXPECT_TRUE(fs::is_empty(f.app_dir() + "Cache"));
    }
    // A game archive to merge into that does not open stops the patch before any change too.
    test_write(f.app_dir() + "Data.zpk", "not an archive");
    f.publish(1, {{"good.bin", "good"}, {"inner.zpk", inner}},
              "REP\tgood.bin\tgood.bin\r\nADD\tinner.zpk\tData.zpk\r\n");
    EXPECT_FALSE(run());
    EXPECT_EQ(update_failure(), "Mise \xE0 jour 1 : installation impossible.");
    EXPECT_FALSE(fs::exists(f.app_dir() + "good.bin"));
    EXPECT_EQ(game("Data.zpk"), "not an archive");
}

// Temporary files a killed pass left beside a game file go when a patch writes that file again; the
// pass's own prepared files stay, so writing one path twice in one patch works.
TEST_F(UpdateDownload, LeftoversBesideAGameFileGoButThePassesOwnStay) {
    for (const char* name : {".v.bin.tmp4242-0", "v.bin.tmp4242-7-5f3a"})
        test_write(f.app_dir() + name, "left by a killed pass");
    test_write(f.app_dir() + ".v.bin.tmp-keep", "not a leftover name");
    f.publish(1, {{"a.bin", "first"}, {"b.bin", "second"}}, "REP\ta.bin\tv.bin\r\nREP\tb.bin\tv.bin\r\n");
    f.list({1});
    ASSERT_TRUE(run()) << update_failure();
    EXPECT_EQ(game("v.bin"), "second");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(f.app_dir()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".v.bin.tmp-keep", "Cache", "Updater.ini", "v.bin"}));
}

// The patch file replaced by path after its download: the hash made while downloading is not taken for
// the new file, which is checked and refused. Replaced after its check (when installation reports its
// first line): installation goes on from the descriptor that was checked, with the signed bytes.
TEST_F(UpdateDownload, APatchSwappedByPathIsNeverInstalled) {
    auto [bytes, sig] = test_patch(f, "signed");
    const std::string other = test_patch(f, "unsigned").first;
    f.set("/update/patchs/1.zpk", bytes);
    f.set("/update/patchs/1.zpk.sig", sig);
    f.list({1});
    const std::string path = cache("1.zpk");
    const auto swap = [&](const std::string& with) {
        const std::string temp = cache("swap.tmp");
        test_write(temp, with);
        fs::rename(temp, path);
    };
    for (bool same_size : {true, false}) {
        SCOPED_TRACE(same_size);
        update_open(f.config());
        s_userinterface_webdata w;
        ASSERT_TRUE(update_fetch_webdata(w));
        update_fetch_patchs(w.patchs_url);
        update_download_patchs(nullptr);
        ASSERT_TRUE(fs::exists(path));
        std::string replacement = other;
        if (same_size) {
            replacement = bytes;
            replacement[replacement.size() / 2] = char(replacement[replacement.size() / 2] ^ 1);
        }
        swap(replacement);
        EXPECT_FALSE(update_install_patchs(nullptr));
        EXPECT_EQ(update_failure(), "Mise \xE0 jour 1 : signature refus\xE9"
                                    "e.");
        EXPECT_FALSE(fs::exists(f.app_dir() + "v.bin"));
        update_close();
    }

    update_open(f.config());
    s_userinterface_webdata w;
    ASSERT_TRUE(update_fetch_webdata(w));
    update_fetch_patchs(w.patchs_url);
    update_download_patchs(nullptr);
    bool swapped = false;
    EXPECT_TRUE(update_install_patchs([&](const s_update_report& r) {
        if (r.code == UPDATE_INSTALL_LINES && r.done == 0 && !swapped) {
            swap(other);
            swapped = true;
        }
    }));
    EXPECT_TRUE(swapped);
    EXPECT_EQ(game("v.bin"), "signed");
}

} // namespace
