// The update pass against a loopback update server: launch data, patch order, installed version,
// ADD/REP/DEL, refused paths, signatures bound to the patch number, the stop at the first patch that
// fails, progress texts and rounding.
#include "progress.h"
#include "update.h"
#include "update_fixture.h"

#include "common/base/error_report.h"
#include "common/base/utils.h"

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------------------------------------------------
// Parsers
// ---------------------------------------------------------------------------------------------------------

std::string lines(int count) {
    // The names carry no meaning: lines(2) is "f0=0", "f1=1", each ended by CR LF. The tests below
    // rely on fields being taken by position.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "f" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    return text;
}

// One line too few or too many refuses the whole text. The last case shows that blank lines before
// and after the 14 do not count.
TEST(UpdateParse, LaunchDataNeedsExactly14Lines) {
    const struct {
        std::string text;
        bool ok;
    } cases[] = {{lines(13), false},
                 {lines(14), true},
                 {lines(15), false},
                 {"", false},
                 {"  \r\n" + lines(14) + "\r\n\r\n", true}};
    for (const auto& c : cases) {
        s_userinterface_webdata w;
        EXPECT_EQ(update_parse_webdata(c.text, w), c.ok) << c.text.size();
    }
}

TEST(UpdateParse, LaunchDataFields) {
    s_userinterface_webdata w;
    // The fixture's text has the real field names, in the order the parser expects.
    ASSERT_TRUE(update_parse_webdata(test_webdata(1), w));
    EXPECT_EQ(w.maintenance, 1);
    EXPECT_EQ(w.patchs_url, "/update/patchs.txt");
    EXPECT_EQ(w.news1_icon, 2);
    EXPECT_EQ(w.news2_icon, 3);
    EXPECT_EQ(w.news1_title, "Nouvelle saison");
    // A '|' in the content stands for a line break and comes out as CR LF.
    EXPECT_EQ(w.news1_content, "Le tournoi commence.\r\nInscrivez-vous vite !");
    // The byte E0 passes through unchanged; no conversion to UTF-8 takes place.
    EXPECT_EQ(w.news2_content, "Serveurs mis \xE0 jour.");

    // Everything after the first '=', and nothing at all for a line without one.
    std::string text = lines(14);
    // The fourth line fills event_link although it is called f3, so position decides. The value
    // has a '=' of its own, which must survive the cut.
    text.replace(text.find("f3=3"), 4, "f3=http://h/a?b=c");
    // The line still counts towards the 14, so the text is accepted and only this field is empty.
    text.replace(text.find("f4=4"), 4, "no equals");
    ASSERT_TRUE(update_parse_webdata(text, w));
    EXPECT_EQ(w.event_link, "http://h/a?b=c");
    EXPECT_EQ(w.news1_link, "");
    // Fields stop at 1024 characters.
    text = lines(14);
    // 2000 characters are cut to 1024; the text is not refused for its length.
    text.replace(text.find("f5=5"), 4, "f5=" + std::string(2000, 'x'));
    ASSERT_TRUE(update_parse_webdata(text, w));
    EXPECT_EQ(w.news1_title.size(), 1024u);
}

TEST(UpdateParse, PatchListSortedAndCleaned) {
    // Three lines survive. Dropped are the blank line, the number "x", the line without '=', the
    // second 9 and the 7 with nothing after its '='. Blanks around number and address are trimmed.
    const auto patchs =
        update_parse_patchs("10=http://a/10.zpk\r\n9=http://a/9.zpk\r\n\r\n  2 = /p/2.zpk  \r\n"
                            "x=http://a/x.zpk\r\nno equals\r\n9=http://a/other.zpk\r\n7=");
    ASSERT_EQ(patchs.size(), 3u);
    // The order is by number: sorted as text, "10" would come before "2".
    EXPECT_EQ(patchs[0].number, 2);
    EXPECT_EQ(patchs[0].url, "/p/2.zpk");
    EXPECT_EQ(patchs[0].file, "2.zpk");
    EXPECT_EQ(patchs[1].number, 9);
    EXPECT_EQ(patchs[1].url, "http://a/9.zpk");
    EXPECT_EQ(patchs[2].number, 10);
}

TEST(UpdateParse, ScriptPaths) {
    // Both slashes separate folders. A ".." is refused only as a whole part of the path, so
    // "a..b/c" passes, while "a/.." is refused even though it leads back to the start.
    const struct {
        const char* path;
        bool safe;
    } cases[] = {{"Data.zpk", true}, {"BGM/01.mp3", true},   {"BGM\\01.mp3", true}, {"a..b/c", true},
                 {"", false},        {"/etc/passwd", false}, {"\\x", false},        {"C:\\x", false},
                 {"../x", false},    {"a/../../x", false},   {"a\\..\\x", false},   {"..", false},
                 {"a/..", false}};
    for (const auto& c : cases)
        EXPECT_EQ(update_path_safe(c.path), c.safe) << c.path;
}

TEST(UpdateParse, PublicKey) {
    // A key is 32 bytes written as 64 hex digits, so "aa" gives the first byte 0xAA. A digit too
    // few or a letter past f is refused.
    uint8_t key[32];
    EXPECT_TRUE(update_decode_key(std::string(64, 'a'), key));
    EXPECT_EQ(key[0], 0xAA);
    EXPECT_FALSE(update_decode_key("", key));
    EXPECT_FALSE(update_decode_key(std::string(63, 'a'), key));
    EXPECT_FALSE(update_decode_key(std::string(64, 'g'), key));
}

// ---------------------------------------------------------------------------------------------------------
// Progress display
// ---------------------------------------------------------------------------------------------------------

TEST(UpdateProgress, BarAndPercentRoundHalvesToEven) {
    // A full bar is 441 pixels wide. 2048/4096 gives 220.5 and rounds to the even 220; 1/8 gives
    // 12.5% and shows 12, 3/8 gives 37.5% and shows 38. With 5000 of 4096 the bar and percentage
    // stop at full, but the text keeps the real count.
    const struct {
        int64_t done, total;
        int bar;
        const char* percent;
    } cases[] = {{2048, 4096, 220, "2048/4096 - 50%"},
                 {0, 10, 0, "0/10 - 0%"},
                 {1, 8, 55, "1/8 - 12%"},
                 {4096, 4096, 441, "4096/4096 - 100%"},
                 {3, 8, 165, "3/8 - 38%"},
                 {5000, 4096, 441, "5000/4096 - 100%"}};
    for (const auto& c : cases) {
        // A fresh display for each case, since progress_apply compares a report with what was
        // painted before.
        s_progress_display d;
        ASSERT_TRUE(progress_apply(d, {UPDATE_DOWNLOAD_START, 1, 1, 0, 0}));
        ASSERT_TRUE(progress_apply(d, {UPDATE_DOWNLOAD_DATA, 1, 1, c.done, c.total}));
        EXPECT_EQ(d.bar_width, c.bar) << c.done << "/" << c.total;
        EXPECT_EQ(d.percent, c.percent);
    }
}

TEST(UpdateProgress, RepaintsOnlyWhenTheWholePixelChanges) {
    // progress_apply answers whether the window has to repaint. The calls below share one display,
    // so their order matters.
    s_progress_display d;
    progress_apply(d, {UPDATE_INSTALL_START, 1, 1, 0, 0});
    EXPECT_TRUE(progress_apply(d, {UPDATE_INSTALL_LINES, 1, 1, 0, 1000}));
    EXPECT_FALSE(progress_apply(d, {UPDATE_INSTALL_LINES, 1, 1, 1, 1000})); // 0.441 px: still pixel 0
    // The refused report leaves the text alone too: it still shows 0, not 1, of 1000.
    EXPECT_EQ(d.percent, "0/1000 - 0%");
    // 3 of 1000 is 1.323 pixels, so the bar moves from pixel 0 to pixel 1 and the text catches up,
    // skipping the count of 1.
    EXPECT_TRUE(progress_apply(d, {UPDATE_INSTALL_LINES, 1, 1, 3, 1000})); // 1.323 px
    EXPECT_EQ(d.percent, "3/1000 - 0%");
    // A new item starts from scratch.
    EXPECT_TRUE(progress_apply(d, {UPDATE_INSTALL_START, 2, 2, 0, 0}));
    // Width and text of the previous item are cleared, so a new patch does not begin with the old
    // bar.
    EXPECT_EQ(d.bar_width, 0);
    EXPECT_EQ(d.percent, "");
    // The bar is at 0 both before and after, yet this repaints: the first count of an item always
    // has to show its text.
    EXPECT_TRUE(progress_apply(d, {UPDATE_INSTALL_LINES, 2, 2, 0, 1000}));
    // Unknown length and unnumbered downloads change nothing.
    EXPECT_FALSE(progress_apply(d, {UPDATE_DOWNLOAD_DATA, 1, 1, 500, 0}));
    // The start of a download with number and count 0 is not shown, so files fetched outside the
    // patch numbering leave the display as it was.
    EXPECT_FALSE(progress_apply(d, {UPDATE_DOWNLOAD_START, 0, 0, 0, 0}));
}

TEST(UpdateProgress, HalvesRoundToEven) {
    // A half goes to the even neighbour, so 0.5 falls to 0 while 1.5 rises to 2. 220.5 is half of
    // the full 441 pixel bar.
    EXPECT_EQ(progress_round(0.5), 0);
    EXPECT_EQ(progress_round(1.5), 2);
    EXPECT_EQ(progress_round(220.5), 220);
    EXPECT_EQ(progress_round(221.5), 222);
    EXPECT_EQ(progress_round(2.4999), 2);
}

// ---------------------------------------------------------------------------------------------------------
// The pass
// ---------------------------------------------------------------------------------------------------------

struct UpdatePass : ::testing::Test {
    // Each test gets its own server, key pair and empty game folder, so versions and requests
    // never carry over between tests.
    s_update_fixture f;
    std::vector<std::string> infos;
    // Kept across several run() calls of one test, like infos; a test that compares the texts of a
    // second run clears infos first.
    s_progress_display display;
    update_progress progress = [this](const s_update_report& r) {
        // Many reports carry the same text as the bar moves, so a text is recorded only when it
        // differs from the last one.
        if (progress_apply(display, r) && (infos.empty() || infos.back() != display.info))
            infos.push_back(display.info);
    };

    // Only the launch data and banner are served here. A test has to publish its patches and set
    // the list itself.
    void SetUp() override { f.serve_launch(0); }
    // run() leaves the pass open so that a test can still ask for the failure or the list. Closing
    // here comes before the fixture's server and folder are destroyed.
    void TearDown() override { update_close(); }

    // The window's sequence without the window; returns the install result (true when nothing to do).
    bool run(s_update_config config) {
        // A test may call run() several times; each call opens again and continues from the
        // version stored in Updater.ini.
        update_open(config);
        s_userinterface_webdata w;
        // Without launch data there is no address for the patch list, so nothing further is tried.
        if (!update_fetch_webdata(w)) return false;
        update_fetch_patchs(w.patchs_url);
        // Returns before any download, and the stored version is not rewritten.
        if (!update_needed()) return true;
        update_download_patchs(progress);
        // A false result does not end the sequence: the patches installed before the failing one
        // still need their repack and their version stored.
        const bool installed = update_install_patchs(progress);
        if (update_merges_done()) update_repack(progress);
        update_store_version();
        return installed;
    }
    bool run() { return run(f.config()); }
    std::string game(const std::string& name) { return test_read(f.app_dir() + name); }
    int32_t version() { return update_read_version(f.app_dir() + "Updater.ini"); }
    // Compares whole paths, so requests for the signature are not counted and patch 1 is not
    // confused with patch 10.
    int patch_requests(int number) {
        const std::string path = "/update/patchs/" + std::to_string(number) + ".zpk";
        int n = 0;
        for (const auto& r : f.asked())
            n += r == path;
        return n;
    }
};

TEST_F(UpdatePass, FetchesLaunchDataAndBanner) {
    update_open(f.config());
    s_userinterface_webdata w;
    ASSERT_TRUE(update_fetch_webdata(w));
    EXPECT_EQ(w.news1_title, "Nouvelle saison");
    // The size shows that the banner was decoded as an image, not merely downloaded.
    EXPECT_EQ(w.event_image.size(), QSize(374, 89));
    // Work files are gone once read.
    EXPECT_FALSE(utils_file_exists(f.app_dir() + "Cache/data.txt"));
    EXPECT_FALSE(utils_file_exists(f.app_dir() + "Cache/event.jpg"));
}

// The served launch data, one line short or one line long, fails; as served, it is fetched. (Its
// values are the server's own paths: a made-up value such as "2" would send the banner download to
// the address 0.0.0.2, off this machine.)
TEST_F(UpdatePass, LaunchDataOf13Or15LinesFailsTheFetch) {
    const std::string good = test_webdata(0);
    const std::string short_by_one = good.substr(0, good.rfind("\r\n", good.size() - 3) + 2);
    for (const std::string& text : {short_by_one, good + "extra=1\r\n"}) {
        f.set("/update/data/data.php", text);
        update_open(f.config());
        s_userinterface_webdata w;
        EXPECT_FALSE(update_fetch_webdata(w)) << text;
    }
    // The same open pass now succeeds, so a refused answer leaves nothing behind that blocks the
    // next try.
    f.set("/update/data/data.php", good);
    s_userinterface_webdata w;
    EXPECT_TRUE(update_fetch_webdata(w));
}

TEST_F(UpdatePass, PatchesInstallInNumberOrderAndTheVersionIsTheHighest) {
    // Every patch writes last.txt, which shows which one came last, and a file of its own under
    // seen/, which shows that it was installed at all.
    for (int n : {10, 9, 2})
        f.publish(n, {{"v.txt", std::to_string(n)}},
                  "REP\tv.txt\tlast.txt\r\nREP\tv.txt\tseen/" + std::to_string(n) + ".txt\r\n");
    // Listed from highest to lowest, so an updater following the order of the list would finish
    // with patch 2.
    f.list({10, 9, 2});
    ASSERT_TRUE(run());
    std::vector<std::string> order;
    // Each patch also asks for its .sig; leaving those out keeps one request per patch to compare.
    for (const auto& r : f.asked())
        if (r.rfind("/update/patchs/", 0) == 0 && r.find(".sig") == std::string::npos) order.push_back(r);
    EXPECT_EQ(order, (std::vector<std::string>{"/update/patchs/2.zpk", "/update/patchs/9.zpk",
                                               "/update/patchs/10.zpk"}));
    EXPECT_EQ(game("last.txt"), "10");
    EXPECT_EQ(game("seen/2.txt"), "2"); // REP makes the missing folder
    EXPECT_EQ(version(), 10);
    // The whole content of the game folder is compared, so a forgotten temporary file would show
    // up here.
    EXPECT_TRUE(f.dir.entries() == (std::vector<std::string>{"Cache", "Updater.ini", "last.txt", "seen"}));
    EXPECT_TRUE(std::filesystem::is_empty(f.app_dir() + "Cache"));
}

TEST_F(UpdatePass, OnlyPatchesAboveTheInstalledVersionAreFetched) {
    // Patch 9 equals the stored version and counts as installed; only numbers strictly above it
    // are fetched.
    ASSERT_TRUE(update_write_version(f.app_dir() + "Updater.ini", 9));
    for (int n : {8, 9, 10})
        f.publish(n, {{"v.txt", std::to_string(n)}}, "REP\tv.txt\tv.txt\r\n");
    f.list({8, 9, 10});
    ASSERT_TRUE(run());
    EXPECT_EQ(patch_requests(8), 0);
    EXPECT_EQ(patch_requests(9), 0);
    EXPECT_EQ(patch_requests(10), 1);
    EXPECT_EQ(game("v.txt"), "10");
    EXPECT_EQ(version(), 10);
}

TEST_F(UpdatePass, NothingToDoWhenUpToDateOrNoList) {
    ASSERT_TRUE(update_write_version(f.app_dir() + "Updater.ini", 10));
    f.list({9, 10});
    update_open(f.config());
    update_fetch_patchs("/update/patchs.txt");
    EXPECT_FALSE(update_needed());
    // The server answers 404. The list from the fetch before must not remain, or its patches would
    // be handled again.
    update_fetch_patchs("/update/missing.txt");
    EXPECT_TRUE(update_patchs().empty());
    EXPECT_FALSE(update_needed());
}

TEST_F(UpdatePass, AddMergesIntoAPresentArchiveAndRepacksItOnce) {
    // Data.zpk has to exist before the pass: ADD merges into a present archive but copies the
    // entry when there is none.
    test_archive({{"old.txt", "old"}, {"keep.txt", "keep"}}, f.app_dir() + "Data.zpk");
    // One entry replaces an existing one and the other is new, so both ways of merging are
    // covered.
    const std::string inner =
        test_archive({{"old.txt", "new"}, {"added.txt", "added"}}, f.dir.path + "/inner.tmp");
    std::remove((f.dir.path + "/inner.tmp").c_str());
    // Two merges into the same archive are to cause one repack, since the repack goes by archive
    // and not by script line.
    f.publish(1, {{"inner.zpk", inner}}, "ADD\tinner.zpk\tData.zpk\r\nADD\tinner.zpk\tData.zpk\r\n");
    f.list({1});
    std::vector<s_update_report> repacks;
    // Takes the place of the fixture's handler, so this test records no progress texts.
    progress = [&](const s_update_report& r) {
        if (r.code == UPDATE_REPACK_START) repacks.push_back(r);
    };
    ASSERT_TRUE(run());
    ASSERT_EQ(repacks.size(), 1u);
    EXPECT_EQ(repacks[0].count, 1);
    // The replaced entry keeps its place at the front and is not listed twice; the new one follows
    // at the end.
    EXPECT_EQ(test_archive_names(f.app_dir() + "Data.zpk"),
              (std::vector<std::string>{"old.txt", "keep.txt", "added.txt"}));
    packager_handle h{};
    ASSERT_EQ(packager_open(&h, (f.app_dir() + "Data.zpk").c_str(), PACKAGER_DEFAULT_KEY, 0),
              PACKAGER_SUCCESS);
    packager_memory m{};
    // The list of names cannot tell the old old.txt from the new one, so the content of entry 0 is
    // read as well.
    ASSERT_EQ(packager_get_to_memory(&h, 0, &m), PACKAGER_SUCCESS);
    EXPECT_EQ(std::string(static_cast<char*>(m.data), m.size), "new");
    packager_free_in_memory(&m);
    packager_close(&h);
    EXPECT_TRUE(std::filesystem::is_empty(f.app_dir() + "Cache")); // the extracted package is gone
}

TEST_F(UpdatePass, AddIntoAMissingArchiveExtractsTheEntryThere) {
    const std::string inner = test_archive({{"added.txt", "added"}}, f.dir.path + "/inner.tmp");
    std::remove((f.dir.path + "/inner.tmp").c_str());
    f.publish(1, {{"inner.zpk", inner}}, "ADD\tinner.zpk\tData.zpk\r\n");
    f.list({1});
    ASSERT_TRUE(run());
    // Nothing was merged, so run() skipped the repack, and the file is byte for byte the entry of
    // the patch.
    EXPECT_FALSE(update_merges_done());
    EXPECT_EQ(game("Data.zpk"), inner);
}

TEST_F(UpdatePass, EscapingPathsAreRefusedAndTheRestOfTheScriptRuns) {
    // The file stands beside the game folder, so "../" and its name reach it from inside. The
    // script tries that form and the absolute path.
    const std::string outside = f.dir.path + "-outside.txt";
    test_write(f.app_dir() + "gone.txt", "x");
    test_write(outside, "victim");
    const std::string escape = "../" + std::filesystem::path(outside).filename().string();
    f.publish(1, {{"x.txt", "payload"}},
              "REP\tx.txt\t" + escape + "\r\nREP\tx.txt\t" + outside + "\r\nDEL\t" + escape +
                  "\r\nADD\tx.txt\tsub/../../y.zpk\r\n  REP\tx.txt\tok.txt  "
                  "\r\nDEL\tgone.txt\r\nREP\tx.txt\r\nBAD\tx\ty\r\n"
                  "REP\tmissing.txt\tm.txt\r\nREP\tx.txt\tlast.txt");
    f.list({1});
    utils_error_capture_begin();
    // Refused and malformed lines are skipped, not counted as failures: the patch as a whole
    // installs and its version is stored.
    ASSERT_TRUE(run());
    EXPECT_TRUE(utils_error_capture_end().empty()); // skipped lines show no box
    EXPECT_EQ(test_read(outside), "victim");
    std::remove(outside.c_str());
    EXPECT_EQ(game("ok.txt"), "payload");
    EXPECT_EQ(game("last.txt"), "payload"); // text after the last CR LF is a line too
    EXPECT_FALSE(utils_file_exists(f.app_dir() + "gone.txt"));
    EXPECT_FALSE(utils_file_exists(f.app_dir() + "m.txt"));
    // The version moves on, so the skipped lines are not tried again on the next start.
    EXPECT_EQ(version(), 1);
}

TEST_F(UpdatePass, PathsThroughALinkInTheGameFolderAreRefused) {
    // BGM and one file are links to a folder and a file outside the game folder.
    const std::string outside = f.dir.path + "-outside";
    std::filesystem::create_directories(outside);
    test_write(outside + "/01.mp3", "victim");
    test_write(outside + "/data.zpk", "victim");
    // "BGM/02.mp3" passes update_path_safe, which sees only text. Refusing it takes a look at what
    // is really on the disk.
    std::filesystem::create_directory_symlink(outside, f.app_dir() + "BGM");
    std::filesystem::create_symlink(outside + "/data.zpk", f.app_dir() + "Linked.zpk");
    f.publish(1, {{"x.txt", "payload"}},
              "REP\tx.txt\tBGM/02.mp3\r\nREP\tx.txt\tBGM\\01.mp3\r\nDEL\tBGM/01.mp3\r\n"
              "REP\tx.txt\tLinked.zpk\r\nADD\tx.txt\tLinked.zpk\r\nDEL\tLinked.zpk\r\nREP\tx.txt\tok.txt");
    f.list({1});
    EXPECT_TRUE(run());
    EXPECT_EQ(test_read(outside + "/01.mp3"), "victim");
    EXPECT_EQ(test_read(outside + "/data.zpk"), "victim");
    EXPECT_FALSE(std::filesystem::exists(outside + "/02.mp3"));
    // The DEL and REP lines must not touch the link itself either, not only the file it leads to.
    EXPECT_TRUE(std::filesystem::is_symlink(f.app_dir() + "Linked.zpk"));
    EXPECT_EQ(game("ok.txt"), "payload"); // the rest of the script runs
    EXPECT_EQ(version(), 1);
    std::filesystem::remove_all(outside);
}

// The pass stops at the first patch that cannot be installed: the patches before it stay installed, the
// version is the last of them, nothing after it is installed, and the failure names the patch. Each case
// spoils patch 2 of 1, 2, 3 in a game folder of its own.
TEST(UpdateStops, AtTheFirstPatchThatFails) {
    using spoil_t = void (*)(s_update_fixture&, const std::string& url);
    // Each spoiler receives the running fixture and the address of patch 2, after all three
    // patches were published correctly. It changes one thing, so the failure text can be tied to
    // it.
    const struct {
        const char* what;
        spoil_t spoil;
        // Accented letters are single bytes. The strings are split after \xE9 because a hex escape
        // would also swallow a following c or e.
        const char* failure;
    } cases[] = {
        {"signature of other bytes",
         [](s_update_fixture& f, const std::string& url) {
             // The number and the key are right here; only the signed bytes differ from those
             // served.
             f.set(url + ".sig", f.sign(2, "something else"));
         },
         "signature refus\xE9"
         "e"},
        {"empty signature", [](s_update_fixture& f, const std::string& url) { f.set(url + ".sig", ""); },
         "signature refus\xE9"
         "e"},
        {"no signature", [](s_update_fixture& f, const std::string& url) { f.files.erase(url + ".sig"); },
         "t\xE9l\xE9"
         "chargement impossible"},
        {"signed with another key",
         [](s_update_fixture& f, const std::string& url) {
             unsigned char other_public[crypto_sign_PUBLICKEYBYTES], other_secret[crypto_sign_SECRETKEYBYTES];
             // Number and bytes are those of the real patch, so nothing but the key pair is wrong.
             crypto_sign_keypair(other_public, other_secret);
             uint8_t sig[crypto_sign_BYTES];
             const std::string path = f.app_dir() + "2.tmp";
             // Reading the map without its lock is possible because the pass has not been opened
             // yet and no request is running.
             test_write(path, f.files.at(url));
             update_sign_file(path, 2, other_secret, sig);
             std::remove(path.c_str());
             f.set(url + ".sig", std::string(reinterpret_cast<char*>(sig), sizeof sig));
         },
         "signature refus\xE9"
         "e"},
        {"not an archive (signed)",
         [](s_update_fixture& f, const std::string& url) {
             f.set(url, "not an archive");
             // A good signature is needed to get past that check, so that the failure comes from
             // opening the archive.
             f.set(url + ".sig", f.sign(2, "not an archive"));
         },
         "archive illisible"},
        {"no Actions.txt (signed)",
         [](s_update_fixture& f, const std::string& url) {
             // Built directly with test_archive, since publish() always appends an Actions.txt.
             const std::string no_script = test_archive({{"v.txt", "x"}}, f.dir.path + "/n.tmp");
             std::remove((f.dir.path + "/n.tmp").c_str());
             f.set(url, no_script);
             f.set(url + ".sig", f.sign(2, no_script));
         },
         "script illisible"},
        {"an entry that cannot be written (a folder stands at its destination)",
         [](s_update_fixture& f, const std::string&) {
             // The patch itself is in order. A folder with content at p2.txt cannot be replaced by
             // a file, so REP fails during the installation.
             std::filesystem::create_directories(f.app_dir() + "p2.txt/inside");
         },
         "installation impossible"},
        {"not on the server", [](s_update_fixture& f, const std::string& url) { f.files.erase(url); },
         "t\xE9l\xE9"
         "chargement impossible"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture per case brings an empty game folder and version 0, so no case starts from
        // the files of another.
        s_update_fixture f;
        f.serve_launch(0);
        for (int n : {1, 2, 3})
            f.publish(n, {{"v.txt", std::to_string(n)}}, "REP\tv.txt\tp" + std::to_string(n) + ".txt\r\n");
        c.spoil(f, "/update/patchs/2.zpk");
        f.list({1, 2, 3});
        update_open(f.config());
        s_userinterface_webdata w;
        ASSERT_TRUE(update_fetch_webdata(w));
        update_fetch_patchs(w.patchs_url);
        update_download_patchs(nullptr);
        EXPECT_FALSE(update_install_patchs(nullptr));
        // Called although the installation failed, as the window does: patch 1 is in place and has
        // to be recorded.
        update_store_version();
        EXPECT_EQ(update_failure(), "Mise \xE0 jour 2 : " + std::string(c.failure) + ".");
        EXPECT_EQ(test_read(f.app_dir() + "p1.txt"), "1");
        // Asks for a regular file because in one case a folder of that name exists from the start.
        EXPECT_FALSE(std::filesystem::is_regular_file(f.app_dir() + "p2.txt"));
        EXPECT_FALSE(utils_file_exists(f.app_dir() + "p3.txt"));
        EXPECT_EQ(update_read_version(f.app_dir() + "Updater.ini"), 1);
        // Patch 3 may already have been downloaded when patch 2 failed; its file must not stay
        // either.
        EXPECT_TRUE(std::filesystem::is_empty(f.app_dir() + "Cache"));
        update_close();
    }
}

// Patches 2, 9 and 10 with 9 broken: 2 installs and the version stops at 2; once 9 is mended the next
// run installs 9 and 10 and does not fetch 2 again.
TEST_F(UpdatePass, ABrokenPatchHoldsTheVersionUntilItIsMended) {
    for (int n : {2, 9, 10})
        f.publish(n, {{"v.txt", std::to_string(n)}}, "REP\tv.txt\tp" + std::to_string(n) + ".txt\r\n");
    // The number is right but the signature belongs to other bytes, so patch 9 is refused while 10
    // above it is good.
    f.set("/update/patchs/9.zpk.sig", f.sign(9, "other bytes"));
    f.list({10, 9, 2});
    EXPECT_FALSE(run());
    EXPECT_EQ(update_failure(), "Mise \xE0 jour 9 : signature refus\xE9"
                                "e.");
    EXPECT_EQ(game("p2.txt"), "2");
    EXPECT_FALSE(utils_file_exists(f.app_dir() + "p9.txt"));
    // Patch 10 is not installed over the gap: a stored version of 10 would mean that 9 is never
    // fetched again.
    EXPECT_FALSE(utils_file_exists(f.app_dir() + "p10.txt"));
    EXPECT_EQ(version(), 2);

    // publish() replaces both archive and signature, which then match again.
    f.publish(9, {{"v.txt", "9"}}, "REP\tv.txt\tp9.txt\r\n");
    ASSERT_TRUE(run());
    // The message of the earlier run is gone once a run succeeds.
    EXPECT_EQ(update_failure(), "");
    EXPECT_EQ(game("p9.txt"), "9");
    EXPECT_EQ(game("p10.txt"), "10");
    EXPECT_EQ(version(), 10);
    // Counts the requests of both runs, so the one request for patch 2 came from the first.
    EXPECT_EQ(patch_requests(2), 1);
    EXPECT_TRUE(std::filesystem::is_empty(f.app_dir() + "Cache"));
}

// A listed number far above any published patch is missing like any other: it is reported, and the
// patches published below it later still install.
TEST_F(UpdatePass, AFarListedNumberCannotFreezeUpdates) {
    f.publish(1, {{"v.txt", "1"}}, "REP\tv.txt\tp1.txt\r\n");
    // The number fits a 32-bit integer and is therefore listed; the server simply has no such
    // file.
    f.list({1, 2000000000});
    EXPECT_FALSE(run());
    EXPECT_EQ(update_failure(), "Mise \xE0 jour 2000000000 : t\xE9l\xE9"
                                "chargement impossible.");
    EXPECT_EQ(version(), 1);
    f.publish(2, {{"v.txt", "2"}}, "REP\tv.txt\tp2.txt\r\n");
    f.list({1, 2, 2000000000});
    // The run still ends in a failure because of the far number, but patch 2 sorts before it and
    // is installed first.
    EXPECT_FALSE(run());
    EXPECT_EQ(game("p2.txt"), "2");
    EXPECT_EQ(version(), 2);
}

// A signature covers the patch number: patch 1's bytes and signature served again as patch 3 (to put
// back its older files) are refused, and so is a signature over the archive's bytes alone.
TEST_F(UpdatePass, SignaturesBindThePatchNumber) {
    // Both patches write the same file, so its text shows at once whether the older content came
    // back.
    f.publish(1, {{"v.txt", "old"}}, "REP\tv.txt\tv.txt\r\n");
    f.publish(2, {{"v.txt", "new"}}, "REP\tv.txt\tv.txt\r\n");
    f.list({1, 2});
    ASSERT_TRUE(run());
    ASSERT_EQ(game("v.txt"), "new");

    // Archive and signature are copied together and match each other; only the number they are
    // served under differs.
    f.set("/update/patchs/3.zpk", f.files.at("/update/patchs/1.zpk"));
    f.set("/update/patchs/3.zpk.sig", f.files.at("/update/patchs/1.zpk.sig"));
    f.list({1, 2, 3});
    EXPECT_FALSE(run());
    EXPECT_EQ(game("v.txt"), "new");
    EXPECT_EQ(version(), 2);
    EXPECT_EQ(update_failure(), "Mise \xE0 jour 3 : signature refus\xE9"
                                "e.");

    // The bytes alone, signed as a detached Ed25519 signature.
    const std::string bytes = f.files.at("/update/patchs/1.zpk");
    unsigned char sig[crypto_sign_BYTES];
    // Made with the right secret key over exactly the served bytes, but without the number, so it
    // must be refused as well.
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         f.secret_key);
    f.set("/update/patchs/3.zpk.sig", std::string(reinterpret_cast<char*>(sig), sizeof sig));
    EXPECT_FALSE(run());
    EXPECT_EQ(game("v.txt"), "new");
    EXPECT_EQ(version(), 2);

    // Signed as patch 3 it is accepted: the number, not the content, was the fault.
    f.set("/update/patchs/3.zpk.sig", f.sign(3, bytes));
    EXPECT_TRUE(run());
    // The old text is now correct: a patch signed under a new number may bring back earlier
    // content.
    EXPECT_EQ(game("v.txt"), "old");
    EXPECT_EQ(version(), 3);
}

// ---------------------------------------------------------------------------------------------------------
// A hostile update server
// ---------------------------------------------------------------------------------------------------------

// Each transfer is bounded in size and time; one past its bound fails and leaves nothing in Cache/.
TEST_F(UpdatePass, HostileServerTransfersAreBounded) {
    // Only the patch downloads go to this second server. Launch data and list still come from the
    // fixture, so the pass reaches the download before it fails.
    httplib::Server hostile;
    // A chunked answer announces no length, so the updater can only find the limit by counting
    // what arrives.
    hostile.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
            static const std::string block(65536, 'x');
            // The write fails once the client has gone, which ends an answer that would otherwise
            // go on forever.
            return sink.write(block.data(), block.size());
        });
    });
    hostile.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
            // Data keeps arriving five times a second, so a timeout between two bytes would not
            // trigger; only a limit on the whole transfer ends it.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return sink.write("x", 1);
        });
    });
    const int port = hostile.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { hostile.listen_after_bind(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    s_update_limits tight;
    // 1 MiB is 16 blocks of the endless answer, and one second lets about five bytes of the slow
    // one through. The other limits keep their defaults.
    tight.patch_bytes = 1 << 20;
    tight.patch_seconds = 1;
    const struct {
        const char* what;
        std::string list;
        s_update_limits limits;
        // Tells whether the launch data gets through. In the third case its limit of 64 bytes is
        // below the size of the text, so the run ends before any patch.
        bool fetched;
    } cases[] = {
        {"endless patch body", "1=" + base + "/endless\r\n", tight, true},
        {"1 byte per 200 ms patch", "1=" + base + "/trickle\r\n", tight, true},
        {"launch data past its bound", "", s_update_limits{64, 4 << 20, 16 << 20, 1 << 30, 60, 3600}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.set("/update/patchs.txt", c.list);
        s_update_config config = f.config();
        config.limits = c.limits;
        EXPECT_FALSE(run(config));
        update_close();
        // Without launch data no patch was tried, so there is no patch failure to compare.
        if (c.fetched) {
            EXPECT_EQ(update_failure(), "Mise \xE0 jour 1 : t\xE9l\xE9"
                                        "chargement impossible.");
        }
        EXPECT_EQ(version(), 0);
        EXPECT_TRUE(std::filesystem::is_empty(f.app_dir() + "Cache"));
    }
    // The serving loop has to be stopped first, or the join would wait without end.
    hostile.stop();
    thread.join();

    // A list past its bound is no list.
    std::string list;
    // A thousand lines of at least 24 bytes are far above the limit of 1024. The first lines alone
    // would be a valid list, so a list cut at the limit would not come out empty.
    for (int n = 1; n <= 1000; ++n)
        list += std::to_string(n) + "=/update/patchs/" + std::to_string(n) + ".zpk\r\n";
    f.set("/update/patchs.txt", list);
    s_update_config config = f.config();
    config.limits.list_bytes = 1024;
    update_open(config);
    update_fetch_patchs("/update/patchs.txt");
    EXPECT_TRUE(update_patchs().empty());
    EXPECT_TRUE(std::filesystem::is_empty(f.app_dir() + "Cache"));
}

// What a process killed during a download left behind is removed at the next start.
TEST_F(UpdatePass, PartialDownloadsOfAnEndedProcessAreRemoved) {
    std::filesystem::create_directories(f.app_dir() + "Cache");
    // The hidden name with .tmp and numbers is that of an unfinished download. update_open alone
    // has to remove it, before anything is fetched.
    test_write(f.app_dir() + "Cache/.3.zpk.tmp4242-0", std::string(1000, 'x'));
    update_open(f.config());
    EXPECT_TRUE(std::filesystem::is_empty(f.app_dir() + "Cache"));
}

// A list of 200,000 lines, given backwards with repeats, is sorted with the first of each number kept.
TEST_F(UpdatePass, LongPatchListIsHandled) {
    std::string list;
    // Written from the highest number down, so the sort has to turn the whole list around.
    for (int n = 200000; n >= 1; --n)
        list += std::to_string(n) + "=/p/" + std::to_string(n) + ".zpk\r\n";
    // Adds 200 repeats (1, 1001, up to 199001) with another address. They come after the
    // originals, so none of them may appear in the result.
    for (int n = 1; n <= 200000; n += 1000)
        list += std::to_string(n) + "=/again/" + std::to_string(n) + ".zpk\r\n";
    f.set("/update/patchs.txt", list);
    update_open(f.config());
    update_fetch_patchs("/update/patchs.txt");
    const auto& patchs = update_patchs();
    ASSERT_EQ(patchs.size(), 200000u);
    for (size_t i = 0; i < patchs.size(); ++i)
        if (patchs[i].number != int32_t(i + 1) || patchs[i].url != "/p/" + std::to_string(i + 1) + ".zpk") {
            // Stops at the first wrong entry; otherwise one shift in the order would print up to
            // 200,000 failures.
            ADD_FAILURE() << "entry " << i << ": " << patchs[i].number << " " << patchs[i].url;
            break;
        }
}

TEST_F(UpdatePass, WithoutAPublicKeyNothingIsFetchedOrInstalled) {
    f.publish(1, {{"v.txt", "1"}}, "REP\tv.txt\tp1.txt\r\n");
    f.list({1});
    // The refusal has to come before the download, which the request count shows, and the version
    // must stay 0 so that the patch remains due.
    for (const char* key : {"", "not a key"}) {
        s_update_config config = f.config();
        config.public_key = key;
        EXPECT_FALSE(run(config));
        EXPECT_EQ(patch_requests(1), 0);
        EXPECT_FALSE(utils_file_exists(f.app_dir() + "p1.txt"));
        EXPECT_EQ(version(), 0); // installs once a key is configured
    }
}

TEST_F(UpdatePass, ProgressTextsForOneAndForThreePatches) {
    // A single patch is announced in the singular and without a count, unlike the three further
    // down.
    f.publish(1, {{"v.txt", "1"}}, "REP\tv.txt\tv.txt\r\n");
    f.list({1});
    ASSERT_TRUE(run());
    EXPECT_EQ(infos, (std::vector<std::string>{"T\xE9l\xE9"
                                               "chargement de la mise \xE0 jour ...",
                                               "Installation de la mise \xE0 jour ..."}));
    // Starts the second comparison afresh, while the game folder keeps version 1.
    infos.clear();
    for (int n : {2, 3, 4})
        f.publish(n, {{"v.txt", "x"}}, "REP\tv.txt\tv.txt\r\n");
    // Patch 1 is listed but already installed, so the texts count to 3, and patch 2 appears as
    // 1/3. All downloads come before the first installation.
    f.list({1, 2, 3, 4});
    ASSERT_TRUE(run());
    EXPECT_EQ(infos, (std::vector<std::string>{"T\xE9l\xE9"
                                               "chargement des mises \xE0 jour (1/3) ...",
                                               "T\xE9l\xE9"
                                               "chargement des mises \xE0 jour (2/3) ...",
                                               "T\xE9l\xE9"
                                               "chargement des mises \xE0 jour (3/3) ...",
                                               "Installation des mises \xE0 jour (1/3) ...",
                                               "Installation des mises \xE0 jour (2/3) ...",
                                               "Installation des mises \xE0 jour (3/3) ..."}));
}

TEST_F(UpdatePass, TemporaryFilesOfAKilledPassAreRemovedWhenTheirTargetIsWrittenAgain) {
    // What a pass killed while writing Data/big.bin or extracting into Cache/ leaves, and look-alikes.
    std::filesystem::create_directories(f.app_dir() + "Data");
    std::filesystem::create_directories(f.app_dir() + "Cache");
    // A leftover is named after its target, then .tmp and groups of digits joined by dashes, the
    // last of which may be hexadecimal.
    const std::vector<std::string> stale = {"Data/big.bin.tmp4242-1-6b2141f1", "Cache/inner.zpk.tmp7-3-0"};
    // Each look-alike differs in one respect: no numbers after .tmp, another target, or further
    // text behind the numbers. Such files may belong to the player and have to stay.
    const std::vector<std::string> kept = {"Data/big.bin.tmp-notours", "Data/other.bin.tmp4242-1-6b2141f1",
                                           "Data/big.bin.tmp4242-1-6b2141f1.txt"};
    for (const std::string& name : stale)
        test_write(f.app_dir() + name, "stale");
    for (const std::string& name : kept)
        test_write(f.app_dir() + name, "kept");
    // The script writes only Data/big.bin, so the leftover of Data/other.bin is not touched even
    // though its form fits.
    f.publish(1, {{"big.bin", "new"}}, "REP\tbig.bin\tData\\big.bin\r\n");
    f.list({1});
    ASSERT_TRUE(run());
    EXPECT_EQ(game("Data/big.bin"), "new");
    for (const std::string& name : stale)
        EXPECT_FALSE(utils_file_exists(f.app_dir() + name)) << name;
    // The content is compared too, so a file that was removed or overwritten would both be
    // noticed.
    for (const std::string& name : kept)
        EXPECT_EQ(game(name), "kept") << name;
}

} // namespace
