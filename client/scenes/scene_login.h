// Scene_Login: the login and character choice scene. It collects the identifier and password, fetches the
// server address, connects, answers the server's challenge, identifies the player, loads the account's
// characters and their avatars (from the avatar cache when it holds them), and lets the player choose one.
// When the server confirms the choice, the screen fades out and hands over to the main scene.
// Its packet handler receives the 0x00xx and 0x1xxx packets: handshake, identification, characters and
// their avatars; the dispatcher calls it for every such packet, whatever scene is current.
// Registered by the client's start-up; made current by the title scene; unregistered by the main scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t LOGIN_GROUP = 200; // control group, super-group and animation key
constexpr int32_t LOGIN_SLOTS = 3;   // character slots of an account

// Where the login stands.
enum : uint8_t {
    LOGIN_STARTING = 0,   // background and decorations coming in, the form opening
    LOGIN_FORM = 1,       // the form takes a validation
    LOGIN_CONNECTING = 2, // address download and connection
    LOGIN_HANDSHAKE = 3,  // waiting for the challenge and the credentials request
    LOGIN_IDENTIFYING = 4,
    LOGIN_LOADING = 5,    // characters and avatars
    LOGIN_CHOOSING = 6,   // the three panels take the choice
    LOGIN_CONFIRMING = 7, // the question is open
    LOGIN_WAITING = 8,    // waiting for the choice's answer
    LOGIN_FADING = 9,     // the choice is accepted, the screen fades out
    LOGIN_DONE = 10,      // handed over to the main scene
    LOGIN_LOCKED = 11,    // an unknown refusal: the form stays locked
};

// What the message box answers (the scene's current question), -1 when it is closed.
enum : int32_t {
    LOGIN_BOX_ACCOUNT_BAN = 0,
    LOGIN_BOX_CONFIRM = 1,
    LOGIN_BOX_CHARACTER_BAN = 2,
    LOGIN_BOX_CONNECTION_LOST = 3,
};

// Reads the packet being handled (id, total length) with the network read primitives.
void login_packet(uint16_t id, uint32_t length);

void login_scene(uint8_t message);
// Registers the scene (its create runs) and returns its slot; login_slot gives it afterwards.
uint8_t login_register();
uint8_t login_slot();
// Unregisters the scene (its destroy runs); the main scene calls it when it starts.
void login_unregister();

// How a validated form reaches the server: the address download, then the connection. By default
// network_download_infos and network_connect; tests put a stream of their own in their place (nullptr
// gives the defaults back).
void login_set_network(void (*download)(), bool (*connect)());

// The scene as the player sees it (tests, the headless demo).
uint8_t login_state();
const std::string& login_status();
int32_t login_box_code();
const std::string& login_box_text();
int32_t login_highlighted();
// Every sound effect the scene played, in order.
const std::vector<int32_t>& login_sounds();
// Avatar requests sent since the scene was created.
int32_t login_avatar_requests();
// Where to point at panel i (its text area) and at its avatar.
void login_panel_point(int32_t slot, int32_t& x, int32_t& y);
void login_avatar_point(int32_t slot, int32_t& x, int32_t& y);
// Where to point at the login form's field 0 (identifier) or 1 (password).
void login_field_point(int32_t field, int32_t& x, int32_t& y);
// Where to point at the message box's OK (or accept) button, or at its second button.
void login_box_button_point(bool second, int32_t& x, int32_t& y);
// Where to point at the quit control.
void login_quit_point(int32_t& x, int32_t& y);
