// The update pass killed at random moments: a child process runs one pass (update_pass_child) against a
// loopback update server publishing three patches, and is killed while it downloads or installs. After
// every kill Data.zpk opens, the stored version never claims more than the files hold, and a last pass
// left to finish installs everything and leaves Cache/ empty.
#include "update_fixture.h"

#include "common/base/utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using t_value = std::optional<std::string>; // nullopt: the file or entry is absent

std::string noise(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(rng());
    return bytes;
}

// Every entry of the archive at `path`; false when it does not open or an entry does not read.
bool archive_content(const std::string& path, std::map<std::string, std::string>& out) {
    out.clear();
    packager_handle h{};
    if (packager_open(&h, path.c_str(), PACKAGER_DEFAULT_KEY, PACKAGER_MODE_PACKAGE) != PACKAGER_SUCCESS)
        return false;
    bool ok = true;
    for (uint32_t i = 0; i < h.count && ok; ++i) {
        packager_memory m{};
        ok = packager_get_to_memory(&h, int32_t(i), &m) == PACKAGER_SUCCESS;
        if (ok) out[h.entries[i].name] = std::string(static_cast<const char*>(m.data), m.size);
        packager_free_in_memory(&m);
    }
    packager_close(&h);
    return ok;
}

// What one file or archive entry holds after each version 0 to 3.
struct s_item {
    std::string name; // game path, or "Data.zpk:" + entry name
    t_value value[4];
};

struct UpdateKill : ::testing::Test {
    s_update_fixture f;
    std::vector<s_item> items;

    // Starts one pass; the caller waits for it or kills it.
    pid_t start_pass() {
        const std::string dir = f.app_dir(), base = f.base(), key = f.public_hex();
        const pid_t child = fork();
        if (child == 0) {
            execl(VLM_PASS_CHILD, VLM_PASS_CHILD, dir.c_str(), base.c_str(), key.c_str(), nullptr);
            _exit(127);
        }
        return child;
    }

    t_value actual(const std::string& name, const std::map<std::string, std::string>& archive) {
        if (name.rfind("Data.zpk:", 0) == 0) {
            const auto it = archive.find(name.substr(9));
            return it == archive.end() ? t_value() : t_value(it->second);
        }
        const std::string path = f.app_dir() + name;
        return utils_file_exists(path) ? t_value(test_read(path)) : t_value();
    }

    // Data.zpk opens, and every item holds what the stored version gave it or what a later patch gives
    // it (a patch being installed may have gone further than the version written so far).
    void check_consistent(int round) {
        std::map<std::string, std::string> archive;
        ASSERT_TRUE(archive_content(f.app_dir() + "Data.zpk", archive)) << "round " << round;
        const int version = update_read_version(f.app_dir() + "Updater.ini");
        ASSERT_GE(version, 0);
        ASSERT_LE(version, 3);
        for (const s_item& item : items) {
            const t_value found = actual(item.name, archive);
            bool allowed = false;
            for (int v = version; v <= 3; ++v)
                allowed = allowed || found == item.value[v];
            EXPECT_TRUE(allowed) << "round " << round << ": " << item.name << " at version " << version
                                 << (found ? " holds " + std::to_string(found->size()) + " bytes"
                                           : " absent");
        }
    }
};

TEST_F(UpdateKill, KilledPassesNeverLeaveTheGameBrokenAndTheNextPassCompletes) {
    // Version 0: an archive, a music file and a readme. Patch 1 adds a big file and merges two entries,
    // patch 2 replaces the big file, merges one entry and deletes the music, patch 3 merges two entries
    // and replaces the readme. The big files make the downloads and copies last long enough to be hit.
    const std::string big1 = noise(6 << 20, 1), big2 = noise(6 << 20, 2);
    const std::string a0 = "a0", a1 = noise(300000, 11), a3 = noise(300000, 13);
    const std::string d1 = noise(200000, 14), e3 = noise(200000, 15), b2 = noise(200000, 16);
    items = {{"Data/big.bin", {{}, big1, big2, big2}}, {"BGM/theme.ogg", {"theme", "theme", {}, {}}},
             {"readme.txt", {"r0", "r0", "r0", "r3"}}, {"Data.zpk:a", {a0, a1, a1, a3}},
             {"Data.zpk:b", {"b0", "b0", b2, b2}},     {"Data.zpk:c", {"c0", "c0", "c0", "c0"}},
             {"Data.zpk:d", {{}, d1, d1, d1}},         {"Data.zpk:e", {{}, {}, {}, e3}}};
    const auto package = [&](const std::vector<s_test_entry>& entries) {
        const std::string path = f.dir.path + "/.package";
        const std::string bytes = test_archive(entries, path);
        std::remove(path.c_str());
        return bytes;
    };
    f.publish(1, {{"big.bin", big1}, {"Data1.zpk", package({{"a", a1}, {"d", d1}})}},
              "REP\tbig.bin\tData\\big.bin\r\nADD\tData1.zpk\tData.zpk\r\n");
    f.publish(2, {{"big.bin", big2}, {"Data2.zpk", package({{"b", b2}})}},
              "REP\tbig.bin\tData\\big.bin\r\nADD\tData2.zpk\tData.zpk\r\nDEL\tBGM\\theme.ogg\r\n");
    f.publish(3, {{"Data3.zpk", package({{"a", a3}, {"e", e3}})}, {"readme.txt", "r3"}},
              "ADD\tData3.zpk\tData.zpk\r\nREP\treadme.txt\treadme.txt\r\n");
    f.list({1, 2, 3});

    const auto reset_game = [&] {
        std::filesystem::remove_all(f.app_dir());
        std::filesystem::create_directories(f.app_dir() + "BGM");
        test_archive({{"a", a0}, {"b", "b0"}, {"c", "c0"}}, f.app_dir() + "Data.zpk");
        test_write(f.app_dir() + "BGM/theme.ogg", "theme");
        test_write(f.app_dir() + "readme.txt", "r0");
    };

    // One whole pass, timed, to spread the kills over its length.
    reset_game();
    auto began = std::chrono::steady_clock::now();
    pid_t child = start_pass();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a pass left alone fails";
    const auto elapsed_us = [&began] {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began)
            .count();
    };
    int64_t window = elapsed_us();
    ASSERT_EQ(update_read_version(f.app_dir() + "Updater.ini"), 3);

    // Kills land anywhere in a pass; a game folder carries over from round to round (so a pass often
    // starts from what a killed one left) and starts afresh every tenth kill. A pass that finished before
    // its kill (the machine sped up, or little was left to do) does not count: the window shrinks to its
    // length and the game starts afresh, until 30 passes were really cut short.
    std::mt19937 rng(20261215);
    int killed = 0;
    reset_game();
    for (int round = 0; killed < 30 && round < 300; ++round) {
        if (killed % 10 == 0 && killed > 0) reset_game();
        began = std::chrono::steady_clock::now();
        child = start_pass();
        ASSERT_GT(child, 0);
        usleep(useconds_t(rng() % uint64_t(std::max<int64_t>(window, 1))));
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) {
            ++killed;
        } else {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round;
            window = std::min(window, elapsed_us());
        }
        check_consistent(round);
        if (HasFatalFailure()) return;
        if (!WIFSIGNALED(status)) reset_game();
    }
    ASSERT_EQ(killed, 30);

    // The next pass, left alone, completes the update.
    child = start_pass();
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(update_read_version(f.app_dir() + "Updater.ini"), 3);
    std::map<std::string, std::string> archive;
    ASSERT_TRUE(archive_content(f.app_dir() + "Data.zpk", archive));
    for (const s_item& item : items)
        EXPECT_TRUE(actual(item.name, archive) == item.value[3]) << item.name;
    // Nothing else is left behind: no temporary file of a killed pass in the game folder or in Cache/.
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(f.app_dir()))
        if (!e.is_directory()) files.push_back(std::filesystem::relative(e.path(), f.app_dir()).string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Data.zpk", "Data/big.bin", "Updater.ini", "readme.txt"}));
}

} // namespace
