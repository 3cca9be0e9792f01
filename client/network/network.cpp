// Network: connection, framing, keepalive, field primitives and scrambler (see network.h).
// Packets are framed in place in the socket library's receive buffer: the header is read where it lies
// and the handler reads its fields there too, each read bounded by the packet's own length.
#include "client/network/network.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/network/dispatcher.h"
#include "client/resources/resources.h"
#include "common/base/settings.h"
#include "common/base/timer.h"
#include "common/base/utils.h"
#include "common/platform/http.h"
#include "common/wire/infos.h"

namespace {

constexpr uint32_t NETWORK_MAX_TEXT_WRITE = 32774;
constexpr uint32_t NETWORK_MAX_INFOS_FILE = 4096;
constexpr int32_t NETWORK_INFOS_SECONDS = 20; // the whole download of the server address file

s_network_state s_network;

// The packet being handled, empty outside a handler.
std::span<const uint8_t> network_packet() {
    if (!s_network.packet) return {};
    return {s_network.packet, s_network.packet_length};
}

void network_connected() {
    socket_set_parsefunc(s_network.socket, network_parse);
    s_network.counter = 1;
    s_network.last_time = timer_seconds();
}

// The connection is over: no more service, and whoever asked is told.
void network_lost() {
    s_network.counter = 0;
    if (s_network.lostfunc) s_network.lostfunc();
}

} // namespace

void network_init() {
    s_network = s_network_state{};
    s_network.socket = socket_init();
    // The settings hand over 20 hex digits or their default, so the parse cannot fail; the default
    // key stands in all the same should it ever.
    if (!wire_parse_key(settings_scramble_key(), s_network.key)) s_network.key = wire_default_key();
}

void network_close() {
    socket_close();
    socket_free(s_network.socket);
    s_network.socket = nullptr;
    s_network.counter = 0;
}

void network_download_infos() {
    // An old file must never stand in for a failed download.
    utils_delete_file(infos_path);
    std::string url = settings_web_server();
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    // The file is three short lines: a longer body or a server that stalls is refused, never waited on.
    http_download(url + "/infos.vlm", infos_path, {},
                  s_http_limits{NETWORK_MAX_INFOS_FILE, NETWORK_INFOS_SECONDS});
    network_read_infos(infos_path);
}

void network_read_infos(const std::string& path) {
    std::string text;
    if (utils_file_exists(path)) {
        text.resize(NETWORK_MAX_INFOS_FILE);
        text.resize(utils_read_file(path, text.data(), NETWORK_MAX_INFOS_FILE));
        utils_delete_file(path);
    }
    // A missing file reads as three empty lines: no signature, host and port stay as they were.
    wire_infos_read(text, s_network.key, s_network.server_host, s_network.server_port);
}

bool network_connect() {
    if (socket_connect(s_network.socket, s_network.server_host.c_str(), s_network.server_port) != 1)
        return false;
    network_connected();
    return true;
}

bool network_attach(int fd) {
    if (socket_attach(s_network.socket, fd) != 1) return false;
    network_connected();
    return true;
}

void network_update() {
    if (s_network.counter == 0) return;
    uint32_t now = timer_seconds();
    // Unsigned on purpose: a restarted clock wraps the counter high and sends a keepalive at once.
    s_network.counter += now - s_network.last_time;
    s_network.last_time = now;
    if (s_network.counter >= NETWORK_KEEPALIVE_PERIOD) {
        s_network.counter = 1;
        socket_wfifow(s_network.socket, WIRE_ID_OFFSET, PACKET_KEEPALIVE);
        socket_wfifol(s_network.socket, WIRE_LENGTH_OFFSET, 0);
        socket_wfifoset(s_network.socket, WIRE_HEADER_SIZE);
    }
    socket_listen(s_network.socket);
}

void network_set_lostfunc(network_lostfunc lostfunc) {
    s_network.lostfunc = lostfunc;
}

void network_parse() {
    socket_handle socket = s_network.socket;
    if (socket_eof(socket)) {
        network_lost();
        return;
    }
    // The buffered bytes are walked in place and skipped once at the end: handlers only reach the
    // packet through the read primitives, so nobody can tell this from a skip after each packet.
    const uint8_t* front = socket_rfifop(socket, 0);
    uint32_t rest = socket_rfiforest(socket);
    uint32_t done = 0;
    for (;;) {
        s_wire_frame frame = wire_frame({front + done, rest - done});
        if (frame.result == WIRE_FRAME_MORE) break;
        if (frame.result == WIRE_FRAME_TOO_LARGE) {
            std::fprintf(stderr, "NETWORK: packet announcing %u bytes, connection closed\n", frame.payload);
            socket_disconnect(socket);
            network_lost();
            return;
        }
        s_network.packet = front + done;
        s_network.packet_length = frame.total;
        dispatcher_dispatch(frame.id, frame.total);
        done += frame.total;
    }
    s_network.packet = nullptr;
    s_network.packet_length = 0;
    socket_rfifoskip(socket, done);
}

void network_deliver(const uint8_t* packet, uint32_t length) {
    s_wire_frame frame = wire_frame({packet, length});
    if (frame.result != WIRE_FRAME_COMPLETE) return;
    const uint8_t* outer = s_network.packet; // a handler may deliver from inside another one
    uint32_t outer_length = s_network.packet_length;
    s_network.packet = packet;
    s_network.packet_length = frame.total;
    dispatcher_dispatch(frame.id, frame.total);
    s_network.packet = outer;
    s_network.packet_length = outer_length;
}

uint8_t network_rfifob(uint32_t offset) {
    return uint8_t(wire_read(network_packet(), offset, 1));
}
uint16_t network_rfifow(uint32_t offset) {
    return uint16_t(wire_read(network_packet(), offset, 2));
}
uint32_t network_rfifol(uint32_t offset) {
    return wire_read(network_packet(), offset, 4);
}

void network_rfifostr(uint32_t offset, uint32_t width, std::string& text) {
    text = wire_read_text(network_packet(), offset, std::min(width, NETWORK_MAX_TEXT_READ));
}

void network_rfifodata(uint32_t offset, uint32_t count, void* destination) {
    if (!destination) return;
    uint32_t n = 0;
    if (s_network.packet && offset < s_network.packet_length)
        n = std::min(count, s_network.packet_length - offset);
    if (n) std::memcpy(destination, s_network.packet + offset, n);
    std::memset(static_cast<uint8_t*>(destination) + n, 0, count - n);
}

void network_wfifob(uint32_t offset, uint8_t value) {
    socket_wfifob(s_network.socket, offset, value);
}
void network_wfifow(uint32_t offset, uint16_t value) {
    socket_wfifow(s_network.socket, offset, value);
}
void network_wfifol(uint32_t offset, uint32_t value) {
    socket_wfifol(s_network.socket, offset, value);
}

void network_wfifostr(uint32_t offset, std::string_view text) {
    if (text.size() > NETWORK_MAX_TEXT_WRITE) text = text.substr(0, NETWORK_MAX_TEXT_WRITE);
    socket_wfifop(s_network.socket, offset, text.data(), uint32_t(text.size()));
    socket_wfifob(s_network.socket, offset + uint32_t(text.size()), 0);
}

void network_wfifoset(uint32_t length) {
    socket_wfifoset(s_network.socket, length);
}

void network_wfifohead(uint16_t id, uint32_t total) {
    network_wfifow(WIRE_ID_OFFSET, id);
    network_wfifol(WIRE_LENGTH_OFFSET, total - WIRE_HEADER_SIZE);
}

std::string network_scramble(std::string_view text) {
    return wire_scramble(text, s_network.key);
}

std::string network_unscramble(std::string_view text) {
    return wire_unscramble(text, s_network.key);
}

const s_network_state& network_state() {
    return s_network;
}
