// vlm_demo: runs the client headless for a number of frames and writes screenshots, so the game
// can be looked at on a machine without a display; with an account, it also goes through the login
// screen against the running server and writes the login form, the character choice, the menu view
// and its sub-menus, the game tables' list and a room. Started by scripts/play when there is no display.
#include <cstdio>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "client/game/scene_main_lobby.h"
#include "client/game/scene_main_lobby_room.h"
#include "client/harness/harness.h"
#include "client/scenes/scene_login.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_chat.h"
#include "client/scenes/scene_main_menu.h"
#include "client/scenes/scene_main_shop.h"
#include "client/scenes/scene_main_shop_panel.h"
#include "client/scenes/scene_title.h"
#include "client/ui/gallery.h"

namespace {

void usage() {
    std::fprintf(stderr, "usage: vlm_demo --game DIR --out DIR [--seconds N] [--shots N] [--gallery]\n"
                         "                [--account ID --password-file FILE]\n"
                         "Runs VLMClient from the game folder DIR headless for N seconds of game time\n"
                         "(default 5) and writes N screenshots (default 5) as PNG files into --out, and\n"
                         "title.png once the title screen's buttons have settled.\n"
                         "--gallery opens the widget gallery instead of the title screen.\n"
                         "--account logs in with that identifier and the password on FILE's first line,\n"
                         "against the server the game folder's Velmora.ini names, and writes login.png\n"
                         "(the login form) and characters.png (the character choice), then chooses the\n"
                         "first character and writes chat.png (the main scene's chat view), menu.png and\n"
                         "the sub-menus (menu_cards.png, ...), then opens the game tables and writes\n"
                         "lobby.png (the list) and room.png (a new table with a computer opponent), then\n"
                         "shop.png (the shop's buying panel) and shop_pack.png (a card pack bought and its\n"
                         "cards presented: the character pays for it).\n");
}

// A frame that could not be read has width 0, and then no file is written and nothing is reported.
void write_frame(const std::string& path) {
    s_harness_picture picture = harness_read_frame();
    if (picture.width) harness_write_png(picture, path);
}

// Steps frames until `done`, giving the server real time between them; false after about 20 seconds.
template <class F> bool step_until(F done) {
    // The condition is tested before the first sleep, so one that already holds costs no frame.
    // Each round sleeps 10 ms of real time but steps a 25 ms frame, so 2000 rounds are 20 seconds
    // for the server and 50 seconds on the game's clock.
    for (int i = 0; i < 2000 && !done(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        harness_step(1);
    }
    // Asked once more because the loop can end on its count right after a step that made the
    // condition true.
    return done();
}

// From the title's menu: Connexion, the form, the credentials, the character choice.
bool log_in(const std::string& account, const std::string& password, const std::string& out) {
    int32_t x, y;
    title_button_place(TITLE_BUTTON_LOGIN, x, y);
    // The title scene is asked for the button's place, so the click follows the button if it
    // moves; the offsets are added to reach a point inside it.
    harness_click(x + 92, y + 25);
    if (!step_until([] { return login_state() == LOGIN_FORM; })) return false;
    // 40 frames are one second of game time, given to the form before its picture is taken.
    harness_step(40);
    write_frame(out + "/login.png");
    // No field is clicked first: the text goes to whatever has the focus, so this relies on the
    // form opening with the identifier field focused.
    harness_text(account.c_str());
    // Input only waits in the queue until a step delivers it. Stepping after each action keeps the
    // text and the Tab that follows out of the same frame.
    harness_step(2);
    harness_key(SDLK_TAB);
    harness_step(2);
    harness_text(password.c_str());
    harness_step(2);
    harness_key(SDLK_RETURN);
    // The wait below accepts LOGIN_FORM as an end, so the Return key must reach the form first;
    // otherwise the wait could stop at once on the form still being shown.
    harness_step(2);
    // The result is not needed: a refusal, a lock and a timeout all leave a state other than
    // LOGIN_CHOOSING, which the next test catches.
    step_until([] {
        uint8_t s = login_state();
        return s == LOGIN_FORM || s == LOGIN_LOCKED || s == LOGIN_CHOOSING;
    });
    if (login_state() != LOGIN_CHOOSING) {
        std::fprintf(stderr, "vlm_demo: the login did not succeed: %s\n", login_status().c_str());
        return false;
    }
    // Takes the pointer off the spot where it clicked the title's button, so that it does not rest
    // over the character choice in the picture.
    harness_mouse_move(10, 10);
    harness_step(40);
    write_frame(out + "/characters.png");
    return true;
}

// From the character choice: the first character, the main scene's chat view once the player's data
// is in, a few lines typed there, chat.png.
bool enter_chat(const std::string& out) {
    int32_t x, y;
    login_panel_point(0, x, y);
    harness_click(x, y);
    harness_step(14); // the question opens
    login_box_button_point(false, x, y);
    harness_click(x, y);
    if (!step_until([] { return main_current_view() == MAIN_VIEW_CHAT; })) {
        std::fprintf(stderr, "vlm_demo: the main scene did not open\n");
        return false;
    }
    // The welcome box greets the player; OK closes it.
    if (step_until([] { return chat_box_open() != 0; })) {
        harness_step(14);
        chat_box_button_point(false, x, y);
        harness_click(x, y);
        harness_step(4);
    }
    for (const char* line : {"Bonjour \xE0 tous !", "/me arrive en ville", "/who"}) {
        chat_type_line(line);
        harness_step(4);
    }
    harness_mouse_move(630, 470);
    harness_step(20);
    write_frame(out + "/chat.png");
    return true;
}

// From the chat view: the menu view and each of its sub-menus: menu.png, menu_cards.png,
// menu_items.png, menu_skills.png, menu_options.png.
bool visit_menus(const std::string& out) {
    int32_t x, y;
    main_switch_view(MAIN_VIEW_MENU);
    if (!step_until([] { return main_current_view() == MAIN_VIEW_MENU && !main_switching(); })) return false;
    harness_mouse_move(630, 470);
    harness_step(30);
    write_frame(out + "/menu.png");
    const struct {
        int32_t entry;
        uint8_t code;
        const char* file;
    } menus[] = {{0, MENU_CARDS, "/menu_cards.png"},
                 {1, MENU_ITEMS, "/menu_items.png"},
                 {2, MENU_SKILLS, "/menu_skills.png"},
                 {7, MENU_OPTIONS, "/menu_options.png"}};
    for (const auto& m : menus) {
        menu_entry_point(m.entry, x, y);
        harness_click(x, y);
        const uint8_t code = m.code;
        if (!step_until([code] { return menu_current() == code && !menu_switching(); })) return false;
        harness_mouse_move(630, 470);
        harness_step(30);
        write_frame(out + m.file);
        menu_close_point(x, y);
        harness_click(x, y);
        if (!step_until([] { return menu_current() == MENU_NONE && !menu_switching(); })) return false;
    }
    return true;
}

// From the main scene: the shop's buying panel (shop.png), then the cheapest card pack bought and its
// cards presented (shop_pack.png). The purchase is real: the character pays for it on the server.
bool visit_shop(const std::string& out) {
    int32_t x, y;
    main_switch_view(MAIN_VIEW_SHOP);
    if (!step_until([] { return main_current_view() == MAIN_VIEW_SHOP; })) return false;
    harness_step(20);
    shop_menu_point(0, x, y);
    harness_click(x, y);
    if (!step_until([] { return shop_current_panel() == SHOP_PANEL_BUY; })) return false;
    harness_mouse_move(630, 470);
    harness_step(30);
    write_frame(out + "/shop.png");
    shop_row_point(1, x, y); // the catalogue lists its packs first, the cheapest on top
    harness_mouse_move(x, y);
    harness_step(2);
    harness_click(x, y);
    if (!step_until([&] { return shop_box_button_point(SHOP_PANEL_BUY, false, x, y); })) return false;
    harness_click(x, y);
    harness_mouse_move(630, 470);
    if (!step_until([] { return shop_panel_state(SHOP_PANEL_BUY) == SHOP_STATE_PLAYING; })) return false;
    if (!step_until(
            [] { return shop_presented_cards(nullptr, nullptr) > 0 && !shop_card_box_text().empty(); })) {
        std::fprintf(stderr, "vlm_demo: the pack was not bought: %s\n", shop_prompt(SHOP_PANEL_BUY).c_str());
        return false;
    }
    harness_step(40); // the first card's name shows under it
    write_frame(out + "/shop_pack.png");
    return true;
}

void click(int32_t x, int32_t y) {
    harness_click(x, y);
    harness_step(2);
}

// From the main scene: "Tables de jeu", the list (lobby.png), a new table, a computer in its second
// seat (the leader's seat button goes open, closed, computer), the room (room.png).
bool tables_tour(const std::string& out) {
    harness_mouse_move(630, 470); // off the tiles: the list opens on tile 1
    main_switch_view(MAIN_VIEW_LOBBY);
    if (!step_until([] { return main_current_view() == MAIN_VIEW_LOBBY; })) return false;
    harness_step(30);
    write_frame(out + "/lobby.png");
    int32_t x, y;
    lobby_create_point(x, y);
    click(x, y);
    harness_step(14);
    for (int i = 0; i < 2; i++) { // the form's name as it stands, no password
        harness_key(SDLK_RETURN);
        harness_step(2);
    }
    if (!step_until([] { return lobby_state() == LOBBY_ROOM; })) return false;
    for (uint8_t wanted : {uint8_t(1), uint8_t(2)}) {
        harness_step(4);
        room_seat_button_point(1, x, y);
        click(x, y);
        if (!step_until([wanted] { return room_seat_state(1) == wanted && room_dialog_text().empty(); }))
            return false;
    }
    harness_mouse_move(630, 10);
    harness_step(30);
    write_frame(out + "/room.png");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string game, out, account, password_file;
    int seconds = 5, shots = 5;
    bool gallery = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "--game" && has_value)
            game = argv[++i];
        else if (a == "--out" && has_value)
            out = argv[++i];
        else if (a == "--seconds" && has_value)
            seconds = std::atoi(argv[++i]);
        else if (a == "--shots" && has_value)
            shots = std::atoi(argv[++i]);
        else if (a == "--gallery")
            gallery = true;
        else if (a == "--account" && has_value)
            account = argv[++i];
        else if (a == "--password-file" && has_value)
            password_file = argv[++i];
        else {
            usage();
            return 2;
        }
    }
    if (game.empty() || out.empty() || seconds < 1 || shots < 1 || account.empty() != password_file.empty()) {
        usage();
        return 2;
    }
    std::string password;
    if (!password_file.empty()) {
        std::ifstream in(password_file);
        if (!std::getline(in, password) || password.empty()) {
            std::fprintf(stderr, "vlm_demo: no password on the first line of %s\n", password_file.c_str());
            return 2;
        }
    }
    std::filesystem::create_directories(out);
    if (!harness_start(game)) {
        std::fprintf(stderr, "vlm_demo: the client did not start (see the error above)\n");
        harness_stop();
        return 1;
    }
    harness_write_png(harness_read_window_surface(), out + "/00_startup.png");
    if (gallery) gallery_open();
    int frames = seconds * 40, every = std::max(1, frames / shots);
    bool title_written = false;
    for (int frame = 1, shot = 1; frame <= frames; frame++) {
        harness_step(1);
        // The title screen as a player first sees it, once its buttons stand in their column.
        if (!gallery && !title_written && title_state() == TITLE_MENU) {
            title_written = true;
            s_harness_picture picture = harness_read_frame();
            if (picture.width) harness_write_png(picture, out + "/title.png");
        }
        if (frame % every) continue;
        char name[64];
        std::snprintf(name, sizeof name, "/%02d_frame_%04d.png", shot++, frame);
        s_harness_picture picture = harness_read_frame();
        if (picture.width) harness_write_png(picture, out + name);
    }
    bool logged_in = true;
    if (!account.empty() && !gallery) {
        if (!title_written) step_until([] { return title_state() == TITLE_MENU; });
        logged_in = log_in(account, password, out) && enter_chat(out) && visit_menus(out) && tables_tour(out);
        if (logged_in && !visit_shop(out)) std::fprintf(stderr, "vlm_demo: the shop could not be visited\n");
    }
    harness_stop();
    std::printf("vlm_demo: %d frames run, screenshots in %s\n", frames, out.c_str());
    return logged_in ? 0 : 1;
}
