// Packet framing and dispatch rate of the client: a stream of small packets is fed to the connection
// (as if received) and framed, dispatched to the scene handlers and skipped, against a plain memcpy of
// the same bytes. Compare the bytes per second of the two in one run.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "client/network/network.h"

namespace {

// Packets of `size` bytes (header included) cycling through routed ids of every handler.
std::vector<uint8_t> make_stream(uint32_t size, size_t stream_bytes, size_t& packets) {
    static const uint16_t ids[] = {PACKET_GENERAL_SAY,    PACKET_MATCH_PLACE,  PACKET_TABLE_LIST_ENTRY,
                                   PACKET_CHARACTER_LIST, PACKET_CARD_DISCARD, PACKET_SHOP_ITEM_BOUGHT,
                                   PACKET_KEEPALIVE};
    std::vector<uint8_t> stream;
    packets = 0;
    while (stream.size() + size <= stream_bytes) {
        uint16_t id = ids[packets % (sizeof ids / sizeof ids[0])];
        uint32_t payload = size - WIRE_HEADER_SIZE;
        uint8_t header[6] = {uint8_t(id),           uint8_t(id >> 8),       uint8_t(payload),
                             uint8_t(payload >> 8), uint8_t(payload >> 16), uint8_t(payload >> 24)};
        stream.insert(stream.end(), header, header + 6);
        for (uint32_t i = 0; i < payload; ++i)
            stream.push_back(uint8_t(i * 31 + packets));
        ++packets;
    }
    return stream;
}

void BM_FrameAndDispatch(benchmark::State& state) {
    size_t packets = 0;
    std::vector<uint8_t> stream =
        make_stream(uint32_t(state.range(0)), size_t(state.range(1)) * 1024, packets);
    network_init();
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0 || !network_attach(fds[0])) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        socket_feed(network_state().socket, stream.data(), uint32_t(stream.size()));
        if (socket_rfiforest(network_state().socket) != 0) state.SkipWithError("stream not consumed");
    }
    state.SetItemsProcessed(int64_t(state.iterations() * packets));
    state.SetBytesProcessed(int64_t(state.iterations() * stream.size()));
    network_close();
    close(fds[1]);
}

void BM_Memcpy(benchmark::State& state) {
    size_t packets = 0;
    std::vector<uint8_t> stream =
        make_stream(uint32_t(state.range(0)), size_t(state.range(1)) * 1024, packets);
    std::vector<uint8_t> copy(stream.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), stream.data(), stream.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * packets));
    state.SetBytesProcessed(int64_t(state.iterations() * stream.size()));
}

// Arguments: packet size in bytes, stream size in KiB (64: in cache; 8192: from memory).
BENCHMARK(BM_FrameAndDispatch)->ArgsProduct({{8, 16, 32, 64}, {64, 8192}});
BENCHMARK(BM_Memcpy)->ArgsProduct({{8, 16, 32, 64}, {64, 8192}});

} // namespace

BENCHMARK_MAIN();
