// Single-instance lock of common/base: within one process, across fork, across exec.
#include "common/base/instance_lock.h"

#include "test_dir.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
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

// Without a runtime folder, locks live in a folder of the user's own in the temp folder, made 0700.
TEST_F(InstanceLockTest, FallsBackToAPrivateFolderInTheTempFolder) {
    s_test_dir temp;
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", temp.path.c_str(), 1);
    const std::string folder = temp.file("velmora-" + std::to_string(geteuid()));
    EXPECT_FALSE(utils_lock_instance(name));
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + name + ".lock"));
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_TRUE(utils_instance_running(name));
    utils_unlock_instance();
    unsetenv("TMPDIR");
}

// Another user may make the temp folder's lock folder first, to hold the lock file (and so stop the
// updater without a word) or to read it. Such a folder is left alone and the lock goes to the user's
// cache folder instead, where it still works.
TEST_F(InstanceLockTest, RefusesALockFolderThatIsNotPrivate) {
    struct s_case {
        const char* what;
        bool needs_root;
        void (*plant)(const std::string& folder, const std::string& elsewhere);
    };
    const s_case cases[] = {
        {"open to everyone", false,
         [](const std::string& f, const std::string&) {
             mkdir(f.c_str(), 0700);
             chmod(f.c_str(), 0777);
         }},
        {"readable by others", false,
         [](const std::string& f, const std::string&) {
             mkdir(f.c_str(), 0700);
             chmod(f.c_str(), 0755);
         }},
        {"a link to a private folder", false,
         [](const std::string& f, const std::string& elsewhere) {
             mkdir(elsewhere.c_str(), 0700);
             (void)!symlink(elsewhere.c_str(), f.c_str());
         }},
        {"a file", false,
         [](const std::string& f, const std::string&) { close(open(f.c_str(), O_CREAT | O_WRONLY, 0600)); }},
        {"another user's", true,
         [](const std::string& f, const std::string&) {
             mkdir(f.c_str(), 0700);
             (void)!chown(f.c_str(), 65534, 65534);
         }},
    };
    const char* home_was = getenv("HOME");
    const std::string saved_home = home_was ? home_was : "";
    for (const s_case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && geteuid() != 0) continue; // only root can give a folder away
        s_test_dir temp, home;
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CACHE_HOME");
        setenv("TMPDIR", temp.path.c_str(), 1);
        setenv("HOME", home.path.c_str(), 1);
        const std::string folder = temp.file("velmora-" + std::to_string(geteuid()));
        c.plant(folder, temp.file("elsewhere"));
        struct stat before;
        ASSERT_EQ(lstat(folder.c_str(), &before), 0);

        EXPECT_FALSE(utils_lock_instance(name));
        EXPECT_TRUE(std::filesystem::exists(home.file(".cache/velmora/" + name + ".lock")));
        std::error_code ec; // a file in place of the folder makes the question itself fail
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + name + ".lock", ec));
        EXPECT_FALSE(std::filesystem::exists(temp.file("elsewhere/" + name + ".lock")));
        EXPECT_TRUE(utils_instance_running(name));
        EXPECT_TRUE(utils_lock_instance(name)) << "a second instance still sees the first";
        struct stat after;
        ASSERT_EQ(lstat(folder.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << "the planted folder is left as it was";
        EXPECT_EQ(after.st_uid, before.st_uid);
        utils_unlock_instance();
        EXPECT_FALSE(utils_instance_running(name));
        unsetenv("TMPDIR"); // the next case's folders go to the real temp folder
    }
    if (home_was) setenv("HOME", saved_home.c_str(), 1);
}
