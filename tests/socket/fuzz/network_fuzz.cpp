// network_fuzz.cpp: libFuzzer target for the client's framing (wire_frame under network_parse) and
// packet handlers. Each input is a byte stream from a server, delivered in pieces whose sizes the
// input's first two bytes choose (little-endian; 0: all at once); every complete packet goes through
// the dispatcher to its scene handler, and a tap reads every field kind at offsets taken from the
// packet itself, in and past its bounds. Nothing may crash or read outside the packet.
// Seeds (seeds/): streams as the reference server sends them: its keepalive answer, chat packets cut
// across pieces, and one packet of every id the client routes.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/network/dispatcher.h"
#include "client/network/network.h"

namespace {

void read_everything(uint16_t, uint32_t length) {
    if (length != network_state().packet_length) std::abort();
    uint32_t probe = network_rfifol(6);
    const uint32_t offsets[] = {0,          2, 6, length - 1, length, length + 1, probe, probe % (length + 8),
                                0xFFFFFFFFu};
    for (uint32_t offset : offsets) {
        volatile uint32_t sink = network_rfifob(offset) + network_rfifow(offset) + network_rfifol(offset);
        (void)sink;
        std::string text;
        network_rfifostr(offset, network_rfifob(6) * 300u, text);
        if (text.size() > length) std::abort();
        uint8_t data[64];
        network_rfifodata(offset, sizeof data, data);
    }
    // A handler may answer at once.
    network_wfifow(WIRE_ID_OFFSET, PACKET_GENERAL_SAY);
    network_wfifol(WIRE_LENGTH_OFFSET, 4);
    network_wfifostr(6, "abc");
    network_wfifoset(10);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    network_init();
    dispatcher_set_tap(read_everything);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    close(fds[1]);
    network_attach(fds[0]);
    // The first two bytes pick the piece size (0: everything at once).
    size_t piece = size >= 2 ? (size_t(data[0]) | size_t(data[1]) << 8) : 0;
    size_t at = size >= 2 ? 2 : size;
    while (at < size && network_state().counter) {
        size_t n = piece ? std::min(piece, size - at) : size - at;
        socket_feed(network_state().socket, data + at, uint32_t(n));
        at += n;
    }
    return 0;
}
