// Single-instance lock of common/base: within one process, across fork, across exec.
#include "common/base/instance_lock.h"

#include "test_dir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Lock files go to a folder of the test's own, under a name no real program uses.
struct InstanceLockTest : ::testing::Test {
    s_test_dir runtime;
    std::string name = "VLMTEST" + std::to_string(getpid());
    void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1); }
    void TearDown() override { utils_unlock_instance(); }
};

// Runs `child` in a forked process and returns its exit code.
template <typename F> int in_child(F child) {
    pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(InstanceLockTest, SecondLockInTheSameProcessSeesTheFirst) {
    EXPECT_FALSE(utils_instance_running(name)); // never taken: no lock file yet
    EXPECT_FALSE(utils_lock_instance(name));
    EXPECT_TRUE(std::filesystem::exists(runtime.file(name + ".lock")));
    EXPECT_TRUE(utils_lock_instance(name));
    EXPECT_TRUE(utils_instance_running(name)); // the failed attempt kept nothing and freed nothing
    EXPECT_FALSE(utils_instance_running(name + "X"));
    utils_unlock_instance();
    EXPECT_FALSE(utils_instance_running(name));
    EXPECT_FALSE(utils_lock_instance(name));
}

TEST_F(InstanceLockTest, ForkedChildSeesTheParentsLock) {
    ASSERT_FALSE(utils_lock_instance(name));
    EXPECT_EQ(in_child([&] {
                  return (utils_lock_instance(name) ? 1 : 0) + (utils_instance_running(name) ? 2 : 0);
              }),
              3);
    utils_unlock_instance();
    EXPECT_EQ(in_child([&] {
                  return (utils_instance_running(name) ? 2 : 0) + (utils_lock_instance(name) ? 1 : 0);
              }),
              0);
    EXPECT_FALSE(utils_instance_running(name)); // the child's lock ended with it
}

TEST_F(InstanceLockTest, ParentSeesTheChildsLockWhileItRuns) {
    int to_child[2], to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(to_child[1]);
        char c = utils_lock_instance(name) ? 'n' : 'y';
        (void)!write(to_parent[1], &c, 1);
        (void)!read(to_child[0], &c, 1); // until the parent closes its end
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(to_parent[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_TRUE(utils_instance_running(name));
    EXPECT_TRUE(utils_lock_instance(name));
    close(to_child[1]);
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(utils_instance_running(name));
    EXPECT_FALSE(utils_lock_instance(name));
    close(to_child[0]);
    close(to_parent[0]);
    close(to_parent[1]);
}

// The updater starts the client while it holds its own lock: the started program must not inherit it.
TEST_F(InstanceLockTest, StartedProgramsDoNotInheritTheLock) {
    ASSERT_FALSE(utils_lock_instance(name));
    pid_t pid = 0;
    const char* argv[] = {"sleep", "60", nullptr};
    ASSERT_EQ(posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    utils_unlock_instance();
    EXPECT_FALSE(utils_instance_running(name));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST_F(InstanceLockTest, FallsBackToTheTempFolderWithTheUserId) {
    s_test_dir temp;
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", temp.path.c_str(), 1);
    EXPECT_FALSE(utils_lock_instance(name));
    EXPECT_TRUE(std::filesystem::exists(temp.file(name + "." + std::to_string(getuid()) + ".lock")));
    EXPECT_TRUE(utils_instance_running(name));
    utils_unlock_instance();
    unsetenv("TMPDIR");
}
