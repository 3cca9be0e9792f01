// The chat line's rules without a window: name completion, recall of sent lines, the slash-command
// parser and its argument checks, and the chat log files (names kept inside Logs/, the header, an
// automatic log that survives the sudden death of the process writing it).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/resources/player_infos.h"
#include "client/scenes/commands.h"
#include "client/ui/chatlog.h"
#include "client/ui/editbox.h"
#include "common/base/utils.h"

namespace {

namespace fs = std::filesystem;

// [SECTION] Name completion --------------------------------------------------------------------------------

struct s_tab_press {
    std::string text; // the field after the press
    int32_t caret;
};

TEST(NickLister, TabCyclesThroughTheMatchesInServerOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string text;
        int32_t caret;
        std::vector<s_tab_press> presses; // empty text: nothing to complete
    };
    const std::vector<Case> cases = {
        {"prefix in another case, exact name never offered",
         {"ALdric", "al", "Bob", "Alban"},
         "al",
         2,
         {{"ALdric", 6}, {"Alban", 5}, {"ALdric", 6}}},
        {"the word before the caret, the rest of the line kept",
         {"Zora", "Aldric"},
         "salut al toi",
         8,
         {{"salut Aldric toi", 12}, {"salut Aldric toi", 12}}},
        {"only a-z fold: accented letters compare as they are",
         {"\xC9lise", "\xE9lodie"},
         "\xE9",
         1,
         {{"\xE9lodie", 6}}},
        {"no match", {"Bob"}, "xa", 2, {{"", 0}}},
        {"the exact name alone is no match", {"al"}, "al", 2, {{"", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c_editmanager_nicklister n;
        editmanager_nicklister_init(n, nullptr);
        std::string text = c.text;
        int32_t caret = c.caret;
        for (const s_tab_press& p : c.presses) {
            bool done = editmanager_nicklister_tab(n, text, caret, c.names);
            if (p.text.empty()) {
                EXPECT_FALSE(done);
                EXPECT_EQ(text, c.text);
                EXPECT_EQ(n.current, -1);
                continue;
            }
            ASSERT_TRUE(done);
            EXPECT_EQ(text, p.text);
            EXPECT_EQ(caret, p.caret);
        }
    }
}

TEST(NickLister, EndingTheCompletionStartsAnewFromTheTypedWord) {
    c_editmanager_nicklister n;
    editmanager_nicklister_init(n, nullptr);
    const std::vector<std::string> names = {"Aldric", "Alban", "Bertrand"};
    std::string text = "al";
    int32_t caret = 2;
    ASSERT_TRUE(editmanager_nicklister_tab(n, text, caret, names));
    EXPECT_EQ(text, "Aldric");
    // The player types " b": the completion ends and the next Tab completes the new word.
    editmanager_nicklister_end(n);
    text += " b";
    caret = int32_t(text.size());
    ASSERT_TRUE(editmanager_nicklister_tab(n, text, caret, names));
    EXPECT_EQ(text, "Aldric Bertrand");
    EXPECT_EQ(n.match_count, 1);
}

// [SECTION] Recall of sent lines
// -----------------------------------------------------------------------------

TEST(MsgLogger, UpAndDownWalkTheStoredLines) {
    struct Case {
        const char* what;
        std::vector<std::string> sent;
        std::string keys; // 'u' Up, 'd' Down, 's' send what the field shows
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"nothing sent yet", {}, "ud", {"", ""}},
        {"up stops at the oldest, down ends empty", {"A", "B"}, "uuuddd", {"B", "A", "A", "B", "", ""}},
        {"a recalled line sent unchanged is not stored twice", {"A", "B", "C"}, "uusu", {"C", "B", "B", "B"}},
        {"down after sending a recalled line steps past the newest",
         {"A", "B", "C"},
         "uusd",
         {"C", "B", "B", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c_editmanager_msglogger m;
        editmanager_msglogger_init(m);
        for (const std::string& s : c.sent)
            editmanager_msglogger_add(m, s);
        std::string field;
        std::vector<std::string> shown;
        for (char k : c.keys) {
            if (k == 'u') field = editmanager_msglogger_up(m);
            if (k == 'd') field = editmanager_msglogger_down(m);
            if (k == 's') editmanager_msglogger_add(m, field);
            shown.push_back(field);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(m.count, int32_t(c.sent.size()));
    }
}

TEST(MsgLogger, TheTwentySixthLineDropsTheOldest) {
    c_editmanager_msglogger m;
    editmanager_msglogger_init(m);
    for (int i = 1; i <= 26; i++)
        editmanager_msglogger_add(m, "m" + std::to_string(i));
    EXPECT_EQ(m.count, 25);
    for (int i = 26; i >= 2; i--)
        EXPECT_EQ(editmanager_msglogger_up(m), "m" + std::to_string(i));
    EXPECT_EQ(editmanager_msglogger_up(m), "m2") << "m1 is gone";
}

// [SECTION] Slash commands ----------------------------------------------------------------------------------

struct s_exec {
    uint8_t command;
    TStringArray arguments;
};
std::vector<s_exec> s_executed;
void executor(uint8_t command, const TStringArray& arguments) {
    s_executed.push_back({command, arguments});
}

TEST(Commands, ParseAndExecuteTypedLines) {
    struct Case {
        std::string line;
        int32_t parse_code;
        std::string parse_message;
        uint8_t command;
        TStringArray arguments;
        int32_t exec_code; // -1: not executed (not a command)
        std::string exec_message;
    };
    const std::vector<Case> cases = {
        {"", COMMANDS_PLAIN_TEXT, "", 0, {}, -1, ""},
        {"bonjour /who", COMMANDS_PLAIN_TEXT, "", 0, {}, -1, ""},
        {"   /who", COMMANDS_PLAIN_TEXT, "", 0, {}, -1, ""},
        {"/", COMMANDS_PARSE_ERROR, "Commande invalide.", 0, {}, -1, ""},
        {"/ who", COMMANDS_PARSE_ERROR, "Commande invalide.", 0, {}, -1, ""},
        {"/foo bar", COMMANDS_PARSE_ERROR, "La commande FOO n'existe pas !", 0, {}, -1, ""},
        {"/\xE9lan", COMMANDS_PARSE_ERROR, "La commande \xE9LAN n'existe pas !", 0, {}, -1, ""},
        {"/who", COMMANDS_RECOGNISED, "", COMMAND_WHO, {}, COMMANDS_EXECUTED, ""},
        {"/WhO ", COMMANDS_RECOGNISED, "", COMMAND_WHO, {}, COMMANDS_EXECUTED, ""},
        {"/me", COMMANDS_RECOGNISED, "", COMMAND_ME, {}, COMMANDS_MISSING_ARGUMENTS, "Arguments manquants !"},
        {"/me   danse  la   gigue ",
         COMMANDS_RECOGNISED,
         "",
         COMMAND_ME,
         {"danse", "la", "gigue"},
         COMMANDS_EXECUTED,
         ""},
        {"/away", COMMANDS_RECOGNISED, "", COMMAND_AWAY, {}, COMMANDS_EXECUTED, ""},
        {"/tell bob hello", COMMANDS_RECOGNISED, "", COMMAND_TELL, {"bob", "hello"}, COMMANDS_EXECUTED, ""},
        {"/tell bob",
         COMMANDS_RECOGNISED,
         "",
         COMMAND_TELL,
         {"bob"},
         COMMANDS_MISSING_ARGUMENTS,
         "Arguments manquants !"},
        {"/ban+ ACCOUNT bob spam",
         COMMANDS_RECOGNISED,
         "",
         COMMAND_BAN_ADD,
         {"ACCOUNT", "bob", "spam"},
         COMMANDS_EXECUTED,
         ""},
        {"/ban+ bob ACCOUNT",
         COMMANDS_RECOGNISED,
         "",
         COMMAND_BAN_ADD,
         {"bob", "ACCOUNT"},
         COMMANDS_MISSING_ARGUMENTS,
         "Arguments manquants !"},
        {"/ban- bob\tx",
         COMMANDS_RECOGNISED,
         "",
         COMMAND_BAN_REMOVE,
         {"bob\tx"},
         COMMANDS_MISSING_ARGUMENTS,
         "Arguments manquants !"},
        {"/kick bob", COMMANDS_RECOGNISED, "", COMMAND_KICK, {"bob"}, COMMANDS_EXECUTED, ""},
        {"/createinfos bob", COMMANDS_RECOGNISED, "", COMMAND_CREATEINFOS, {"bob"}, COMMANDS_EXECUTED, ""},
        {"/deck",
         COMMANDS_RECOGNISED,
         "",
         COMMAND_DECK,
         {},
         COMMANDS_MISSING_ARGUMENTS,
         "Arguments manquants !"},
        {"/help", COMMANDS_RECOGNISED, "", COMMAND_HELP, {}, COMMANDS_EXECUTED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        s_executed.clear();
        s_commands_procresult p = commands_parse(c.line);
        EXPECT_EQ(p.result.code, c.parse_code);
        EXPECT_EQ(p.result.message, c.parse_message);
        EXPECT_EQ(p.command, c.command);
        EXPECT_EQ(p.arguments, c.arguments);
        if (c.exec_code < 0) continue;
        s_commands_execresult e = commands_execute(p.command, p.arguments, executor);
        EXPECT_EQ(e.code, c.exec_code);
        EXPECT_EQ(e.message, c.exec_message);
        if (c.exec_code == COMMANDS_EXECUTED) {
            ASSERT_EQ(s_executed.size(), 1u);
            EXPECT_EQ(s_executed[0].command, c.command);
            EXPECT_EQ(s_executed[0].arguments, c.arguments);
        } else {
            EXPECT_TRUE(s_executed.empty()) << "the executor must not run";
        }
    }
}

TEST(Commands, JoinNamesAndHelp) {
    const TStringArray args = {"bob", "tu", "triches"};
    EXPECT_EQ(commands_join(args, 0), "bob tu triches");
    EXPECT_EQ(commands_join(args, 1), "tu triches");
    EXPECT_EQ(commands_join(args, 3), "");
    EXPECT_EQ(commands_join({}, 0), "");

    pinfos_free();
    s_pinfos_name n;
    n.name = "Aldric";
    pinfos_names.push_back(n);
    EXPECT_EQ(commands_player_name("aLDRIC"), "Aldric");
    EXPECT_EQ(commands_player_name("bob"), "bob");
    pinfos_free();

    const TStringArray help = {"Liste des commandes disponibles :",
                               "  - /clear : Nettoyer le chat.",
                               "  - /who : Afficher le nombre de joueurs connect\xE9s.",
                               "  - /topic : Afficher le message d'accueil.",
                               "  - /me <message> : Effectuer une action \xE9"
                               "crite.",
                               "  - /private <pseudo> : Ouvrir un chat priv\xE9.",
                               "  - /away <raison> : S'absenter ou revenir.",
                               "Fin de la liste."};
    EXPECT_EQ(commands_help(), help);
}

// [SECTION] Chat log files ----------------------------------------------------------------------------------

// A client folder of its own: utils_app_dir follows argument 0.
class ChatLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vlm_chatlog_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "client");
        program_ = (dir_ / "client" / "VLMClient").string();
        const char* argv[] = {program_.c_str()};
        utils_set_command_line(1, argv);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::vector<fs::path> everything() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            out.push_back(e.path());
        return out;
    }
    fs::path dir_;
    std::string program_;
};

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ChatLogTest, NamesFromTheServerStayInsideLogs) {
    struct Case {
        std::string name, safe;
    };
    const std::vector<Case> cases = {
        {"../x", "___x"},
        {"a/b", "a_b"},
        {"..", "__"},
        {"", "Chat"},
        {std::string(300, 'n'), std::string(64, 'n')},
        {"ChatPrive_Jo-2", "ChatPrive_Jo-2"},
        {"G\xE9n\xE9ral", "General"},
        {"a\\b c\x01", "a_b_c_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.safe);
        EXPECT_EQ(chatlog_safe_name(c.name), c.safe);
        s_chatlog_file f;
        ASSERT_TRUE(chatlog_open(f, c.name, "Zora"));
        EXPECT_TRUE(chatlog_append(f, "ligne"));
        chatlog_close(f);
        const std::string& rel = f.relative_name;
        EXPECT_EQ(rel.rfind("Logs/" + c.safe + "_", 0), 0u) << rel;
        EXPECT_EQ(rel.find('/', 5), std::string::npos) << rel;
        EXPECT_TRUE(fs::is_regular_file(dir_ / "client" / rel)) << rel;
    }
    // Nothing was written anywhere else than client/Logs/.
    for (const fs::path& p : everything()) {
        std::string s = p.lexically_relative(dir_).string();
        EXPECT_TRUE(s == "client" || s == "client/Logs" || s.rfind("client/Logs/", 0) == 0) << s;
    }
    EXPECT_EQ(fs::status(dir_ / "client" / "Logs").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(ChatLogTest, HeaderLineOfAFourLetterName) {
    std::string header = chatlog_header("14.07.2008", "09:05", "Zora");
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = header.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(header.substr(at, end - at));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[5], "* Personnage : Zora" + std::string(25, ' ') + "*");
    for (size_t i = 0; i < 7; i++)
        EXPECT_EQ(lines[i].size(), 45u) << i;
    EXPECT_EQ(lines[3], "* Date       : 14.07.2008" + std::string(19, ' ') + "*");
    EXPECT_EQ(lines[4], "* Heure      : 09:05" + std::string(24, ' ') + "*");
    EXPECT_EQ(lines[7], "");
}

// A process killed without warning leaves every line it had written in the log.
TEST_F(ChatLogTest, AutomaticLogSurvivesSigkill) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        s_chatlog_file f;
        if (!chatlog_open(f, "ChatPrive_Zora", "Aldric")) _exit(3);
        for (const char* line : {"[10:00:00] Zora : salut", "[10:00:01] Aldric : bonjour", "[10:00:02] fin"})
            if (!chatlog_append(f, line)) _exit(4);
        raise(SIGKILL);
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir_ / "client" / "Logs"))
        files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    std::string text = read_all(files[0]);
    const std::string lines = "[10:00:00] Zora : salut\r\n[10:00:01] Aldric : bonjour\r\n[10:00:02] fin\r\n";
    ASSERT_GE(text.size(), lines.size());
    EXPECT_EQ(text.substr(text.size() - lines.size()), lines);
    EXPECT_EQ(text.rfind(std::string(45, '*') + "\r\n", 0), 0u);
    EXPECT_NE(text.find("* Personnage : Aldric"), std::string::npos);
}

} // namespace
