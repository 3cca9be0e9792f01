// secrets_test.cpp: the server's secrets stay with their owner: the demo password comes from a file or
// standard input and is refused on the command line (readable by every user in /proc/PID/cmdline), and
// the data folder and the database files (password hashes) are closed to other users.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config.h"
#include "store/sqlite_store.h"

namespace fs = std::filesystem;
using namespace vlm;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vlm_secrets_XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() { fs::remove_all(path); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
        return (path / name).string();
    }
};

ConfigResult parse(std::vector<std::string> args, ServerConfig& c, std::string& error) {
    args.insert(args.begin(), "VLMServer");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return config_from_command_line(int(argv.size()), argv.data(), "", c, error);
}

unsigned mode_of(const fs::path& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0xFFFFu;
}

// Sets the process umask for one scope: the modes below must not depend on the caller's.
struct Umask {
    mode_t was;
    explicit Umask(mode_t m) : was(umask(m)) {}
    ~Umask() { umask(was); }
};

} // namespace

TEST(ServerSecrets, DemoPasswordIsReadFromAFile) {
    TempDir dir;
    for (const char* text :
         {"s3cret-pass\n", "s3cret-pass\r\n", "s3cret-pass", "s3cret-pass\nsecond line\n"}) {
        SCOPED_TRACE(text);
        const std::string file = dir.write("pw.txt", text);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--demo-password-file", file}, {"--demo-password-file=" + file}}) {
            ServerConfig c;
            std::string error;
            ASSERT_EQ(parse(args, c, error), ConfigResult::Run) << error;
            EXPECT_EQ(c.demo_password, "s3cret-pass");
        }
    }
    // The config file may name it too, relative to its own folder; the command line still overrides.
    dir.write("pw.txt", "from-the-file\n");
    const std::string ini = dir.write("VLMServer.ini", "[demo]\naccount=demo\npassword_file=pw.txt\n");
    ServerConfig c;
    std::string error;
    ASSERT_EQ(parse({"--config", ini}, c, error), ConfigResult::Run) << error;
    EXPECT_EQ(c.demo_password, "from-the-file");
    const std::string other = dir.write("other.txt", "other-one\n");
    ASSERT_EQ(parse({"--config", ini, "--demo-password-file", other}, c, error), ConfigResult::Run) << error;
    EXPECT_EQ(c.demo_password, "other-one");
}

TEST(ServerSecrets, DemoPasswordIsReadFromStandardInput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "piped-pass\n", 11), 11);
    close(fds[1]);
    const int saved = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    ServerConfig c;
    std::string error;
    const ConfigResult result = parse({"--demo-password-file", "-"}, c, error);
    dup2(saved, 0);
    close(saved);
    clearerr(stdin);
    ASSERT_EQ(result, ConfigResult::Run) << error;
    EXPECT_EQ(c.demo_password, "piped-pass");
}

TEST(ServerSecrets, PasswordOnTheCommandLineOrBadFilesAreRefusedWithoutEchoingThem) {
    TempDir dir;
    struct s_case {
        std::vector<std::string> args;
        const char* why;
    };
    const s_case cases[] = {
        {{"--demo-password", "zqsecret"}, "--demo-password-file"},
        {{"--demo-password=zqsecret"}, "--demo-password-file"},
        {{"--demo-password-file", dir.write("short.txt", "zq\n")}, "--demo-password-file"},
        {{"--demo-password-file", dir.write("control.txt", "zq\x01secret\n")}, "--demo-password-file"},
        {{"--demo-password-file", dir.write("long.txt", "zq" + std::string(40, 'x') + "\n")},
         "--demo-password-file"},
        {{"--demo-password-file", dir.write("empty.txt", "")}, "--demo-password-file"},
        {{"--demo-password-file", (dir.path / "missing.txt").string()}, "--demo-password-file"},
    };
    for (const s_case& k : cases) {
        ServerConfig c;
        std::string error;
        EXPECT_EQ(parse(k.args, c, error), ConfigResult::Error) << k.args[0];
        EXPECT_NE(error.find(k.why), std::string::npos) << error;
        EXPECT_EQ(error.find("zq"), std::string::npos) << error;
        EXPECT_TRUE(c.demo_password.empty());
    }
    EXPECT_NE(config_help().find("--demo-password-file"), std::string::npos);
    EXPECT_EQ(config_help().find("--demo-password "), std::string::npos);
}

// A fresh data folder is made private; so is an older one left open by an earlier server (folder 0755,
// database 0644), with the files SQLite adds beside the database (-wal, -shm).
TEST(ServerSecrets, DataFolderAndDatabaseFilesAreTheOwnersAlone) {
    Umask open_umask(022);
    TempDir dir;
    {
        // As the server makes it: create_directories under the caller's umask, then the store.
        const fs::path fresh = dir.path / "fresh";
        fs::create_directories(fresh / "update");
        SqliteStore store;
        std::string error;
        ASSERT_TRUE(store.open((fresh / "velmora.db").string(), error)) << error;
        ASSERT_TRUE(store.create_account("demo", "pa55word-xyz"));
        EXPECT_EQ(mode_of(fresh), 0700u);
        for (const char* name : {"velmora.db", "velmora.db-wal", "velmora.db-shm"}) {
            ASSERT_TRUE(fs::exists(fresh / name)) << name;
            EXPECT_EQ(mode_of(fresh / name), 0600u) << name;
        }
    }

    const fs::path old = dir.path / "old";
    fs::create_directory(old);
    chmod(old.c_str(), 0755);
    for (const char* name : {"velmora.db", "velmora.db-wal", "velmora.db-shm"})
        dir.write(std::string("old/") + name, "");
    for (const char* name : {"velmora.db", "velmora.db-wal", "velmora.db-shm"})
        chmod((old / name).c_str(), 0644);
    SqliteStore store;
    std::string error;
    ASSERT_TRUE(store.open((old / "velmora.db").string(), error)) << error;
    ASSERT_TRUE(store.create_account("someone", "pa55word-xyz"));
    EXPECT_EQ(mode_of(old), 0700u);
    for (const char* name : {"velmora.db", "velmora.db-wal", "velmora.db-shm"})
        EXPECT_EQ(mode_of(old / name), 0600u) << name;
}
