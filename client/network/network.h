// Network: the client's one connection to the game server. Fetches the server address file, connects,
// frames the received stream into packets for the dispatcher, sends the keepalive, reports a lost
// connection, and offers the field read and write primitives and the handshake scrambler. The packet
// layout, the framing, the scrambler and the address file's format are the wire description's
// (common/wire/); this module applies them to the client's one connection.
// Called at start-up and shutdown (init, close), by the scene table every frame (network_update, through
// the network service), by the login scene (download, connect, lost handler) and by every packet handler.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/wire/frame.h"
#include "common/wire/packets.h"
#include "common/wire/scrambler.h"
#include "libs/socket/socket.h"

// The socket library's receive buffer must hold the largest packet the framing accepts.
static_assert(WIRE_MAX_PACKET <= SOCKET_MAX_PACKET);

constexpr uint32_t NETWORK_KEEPALIVE_PERIOD = 30; // counter value that sends one (29 s after the last)
constexpr uint32_t NETWORK_MAX_TEXT_READ = 32762;

using network_lostfunc = void (*)();

struct s_network_state {
    socket_handle socket;
    std::string server_host;
    uint16_t server_port;
    uint32_t counter;   // 0 while not connected, else 1 + whole seconds since the last keepalive
    uint32_t last_time; // one-second clock at the previous service call
    network_lostfunc lostfunc;
    wire_scramble_key key; // from the settings
    // The packet being handled: its first byte and total length; reads never go past it.
    const uint8_t* packet;
    uint32_t packet_length;
};

void network_init();
void network_close();
// Fetches <web server>/infos.vlm into the cache and reads the server host and port from it.
void network_download_infos();
// Reads a server address file already on disk (and deletes it): host and port change only when its
// signature is right.
void network_read_infos(const std::string& path);
bool network_connect();
// Same as a successful network_connect, over a stream that is already connected (tests, fuzzing).
bool network_attach(int fd);
void network_update();
void network_set_lostfunc(network_lostfunc lostfunc);
// The framing callback of the socket library.
void network_parse();
// Handles one whole packet as if it had just arrived: the dispatcher routes it and its handler reads it
// through the primitives below (tests feed scripted packets to the screens this way).
void network_deliver(const uint8_t* packet, uint32_t length);

// Fields of the packet being handled. Reads past its end give 0, an empty text, or zero bytes.
uint8_t network_rfifob(uint32_t offset);
uint16_t network_rfifow(uint32_t offset);
uint32_t network_rfifol(uint32_t offset);
void network_rfifostr(uint32_t offset, uint32_t width, std::string& text);
void network_rfifodata(uint32_t offset, uint32_t count, void* destination);

// Fields of the packet being built; network_wfifoset sends its first `length` bytes.
void network_wfifob(uint32_t offset, uint8_t value);
void network_wfifow(uint32_t offset, uint16_t value);
void network_wfifol(uint32_t offset, uint32_t value);
void network_wfifostr(uint32_t offset, std::string_view text);
void network_wfifoset(uint32_t length);
// Starts a packet of `total` bytes: its id and its payload length.
void network_wfifohead(uint16_t id, uint32_t total);

std::string network_scramble(std::string_view text);
std::string network_unscramble(std::string_view text);

const s_network_state& network_state();
