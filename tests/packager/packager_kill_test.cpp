// packager_kill_test.cpp: a child process merges and repacks an archive in a loop and is killed at
// random moments; after every kill the archive must open and hold exactly the old or the new content.
#include "packager_test_util.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace packager_test;

class packager_kill : public scratch_test {};

TEST_F(packager_kill, ArchiveIsAlwaysOldOrNew) {
    content old_content, package;
    for (int i = 0; i < 40; ++i)
        old_content["entry" + std::to_string(i)] = text_like(2000 + size_t(i) * 300, uint32_t(i));
    for (int i = 0; i < 40; i += 4)
        package["entry" + std::to_string(i)] = random_bytes(3000, uint32_t(100 + i));
    for (int i = 0; i < 5; ++i)
        package["added" + std::to_string(i)] = text_like(5000, uint32_t(200 + i));
    content new_content = old_content;
    for (const auto& [name, data] : package)
        new_content[name] = data;

    ASSERT_EQ(create(path("old.zpk"), old_content), PACKAGER_SUCCESS);
    ASSERT_EQ(create(path("package.zpk"), package), PACKAGER_SUCCESS);
    const bytes old_file = read_bytes(path("old.zpk"));
    const std::string archive = path("Data.zpk");
    fs::create_directory(path("Cache"));

    std::mt19937 rng(20261215);
    int saw_new = 0;
    for (int round = 0; round < 30; ++round) {
        write_bytes(archive, old_file);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Merging the same package again and repacking keep the new content, so the archive only
            // ever moves from old to new; every step rewrites the file all the same.
            packager_handle h;
            if (packager_open(&h, path("package.zpk").c_str(), kKey, PACKAGER_MODE_PACKAGE) !=
                PACKAGER_SUCCESS)
                _exit(3);
            for (;;) {
                if (packager_merge_pack(&h, archive.c_str(), kKey, 0) != PACKAGER_SUCCESS) _exit(4);
                if (packager_repack(archive.c_str(), path("Cache/Data.zpk").c_str(), kKey, nullptr,
                                    nullptr) != PACKAGER_SUCCESS)
                    _exit(5);
            }
        }
        usleep(useconds_t(rng() % 20001));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, exit " << WEXITSTATUS(status);

        int32_t result;
        const content found = open_and_read(archive, result, PACKAGER_MODE_PACKAGE);
        ASSERT_EQ(result, PACKAGER_SUCCESS) << "round " << round;
        const bool is_old = found == old_content, is_new = found == new_content;
        ASSERT_TRUE(is_old || is_new) << "round " << round << ": " << found.size() << " entries";
        saw_new += is_new;
    }
    // How many rounds got as far as the new content depends on timing; the guarantee above does not.
    RecordProperty("rounds_with_new_content", saw_new);
}
