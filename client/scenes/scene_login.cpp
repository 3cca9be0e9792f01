// Scene_Login: the login and character choice scene (see scene_login.h). The scene is a state machine
// driven by three sources: the elements' reports (fades, the login box, the message box, the panels'
// regions), the server's packets (login_packet) and the lost-connection handler. Every step writes its
// message to the status line; the blocking address download and connection draw one frame first so the
// player sees what the client is waiting for.
#include "client/scenes/scene_login.h"

#include <algorithm>

#include "client/core/client.h"
#include "client/core/form.h"
#include "client/core/scenes.h"
#include "client/network/network.h"
#include "client/resources/avatars.h"
#include "client/resources/player_infos.h"
#include "client/resources/resources.h"
#include "client/scenes/scene_main.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/dialogs.h"
#include "client/ui/objects.h"
#include "client/ui/userinterface.h"
#include "content/skin.h"

namespace {

// Texture entries of the login landscape (left and right part).
constexpr int32_t TEX_LOGIN[2] = {17, 18};

constexpr int32_t FADE_STEP = 8;
// Slot 2 starts at 111 + 2 * 120 = 351 and its region ends at 461. A region of 110 in a spacing of
// 120 leaves 10 pixels between neighbours, so regions of two slots never overlap.
constexpr int32_t PANEL_SPACING = 120;
constexpr int32_t PANEL_TOP = 111;              // the charblock's top for slot 0
constexpr int32_t AVATAR_X = 172;               // the charblock's picture
constexpr int32_t PANEL_X = 287, PANEL_W = 330; // the charblock's texts
constexpr int32_t PANEL_H = 110;
constexpr int32_t CURSOR_X = 100;
constexpr int32_t QUIT_X = 617, QUIT_Y = 10;
constexpr int32_t GAUGE_X = 207, GAUGE_Y = 372;
constexpr uint8_t PROTOCOL_VERSION = 1;
constexpr uint32_t CHALLENGE_FIELD = 10, TEXT_FIELD = 32;
// Offset of the picture data in the avatar packet, after the flag (7), number (8), size (12) and
// key (16).
constexpr uint32_t AVATAR_HEADER = 48;

constexpr int32_t SOUND_ERROR = 4;
constexpr uint8_t MODAL_LAYER = 2;

const char* const TEXT_WELCOME = "Introduisez vos coordonn\xE9"
                                 "es et validez par la touche ENTER.";
const char* const TEXT_CHOOSE = "Choisissez le personnage que vous d\xE9sirez utiliser.";
const char* const TEXT_NO_SERVER = "Impossible de se connecter au serveur !";
const char* const TEXT_BAN_END = "\n\nPour plus d'informations, contactez le support.";

// User values of the scene's own elements and regions.
enum : intptr_t {
    USER_BACKGROUND = 1,
    USER_OVERLAY = 3,
    USER_QUIT = 4,
    // The slot is added to these two bases and region_proc tells the regions apart by range, so
    // the ranges must not meet: there is room for ten slots after USER_PANEL.
    USER_PANEL = 10, // + slot
    USER_AVATAR = 20 // + slot
};

struct s_login_state {
    bool created = false;
    uint8_t slot = SCENES_NONE;
    uint8_t state = LOGIN_STARTING;
    int32_t textures[2] = {-1, -1};
    int32_t highlighted = 0;
    int32_t box_code = -1;
    int32_t pass_slot = 0; // the slot the avatar pass waits for
    int32_t avatar_requests = 0;
    bool form_locked = false;
    bool decorations_enabled = false;
    bool panels_enabled = false;
    void (*download)() = nullptr;
    bool (*connect)() = nullptr;
    std::string status_text, box_text;
    std::vector<int32_t> sounds;
    c_userinterface_backdrop background;
    c_userinterface_label status, title;
    c_userinterface_imagebutton quit; // the decorations
    c_dialogs_loginbox form;
    c_dialogs_messagebox box;
    c_userinterface_gauge gauge;
    c_dialogs_charblock panels[LOGIN_SLOTS];
    s_control_ref panel_regions[LOGIN_SLOTS], avatar_regions[LOGIN_SLOTS];
    c_userinterface_animimage cursor;
    c_userinterface_image overlay;
};

s_login_state s_login;

// [SECTION] Small steps

void play(int32_t effect) {
    s_login.sounds.push_back(effect);
    sound_play_effect(effect);
}

void set_status(const std::string& text) {
    s_login.status_text = text;
    userinterface_label_set_text(s_login.status, text);
}

// Draws one frame at once, so the status line shows while a blocking step runs.
void draw_now() {
    scenes_render();
}

void set_field_input(bool enabled) {
    // Each field has two controls, the edit and its region; both must change together or a locked
    // field would still react to one of them.
    for (c_userinterface_editbox& e : s_login.form.fields) {
        controls_set_enabled(e.edit, enabled);
        controls_set_enabled(e.region, enabled);
    }
}

void lock_form(bool locked) {
    s_login.form_locked = locked;
    set_field_input(!locked);
}

// Declared ahead because back_to_form compares the installed handler with it, while its own body
// reaches back_to_form through refuse.
void handshake_lost();

// A failure before the characters: the form takes a validation again.
void back_to_form() {
    // Only the handshake's own handler is removed; one installed by something else stays in place.
    if (network_state().lostfunc == handshake_lost) network_set_lostfunc(nullptr);
    s_login.state = LOGIN_FORM;
    lock_form(false);
}

void refuse(const char* text) {
    play(SOUND_ERROR);
    set_status(text);
    back_to_form();
}

// A connection that ends before the identification is over would leave the form locked for good: it
// counts as a failed connection instead.
void handshake_lost() {
    // Removed before anything else, so the handler runs once for a connection. In any state other
    // than the two tested below, the loss is then ignored.
    network_set_lostfunc(nullptr);
    if (s_login.state == LOGIN_HANDSHAKE || s_login.state == LOGIN_IDENTIFYING) refuse(TEXT_NO_SERVER);
}

// The code is stored before the box opens so that box_proc can tell which question is being
// answered; the text is copied for login_box_text.
void open_box(int32_t code, const std::string& title, const std::string& text, uint8_t kind) {
    s_login.box_code = code;
    s_login.box_text = text;
    dialogs_messagebox_open(s_login.box, title, text, kind, 0, true);
}

void set_gauge(int32_t percent) {
    userinterface_gauge_set(s_login.gauge, percent, 100);
}

void set_decorations_enabled(bool enabled) {
    s_login.decorations_enabled = enabled;
    userinterface_imagebutton_set_enabled(s_login.quit, enabled);
}

// The flag repeats what the controls are told, because region_proc tests it as well before acting
// on a report.
void set_panels_enabled(bool enabled) {
    s_login.panels_enabled = enabled;
    for (int32_t i = 0; i < LOGIN_SLOTS; i++) {
        controls_set_enabled(s_login.panel_regions[i], enabled);
        controls_set_enabled(s_login.avatar_regions[i], enabled);
    }
}

int32_t panel_top(int32_t slot) {
    return PANEL_TOP + PANEL_SPACING * slot;
}

void move_cursor(int32_t slot) {
    userinterface_animimage_move(s_login.cursor, CURSOR_X, panel_top(slot) + 28);
}

// choose fades the cursor to 0, so showing it is not enough: the first call puts its alpha back to
// 255.
void show_cursor() {
    userinterface_fade(s_login.cursor.h, false, 255, 255, 1);
    userinterface_show(s_login.cursor.h);
}

// [SECTION] Login steps

void form_opened() {
    s_login.state = LOGIN_FORM;
    set_decorations_enabled(true);
    set_status(TEXT_WELCOME);
}

// Runs the download and the connection in one go, blocking the caller. On success it returns in
// LOGIN_HANDSHAKE, and the login then advances only through login_packet; on failure refuse brings
// the form back.
void validate() {
    play(1);
    lock_form(true);
    s_login.state = LOGIN_CONNECTING;
    set_status("R\xE9"
               "cup\xE9ration des informations de connexion ...");
    draw_now();
    s_login.download ? s_login.download() : network_download_infos();
    set_status("R\xE9"
               "cup\xE9ration termin\xE9"
               "e, connexion au serveur ...");
    draw_now();
    bool connected = s_login.connect ? s_login.connect() : network_connect();
    if (!connected) {
        refuse(TEXT_NO_SERVER);
        return;
    }
    s_login.state = LOGIN_HANDSHAKE;
    // Installed only once connected, so a failed attempt is handled by refuse above and not a
    // second time by the handler.
    network_set_lostfunc(handshake_lost);
    set_status("Connexion r\xE9ussie, identification en cours ...");
}

void form_proc(uint8_t group, uint8_t code, int32_t, intptr_t) {
    // Both tests are needed: while the account ban box is open the state is LOGIN_FORM but the
    // form is locked, and a validation must not start.
    if (group != DIALOGS_GROUP_LOGIN || s_login.state != LOGIN_FORM || s_login.form_locked) return;
    if (code == DIALOGS_SHORT_IDENTIFIER) {
        play(SOUND_ERROR);
        set_status("L'identifiant doit comporter au moins 3 caract\xE8res !");
    } else if (code == DIALOGS_SHORT_PASSWORD) {
        play(SOUND_ERROR);
        set_status("Le password doit comporter au moins 3 caract\xE8res !");
    } else if (code == DIALOGS_DONE) {
        validate();
    }
}

// Installed by on_login_accepted in place of handshake_lost. After the identification there is no
// way back to the form, so the loss leads to a box whose closing ends the client.
void connection_lost() {
    network_set_lostfunc(nullptr);
    // The scene has a single message box, so a question still open is closed before the box is
    // used again with its new code.
    if (s_login.box_code >= 0) dialogs_messagebox_close(s_login.box);
    set_panels_enabled(false);
    open_box(LOGIN_BOX_CONNECTION_LOST, "Erreur",
             "La liason avec le serveur a \xE9t\xE9 interrompue.\nVelmora Online va \xEAtre arr\xEAt\xE9.",
             DIALOGS_MESSAGE_OK);
}

void show_panels() {
    dialogs_loginbox_close(s_login.form);
    userinterface_hide(s_login.gauge.h);
    play(6);
    set_status(TEXT_CHOOSE);
    for (int32_t i = 0; i < LOGIN_SLOTS; i++) {
        dialogs_charblock_fill(s_login.panels[i]);
        dialogs_charblock_show(s_login.panels[i], true);
    }
    move_cursor(s_login.highlighted);
    show_cursor();
    set_panels_enabled(true);
    s_login.state = LOGIN_CHOOSING;
}

// The avatar pass from slot `from`: cached avatars need nothing, the first that must be fetched is asked
// for and the pass waits for its answer. The panels show what the cache holds once the pass ends.
void avatar_pass(int32_t from) {
    for (int32_t i = from; i < LOGIN_SLOTS; i++) {
        const s_pinfos_character& c = pinfos_characters[i];
        // An empty slot has no picture to fetch or show.
        if (!c.present) {
            set_gauge(25 * (i + 1));
            continue;
        }
        if (avatar_needs_download(c.avatar_number, c.avatar_key)) {
            s_login.pass_slot = i;
            s_login.avatar_requests++;
            network_wfifohead(PACKET_CHARACTER_AVATAR, 7);
            network_wfifob(6, uint8_t(i + 1));
            network_wfifoset(7);
            return;
        }
        set_gauge(25 * (i + 1));
    }
    s_login.pass_slot = LOGIN_SLOTS;
    show_panels();
}

// The caller must have set highlighted to the same slot, since box_proc sends highlighted and not
// this argument. It cannot change meanwhile: region_proc ignores the panels outside
// LOGIN_CHOOSING.
void choose(int32_t slot) {
    // An empty slot only gives the error sound; the state, the cursor and the panels stay as they
    // are.
    if (!pinfos_characters[slot].present) {
        play(SOUND_ERROR);
        return;
    }
    userinterface_fade(s_login.cursor.h, true, 255, 0, FADE_STEP);
    set_panels_enabled(false);
    s_login.state = LOGIN_CONFIRMING;
    open_box(LOGIN_BOX_CONFIRM, "Confirmation", "Etes-vous s\xFBr de vouloir choisir ce personnage ?",
             DIALOGS_MESSAGE_ACCEPT_REFUSE);
}

void box_proc(uint8_t group, uint8_t code, int32_t, intptr_t) {
    if (group != DIALOGS_GROUP_MESSAGE) return;
    int32_t question = s_login.box_code;
    s_login.box_code = -1;
    bool ok = code == DIALOGS_ACCEPT;
    switch (question) {
    case LOGIN_BOX_ACCOUNT_BAN:
        back_to_form();
        break;
    case LOGIN_BOX_CONFIRM:
        if (ok) {
            s_login.state = LOGIN_WAITING;
            set_status("V\xE9rification de l'\xE9tat du personnage ...");
            draw_now();
            network_wfifohead(PACKET_CHARACTER_CHOICE, 7);
            network_wfifob(6, uint8_t(s_login.highlighted + 1));
            network_wfifoset(7);
        } else {
            play(3);
            show_cursor();
            set_panels_enabled(true);
            s_login.state = LOGIN_CHOOSING;
        }
        break;
    case LOGIN_BOX_CHARACTER_BAN:
        show_cursor();
        set_panels_enabled(true);
        s_login.state = LOGIN_CHOOSING;
        break;
    case LOGIN_BOX_CONNECTION_LOST:
        window_close(true);
        break;
    default:
        break;
    }
}

// Handed to sound_stop_music as its callback, so the next music is started from there and not
// directly by hand_over.
void music_faded(int32_t) {
    sound_play_music(1);
}

void hand_over() {
    s_login.state = LOGIN_DONE;
    sound_stop_music(true, music_faded, 0);
    // The main scene is registered only now. If no slot is obtained, no switch is asked for and
    // this scene stays current in LOGIN_DONE.
    uint8_t main = main_register();
    if (main != SCENES_NONE) scenes_switch(main, true);
}

// [SECTION] Input and animation reports

void element_proc(uint8_t group, uint8_t code, intptr_t user) {
    if (group == UI_GROUP_FADE && code == UI_EVENT_END) {
        if (user == USER_BACKGROUND && s_login.state == LOGIN_STARTING) {
            for (s_userinterface_header* e : {&s_login.status.h, &s_login.title.h, &s_login.quit.h}) {
                userinterface_show(*e);
                userinterface_fade(*e, true, 0, 255, FADE_STEP);
            }
            play(5);
            dialogs_loginbox_open(s_login.form);
        } else if (user == USER_OVERLAY && s_login.state == LOGIN_FADING) {
            hand_over();
        }
        return;
    }
    if (group != UI_GROUP_INPUT) return;
    if (user == USER_QUIT && code == UI_EVENT_CLICK && s_login.decorations_enabled) window_close(true);
}

// One handler serves the panels and the pictures of every slot, told apart by the user value.
// Nothing is handled outside LOGIN_CHOOSING, so reports arriving while a box is open have no
// effect.
void region_proc(uint8_t kind, uint8_t code, int32_t, bool&, intptr_t user) {
    if (kind != CONTROL_BUTTON || s_login.state != LOGIN_CHOOSING || !s_login.panels_enabled) return;
    if (user >= USER_AVATAR && user < USER_AVATAR + LOGIN_SLOTS) {
        if (code == CONTROL_ENTER) {
            play(0);
            set_status("Cliquez pour modifier l'avatar de ce personnage.");
        } else if (code == CONTROL_LEAVE) {
            set_status(TEXT_CHOOSE);
        } else if (code == CONTROL_RELEASE) {
            play(SOUND_ERROR);
            set_status("Fonctionnalit\xE9 indisponible pour le moment !");
        }
        return;
    }
    if (user < USER_PANEL || user >= USER_PANEL + LOGIN_SLOTS) return;
    // A user value of 12 is slot 2.
    int32_t slot = int32_t(user - USER_PANEL);
    // Entering the panel that is already highlighted plays no sound. Leaving a panel changes
    // nothing, so one slot is highlighted at any time.
    if (code == CONTROL_ENTER && slot != s_login.highlighted) {
        play(2);
        move_cursor(slot);
        s_login.highlighted = slot;
    } else if (code == CONTROL_PRESS) {
        play(1);
    } else if (code == CONTROL_RELEASE) {
        // Set before choose, whose confirmation sends the highlighted slot.
        s_login.highlighted = slot;
        move_cursor(slot);
        choose(slot);
    }
}

// [SECTION] Packets

std::string ban_text(uint32_t offset, uint32_t length) {
    std::string reason;
    // With offset 7 and a packet of 20 bytes, at most 13 characters are read. The comparison comes
    // first because the lengths are unsigned: a shorter packet would make the difference wrap to a
    // huge value, and leaves the reason empty instead.
    if (length > offset) network_rfifostr(offset, std::min(length - offset, NETWORK_MAX_TEXT_READ), reason);
    return "Raison du ban :\n" + reason + TEXT_BAN_END;
}

void on_connection_refused() {
    // A refusal counts only between the connection and the end of the identification; elsewhere it
    // is ignored.
    if (s_login.state != LOGIN_HANDSHAKE && s_login.state != LOGIN_IDENTIFYING) return;
    std::string reason;
    network_rfifostr(6, 3, reason);
    if (reason == "BAN") {
        refuse("Votre nom d'h\xF4te est banni du serveur !");
    } else if (reason == "CLO") {
        refuse(TEXT_NO_SERVER);
    } else {
        // An unknown reason: nothing is said and the form stays locked.
        s_login.state = LOGIN_LOCKED;
    }
}

void on_challenge(uint32_t length) {
    if (s_login.state != LOGIN_HANDSHAKE) return;
    std::string challenge;
    if (length > 6) network_rfifostr(6, std::min(length - 6, NETWORK_MAX_TEXT_READ), challenge);
    // The answer field holds 9 characters and its zero; a longer challenge cannot be answered whole.
    std::string answer = network_scramble(challenge.substr(0, CHALLENGE_FIELD - 1));
    network_wfifohead(PACKET_CHALLENGE_ANSWER, 18);
    for (uint32_t i = 0; i < CHALLENGE_FIELD; i++)
        network_wfifob(6 + i, i < answer.size() && i < CHALLENGE_FIELD - 1 ? uint8_t(answer[i]) : 0);
    network_wfifow(16, PROTOCOL_VERSION);
    network_wfifoset(18);
}

// Two fields fill the login packet: the identifier at 6 to 37 and the password at 38 to 69, which
// gives its total of 70. The whole field is written, padded with zeros.
void put_text(uint32_t offset, const std::string& text) {
    // Fields of 32 bytes: at most 31 characters and the zero that ends them.
    for (uint32_t i = 0; i < TEXT_FIELD; i++)
        network_wfifob(offset + i, i < text.size() && i < TEXT_FIELD - 1 ? uint8_t(text[i]) : 0);
}

void on_credentials_request() {
    if (s_login.state != LOGIN_HANDSHAKE) return;
    s_login.state = LOGIN_IDENTIFYING;
    network_wfifohead(PACKET_LOGIN, 70);
    put_text(6, dialogs_loginbox_identifier(s_login.form));
    put_text(38, dialogs_loginbox_password(s_login.form));
    network_wfifoset(70);
}

void on_login_accepted() {
    if (s_login.state != LOGIN_IDENTIFYING) return;
    s_login.state = LOGIN_LOADING;
    set_status("Identification r\xE9ussie, r\xE9"
               "cup\xE9ration de vos informations ...");
    userinterface_frame_set_alpha(s_login.form.frame, 128);
    set_gauge(0);
    userinterface_show(s_login.gauge.h);
    network_set_lostfunc(connection_lost);
    network_wfifohead(PACKET_CHARACTER_LIST, 6);
    network_wfifoset(6);
}

void on_login_refused(uint32_t length) {
    if (s_login.state != LOGIN_IDENTIFYING) return;
    play(SOUND_ERROR);
    // The reason code is the byte at 6; for a ban, the text follows from 7. The first three cases
    // unlock the form at once, the ban waits for its box, and an unknown code leaves the form
    // locked.
    switch (network_rfifob(6)) {
    case 1:
        set_status("Ce compte n'existe pas !");
        back_to_form();
        break;
    case 2:
        set_status("Le password est incorrect !");
        back_to_form();
        break;
    case 3:
        set_status("Il y a d\xE9j\xE0 un joueur connect\xE9 sur ce compte !");
        back_to_form();
        break;
    case 4:
        set_status("Ce compte est banni du serveur !");
        s_login.state = LOGIN_FORM; // the form unlocks when the box is closed
        open_box(LOGIN_BOX_ACCOUNT_BAN, "Compte banni", ban_text(7, length), DIALOGS_MESSAGE_OK);
        break;
    default:
        s_login.state = LOGIN_LOCKED;
        break;
    }
}

void on_character_list(uint32_t length) {
    // A list is taken only while loading and before the avatar pass has moved beyond slot 0.
    if (s_login.state != LOGIN_LOADING || s_login.pass_slot != 0) return;
    set_gauge(5);
    uint32_t count = network_rfifob(6);
    // Three slots at most, and only the entries the packet really holds.
    for (uint32_t i = 0; i < uint32_t(LOGIN_SLOTS); i++) {
        s_pinfos_character& c = pinfos_characters[i];
        // Cleared even when the packet has no entry for it, so a slot without data counts as empty
        // and keeps nothing from an earlier login.
        c = {};
        // Entries follow the count byte: the entry of slot 1 starts at 7 + 92 = 99 and is read
        // only if the packet has at least 191 bytes.
        uint32_t at = 7 + uint32_t(PINFOS_CHARACTER_ENTRY) * i;
        if (i >= count || at + PINFOS_CHARACTER_ENTRY > length) continue;
        uint8_t entry[PINFOS_CHARACTER_ENTRY];
        network_rfifodata(at, uint32_t(PINFOS_CHARACTER_ENTRY), entry);
        pinfos_read_character(entry, sizeof entry, c);
    }
    set_gauge(15);
    avatar_pass(0);
}

void on_character_avatar(uint32_t length) {
    if (s_login.state != LOGIN_LOADING) return;
    int32_t slot = network_rfifob(6);
    // Only the answer the pass waits for moves it on.
    if (slot != s_login.pass_slot + 1) return;
    if (network_rfifob(7) != 0) {
        uint32_t number = network_rfifol(8);
        uint32_t size = network_rfifol(12);
        std::string key;
        network_rfifostr(16, AVATAR_KEY_LENGTH, key);
        // The data is what the packet holds, never more than its size field says.
        size = std::min(size, length > AVATAR_HEADER ? length - AVATAR_HEADER : 0);
        std::vector<uint8_t> data(size);
        network_rfifodata(AVATAR_HEADER, size, data.data());
        s_pinfos_character& c = pinfos_characters[slot - 1];
        c.avatar_number = number;
        c.avatar_key = key;
        avatar_store(number, key, data.data(), size);
    }
    set_gauge(25 * slot);
    avatar_pass(slot);
}

// The byte at 6 is 0 for a banned character, otherwise the accepted character counted from 1. A
// number above LOGIN_SLOTS is ignored and the scene keeps waiting.
void on_character_choice(uint32_t length) {
    if (s_login.state != LOGIN_WAITING) return;
    uint8_t answer = network_rfifob(6);
    if (answer == 0) {
        set_status("Ce personnage est banni du serveur !");
        s_login.state = LOGIN_CONFIRMING;
        open_box(LOGIN_BOX_CHARACTER_BAN, "Personnage banni", ban_text(7, length), DIALOGS_MESSAGE_OK);
        return;
    }
    if (answer > LOGIN_SLOTS) return;
    set_decorations_enabled(false);
    set_status("Choix du personnage valid\xE9.");
    draw_now();
    play(7);
    // Taken from the server's answer and not from the highlighted slot, so the client uses the
    // character the server named.
    pinfos_current = uint8_t(answer - 1);
    s_login.state = LOGIN_FADING;
    // The black overlay covers the scene step by step; the end of this fade reaches element_proc,
    // which calls hand_over.
    userinterface_show(s_login.overlay.h);
    userinterface_fade(s_login.overlay.h, true, 0, 255, FADE_STEP);
}

// [SECTION] Scene messages

void create() {
    s_login_state& l = s_login;
    l.state = LOGIN_STARTING;
    l.highlighted = 0;
    l.box_code = -1;
    l.pass_slot = 0;
    l.avatar_requests = 0;
    l.form_locked = false;
    l.sounds.clear();
    l.status_text.clear();
    l.box_text.clear();
    controls_create_group(LOGIN_GROUP);
    userinterface_set_owner(LOGIN_GROUP, LOGIN_GROUP, CONTROL_LAYER_TOP);
    for (int32_t i = 0; i < 2; i++)
        l.textures[i] = resources_load_texture(TEX_LOGIN[i]);
    userinterface_backdrop_create(l.background, l.textures[0], l.textures[1]);
    l.background.h.proc = element_proc;
    l.background.h.user = USER_BACKGROUND;
    userinterface_fade(l.background.h, false, 0, 0, 1);
    userinterface_show(l.background.h);

    userinterface_label_create(l.title, 20, 14, 300, 16, UI_FONT_BOLD);
    userinterface_label_set_text(l.title, "Identification");
    userinterface_label_create(l.status, 20, 452, 600, 14, UI_FONT_NORMAL);
    userinterface_imagebutton_create_skin(l.quit, QUIT_X, QUIT_Y, SKIN_CLOSE_BOX, element_proc, USER_QUIT);
    set_decorations_enabled(false);

    dialogs_loginbox_create(l.form, LOGIN_GROUP, LOGIN_GROUP, CONTROL_LAYER_TOP, form_proc, 0);
    userinterface_frame_set_title(l.form.frame, "Identification");
    // The box is modal: its buttons sit on the layer it keeps open while the rest waits.
    dialogs_messagebox_create(l.box, LOGIN_GROUP, LOGIN_GROUP, MODAL_LAYER, box_proc, 0);
    userinterface_set_owner(LOGIN_GROUP, LOGIN_GROUP, CONTROL_LAYER_TOP);
    userinterface_gauge_create(l.gauge, GAUGE_X, GAUGE_Y, 0);

    for (int32_t i = 0; i < LOGIN_SLOTS; i++) {
        dialogs_charblock_create(l.panels[i], LOGIN_GROUP, LOGIN_GROUP, i, false);
        dialogs_charblock_show(l.panels[i], false);
        userinterface_set_owner(LOGIN_GROUP, LOGIN_GROUP, CONTROL_LAYER_TOP);
        controls_create_button(LOGIN_GROUP, PANEL_X, panel_top(i), PANEL_W, PANEL_H, region_proc,
                               USER_PANEL + i, l.panel_regions[i]);
        controls_create_button(LOGIN_GROUP, AVATAR_X, panel_top(i), int32_t(AVATAR_SHOWN),
                               int32_t(AVATAR_SHOWN), region_proc, USER_AVATAR + i, l.avatar_regions[i]);
    }
    set_panels_enabled(false);
    userinterface_animimage_create(l.cursor, 1001, CURSOR_X, panel_top(0) + 28, 70, 45, userinterface_skin(),
                                   4, 0, true, nullptr, 0);
    userinterface_image_create(l.overlay, 0, 0, 640, 480, -1, 0, 0);
    sprite_set_rgb(l.overlay.h.parts.parts[0].sprite, 0x000000);
    l.overlay.h.proc = element_proc;
    l.overlay.h.user = USER_OVERLAY;
    l.created = true;
}

void destroy() {
    s_login_state& l = s_login;
    if (!l.created) return;
    if (network_state().lostfunc == connection_lost || network_state().lostfunc == handshake_lost)
        network_set_lostfunc(nullptr);
    dialogs_messagebox_free(l.box);
    dialogs_loginbox_free(l.form);
    for (int32_t i = 0; i < LOGIN_SLOTS; i++) {
        dialogs_charblock_free(l.panels[i]);
        controls_delete(l.panel_regions[i]);
        controls_delete(l.avatar_regions[i]);
    }
    for (s_userinterface_header* e :
         {&l.background.h, &l.status.h, &l.title.h, &l.quit.h, &l.gauge.h, &l.cursor.h, &l.overlay.h})
        userinterface_free(*e);
    for (int32_t& t : l.textures) {
        if (t >= 0) graphic_textures_unload_texture(s_graphics.textures, t);
        t = -1;
    }
    l.created = false;
}

void update() {
    controls_process(LOGIN_GROUP);
    controls_end_frame();
    objects_update(LOGIN_GROUP);
    // The login box says nothing when its opening ends: the scene watches it.
    if (s_login.state == LOGIN_STARTING && s_login.form.d.open && s_login.form.d.zoom < 0) form_opened();
}

void draw() {
    s_login_state& l = s_login;
    graphic_renderer2D_render_begin(s_graphics.renderer);
    userinterface_draw(l.background.h);
    userinterface_draw(l.status.h);
    userinterface_draw(l.title.h);
    userinterface_draw(l.quit.h);
    if (l.form.d.open) dialogs_loginbox_draw(l.form);
    userinterface_draw(l.gauge.h);
    for (int32_t i = 0; i < LOGIN_SLOTS; i++)
        dialogs_charblock_draw(l.panels[i]);
    userinterface_draw(l.cursor.h);
    if (l.box.d.open) dialogs_messagebox_draw(l.box);
    userinterface_draw(l.overlay.h);
    graphic_renderer2D_render_end(s_graphics.renderer);
}

} // namespace

// Entry point for the server's packets. Each step checks the state it belongs to, so a packet that
// comes early, late or twice is dropped instead of pushing the login out of order.
void login_packet(uint16_t id, uint32_t length) {
    if (!s_login.created) return;
    switch (id) {
    case PACKET_CONNECTION_REFUSED:
        on_connection_refused();
        break;
    case PACKET_VERSION_REFUSED:
        if (s_login.state == LOGIN_HANDSHAKE || s_login.state == LOGIN_IDENTIFYING)
            refuse("Veuillez mettre \xE0 jour votre version de VLM !");
        break;
    case PACKET_CHALLENGE:
        on_challenge(length);
        break;
    case PACKET_CREDENTIALS_REQUEST:
        on_credentials_request();
        break;
    case PACKET_LOGIN_ACCEPTED:
        on_login_accepted();
        break;
    case PACKET_LOGIN_REFUSED:
        on_login_refused(length);
        break;
    case PACKET_CHARACTER_LIST:
        on_character_list(length);
        break;
    case PACKET_CHARACTER_AVATAR:
        on_character_avatar(length);
        break;
    case PACKET_CHARACTER_CHOICE:
        on_character_choice(length);
        break;
    default:
        break;
    }
}

void login_scene(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_ENTER:
        // Paired with the invalidation in SCENE_LEAVE: the renderer is validated when the scene
        // becomes current and invalidated when it stops being so.
        graphic_renderer2D_validate(s_graphics.renderer);
        // Made current: the landscape comes in, and the rest follows its end.
        if (s_login.state == LOGIN_STARTING && !s_login.form.d.open)
            userinterface_fade(s_login.background.h, true, 0, 255, FADE_STEP);
        break;
    case SCENE_LEAVE:
        graphic_renderer2D_invalidate(s_graphics.renderer);
        break;
    case SCENE_UPDATE:
        update();
        break;
    case SCENE_DRAW:
        draw();
        break;
    default:
        break;
    }
}

uint8_t login_register() {
    s_login.slot = scenes_register(login_scene);
    return s_login.slot;
}

uint8_t login_slot() {
    return s_login.slot;
}

void login_unregister() {
    if (s_login.slot == SCENES_NONE) return;
    uint8_t slot = s_login.slot;
    // Cleared before the unregistration, so login_slot already gives SCENES_NONE while that runs
    // and a second call returns at once.
    s_login.slot = SCENES_NONE;
    scenes_unregister(slot);
}

// Replaces the two blocking steps of validate. A null pointer brings back the matching network
// function.
void login_set_network(void (*download)(), bool (*connect)()) {
    s_login.download = download;
    s_login.connect = connect;
}

uint8_t login_state() {
    return s_login.state;
}

const std::string& login_status() {
    return s_login.status_text;
}

int32_t login_box_code() {
    return s_login.box_code;
}

const std::string& login_box_text() {
    return s_login.box_text;
}

int32_t login_highlighted() {
    return s_login.highlighted;
}

// The reference stays valid for the whole program, but create empties the list.
const std::vector<int32_t>& login_sounds() {
    return s_login.sounds;
}

int32_t login_avatar_requests() {
    return s_login.avatar_requests;
}

// A point inside the slot's panel region: for slot 0, x is 287 + 165 = 452 and y is 111 + 40 =
// 151. The slot is not checked.
void login_panel_point(int32_t slot, int32_t& x, int32_t& y) {
    x = PANEL_X + PANEL_W / 2;
    y = panel_top(slot) + 40;
}

void login_avatar_point(int32_t slot, int32_t& x, int32_t& y) {
    x = AVATAR_X + int32_t(AVATAR_SHOWN) / 2;
    y = panel_top(slot) + int32_t(AVATAR_SHOWN) / 2;
}

// A field number outside 0 and 1 is taken as the nearer of the two.
void login_field_point(int32_t field, int32_t& x, int32_t& y) {
    const c_userinterface_editbox& e = s_login.form.fields[std::clamp(field, 0, 1)];
    x = e.x + e.width / 2;
    y = e.y + e.height / 2;
}

// The kind of the box decides which button is meant: `second` picks between refuse and accept in a
// question, and has no effect in a box with only an OK button.
void login_box_button_point(bool second, int32_t& x, int32_t& y) {
    const c_dialogs_messagebox& m = s_login.box;
    const c_userinterface_imagebutton& b =
        m.kind == DIALOGS_MESSAGE_ACCEPT_REFUSE ? (second ? m.refuse : m.accept) : m.ok;
    x = b.x + b.width / 2;
    y = b.y + b.height / 2;
}

// Six pixels inside the button's corner, at 623, 16.
void login_quit_point(int32_t& x, int32_t& y) {
    x = QUIT_X + 6;
    y = QUIT_Y + 6;
}
