// packager_test.cpp: the archive library through its C interface: round trips, every failure code
// from crafted files, merge, repack with its callbacks, and the block compressor.
#include "packager_test_util.h"

#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace packager_test;

namespace {

uint32_t get_u32(const bytes& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
void put_u32(bytes& b, size_t at, uint32_t v) {
    std::memcpy(&b[at], &v, 4);
}
uint64_t get_u64(const bytes& b, size_t at) {
    uint64_t v;
    std::memcpy(&v, &b[at], 8);
    return v;
}

// Slot 0 is the current slot of a freshly created archive.
constexpr size_t kSlot0 = 16;
size_t table_offset(const bytes& file) {
    return size_t(get_u64(file, kSlot0));
}

// Changes the table of a fresh archive and restores its CRCs, so that only the record checks can object.
template <class F> void rewrite_table(const std::string& path, F change) {
    bytes file = read_bytes(path);
    const size_t offset = table_offset(file), size = get_u32(file, kSlot0 + 8);
    bytes table(file.begin() + long(offset), file.begin() + long(offset + size));
    change(table);
    std::copy(table.begin(), table.end(), file.begin() + long(offset));
    put_u32(file, kSlot0 + 16, packager_crc32(0, table.data(), table.size()));
    put_u32(file, kSlot0 + 28, packager_crc32(0, &file[kSlot0], 28));
    write_bytes(path, file);
}

content sample_content() {
    content c;
    c["a"] = {};                                  // shortest name, empty entry
    c["bin/random.dat"] = random_bytes(70000, 1); // stored raw by zstd
    c["large.bmp"] = text_like(3 << 20, 2);       // several zstd blocks
    c[std::string(PACKAGER_NAME_MAX, 'n')] = text_bytes("longest name");
    for (int i = 0; i < 200; ++i)
        c["many/" + std::to_string(i)] = text_like(size_t(i) * 37, uint32_t(i));
    return c;
}

} // namespace

class packager : public scratch_test {};

TEST_F(packager, RoundTripInBothModes) {
    const content c = sample_content();
    ASSERT_EQ(create(path("a.zpk"), c), PACKAGER_SUCCESS);
    for (int32_t mode : {PACKAGER_MODE_ARCHIVE, PACKAGER_MODE_PACKAGE}) {
        packager_handle h;
        ASSERT_EQ(packager_open(&h, path("a.zpk").c_str(), kKey, mode), PACKAGER_SUCCESS);
        ASSERT_EQ(h.count, c.size());
        // Entries keep the order they were given in (the map's order here).
        std::vector<std::string> expected;
        for (const auto& [name, data] : c)
            expected.push_back(name);
        EXPECT_EQ(entry_names(h), expected);
        EXPECT_EQ(read_all(h), c);
        for (uint32_t i = 0; i < h.count; ++i) {
            EXPECT_EQ(packager_find(&h, h.entries[i].name), int32_t(i));
            EXPECT_EQ(h.entries[i].size, c.at(h.entries[i].name).size());
        }
        EXPECT_EQ(packager_find(&h, "missing"), -1);
        EXPECT_EQ(packager_find(&h, (std::string(PACKAGER_NAME_MAX, 'n') + "n").c_str()), -1);
        packager_close(&h);
        EXPECT_EQ(h.state, nullptr);
        EXPECT_EQ(h.count, 0u);
    }
}

TEST_F(packager, ResultTexts) {
    const char* texts[] = {"SUCCESS",           "PACKAGE NOT FOUND", "INVALID ARCHIVE",
                           "INVALID CRC",       "INVALID CONTAINER", "INVALID CONTAINER DATA",
                           "NOT ENOUGH MEMORY", "INVALID FILEINDEX", "CANNOT CREATE FILE",
                           "FILE NOT FOUND"};
    for (int32_t code = 0; code < 10; ++code)
        EXPECT_STREQ(packager_result_text(code), texts[code]);
    EXPECT_STREQ(packager_result_text(-1), "UNKNOWN RESULT ID");
    EXPECT_STREQ(packager_result_text(10), "UNKNOWN RESULT ID");
}

TEST_F(packager, Crc32MatchesTheStandardCheckValue) {
    EXPECT_EQ(packager_crc32(0, "123456789", 9), 0xCBF43926u);
    // Bit by bit, the definition itself; the library's fast paths must agree at every length and
    // alignment (short inputs, the 64-byte folding, its 16-byte tail, the table-driven remainder).
    auto reference = [](const uint8_t* p, size_t n) {
        uint32_t c = 0xFFFFFFFFu;
        while (n--) {
            c ^= *p++;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        return ~c;
    };
    const bytes b = random_bytes(5000, 9);
    for (size_t offset = 0; offset < 16; offset += 5)
        for (size_t n : {0, 1, 7, 8, 15, 16, 63, 64, 65, 79, 80, 127, 128, 129, 200, 1000, 4096, 4984})
            EXPECT_EQ(packager_crc32(0, b.data() + offset, n), reference(b.data() + offset, n))
                << offset << "+" << n;
    EXPECT_EQ(packager_crc32(packager_crc32(0, b.data(), 1500), b.data() + 1500, 3500),
              reference(b.data(), 5000));
}

TEST_F(packager, CreateRefusesBadInput) {
    struct s_case {
        const char* what;
        std::vector<std::string> names;
        int32_t result;
    } cases[] = {
        {"empty name", {""}, PACKAGER_INVALID_CONTAINER_DATA},
        {"name too long", {std::string(PACKAGER_NAME_MAX + 1, 'x')}, PACKAGER_INVALID_CONTAINER_DATA},
        {"duplicate name", {"same", "other", "same"}, PACKAGER_INVALID_CONTAINER_DATA},
    };
    for (const s_case& k : cases) {
        std::vector<const char*> names;
        std::vector<const void*> datas(k.names.size(), nullptr);
        std::vector<uint32_t> sizes(k.names.size(), 0);
        for (const auto& n : k.names)
            names.push_back(n.c_str());
        EXPECT_EQ(packager_create(path("bad.zpk").c_str(), kKey, uint32_t(names.size()), names.data(),
                                  datas.data(), sizes.data(), 3),
                  k.result)
            << k.what;
        EXPECT_FALSE(fs::exists(path("bad.zpk"))) << k.what;
    }
    EXPECT_EQ(create(path("no/such/folder/a.zpk"), {{"a", {1}}}), PACKAGER_CANNOT_CREATE_FILE);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0)
        << "no temporary file left";
}

TEST_F(packager, OpenFailuresHaveTheirOwnCodes) {
    const content c = {{"one", text_like(5000, 1)}, {"two", random_bytes(3000, 2)}};
    ASSERT_EQ(create(path("good.zpk"), c), PACKAGER_SUCCESS);
    const bytes good = read_bytes(path("good.zpk"));
    const size_t table = table_offset(good);
    fs::create_directory(path("folder.zpk"));

    auto with = [&](auto change) {
        bytes b = good;
        change(b);
        return b;
    };
    struct s_case {
        const char* what;
        bytes file; // empty: not written (the path is used as it is)
        std::string name;
        int32_t result;
    } cases[] = {
        {"missing file", {}, "missing.zpk", PACKAGER_PACKAGE_NOT_FOUND},
        {"a folder", {}, "folder.zpk", PACKAGER_PACKAGE_NOT_FOUND},
        {"empty file", {}, "empty.zpk", PACKAGER_INVALID_ARCHIVE},
        {"bad magic", with([](bytes& b) { b[0] = 'X'; }), "", PACKAGER_INVALID_ARCHIVE},
        {"bad version", with([](bytes& b) { b[4] = 9; }), "", PACKAGER_INVALID_ARCHIVE},
        {"damaged key check", with([](bytes& b) { b[8] ^= 1; }), "", PACKAGER_INVALID_CONTAINER},
        {"damaged slot", with([](bytes& b) { b[kSlot0 + 3] ^= 1; }), "", PACKAGER_INVALID_ARCHIVE},
        {"damaged table", with([&](bytes& b) { b[table + 2] ^= 1; }), "", PACKAGER_INVALID_ARCHIVE},
        {"truncated in header", bytes(good.begin(), good.begin() + 10), "", PACKAGER_INVALID_ARCHIVE},
        {"header only", bytes(good.begin(), good.begin() + 80), "", PACKAGER_INVALID_ARCHIVE},
        {"truncated in data", bytes(good.begin(), good.begin() + long(table) - 100), "",
         PACKAGER_INVALID_ARCHIVE},
        {"truncated in table", bytes(good.begin(), good.begin() + long(table) + 5), "",
         PACKAGER_INVALID_ARCHIVE},
        {"one byte short", bytes(good.begin(), good.end() - 1), "", PACKAGER_INVALID_ARCHIVE},
    };
    std::ofstream(path("empty.zpk")).close();
    int n = 0;
    for (const s_case& k : cases) {
        const std::string file = k.name.empty() ? path("case" + std::to_string(n++) + ".zpk") : path(k.name);
        if (!k.file.empty()) write_bytes(file, k.file);
        packager_handle h;
        h.state = reinterpret_cast<void*>(1); // a caller's handle may hold anything before the open
        EXPECT_EQ(packager_open(&h, file.c_str(), kKey, PACKAGER_MODE_ARCHIVE), k.result) << k.what;
        EXPECT_EQ(h.state, nullptr) << k.what;
        EXPECT_EQ(h.count, 0u) << k.what;
    }
    packager_handle h;
    EXPECT_EQ(packager_open(&h, path("good.zpk").c_str(), kKey + 1, 1), PACKAGER_INVALID_CONTAINER)
        << "wrong key";
    EXPECT_EQ(packager_open(&h, path("good.zpk").c_str(), kKey, 1), PACKAGER_SUCCESS);
    packager_close(&h);
}

// Records whose CRCs hold but whose fields lie must be refused before anything is allocated or read.
TEST_F(packager, LyingRecordsAreRefusedAtOpen) {
    ASSERT_EQ(create(path("a.zpk"), {{"ab", text_like(1000, 1)}}), PACKAGER_SUCCESS);
    const bytes good = read_bytes(path("a.zpk"));
    // The only record: u8 length 2, "ab", u64 offset (3), u32 packed (11), u32 size (15), u32 crc (19).
    struct s_case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"name length zero", 0, 0},
        {"zero byte inside the name", 1, 0x00620000},
        {"data before the header ends", 3, 4},
        {"data past the table", 3, uint32_t(table_offset(good))},
        {"packed size past the table", 11, 0x7FFFFFFF},
        {"packed size zero", 11, 0},
        {"size over the cap", 15, uint32_t(PACKAGER_ENTRY_MAX) + 1},
        {"size no frame of that length can give", 15, 0x3FFFFFFF},
    };
    for (const s_case& k : cases) {
        write_bytes(path("a.zpk"), good);
        rewrite_table(path("a.zpk"), [&](bytes& t) {
            if (k.at == 0)
                t[0] = uint8_t(k.value);
            else if (k.at == 1)
                t[1] = 0; // "\0b"
            else
                put_u32(t, k.at, k.value);
        });
        packager_handle h;
        EXPECT_EQ(packager_open(&h, path("a.zpk").c_str(), kKey, 1), PACKAGER_INVALID_ARCHIVE) << k.what;
    }
}

TEST_F(packager, EntryFailures) {
    const bytes raw = random_bytes(20000, 5);
    ASSERT_EQ(create(path("a.zpk"), {{"raw", raw}, {"text", text_like(20000, 6)}}), PACKAGER_SUCCESS);
    const bytes good = read_bytes(path("a.zpk"));

    // A flipped byte inside stored (raw) data unpacks fine but fails the CRC.
    bytes flipped = good;
    flipped[80 + 10000] ^= 0x40;
    write_bytes(path("flipped.zpk"), flipped);
    // A damaged frame header is caught before unpacking.
    bytes frame = good;
    frame[80] ^= 0xFF;
    write_bytes(path("frame.zpk"), frame);

    struct s_case {
        const char* file;
        int32_t read_result;
    } cases[] = {{"flipped.zpk", PACKAGER_INVALID_CRC}, {"frame.zpk", PACKAGER_INVALID_CONTAINER_DATA}};
    for (const s_case& k : cases) {
        packager_handle h;
        ASSERT_EQ(packager_open(&h, path(k.file).c_str(), kKey, PACKAGER_MODE_ARCHIVE), PACKAGER_SUCCESS);
        packager_memory m{123, reinterpret_cast<void*>(1)};
        EXPECT_EQ(packager_get_to_memory(&h, packager_find(&h, "raw"), &m), k.read_result) << k.file;
        EXPECT_EQ(m.data, nullptr);
        EXPECT_EQ(m.size, 0u);
        EXPECT_EQ(packager_get_to_memory(&h, packager_find(&h, "text"), &m), PACKAGER_SUCCESS)
            << "others still read";
        packager_free_in_memory(&m);
        EXPECT_EQ(packager_get_to_drive(&h, 0, path("out").c_str()), k.read_result);
        EXPECT_FALSE(fs::exists(path("out")));
        // Unpacked piece by piece to a descriptor, the damage shows just the same.
        const int out = open(path("stream").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_EQ(packager_get_to_fd(&h, packager_find(&h, "raw"), out), k.read_result) << k.file;
        close(out);
        packager_close(&h);
        // A downloaded package is checked whole when it is opened.
        EXPECT_EQ(packager_open(&h, path(k.file).c_str(), kKey, PACKAGER_MODE_PACKAGE), k.read_result)
            << k.file;
    }

    packager_handle h;
    ASSERT_EQ(packager_open(&h, path("a.zpk").c_str(), kKey, 1), PACKAGER_SUCCESS);
    packager_memory m;
    for (int32_t index : {-1, 2, 1000})
        EXPECT_EQ(packager_get_to_memory(&h, index, &m), PACKAGER_INVALID_FILEINDEX);
    EXPECT_EQ(packager_get_to_drive(&h, -1, path("out").c_str()), PACKAGER_INVALID_FILEINDEX);
    packager_close(&h);
    EXPECT_EQ(packager_get_to_memory(&h, 0, &m), PACKAGER_INVALID_FILEINDEX) << "closed handle";
}

// Entries streamed to a descriptor come out whole, across many pieces and for an empty entry too.
TEST_F(packager, GetToFdWritesEveryEntryWhole) {
    content c = sample_content();
    c["huge.dat"] = text_like(5 << 20, 9); // several of the pieces it is unpacked in
    ASSERT_EQ(create(path("a.zpk"), c), PACKAGER_SUCCESS);
    packager_handle h;
    ASSERT_EQ(packager_open(&h, path("a.zpk").c_str(), kKey, PACKAGER_MODE_ARCHIVE), PACKAGER_SUCCESS);
    for (const char* name : {"a", "bin/random.dat", "large.bmp", "huge.dat", "many/7"}) {
        const int out = open(path("out").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        EXPECT_EQ(packager_get_to_fd(&h, packager_find(&h, name), out), PACKAGER_SUCCESS) << name;
        close(out);
        EXPECT_TRUE(read_bytes(path("out")) == c.at(name)) << name;
    }
    EXPECT_EQ(packager_get_to_fd(&h, 10000, 1), PACKAGER_INVALID_FILEINDEX);
    EXPECT_EQ(packager_get_to_fd(&h, 0, -1), PACKAGER_CANNOT_CREATE_FILE);
    packager_close(&h);
}

// An archive opened from a descriptor is read from that open file: replacing the path afterwards
// changes nothing, and the caller's descriptor stays the caller's.
TEST_F(packager, OpenFdReadsTheFileItWasGiven) {
    const content first = {{"e", text_bytes("checked bytes")}};
    ASSERT_EQ(create(path("a.zpk"), first), PACKAGER_SUCCESS);
    ASSERT_EQ(create(path("b.zpk"), {{"e", text_bytes("swapped in")}}), PACKAGER_SUCCESS);
    const int fd = open(path("a.zpk").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int32_t mode : {PACKAGER_MODE_ARCHIVE, PACKAGER_MODE_PACKAGE}) {
        packager_handle h;
        ASSERT_EQ(packager_open_fd(&h, fd, kKey, mode), PACKAGER_SUCCESS);
        fs::rename(path("b.zpk"), path("a.zpk"));
        EXPECT_EQ(read_all(h), first);
        packager_close(&h);
        ASSERT_EQ(create(path("b.zpk"), {{"e", text_bytes("swapped in")}}), PACKAGER_SUCCESS);
    }
    EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC) << "still open after the handles closed";
    close(fd);
    const int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    packager_handle h;
    EXPECT_EQ(packager_open_fd(&h, folder, kKey, PACKAGER_MODE_ARCHIVE), PACKAGER_PACKAGE_NOT_FOUND);
    EXPECT_EQ(h.state, nullptr);
    close(folder);
    EXPECT_EQ(packager_open_fd(&h, -1, kKey, PACKAGER_MODE_ARCHIVE), PACKAGER_PACKAGE_NOT_FOUND);
}

TEST_F(packager, GetToDriveReplacesTheFileWhole) {
    const bytes data = text_like(100000, 3);
    ASSERT_EQ(create(path("a.zpk"), {{"e", data}}), PACKAGER_SUCCESS);
    packager_handle h;
    ASSERT_EQ(packager_open(&h, path("a.zpk").c_str(), kKey, 1), PACKAGER_SUCCESS);
    write_bytes(path("out.txt"), text_bytes("older and different content"));
    EXPECT_EQ(packager_get_to_drive(&h, 0, path("out.txt").c_str()), PACKAGER_SUCCESS);
    EXPECT_EQ(read_bytes(path("out.txt")), data);
    EXPECT_EQ(packager_get_to_drive(&h, 0, path("none/out.txt").c_str()), PACKAGER_CANNOT_CREATE_FILE);
    fs::create_directory(path("taken"));
    EXPECT_EQ(packager_get_to_drive(&h, 0, path("taken").c_str()), PACKAGER_CANNOT_CREATE_FILE);
    packager_close(&h);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3)
        << "no temporary file left";
}

TEST_F(packager, MergeReplacesInPlaceAndAppendsNewNames) {
    const content a = {{"x", text_like(4000, 1)}, {"y", text_like(5000, 2)}, {"z", random_bytes(3000, 3)}};
    const content p = {{"w", text_like(100, 4)}, {"y", text_like(7000, 5)}};
    ASSERT_EQ(create(path("a.zpk"), a), PACKAGER_SUCCESS);
    ASSERT_EQ(create(path("p.zpk"), p), PACKAGER_SUCCESS);
    packager_handle pkg;
    ASSERT_EQ(packager_open(&pkg, path("p.zpk").c_str(), kKey, PACKAGER_MODE_PACKAGE), PACKAGER_SUCCESS);
    ASSERT_EQ(packager_merge_pack(&pkg, path("a.zpk").c_str(), kKey, 0), PACKAGER_SUCCESS);

    packager_handle h;
    ASSERT_EQ(packager_open(&h, path("a.zpk").c_str(), kKey, PACKAGER_MODE_PACKAGE), PACKAGER_SUCCESS);
    EXPECT_EQ(entry_names(h), (std::vector<std::string>{"x", "y", "z", "w"}));
    EXPECT_EQ(read_all(h), (content{{"x", a.at("x")}, {"y", p.at("y")}, {"z", a.at("z")}, {"w", p.at("w")}}));
    packager_close(&h);

    // Merging the same package again changes nothing visible.
    ASSERT_EQ(packager_merge_pack(&pkg, path("a.zpk").c_str(), kKey, 0), PACKAGER_SUCCESS);
    int32_t result;
    EXPECT_EQ(open_and_read(path("a.zpk"), result).size(), 4u);
    EXPECT_EQ(result, PACKAGER_SUCCESS);

    // Failed merges leave the archive byte for byte as it was.
    const bytes before = read_bytes(path("a.zpk"));
    EXPECT_EQ(packager_merge_pack(&pkg, path("a.zpk").c_str(), kKey + 1, 0), PACKAGER_INVALID_CONTAINER);
    EXPECT_EQ(packager_merge_pack(&pkg, path("missing.zpk").c_str(), kKey, 0), PACKAGER_PACKAGE_NOT_FOUND);
    packager_close(&pkg);
    EXPECT_EQ(packager_merge_pack(&pkg, path("a.zpk").c_str(), kKey, 0), PACKAGER_INVALID_FILEINDEX);
    bytes damaged = read_bytes(path("p.zpk"));
    damaged[80 + 5] ^= 0x10; // inside "w"'s frame
    write_bytes(path("p.zpk"), damaged);
    ASSERT_EQ(packager_open(&pkg, path("p.zpk").c_str(), kKey, PACKAGER_MODE_ARCHIVE), PACKAGER_SUCCESS);
    EXPECT_NE(packager_merge_pack(&pkg, path("a.zpk").c_str(), kKey, 0), PACKAGER_SUCCESS);
    packager_close(&pkg);
    EXPECT_EQ(read_bytes(path("a.zpk")), before);
}

// Runs `operation` in a child process whose files cannot grow past `limit` bytes (SIGXFSZ ignored, so
// a write past it fails with EFBIG as on a full disk); returns the child's result code, or -1 when it
// did not end normally. The tests run as root, whom permissions do not stop: a size limit does.
int32_t with_file_size_limit(rlim_t limit, const std::function<int32_t()>& operation) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(100);
        _exit(operation());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Merges and repacks that cannot write their output fail with CANNOT CREATE FILE and leave the archive
// byte for byte as it was, with no temporary file beside it.
TEST_F(packager, MergeAndRepackIntoAnArchiveThatCannotBeWrittenChangeNothing) {
    content a;
    for (int i = 0; i < 8; ++i)
        a["entry" + std::to_string(i)] = random_bytes(6000, uint32_t(i));
    const content p = {{"entry1", random_bytes(9000, 50)}, {"added", random_bytes(12000, 51)}};
    ASSERT_EQ(create(path("p.zpk"), p), PACKAGER_SUCCESS);
    // The archive to write into has dead space from an earlier merge, so a repack has work to do.
    ASSERT_EQ(create(path("a.zpk"), a), PACKAGER_SUCCESS);
    packager_handle pkg;
    ASSERT_EQ(packager_open(&pkg, path("p.zpk").c_str(), kKey, PACKAGER_MODE_PACKAGE), PACKAGER_SUCCESS);
    ASSERT_EQ(packager_merge_pack(&pkg, path("a.zpk").c_str(), kKey, 0), PACKAGER_SUCCESS);
    const bytes before = read_bytes(path("a.zpk"));
    const rlim_t size = rlim_t(before.size());

    const std::string archive = path("a.zpk"), work = path("work.zpk");
    const auto merge = [&] { return packager_merge_pack(&pkg, archive.c_str(), kKey, 0); };
    const auto repack = [&] {
        return packager_repack(archive.c_str(), work.c_str(), kKey, nullptr, nullptr);
    };
    const struct {
        const char* what;
        rlim_t limit;
        std::function<int32_t()> operation;
    } cases[] = {
        {"merge, not one byte more", size, merge},
        {"merge, stopped inside the new data", size + 5000, merge},
        {"repack, stopped inside the copy", size / 3, repack},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(with_file_size_limit(c.limit, c.operation), PACKAGER_CANNOT_CREATE_FILE) << c.what;
        EXPECT_EQ(read_bytes(archive), before) << c.what;
        EXPECT_FALSE(fs::exists(work)) << c.what;
        EXPECT_FALSE(fs::exists(archive + ".repack")) << c.what;
    }

    // Folders where the repack's copy would go: neither the temporary path nor the fallback beside the
    // archive can be written, and neither folder is removed.
    fs::create_directory(work);
    fs::create_directory(archive + ".repack");
    EXPECT_EQ(packager_repack(archive.c_str(), work.c_str(), kKey, nullptr, nullptr),
              PACKAGER_CANNOT_CREATE_FILE);
    EXPECT_EQ(read_bytes(archive), before);
    EXPECT_TRUE(fs::is_directory(work));
    EXPECT_TRUE(fs::is_directory(archive + ".repack"));
    // A folder where the archive should be is no archive to merge into.
    fs::create_directory(path("folder.zpk"));
    EXPECT_NE(packager_merge_pack(&pkg, path("folder.zpk").c_str(), kKey, 0), PACKAGER_SUCCESS);
    EXPECT_TRUE(fs::is_empty(path("folder.zpk")));
    packager_close(&pkg);

    // The same operations without the limit succeed: the cases above failed for the limit alone.
    fs::remove(work);
    fs::remove(archive + ".repack");
    EXPECT_EQ(repack(), PACKAGER_SUCCESS);
    EXPECT_LT(read_bytes(archive).size(), before.size());
}

// What a killed merge leaves behind: bytes past the table, or a torn slot. Both read as the old archive.
TEST_F(packager, InterruptedMergeLeftoversAreHarmless) {
    const content a = {{"x", text_like(4000, 1)}};
    const content p = {{"x", text_like(4500, 2)}};
    ASSERT_EQ(create(path("a.zpk"), a), PACKAGER_SUCCESS);
    ASSERT_EQ(create(path("p.zpk"), p), PACKAGER_SUCCESS);
    bytes file = read_bytes(path("a.zpk"));
    const size_t clean_size = file.size();
    file.resize(file.size() + 5000, 0xAB);
    file[48 + 3] = 0x77; // slot 1 torn mid-write
    write_bytes(path("a.zpk"), file);
    int32_t result;
    EXPECT_EQ(open_and_read(path("a.zpk"), result), a);
    EXPECT_EQ(result, PACKAGER_SUCCESS);

    packager_handle pkg;
    ASSERT_EQ(packager_open(&pkg, path("p.zpk").c_str(), kKey, 0), PACKAGER_SUCCESS);
    ASSERT_EQ(packager_merge_pack(&pkg, path("a.zpk").c_str(), kKey, 0), PACKAGER_SUCCESS);
    packager_close(&pkg);
    EXPECT_EQ(open_and_read(path("a.zpk"), result), p);
    EXPECT_LT(fs::file_size(path("a.zpk")), clean_size + 5000) << "leftovers cut off";

    // The merge wrote slot 1; if that slot is damaged, the previous table (slot 0) still counts.
    file = read_bytes(path("a.zpk"));
    file[48 + 20] ^= 1;
    write_bytes(path("a.zpk"), file);
    EXPECT_EQ(open_and_read(path("a.zpk"), result), a);
    EXPECT_EQ(result, PACKAGER_SUCCESS);
}

namespace {
std::vector<std::pair<int32_t, int32_t>> g_calls; // (first argument, value), negative value: count callback
void count_callback(int32_t unused, int32_t value) {
    g_calls.emplace_back(unused, -1 - value);
}
void progress_callback(int32_t unused, int32_t value) {
    g_calls.emplace_back(unused, value);
}
} // namespace

TEST_F(packager, RepackCompactsAndReportsEveryEntry) {
    content a;
    for (int i = 0; i < 6; ++i)
        a["e" + std::to_string(i)] = text_like(20000, uint32_t(i));
    content p = {{"e1", random_bytes(9000, 7)}, {"e4", text_like(100, 8)}, {"new", text_like(3000, 9)}};
    ASSERT_EQ(create(path("a.zpk"), a), PACKAGER_SUCCESS);
    ASSERT_EQ(create(path("p.zpk"), p), PACKAGER_SUCCESS);
    packager_handle pkg;
    ASSERT_EQ(packager_open(&pkg, path("p.zpk").c_str(), kKey, 0), PACKAGER_SUCCESS);
    ASSERT_EQ(packager_merge_pack(&pkg, path("a.zpk").c_str(), kKey, 0), PACKAGER_SUCCESS);
    packager_close(&pkg);
    content merged = a;
    for (const auto& [name, data] : p)
        merged[name] = data;
    chmod(path("a.zpk").c_str(), 0640);

    // The work file: beside, in another folder, in a missing folder, nowhere; each must end in the archive.
    fs::create_directory(path("Cache"));
    const std::string work_paths[] = {path("Cache/a.zpk"), path("missing/a.zpk"), "", path("a.zpk")};
    for (const std::string& work : work_paths) {
        const auto merged_size = fs::file_size(path("a.zpk"));
        g_calls.clear();
        ASSERT_EQ(
            packager_repack(path("a.zpk").c_str(), work.c_str(), kKey, count_callback, progress_callback),
            PACKAGER_SUCCESS)
            << work;
        std::vector<std::pair<int32_t, int32_t>> expected;
        for (int32_t i = 0; i < 7; ++i)
            expected.emplace_back(0, -1 - i);
        for (int32_t i = 0; i < 7; ++i)
            expected.emplace_back(0, i);
        EXPECT_EQ(g_calls, expected) << work;
        EXPECT_LE(fs::file_size(path("a.zpk")), merged_size);
        int32_t result;
        EXPECT_EQ(open_and_read(path("a.zpk"), result, PACKAGER_MODE_PACKAGE), merged) << work;
        EXPECT_EQ(result, PACKAGER_SUCCESS);
        EXPECT_FALSE(fs::exists(path("Cache/a.zpk")));
        EXPECT_FALSE(fs::exists(path("a.zpk.repack")));
        EXPECT_EQ(fs::status(path("a.zpk")).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    // The first repack dropped the dead space of the merge.
    bytes compact = read_bytes(path("a.zpk"));
    EXPECT_EQ(table_offset(compact) + get_u32(compact, kSlot0 + 8), compact.size());

    // Another filesystem for the work file, when the machine has one at hand.
    if (fs::is_directory("/dev/shm")) {
        const std::string work = "/dev/shm/" + dir.filename().string() + ".zpk";
        EXPECT_EQ(packager_repack(path("a.zpk").c_str(), work.c_str(), kKey, nullptr, nullptr),
                  PACKAGER_SUCCESS);
        EXPECT_FALSE(fs::exists(work));
        EXPECT_EQ(read_bytes(path("a.zpk")), compact) << "repacking a compact archive gives the same bytes";
    }

    EXPECT_EQ(packager_repack(path("a.zpk").c_str(), nullptr, kKey + 1, nullptr, nullptr),
              PACKAGER_INVALID_CONTAINER);
    EXPECT_EQ(packager_repack(path("none.zpk").c_str(), nullptr, kKey, nullptr, nullptr),
              PACKAGER_PACKAGE_NOT_FOUND);
    EXPECT_EQ(read_bytes(path("a.zpk")), compact);
}

TEST_F(packager, BlockCompressorRoundTrip) {
    // An avatar: 8-byte header and 128 x 128 pixels of 4 bytes.
    bytes block = text_like(65544, 11);
    bytes packed(packager_compress_bound(uint32_t(block.size())));
    uint32_t packed_size = 0;
    ASSERT_EQ(packager_compress(block.data(), uint32_t(block.size()), packed.data(), uint32_t(packed.size()),
                                19, &packed_size),
              PACKAGER_SUCCESS);
    ASSERT_GT(packed_size, 0u);
    packed.resize(packed_size);

    bytes out(65544, 0xEE);
    uint32_t unpacked = 0;
    EXPECT_EQ(packager_decompress(packed.data(), packed_size, out.data(), 65544), PACKAGER_SUCCESS);
    EXPECT_EQ(out, block);
    EXPECT_EQ(packager_decompress_ex(packed.data(), packed_size, out.data(), 70000, &unpacked),
              PACKAGER_SUCCESS);
    EXPECT_EQ(unpacked, 65544u);

    bytes small(65543, 0xEE);
    EXPECT_EQ(packager_decompress(packed.data(), packed_size, small.data(), 65543),
              PACKAGER_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(small, bytes(65543, 0xEE)) << "nothing written";
    EXPECT_EQ(packager_decompress(packed.data(), packed_size - 1, out.data(), 65544),
              PACKAGER_INVALID_CONTAINER_DATA);
    EXPECT_EQ(packager_decompress(packed.data(), 0, out.data(), 65544), PACKAGER_INVALID_CONTAINER_DATA);
    bytes trailing = packed;
    trailing.push_back(0);
    EXPECT_EQ(packager_decompress(trailing.data(), packed_size + 1, out.data(), 65544),
              PACKAGER_INVALID_CONTAINER_DATA);
    bytes checksum = packed;
    checksum[packed_size - 1] ^= 1; // last byte: the frame's checksum
    EXPECT_EQ(packager_decompress(checksum.data(), packed_size, out.data(), 65544), PACKAGER_INVALID_CRC);

    uint32_t tiny_size = 1;
    EXPECT_EQ(packager_compress(block.data(), uint32_t(block.size()), packed.data(), 10, 3, &tiny_size),
              PACKAGER_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(tiny_size, 0u);
    ASSERT_EQ(packager_compress(nullptr, 0, packed.data(), uint32_t(packed.size()), 3, &packed_size),
              PACKAGER_SUCCESS);
    EXPECT_EQ(packager_decompress_ex(packed.data(), packed_size, nullptr, 0, &unpacked), PACKAGER_SUCCESS);
    EXPECT_EQ(unpacked, 0u);
}
