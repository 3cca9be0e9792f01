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

namespace {

constexpr uint32_t NETWORK_MAX_TEXT_WRITE = 32774;
constexpr uint32_t NETWORK_MAX_INFOS_FILE = 4096;

s_network_state s_network;

uint32_t network_le(const uint8_t* p, uint32_t width) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < width; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// A field of `width` bytes at `offset`, or 0 when it does not lie wholly inside the packet.
uint32_t network_read_field(uint32_t offset, uint32_t width) {
    if (!s_network.packet || uint64_t(offset) + width > s_network.packet_length) return 0;
    return network_le(s_network.packet + offset, width);
}

void network_parse_key(const std::string& hex, uint8_t key[10]) {
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return c - 'A' + 10;
    };
    for (int i = 0; i < 10; ++i)
        key[i] = uint8_t(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
}

// The decimal port, or 0 when the text is not one.
uint16_t network_parse_port(const std::string& text) {
    if (text.empty() || text.size() > 5) return 0;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + uint32_t(c - '0');
    }
    return value <= 65535 ? uint16_t(value) : 0;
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
    network_parse_key(settings_scramble_key(), s_network.key);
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
    utils_download_file(url + "/infos.vlm", infos_path);
    network_read_infos(infos_path);
}

void network_read_infos(const std::string& path) {
    std::string lines[3];
    if (utils_file_exists(path)) {
        std::string text(NETWORK_MAX_INFOS_FILE, '\0');
        text.resize(utils_read_file(path, text.data(), NETWORK_MAX_INFOS_FILE));
        size_t pos = 0;
        for (std::string& line : lines) {
            if (pos > text.size()) break;
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            line = text.substr(pos, end - pos);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pos = end + 1;
        }
        utils_delete_file(path);
    }
    if (lines[0] != NETWORK_INFOS_SIGNATURE) return;
    s_network.server_host = network_unscramble(lines[1]);
    s_network.server_port = network_parse_port(network_unscramble(lines[2]));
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
        socket_wfifow(s_network.socket, 0, PACKET_KEEPALIVE);
        socket_wfifol(s_network.socket, 2, 0);
        socket_wfifoset(s_network.socket, NETWORK_HEADER_SIZE);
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
    while (rest - done >= NETWORK_HEADER_SIZE) {
        const uint8_t* packet = front + done;
        uint32_t payload = network_le(packet + 2, 4);
        if (payload > NETWORK_MAX_PAYLOAD) {
            std::fprintf(stderr, "NETWORK: packet announcing %u bytes, connection closed\n", payload);
            socket_disconnect(socket);
            network_lost();
            return;
        }
        uint32_t total = payload + NETWORK_HEADER_SIZE;
        if (rest - done < total) break;
        s_network.packet = packet;
        s_network.packet_length = total;
        dispatcher_dispatch(uint16_t(network_le(packet, 2)), total);
        done += total;
    }
    s_network.packet = nullptr;
    s_network.packet_length = 0;
    socket_rfifoskip(socket, done);
}

uint8_t network_rfifob(uint32_t offset) {
    return uint8_t(network_read_field(offset, 1));
}
uint16_t network_rfifow(uint32_t offset) {
    return uint16_t(network_read_field(offset, 2));
}
uint32_t network_rfifol(uint32_t offset) {
    return network_read_field(offset, 4);
}

void network_rfifostr(uint32_t offset, uint32_t width, std::string& text) {
    text.clear();
    if (!s_network.packet || offset >= s_network.packet_length) return;
    uint32_t n = std::min({width, NETWORK_MAX_TEXT_READ, s_network.packet_length - offset});
    const char* field = reinterpret_cast<const char*>(s_network.packet + offset);
    text.assign(field, strnlen(field, n));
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

std::string network_scramble(std::string_view text) {
    std::string out(text);
    for (uint8_t k : s_network.key)
        for (char& c : out)
            c = char(uint8_t(c) + k);
    return out;
}

std::string network_unscramble(std::string_view text) {
    std::string out(text);
    for (int p = 9; p >= 0; --p)
        for (char& c : out)
            c = char(uint8_t(c) - s_network.key[p]);
    return out;
}

const s_network_state& network_state() {
    return s_network;
}
