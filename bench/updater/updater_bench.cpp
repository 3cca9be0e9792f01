// Installing one signed patch of a 50 MiB file (signature check over the archive, open with every
// entry checked, extraction by a REP line) against the floor: copying the archive's bytes and
// decompressing its one block to a file. Run by hand (scripts/bench); works in a temporary folder.
#include "packager.h"
#include "update.h"

#include "common/base/utils.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t PAYLOAD_SIZE = 50u << 20;

struct s_bench_patch {
    std::string dir;            // the game folder
    std::string patch;          // 1.zpk outside the Cache, copied in before each install
    std::string signature;      // its 64-byte signature
    std::vector<uint8_t> frame; // the payload compressed as in the archive
    std::string public_hex;
};

// Game-like data: runs of structured records mixed with noise, about 2:1 for zstd.
std::vector<uint8_t> bench_payload() {
    std::vector<uint8_t> data(PAYLOAD_SIZE);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < data.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        data[i] = (i / 64) % 2 ? uint8_t(x) : uint8_t(i / 4096 + (i % 16));
    }
    return data;
}

const s_bench_patch& bench_patch() {
    static s_bench_patch p = [] {
        s_bench_patch b;
        char pattern[] = "/tmp/vlm-updater-bench-XXXXXX";
        b.dir = std::string(mkdtemp(pattern)) + "/";
        const std::vector<uint8_t> payload = bench_payload();
        const std::string actions = "REP\tpayload.bin\tpayload.bin\r\n";
        const char* names[] = {"payload.bin", "Actions.txt"};
        const void* datas[] = {payload.data(), actions.data()};
        const uint32_t sizes[] = {PAYLOAD_SIZE, uint32_t(actions.size())};
        b.patch = b.dir + "source.zpk";
        packager_create(b.patch.c_str(), PACKAGER_DEFAULT_KEY, 2, names, datas, sizes, 0);
        b.frame.resize(packager_compress_bound(PAYLOAD_SIZE));
        uint32_t packed = 0;
        packager_compress(payload.data(), PAYLOAD_SIZE, b.frame.data(), uint32_t(b.frame.size()), 0, &packed);
        b.frame.resize(packed);

        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        if (sodium_init() < 0) std::abort();
        crypto_sign_keypair(pk, sk);
        unsigned char sig[crypto_sign_BYTES];
        if (!update_sign_file(b.patch, 1, sk, sig)) std::abort();
        b.signature.assign(reinterpret_cast<char*>(sig), sizeof sig);
        char hex[65];
        sodium_bin2hex(hex, sizeof hex, pk, sizeof pk);
        b.public_hex = hex;
        return b;
    }();
    return p;
}

void BM_InstallSignedPatch(benchmark::State& state) {
    const s_bench_patch& b = bench_patch();
    update_open({b.dir, "http://127.0.0.1:1", b.public_hex, PACKAGER_DEFAULT_KEY, s_update_limits{}});
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(b.patch, b.dir + "Cache/1.zpk", fs::copy_options::overwrite_existing);
        utils_write_file(b.dir + "Cache/1.zpk.sig", b.signature.data(), uint32_t(b.signature.size()));
        fs::remove(b.dir + "payload.bin");
        update_use_patchs({{1, "", "1.zpk"}}, 0);
        state.ResumeTiming();
        if (!update_install_patchs(nullptr) || utils_file_size(b.dir + "payload.bin") != PAYLOAD_SIZE)
            state.SkipWithError("install failed");
    }
    update_close();
    state.counters["patch_MB"] = double(fs::file_size(b.patch)) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * PAYLOAD_SIZE);
}

void BM_CopyAndDecompress(benchmark::State& state) {
    const s_bench_patch& b = bench_patch();
    std::vector<uint8_t> out(PAYLOAD_SIZE);
    for (auto _ : state) {
        fs::copy_file(b.patch, b.dir + "copy.zpk", fs::copy_options::overwrite_existing);
        if (packager_decompress(b.frame.data(), uint32_t(b.frame.size()), out.data(), PAYLOAD_SIZE) !=
            PACKAGER_SUCCESS)
            state.SkipWithError("decompress failed");
        utils_write_file(b.dir + "copy.bin", out.data(), PAYLOAD_SIZE);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * PAYLOAD_SIZE);
}

BENCHMARK(BM_InstallSignedPatch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CopyAndDecompress)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(bench_patch().dir, ec);
    return 0;
}
