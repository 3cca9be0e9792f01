// packager_bench.cpp: archive read throughput against the zstd command-line tool.
// At start it builds, in a temporary folder, about 50 MB of game-like content (image-like blocks:
// gradients, noise, flat areas, mixtures; and text tables) as one archive, and the same bytes
// concatenated and compressed as one .zst file by the zstd tool at the same level. Then:
//   read_archive: every entry through packager_get_to_memory / packager_free_in_memory
//   zstd_tool:    `zstd -d -c FILE > /dev/null`, spawned once per iteration
// One .zst file is the tool's best case (one process, one stream, matches across entries), while the
// library pays per-entry frames, a CRC-32 per entry and an allocation per entry.
// Both are timed in wall-clock time (the tool's work happens in a child process).
// Environment: PACKAGER_BENCH_LEVEL (zstd level, default 3), PACKAGER_BENCH_MB (payload, default 50).
#include "packager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct s_bench_data {
    fs::path dir;
    std::string archive, zst;
    uint64_t payload = 0;
    uint32_t entries = 0;
    int level = 3;
};
s_bench_data g_data;

// Image-like block of w x h RGBA pixels in one of four styles.
std::string image_like(std::mt19937& rng, size_t size, int style) {
    std::string out(size, '\0');
    const size_t w = 256;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const size_t x = (i / 4) % w, y = (i / 4) / w;
        uint8_t r, g, b;
        switch (style) {
        case 0: // smooth gradient
            r = uint8_t(x), g = uint8_t(y), b = uint8_t((x + y) / 2);
            break;
        case 1: // noise (photographic grain)
            r = uint8_t(rng()), g = uint8_t(rng()), b = uint8_t(rng());
            break;
        case 2: // flat areas with a few edges
            r = (x / 64 + y / 64) % 2 ? 200 : 40, g = 90, b = uint8_t(y / 32 * 16);
            break;
        default: // gradient with light noise: most textures
            r = uint8_t(x + rng() % 8), g = uint8_t(y + rng() % 8), b = uint8_t(128 + rng() % 4);
        }
        out[i] = char(r), out[i + 1] = char(g), out[i + 2] = char(b), out[i + 3] = char(255);
    }
    return out;
}

std::string text_like(std::mt19937& rng, size_t size) {
    static const char* words[] = {"carte", "dragon", "attaque", "defense", "skill", "item", "0", "12", "255"};
    std::string out;
    while (out.size() < size) {
        out += words[rng() % 9];
        out += rng() % 7 ? '\t' : '\n';
    }
    out.resize(size);
    return out;
}

bool run(const std::vector<std::string>& args, const char* stdout_path) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_path) posix_spawn_file_actions_addopen(&actions, 1, stdout_path, O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool build_data() {
    if (const char* level = std::getenv("PACKAGER_BENCH_LEVEL")) g_data.level = std::atoi(level);
    const char* mb = std::getenv("PACKAGER_BENCH_MB");
    const uint64_t target = uint64_t(mb ? std::atoi(mb) : 50) << 20;
    std::string pattern = (fs::temp_directory_path() / "packager_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    g_data.dir = pattern;

    std::mt19937 rng(42);
    std::vector<std::string> names, blobs;
    std::ofstream payload(g_data.dir / "payload.bin", std::ios::binary);
    while (g_data.payload < target) {
        const int kind = int(rng() % 10);
        std::string blob;
        if (kind < 8) {
            // 16 KB to 1 MB, mostly small, as the game's textures are.
            const double t = std::pow(double(rng() % 1000) / 1000.0, 3.0);
            blob = image_like(rng, size_t(16384 + t * (1048576 - 16384)) & ~size_t(3), kind % 4);
        } else {
            blob = text_like(rng, 4096 + rng() % 200000);
        }
        names.push_back("Textures/" + std::to_string(names.size()) + (kind < 8 ? ".tex" : ".txt"));
        payload.write(blob.data(), std::streamsize(blob.size()));
        g_data.payload += blob.size();
        blobs.push_back(std::move(blob));
    }
    payload.close();
    std::vector<const char*> name_ptrs;
    std::vector<const void*> data_ptrs;
    std::vector<uint32_t> sizes;
    for (size_t i = 0; i < names.size(); ++i) {
        name_ptrs.push_back(names[i].c_str());
        data_ptrs.push_back(blobs[i].data());
        sizes.push_back(uint32_t(blobs[i].size()));
    }
    g_data.entries = uint32_t(names.size());
    g_data.archive = (g_data.dir / "Data.zpk").string();
    g_data.zst = (g_data.dir / "payload.zst").string();
    if (packager_create(g_data.archive.c_str(), PACKAGER_DEFAULT_KEY, g_data.entries, name_ptrs.data(),
                        data_ptrs.data(), sizes.data(), g_data.level) != PACKAGER_SUCCESS)
        return false;
    const std::string payload_path = (g_data.dir / "payload.bin").string();
    if (!run({"zstd", "-q", "-f", "-" + std::to_string(g_data.level), payload_path, "-o", g_data.zst},
             nullptr))
        return false;
    fs::remove(payload_path);
    std::printf("payload %.1f MB in %u entries, zstd level %d: archive %.1f MB, .zst %.1f MB\n",
                double(g_data.payload) / 1e6, g_data.entries, g_data.level,
                double(fs::file_size(g_data.archive)) / 1e6, double(fs::file_size(g_data.zst)) / 1e6);
    return true;
}

void read_archive(benchmark::State& state) {
    packager_handle h;
    if (packager_open(&h, g_data.archive.c_str(), PACKAGER_DEFAULT_KEY, PACKAGER_MODE_ARCHIVE) !=
        PACKAGER_SUCCESS) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    for (auto _ : state) {
        for (uint32_t i = 0; i < h.count; ++i) {
            packager_memory m;
            if (packager_get_to_memory(&h, int32_t(i), &m) != PACKAGER_SUCCESS)
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(m.data);
            packager_free_in_memory(&m);
        }
    }
    packager_close(&h);
    state.SetBytesProcessed(int64_t(state.iterations() * g_data.payload));
}

void zstd_tool(benchmark::State& state) {
    for (auto _ : state)
        if (!run({"zstd", "-d", "-c", "-q", g_data.zst}, "/dev/null")) state.SkipWithError("zstd failed");
    state.SetBytesProcessed(int64_t(state.iterations() * g_data.payload));
}

BENCHMARK(read_archive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(zstd_tool)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Console output plus the two throughputs, for the ratio printed at the end.
class s_ratio_reporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end() && !r.error_occurred) rates[r.benchmark_name()] = it->second;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!build_data()) {
        std::fprintf(stderr, "packager_bench: cannot build the data set (is the zstd tool installed?)\n");
        return 1;
    }
    s_ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto lib = reporter.rates.find("read_archive/min_time:2.000/real_time");
    const auto tool = reporter.rates.find("zstd_tool/min_time:2.000/real_time");
    if (lib != reporter.rates.end() && tool != reporter.rates.end())
        std::printf("library %.0f MB/s, zstd tool %.0f MB/s, ratio library/tool %.2f\n", lib->second / 1e6,
                    tool->second / 1e6, lib->second / tool->second);
    std::error_code ec;
    fs::remove_all(g_data.dir, ec);
    return 0;
}
