// The login scene end to end: the real client, driven through the title's Connexion button with the
// harness's keyboard and mouse, against a real VLMServer on loopback (demo account, refusals, bans, the
// avatar cache, a lost connection), and against a scripted stream for the server answers a sound server
// never gives (unknown refusal reasons, host ban, old version, avatars without data).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "client/core/scenes.h"
#include "client/harness/harness.h"
#include "client/network/network.h"
#include "client/resources/player_infos.h"
#include "client/resources/resources.h"
#include "client/scenes/scene_login.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_title.h"
#include "client/core/form.h"
#include "common/wire/scrambler.h"
#include "log.h"
#include "server.h"
#include "store/sqlite_store.h"

namespace fs = std::filesystem;

namespace {

// The title ignores clicks while its buttons are still coming in, so open_login_form steps this
// many frames before it clicks.
constexpr int ENTRANCE_FRAMES = 120;
const char* const DEMO_PASSWORD = "demo-pass";

// The key is followed by two frames, so the client has run by the time the caller looks at the
// login state.
void key(SDL_Keycode k) {
    harness_key(k);
    harness_step(2);
}

void type(const char* text) {
    harness_text(text);
    harness_step(2);
}

// Steps frames, giving the server thread real time between them, until `done` (bounded).
bool step_until(const std::function<bool()>& done, int frames = 400) {
    // The condition is tested before each step, so one that already holds costs no frame. With the
    // default bound the wait gives up after 400 frames, at least 800 ms of real time.
    for (int i = 0; i < frames && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        harness_step(1);
    }
    // Asked once more after the loop, so a condition that comes true on the very last frame still
    // counts.
    return done();
}

// Looks only at sounds played from index `mark` on. The caller takes the size of login_sounds()
// before it acts, so the error sound (4) of an earlier refusal cannot satisfy a later check.
bool error_sound_since(size_t mark) {
    const std::vector<int32_t>& s = login_sounds();
    for (size_t i = mark; i < s.size(); ++i)
        if (s[i] == 4) return true;
    return false;
}

// Title, Connexion, then the login form as the player first gets it.
void open_login_form() {
    harness_step(ENTRANCE_FRAMES);
    int32_t x, y;
    // The call gives the button's position, and the added 92 and 25 move the click to a point
    // inside it.
    title_button_place(TITLE_BUTTON_LOGIN, x, y);
    harness_click(x + 92, y + 25);
    ASSERT_TRUE(step_until([] { return login_state() == LOGIN_FORM; }, 600));
    harness_step(4);
}

// The click gives the field the focus, then 32 backspaces go in one per frame. That is more than
// the longest text submitted here, "wrong-pass" with 10 characters; a longer text would need a
// higher count.
void erase_field(int32_t field) {
    int32_t x, y;
    login_field_point(field, x, y);
    harness_click(x, y);
    harness_step(2);
    for (int i = 0; i < 32; ++i) {
        harness_key(SDLK_BACKSPACE);
        harness_step(1);
    }
}

// Types the two texts and Enter; `clear` first empties both fields and puts the focus back in the
// identifier's.
void submit(const char* identifier, const char* password, bool clear = true) {
    // The identifier (field 0) is erased last because erase_field leaves the focus on the field it
    // clicked, and typing starts there. With `clear` false the form must be fresh: both fields
    // empty and the focus already on the identifier.
    if (clear) {
        erase_field(1);
        erase_field(0);
    }
    type(identifier);
    key(SDLK_TAB);
    type(password);
    key(SDLK_RETURN);
}

void click_at(int32_t x, int32_t y) {
    harness_click(x, y);
    harness_step(2);
}

// `second` false presses the first button, which is the OK or the acceptance; true presses the
// second, which refuses the question.
void click_box(bool second) {
    harness_step(12); // the box's opening
    int32_t x, y;
    login_box_button_point(second, x, y);
    click_at(x, y);
}

void click_panel(int32_t slot) {
    int32_t x, y;
    login_panel_point(slot, x, y);
    click_at(x, y);
}

// The close request waits among the window's events.
bool program_ends() {
    for (int i = 0; i < 100; i++)
        if (!window_pump_message()) return true;
    return false;
}

// Every state outside these four ends the wait, so a refusal back to LOGIN_FORM counts as much as
// LOGIN_CHOOSING. Callers must check afterwards which one they got, and must have submitted first,
// because the idle form counts as finished too.
bool finished(uint8_t state) {
    return state != LOGIN_CONNECTING && state != LOGIN_HANDSHAKE && state != LOGIN_IDENTIFYING &&
           state != LOGIN_LOADING;
}

// [SECTION] Against VLMServer

class LoginServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        // Tests in one process share the name, hence the removal before the folder is created.
        dir_ = fs::temp_directory_path() / ("vlm_login_client_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "game");
        vlm::log_set_level(vlm::LogLevel::Warning);
        // Port 0 lets the system pick a free port. The real numbers are known only once the server
        // has started, which is why the client's ini is written after start().
        config_.http_port = 0;
        config_.game_port = 0;
        config_.data_dir = (dir_ / "data").string();
        config_.demo_account = "demo";
        config_.demo_password = DEMO_PASSWORD;
        server_ = std::make_unique<vlm::Server>(config_);
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
        // The server loop gets its own thread because the test thread is busy stepping the
        // client's frames.
        loop_ = std::thread([this] { server_->run(stop_); });
        // The client runs in a game folder of its own, with the data linked in where it exists, so
        // the ini written below never lands in the real game folder.
        for (const char* name : {"Data.zpk", "BGM"})
            if (fs::exists(fs::path(VLM_TEST_GAME_DIR) / name))
                fs::create_symlink(fs::path(VLM_TEST_GAME_DIR) / name, dir_ / "game" / name);
        // The stream is a temporary that closes at the end of this statement, so the ini is
        // complete on disk before start_client() runs.
        std::ofstream(dir_ / "game" / "Velmora.ini")
            << "[client]\nweb_server=http://127.0.0.1:" << server_->http_port() << "\n";
        start_client();
    }
    // The client goes first, then the server, and the folder last, because both work on files
    // inside it.
    void TearDown() override {
        harness_stop();
        stop_server();
        fs::remove_all(dir_);
    }
    void start_client() {
        ASSERT_TRUE(harness_start((dir_ / "game").string()));
        open_login_form();
    }
    // The lost connection test calls this itself and TearDown calls it again; the null check turns
    // the second call into nothing. The loop is told to stop and joined before shutdown(), so
    // run() is no longer executing when the server is taken down. The joinable check covers a
    // server whose start failed before the thread existed.
    void stop_server() {
        if (!server_) return;
        stop_ = true;
        if (loop_.joinable()) loop_.join();
        server_->shutdown();
        server_.reset();
    }
    // The data folder through a store of its own, as the admin commands open it.
    template <class F> void with_store(F f) {
        vlm::SqliteStore store;
        std::string error;
        ASSERT_TRUE(vlm::server_open_store(config_, store, error)) << error;
        f(store);
    }
    // Needs the form just as open_login_form leaves it, since the fields are not cleared, and ends
    // on the character choice. The status line is printed on failure because it holds the reason
    // for a refusal.
    void login_demo() {
        submit("demo", DEMO_PASSWORD, false);
        ASSERT_TRUE(step_until([] { return finished(login_state()); }));
        ASSERT_EQ(login_state(), LOGIN_CHOOSING) << login_status();
        harness_step(4);
    }

    fs::path dir_;
    // Kept after the start because with_store opens the same data folder from it.
    vlm::ServerConfig config_;
    std::unique_ptr<vlm::Server> server_;
    // Atomic because the test thread sets it while the server's thread reads it.
    std::atomic<bool> stop_{false};
    std::thread loop_;
};

TEST_F(LoginServerTest, DemoLoginChoosesACharacterAndHandsOver) {
    harness_step(40); // the status line and the decorations have faded in
    std::string why;
    EXPECT_TRUE(
        harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/scene_login_form.png", 8, why, 40))
        << why;
    login_demo();
    // The texts are compared as single Latin-1 bytes, \xE9 being é. A hex escape takes in every
    // hex digit after it, so an accent followed by a digit or a letter from a to f would need the
    // literal split in two.
    EXPECT_EQ(login_status(), "Choisissez le personnage que vous d\xE9sirez utiliser.");
    EXPECT_EQ(pinfos_characters[0].name, "Aldric");
    EXPECT_EQ(pinfos_characters[1].name, "Maelis");
    EXPECT_FALSE(pinfos_characters[2].present);
    // One request for each character present; the empty third slot asks for nothing.
    EXPECT_EQ(login_avatar_requests(), 2); // a fresh cache
    // The pointer would otherwise stay where the Connexion click left it and could change the
    // picture.
    harness_mouse_move(10, 10);
    harness_step(40);
    EXPECT_TRUE(harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/scene_login_choice.png", 8,
                                       why, 40))
        << why;

    // The second character, a refusal of the question, then the same again accepted.
    click_panel(1);
    EXPECT_EQ(login_highlighted(), 1);
    EXPECT_EQ(login_box_code(), LOGIN_BOX_CONFIRM);
    click_box(true);
    EXPECT_EQ(login_state(), LOGIN_CHOOSING);
    EXPECT_EQ(login_sounds().back(), 3);
    click_panel(1);
    click_box(false);
    // Either state is accepted because click_box has already run two frames after the click, and
    // the fade may have moved on by the time of the first look.
    ASSERT_TRUE(step_until([] { return login_state() == LOGIN_FADING || login_state() == LOGIN_DONE; }));
    EXPECT_EQ(login_status(), "Choix du personnage valid\xE9.");
    EXPECT_EQ(pinfos_current, 1);
    // The handover is complete only when the main scene is current and the login scene has also
    // given its slot back.
    ASSERT_TRUE(step_until([] { return scenes_current() == main_slot() && login_slot() == SCENES_NONE; }));
}

TEST_F(LoginServerTest, SecondLoginTakesTheAvatarsFromTheCache) {
    login_demo();
    ASSERT_EQ(login_avatar_requests(), 2);
    fs::path saved = dir_ / "avatars";
    // The avatar files are set aside here and put back after the restart but before the second
    // login, so the cache is filled whatever the restart did to the folder.
    fs::copy(avatars_dir, saved);
    harness_stop();
    // The account must be free before it logs in again: while the server still counts the first
    // connection, the second login would be refused as already connected.
    ASSERT_TRUE(step_until([this] { return server_->transport().client_count() == 0; }, 200));

    ASSERT_TRUE(harness_start((dir_ / "game").string()));
    open_login_form();
    fs::create_directories(avatars_dir);
    fs::copy(saved, avatars_dir);
    login_demo();
    EXPECT_EQ(login_avatar_requests(), 0);
    EXPECT_EQ(pinfos_characters[1].name, "Maelis");
}

TEST_F(LoginServerTest, RefusalsAndShortFieldsOnTheStatusLine) {
    with_store([](vlm::Store& store) {
        ASSERT_TRUE(store.create_account("banni", "secret"));
        ASSERT_EQ(store.set_account_ban("banni", true, "Langage"), vlm::StoreResult::Done);
    });
    // Two-character texts are refused and three-character ones pass the length check, which fixes
    // the limit from both sides. The banned account must stay last, because its box blocks the
    // form for any case that follows.
    struct Case {
        const char *identifier, *password, *status;
        bool reaches_server;
    } cases[] = {
        {"ab", "secret", "L'identifiant doit comporter au moins 3 caract\xE8res !", false},
        {"abc", "pw", "Le password doit comporter au moins 3 caract\xE8res !", false},
        {"abc", "pwd", "Ce compte n'existe pas !", true}, // three of each reach the server
        {"demo", "wrong-pass", "Le password est incorrect !", true},
        {"banni", "secret", "Ce compte est banni du serveur !", true},
    };
    for (const Case& c : cases) {
        size_t mark = login_sounds().size();
        submit(c.identifier, c.password);
        ASSERT_TRUE(step_until([] { return finished(login_state()); })) << c.identifier;
        EXPECT_EQ(login_status(), c.status) << c.identifier;
        EXPECT_TRUE(error_sound_since(mark)) << c.identifier;
        EXPECT_EQ(login_state(), LOGIN_FORM) << c.identifier;
        (void)c.reaches_server;
    }
    // The ban box carries the reason; the form takes a validation again only after its OK.
    EXPECT_EQ(login_box_code(), LOGIN_BOX_ACCOUNT_BAN);
    EXPECT_NE(login_box_text().find("Raison du ban :\nLangage\n\nPour plus d'informations"),
              std::string::npos);
    click_box(false);
    // A code of -1 means that no box is open.
    EXPECT_EQ(login_box_code(), -1);
    submit("demo", DEMO_PASSWORD);
    ASSERT_TRUE(step_until([] { return finished(login_state()); }));
    EXPECT_EQ(login_state(), LOGIN_CHOOSING) << login_status();
}

TEST_F(LoginServerTest, BannedCharacterAndEmptyPanel) {
    with_store([](vlm::Store& store) {
        // The ban does not hide the character or stop the account's login. It shows only once the
        // character has been chosen and the question accepted.
        ASSERT_EQ(store.set_character_ban("Maelis", true, "Triche"), vlm::StoreResult::Done);
    });
    login_demo();
    // The empty third slot: the error sound and no question.
    size_t mark = login_sounds().size();
    click_panel(2);
    EXPECT_TRUE(error_sound_since(mark));
    EXPECT_EQ(login_box_code(), -1);

    click_panel(1);
    click_box(false);
    // The refusal comes from the server, so the box is waited for rather than expected right after
    // the click.
    ASSERT_TRUE(step_until([] { return login_box_code() == LOGIN_BOX_CHARACTER_BAN; }));
    EXPECT_EQ(login_status(), "Ce personnage est banni du serveur !");
    EXPECT_NE(login_box_text().find("Triche"), std::string::npos);
    click_box(false);
    EXPECT_EQ(login_state(), LOGIN_CHOOSING);
    // The panels answer again: the first character is taken.
    click_panel(0);
    EXPECT_EQ(login_box_code(), LOGIN_BOX_CONFIRM);
    click_box(false);
    ASSERT_TRUE(step_until([] { return scenes_current() == main_slot(); }));
    EXPECT_EQ(pinfos_current, 0);
}

TEST_F(LoginServerTest, ConnectionLostAfterTheLoginShowsTheBox) {
    login_demo();
    // Only the server goes away; the client keeps stepping and has to notice the end of the stream
    // by itself.
    stop_server();
    ASSERT_TRUE(step_until([] { return login_box_code() == LOGIN_BOX_CONNECTION_LOST; }));
    EXPECT_EQ(login_box_text(),
              "La liason avec le serveur a \xE9t\xE9 interrompue.\nVelmora Online va \xEAtre arr\xEAt\xE9.");
    // Its OK ends the program.
    click_box(false);
    EXPECT_TRUE(program_ends());
}

// A second connection that logs in as demo first, by hand on the wire (blocking, bounded reads).
struct Holder {
    // Open for the object's whole life and closed by the destructor, so the account stays taken as
    // long as the Holder is in scope.
    int fd = -1;
    explicit Holder(uint16_t port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        // A read gives up after five seconds, so a silent server fails the test instead of hanging
        // it.
        timeval limit = {5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ~Holder() { close(fd); }
    // A stream may hand over a packet in pieces, so this reads on until `n` bytes are in. Zero
    // from recv is a closed connection and a negative result an error or the time limit; both give
    // false.
    bool read_exact(uint8_t* to, size_t n) {
        for (size_t got = 0; got < n;) {
            ssize_t r = recv(fd, to + got, n - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }
    // The next packet's id and payload; id 0 when the connection ends or stays silent.
    uint16_t next(std::string& payload) {
        uint8_t header[6];
        if (!read_exact(header, 6)) return 0;
        uint32_t length;
        // The header is two bytes of id and four of length. The length is copied as it lies in
        // memory, which suits a little-endian machine, like the id sent low byte first.
        std::memcpy(&length, header + 2, 4);
        payload.assign(length, '\0');
        if (length && !read_exact(reinterpret_cast<uint8_t*>(payload.data()), length)) return 0;
        // Low byte first: 0x34 then 0x12 gives 0x34 | 0x1200 = 0x1234.
        return uint16_t(header[0] | header[1] << 8);
    }
    // The length counts the payload without the header, so "abc" goes out as 9 bytes with a length
    // of 3. MSG_NOSIGNAL makes a send to a closed connection fail the expectation instead of
    // killing the process with a signal.
    void send_packet(uint16_t id, const std::string& payload) {
        std::string p(6, '\0');
        p[0] = char(id), p[1] = char(id >> 8);
        uint32_t length = uint32_t(payload.size());
        std::memcpy(&p[2], &length, 4);
        p += payload;
        EXPECT_EQ(send(fd, p.data(), p.size(), MSG_NOSIGNAL), ssize_t(p.size()));
    }
    // Plays the client's side in the order the server asks for: challenge, answer, credentials
    // request, login, acceptance. Another packet, a closed connection or a silence at one of these
    // points gives false.
    bool login(const std::string& identifier, const std::string& password) {
        std::string payload;
        if (next(payload) != PACKET_CHALLENGE) return false;
        std::string answer = wire_scramble(payload, wire_default_key());
        answer.resize(10, '\0');
        // The answer is brought to exactly 10 bytes and two more follow, 12 in all. The explicit
        // length of 2 is needed because the literal contains a zero byte, where a plain C string
        // would end.
        send_packet(PACKET_CHALLENGE_ANSWER, answer + std::string("\x01\x00", 2));
        if (next(payload) != PACKET_CREDENTIALS_REQUEST) return false;
        std::string fields = identifier;
        // Each text fills 32 bytes padded with zeros: "demo" is followed by 28 of them, so the
        // password starts at offset 32 and the payload is 64 bytes. A longer text would be cut by
        // the resize.
        fields.resize(32, '\0');
        fields += password;
        fields.resize(64, '\0');
        send_packet(PACKET_LOGIN, fields);
        return next(payload) == PACKET_LOGIN_ACCEPTED;
    }
};

TEST_F(LoginServerTest, AccountAlreadyConnectedIsRefused) {
    // Must live until the end of the test: its destructor closes the connection that keeps the
    // account in use.
    Holder holder(server_->game_port());
    ASSERT_TRUE(holder.login("demo", DEMO_PASSWORD));
    submit("demo", DEMO_PASSWORD, false);
    ASSERT_TRUE(step_until([] { return finished(login_state()); }));
    EXPECT_EQ(login_status(), "Il y a d\xE9j\xE0 un joueur connect\xE9 sur ce compte !");
    EXPECT_EQ(login_state(), LOGIN_FORM);
}

// [SECTION] Against a scripted stream

int peer_fd = -1;
// The client's end of the pair. It sits at file level because the attach hook takes no arguments;
// the fixture closes only peer_fd, the test's end.
int client_fd = -1;

bool attach_scripted() {
    return network_attach(client_fd);
}

// Stands in for the login scene's download step, so the scripted tests need no web server.
void no_download() {}

// One packet: id, payload length, then the payload.
void send_packet(uint16_t id, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> p(6 + payload.size());
    uint32_t length = uint32_t(payload.size());
    p[0] = uint8_t(id), p[1] = uint8_t(id >> 8);
    std::memcpy(&p[2], &length, 4);
    // With an empty payload `p` has only its 6 header bytes, so p[6] would be out of range.
    if (!payload.empty()) std::memcpy(&p[6], payload.data(), payload.size());
    ASSERT_EQ(write(peer_fd, p.data(), p.size()), ssize_t(p.size()));
}

std::vector<uint8_t> text(const std::string& s) {
    return {s.begin(), s.end()};
}

class LoginScriptedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        open_login_form();
        // The hooks go in once the form is open and before anything is submitted, so the first
        // connection already uses the scripted stream.
        login_set_network(no_download, attach_scripted);
    }
    void TearDown() override {
        login_set_network(nullptr, nullptr);
        harness_stop();
        if (peer_fd >= 0) close(peer_fd);
        peer_fd = -1;
    }
    // Makes a new socket pair for each connection, then submits the form. Nothing reads what the
    // client sends, so the two texts only have to pass the form's length check. The client is left
    // in LOGIN_HANDSHAKE, waiting for the packet the test chooses.
    void connect() {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        client_fd = fds[0];
        peer_fd = fds[1];
        submit("joueur", "secret", false);
        ASSERT_EQ(login_state(), LOGIN_HANDSHAKE);
    }
};

TEST_F(LoginScriptedTest, HandshakeRefusals) {
    struct Case {
        uint16_t id;
        const char* reason;
        const char* status; // nullptr: nothing said, the form stays locked
    } cases[] = {
        {PACKET_CONNECTION_REFUSED, "BAN", "Votre nom d'h\xF4te est banni du serveur !"},
        {PACKET_CONNECTION_REFUSED, "CLO", "Impossible de se connecter au serveur !"},
        {PACKET_VERSION_REFUSED, "", "Veuillez mettre \xE0 jour votre version de VLM !"},
        {0, "", "Impossible de se connecter au serveur !"}, // the stream ends before the identification
        // Last: an unknown reason leaves the form locked for good.
        {PACKET_CONNECTION_REFUSED, "XYZ", nullptr},
    };
    // Each case opens its own connection, which works only while the previous refusal has given
    // the form back.
    for (const Case& c : cases) {
        connect();
        // Taken after connect(), so an unchanged line shows that the refusal itself wrote nothing.
        std::string before = login_status();
        size_t mark = login_sounds().size();
        if (c.id) {
            send_packet(c.id, text(c.reason));
        } else {
            close(peer_fd);
            peer_fd = -1;
        }
        // No real-time wait is needed: the packet or the close is already in the local socket when
        // the frames run.
        harness_step(2);
        if (c.status) {
            EXPECT_EQ(login_status(), c.status) << c.reason;
            EXPECT_TRUE(error_sound_since(mark));
            EXPECT_EQ(login_state(), LOGIN_FORM);
        } else {
            EXPECT_EQ(login_status(), before);
            EXPECT_FALSE(error_sound_since(mark));
            EXPECT_EQ(login_state(), LOGIN_LOCKED);
            // Enter does nothing on the locked form.
            key(SDLK_RETURN);
            EXPECT_EQ(login_state(), LOGIN_LOCKED);
        }
        if (peer_fd >= 0) close(peer_fd);
        peer_fd = -1;
        harness_step(2);
    }
}

TEST_F(LoginScriptedTest, QuitControlEndsTheProgram) {
    int32_t x, y;
    login_quit_point(x, y);
    click_at(x, y);
    EXPECT_TRUE(program_ends());
}

// The answers a sound server never sends in this order: one character, an avatar answer without data.
TEST_F(LoginScriptedTest, OneCharacterAndAnAvatarWithoutData) {
    connect();
    send_packet(PACKET_CREDENTIALS_REQUEST, {});
    harness_step(2);
    ASSERT_EQ(login_state(), LOGIN_IDENTIFYING);
    send_packet(PACKET_LOGIN_ACCEPTED, {});
    harness_step(2);
    ASSERT_EQ(login_state(), LOGIN_LOADING);
    // One count byte, then one record of 92 bytes: the name at its start, the avatar number at
    // offset 56 and the key at 60, whose 32 bytes reach the record's end (60 + 32 = 92). The zeros
    // left after the 7 letters end the name.
    std::vector<uint8_t> list(1 + 92);
    list[0] = 1;
    std::memcpy(&list[1], "Solenne", 7);
    list[1 + 56] = 7; // avatar number 7, a whole key: not in the cache
    std::memset(&list[1 + 60], 'k', 32);
    send_packet(PACKET_CHARACTER_LIST, list);
    harness_step(2);
    EXPECT_EQ(login_avatar_requests(), 1); // the empty slots need nothing
    // The login stays in loading until the one requested avatar has been answered.
    EXPECT_EQ(login_state(), LOGIN_LOADING);
    std::vector<uint8_t> answer(42);
    answer[0] = 1; // slot 0 + 1, no data
    send_packet(PACKET_CHARACTER_AVATAR, answer);
    harness_step(2);
    // An answer without data still settles its request, so the character can be chosen without a
    // picture.
    EXPECT_EQ(login_state(), LOGIN_CHOOSING);
    EXPECT_EQ(pinfos_characters[0].name, "Solenne");
    EXPECT_FALSE(pinfos_characters[1].present);
}

} // namespace
