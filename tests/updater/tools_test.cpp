// The publishing tools end to end: a key pair, a signed patch and the launch data made by the tools,
// served as a static tree on loopback, installed by the update pass.
#include "update.h"
#include "update_fixture.h"

#include "common/base/utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace {

// Runs a command line; its exit status, and its standard output in `out`.
int run(const std::string& command, std::string* out = nullptr) {
    // The command goes through the shell, so callers must quote paths. The tool's standard error
    // is dropped and never reaches `out`.
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[256];
    // Reads to the end before pclose, so a tool with long output is not cut off by a closed pipe.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (out) *out = text;
    // A tool ended by a signal gives -1, which no normal exit status (0 to 255) can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps blanks and shell characters literal. The string must not itself hold a single quote, which
// would end the quoting.
std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

struct UpdaterTools : ::testing::Test {
    s_test_dir dir;
    std::string path(const std::string& name) { return dir.file(name); }

    // Builds patch `number` from the folder "files" and the script text; the tool's exit status.
    int patch(int number, const std::string& script) {
        // Rewritten on each call, so a patch never sees the script of the one before.
        test_write(path("actions.txt"), script);
        return run(std::string(VLM_PATCH) + " --key " + quoted(path("patch.key")) + " --number " +
                   std::to_string(number) + " --actions " + quoted(path("actions.txt")) + " --out " +
                   quoted(path("tree/update/patchs")) + " " + quoted(path("files")));
    }
};

TEST_F(UpdaterTools, PublishedTreeInstallsThroughThePass) {
    std::string public_key;
    ASSERT_EQ(run(std::string(VLM_KEYGEN) + " " + quoted(path("patch.key")), &public_key), 0);
    // The tool prints the key as a line. The line end has to go before the text can be compared or
    // used as the configured key.
    public_key = utils_trim(public_key);
    ASSERT_EQ(public_key.size(), 64u);
    EXPECT_EQ(utils_trim(test_read(path("patch.key.pub"))), public_key);
    EXPECT_NE(run(std::string(VLM_KEYGEN) + " " + quoted(path("patch.key"))), 0); // never replaces a key

    std::filesystem::create_directories(path("files/Docs"));
    test_write(path("files/Docs/Lisez-moi.txt"), "Saison 2");
    // This archive is itself a file of patch 1; its ADD line merges it into the game's Data.zpk.
    test_archive({{"Extra.txt", "nouvelle carte"}}, path("files/add.zpk"));
    std::filesystem::create_directories(path("game"));
    test_archive({{"Old.txt", "old"}}, path("game/Data.zpk"));
    test_write(path("game/Obsolete.txt"), "x");
    // Scripts that would escape the game folder or name missing files are refused by the tool.
    for (const char* bad :
         {"REP\tDocs/Lisez-moi.txt\t../x.txt\n", "REP\tmissing.txt\tx.txt\n", "MOV\ta\tb\n"})
        EXPECT_EQ(patch(1, bad), 1) << bad;
    // The three refused builds above used number 1 and must leave no archive behind.
    EXPECT_FALSE(utils_file_exists(path("tree/update/patchs/1.zpk")));
    ASSERT_EQ(patch(1, "REP\tDocs/Lisez-moi.txt\tDocs/Lisez-moi.txt\nADD\tadd.zpk\tData.zpk\n"), 0);
    ASSERT_EQ(patch(2, "DEL\tObsolete.txt\n"), 0);
    EXPECT_EQ(utils_file_size(path("tree/update/patchs/1.zpk.sig")), 64u);

    // Only six values are given, while the updater's parser wants exactly 14 lines, so the
    // published launch data must hold the rest. The title is in UTF-8 here.
    test_write(path("launch.txt"),
               "# news\nmaintenance=0\nevent_link=http://127.0.0.1/e\nnews1_title=Maintenance "
               "termin\xC3\xA9"
               "e\nnews1_icon=3\nnews1_content=Une|Deux\n");
    test_write(path("banner.jpg"), test_jpeg(374, 89, Qt::blue));
    ASSERT_EQ(run(std::string(VLM_PUBLISH) + " --tree " + quoted(path("tree/update")) + " --launch " +
                  quoted(path("launch.txt")) + " --banner " + quoted(path("banner.jpg"))),
              0);
    EXPECT_EQ(test_read(path("tree/update/patchs.txt")),
              "1=/update/patchs/1.zpk\r\n2=/update/patchs/2.zpk\r\n");

    httplib::Server server;
    // The mount makes the URL /update/patchs.txt read tree/update/patchs.txt, the paths that the
    // published list names.
    server.set_mount_point("/", path("tree"));
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });

    update_open({path("game"), "http://127.0.0.1:" + std::to_string(port), public_key, PACKAGER_DEFAULT_KEY,
                 s_update_limits{}});
    s_userinterface_webdata webdata;
    // Results are kept and asserted only after the join: an ASSERT returning earlier would destroy
    // a running std::thread, which ends the whole test program.
    const bool fetched = update_fetch_webdata(webdata);
    update_fetch_patchs(webdata.patchs_url);
    const bool needed = update_needed();
    update_download_patchs(nullptr);
    const bool installed = update_install_patchs(nullptr);
    // Patch 1 merges into a Data.zpk that exists, so this run does reach the repack.
    if (update_merges_done()) update_repack(nullptr);
    update_store_version();
    update_close();
    server.stop();
    thread.join();

    ASSERT_TRUE(fetched);
    // The two UTF-8 bytes C3 A9 arrive as the single byte E9, and the '|' of the content below as
    // CR LF.
    EXPECT_EQ(webdata.news1_title, "Maintenance termin\xE9"
                                   "e");
    EXPECT_EQ(webdata.news1_content, "Une\r\nDeux");
    EXPECT_EQ(webdata.news1_icon, 3);
    EXPECT_EQ(webdata.event_image.size(), QSize(374, 89));
    EXPECT_TRUE(needed);
    EXPECT_TRUE(installed);
    EXPECT_EQ(test_read(path("game/Docs/Lisez-moi.txt")), "Saison 2");
    EXPECT_FALSE(utils_file_exists(path("game/Obsolete.txt")));
    // The merged entry comes after those already in the archive.
    EXPECT_EQ(test_archive_names(path("game/Data.zpk")), (std::vector<std::string>{"Old.txt", "Extra.txt"}));
    EXPECT_EQ(update_read_version(path("game/Updater.ini")), 2);
}

} // namespace
