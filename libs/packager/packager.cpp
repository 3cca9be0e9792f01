// packager.cpp: the reading side of the archive library: opening and checking archives, unpacking
// entries to memory or to a file, the block compressor used for avatars, and the result texts.
// Called by the client (Data.zpk), the updater (its archives and downloaded packages) and tools/zpk.
#include "packager_internal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace packager {
namespace {

// The fuzz target skips the header and table CRCs so that mutated inputs reach the record checks
// behind them; every bounds check stays on. Never defined in the game's builds.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kCheckHeaderCrcs = false;
#else
constexpr bool kCheckHeaderCrcs = true;
#endif

// Assembling the value byte by byte works at unaligned addresses and on either host byte order:
// bytes 34 12 give 0x1234.
uint16_t get_u16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t get_u32(const uint8_t* p) {
    // Each byte is widened first, because p[3] would otherwise be shifted as a signed int and a
    // value of 0x80 or more would not fit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t get_u64(const uint8_t* p) {
    return get_u32(p) | uint64_t(get_u32(p + 4)) << 32;
}
void put_u16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}
void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void put_u64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// A slot counts only when its own CRC holds; a torn slot write therefore falls back to the other one.
bool decode_slot(const uint8_t* p, s_slot& slot) {
    // The CRC sits in the slot's last four bytes and covers everything before it. encode_slot
    // writes it at byte 28, so the two agree only while kSlotSize is 32.
    if (kCheckHeaderCrcs && crc32_update(0, p, kSlotSize - 4) != get_u32(p + kSlotSize - 4)) return false;
    slot.table_offset = get_u64(p);
    slot.table_size = get_u32(p + 8);
    slot.entry_count = get_u32(p + 12);
    slot.table_crc = get_u32(p + 16);
    slot.generation = get_u32(p + 20);
    // Generation 0 marks a slot that was never filled, and the word at byte 24 must be the zero
    // that encode_slot leaves there.
    return slot.generation != 0 && get_u32(p + 24) == 0;
}

// Reads and checks the table a slot points to; fills entries and offsets on success.
int32_t read_table(int fd, const s_slot& slot, s_archive& archive) {
    const uint64_t file_size = archive.file_size;
    // The size is compared with the file first, so the subtraction cannot wrap. In a 1000-byte
    // file a 100-byte table may start at 900 at the latest.
    if (slot.table_offset < kHeaderSize || slot.table_size > file_size ||
        slot.table_offset > file_size - slot.table_size)
        return PACKAGER_INVALID_ARCHIVE;
    // Bounds the table size from both sides before anything is allocated for it. A record is 1
    // length byte, the name and 20 bytes of fields, so the count limits how small and how large
    // the table can be. With no entries only an empty table passes. The products are 64-bit to
    // keep them from overflowing.
    if (slot.entry_count > PACKAGER_ENTRIES_MAX ||
        uint64_t(slot.entry_count) * kMinRecordSize > slot.table_size ||
        slot.table_size > uint64_t(slot.entry_count) * (kMinRecordSize + PACKAGER_NAME_MAX - 1))
        return PACKAGER_INVALID_ARCHIVE;

    std::vector<uint8_t> table(slot.table_size);
    if (!pread_all(fd, table.data(), table.size(), slot.table_offset)) return PACKAGER_INVALID_ARCHIVE;
    if (kCheckHeaderCrcs && crc32_update(0, table.data(), table.size()) != slot.table_crc)
        return PACKAGER_INVALID_ARCHIVE;

    // The elements start zeroed, and that is what ends each name: the memcpy below copies no
    // terminator, while packager_find compares with strcmp.
    std::vector<packager_entry> entries(slot.entry_count);
    std::vector<uint64_t> offsets(slot.entry_count);
    size_t pos = 0;
    for (uint32_t i = 0; i < slot.entry_count; ++i) {
        // pos never exceeds table.size(), because each step forward is checked against the bytes
        // left; the unsigned subtraction relies on that.
        if (table.size() - pos < kMinRecordSize) return PACKAGER_INVALID_ARCHIVE;
        const uint32_t name_length = table[pos];
        if (name_length == 0 || name_length > PACKAGER_NAME_MAX || table.size() - pos < 1 + name_length + 20)
            return PACKAGER_INVALID_ARCHIVE;
        const uint8_t* name = &table[pos + 1];
        // A zero inside the name would make strcmp see a shorter name than the one recorded.
        if (std::memchr(name, 0, name_length)) return PACKAGER_INVALID_ARCHIVE;
        const uint8_t* fields = name + name_length;
        const uint64_t offset = get_u64(fields);
        packager_entry& e = entries[i];
        std::memcpy(e.name, name, name_length);
        e.packed_size = get_u32(fields + 8);
        e.size = get_u32(fields + 12);
        e.crc = get_u32(fields + 16);
        // Every frame lies in the data area before the table, so no read can leave the file.
        if (e.packed_size == 0 || offset < kHeaderSize || e.packed_size > slot.table_offset ||
            offset > slot.table_offset - e.packed_size)
            return PACKAGER_INVALID_ARCHIVE;
        // Limits what callers will allocate for an entry, both absolutely and in proportion to its
        // packed bytes, so a tiny frame cannot claim a huge size.
        if (e.size > uint32_t(PACKAGER_ENTRY_MAX) || e.size > uint64_t(e.packed_size) * kMaxRatio)
            return PACKAGER_INVALID_ARCHIVE;
        // offsets runs parallel to entries: the frame position is kept out of packager_entry, and
        // both vectors must keep the same order.
        offsets[i] = offset;
        pos += 1 + name_length + 20;
    }
    // The records must fill the table exactly; leftover bytes mean that the count and the size
    // disagree.
    if (pos != table.size()) return PACKAGER_INVALID_ARCHIVE;
    // The archive is changed only after every record has passed, so a failed attempt on one slot
    // leaves nothing behind when read_archive tries the other.
    archive.entries = std::move(entries);
    archive.offsets = std::move(offsets);
    return PACKAGER_SUCCESS;
}

// Called from the catch (...) blocks of the C functions: whatever was thrown becomes a result
// code, so no exception crosses the C interface.
int32_t guarded_failure() {
    return PACKAGER_NOT_ENOUGH_MEMORY;
}

} // namespace

void encode_slot(const s_slot& slot, uint8_t* out) {
    // Clearing first also sets the word at byte 24, which has no field of its own and which
    // decode_slot requires to be zero.
    std::memset(out, 0, kSlotSize);
    put_u64(out, slot.table_offset);
    put_u32(out + 8, slot.table_size);
    put_u32(out + 12, slot.entry_count);
    put_u32(out + 16, slot.table_crc);
    put_u32(out + 20, slot.generation);
    // Must come last, since the CRC covers all the fields written above.
    put_u32(out + 28, crc32_update(0, out, kSlotSize - 4));
}

// Writes the 16 bytes before the slots: magic, version at 4, header size at 6, key check at 8 and
// a zero word at 12. read_archive compares the first three with its own constants and the fourth
// with key_check of the caller's key.
void encode_header_start(uint32_t check, uint8_t* out) {
    std::memcpy(out, kMagic, 4);
    put_u16(out + 4, kVersion);
    put_u16(out + 6, uint16_t(kHeaderSize));
    put_u32(out + 8, check);
    put_u32(out + 12, 0);
}

// Produces the layout read_table parses; a change to one needs the same change in the other. Both
// vectors must have the same length. A name of 5 characters gives a record of 1 + 5 + 20 = 26
// bytes.
std::vector<uint8_t> encode_table(const std::vector<packager_entry>& entries,
                                  const std::vector<uint64_t>& offsets) {
    std::vector<uint8_t> table;
    table.reserve(entries.size() * 48);
    for (size_t i = 0; i < entries.size(); ++i) {
        const packager_entry& e = entries[i];
        // The length has to fit the single byte pushed below, and a name that fills
        // PACKAGER_NAME_MAX needs no terminator here.
        const size_t name_length = strnlen(e.name, PACKAGER_NAME_MAX);
        uint8_t fields[20];
        put_u64(fields, offsets[i]);
        put_u32(fields + 8, e.packed_size);
        put_u32(fields + 12, e.size);
        put_u32(fields + 16, e.crc);
        table.push_back(uint8_t(name_length));
        table.insert(table.end(), e.name, e.name + name_length);
        table.insert(table.end(), fields, fields + sizeof fields);
    }
    return table;
}

// Checks the fixed header, then the key, then picks a table slot. The file size stored on the way
// is what read_table measures the table position against, so it has to be set first.
int32_t read_archive(int fd, uint32_t key, s_archive& archive) {
    struct stat st;
    if (fstat(fd, &st) != 0) return PACKAGER_PACKAGE_NOT_FOUND;
    archive.file_size = uint64_t(st.st_size);
    uint8_t header[kHeaderSize];
    if (archive.file_size < kHeaderSize || !pread_all(fd, header, sizeof header, 0))
        return PACKAGER_INVALID_ARCHIVE;
    if (std::memcmp(header, kMagic, 4) != 0 || get_u16(header + 4) != kVersion ||
        get_u16(header + 6) != kHeaderSize)
        return PACKAGER_INVALID_ARCHIVE;
    archive.key_check = get_u32(header + 8);
    // Only a check value of the key is stored. It has its own result code, so a wrong key can be
    // told from a damaged header.
    if (archive.key_check != key_check(key)) return PACKAGER_INVALID_CONTAINER;

    s_slot slots[2];
    bool valid[2];
    // Counts every slot whose own CRC holds, even if its table is then refused, so it can be
    // higher than the generation of the slot finally used.
    archive.highest_generation = 0;
    for (int i = 0; i < 2; ++i) {
        valid[i] = decode_slot(header + kSlotOffset[i], slots[i]);
        if (valid[i]) archive.highest_generation = std::max(archive.highest_generation, slots[i].generation);
    }
    // Newest slot first; the older one stands in only when the newer table does not check.
    int order[2] = {0, 1};
    // With generations 7 and 8 the order becomes 1, 0, and slot 0 is opened only if the table of
    // slot 1 fails. Equal generations keep slot 0 first.
    if (valid[1] && (!valid[0] || slots[1].generation > slots[0].generation)) order[0] = 1, order[1] = 0;
    for (int i : order) {
        if (!valid[i] || read_table(fd, slots[i], archive) != PACKAGER_SUCCESS) continue;
        archive.current_slot = i;
        archive.slot = slots[i];
        return PACKAGER_SUCCESS;
    }
    return PACKAGER_INVALID_ARCHIVE;
}

// Reads the frame of one entry into state.packed, where unpack_loaded expects it. The buffer
// belongs to the handle and is reused, so the two calls must follow each other for the same index,
// with no other load between them. The index is not checked here; callers do that.
int32_t load_packed(s_state& state, uint32_t index, bool check_frame) {
    const packager_entry& e = state.archive.entries[index];
    state.packed.resize(e.packed_size);
    if (!pread_all(state.fd, state.packed.data(), e.packed_size, state.archive.offsets[index]))
        return PACKAGER_INVALID_ARCHIVE; // the file shrank since it was opened
    // The frame must declare exactly the recorded size and end exactly at the recorded length; checked
    // before the caller allocates the unpacked size.
    if (check_frame && (ZSTD_getFrameContentSize(state.packed.data(), e.packed_size) != e.size ||
                        ZSTD_findFrameCompressedSize(state.packed.data(), e.packed_size) != e.packed_size))
        return PACKAGER_INVALID_CONTAINER_DATA;
    return PACKAGER_SUCCESS;
}

// Needs load_packed to have succeeded for the same index and a destination of at least the entry's
// recorded size.
int32_t unpack_loaded(s_state& state, uint32_t index, void* destination) {
    const packager_entry& e = state.archive.entries[index];
    uint8_t empty;
    // An empty entry may come with a null destination, such as the data() of an empty vector, so
    // zstd gets a real address instead.
    void* out = e.size ? destination : &empty;
    const size_t result =
        ZSTD_decompressDCtx(state.dctx, out, e.size, state.packed.data(), state.packed.size());
    if (ZSTD_isError(result) || result != e.size) return PACKAGER_INVALID_CONTAINER_DATA;
    // Taken over the unpacked bytes, so it also catches a frame that decodes without error to the
    // wrong content.
    if (crc32_update(0, out, e.size) != e.crc) return PACKAGER_INVALID_CRC;
    return PACKAGER_SUCCESS;
}

// Streams entry `index` from its frame to `out` a piece at a time: the entry never sits whole in memory,
// and its CRC is computed on the way. The frame must declare exactly the recorded size and end exactly at
// the recorded packed size.
int32_t unpack_to_fd(s_state& state, uint32_t index, int out) {
    const packager_entry& e = state.archive.entries[index];
    constexpr size_t kPiece = size_t(1) << 20;
    std::unique_ptr<uint8_t[]> in(new uint8_t[kPiece]);
    std::unique_ptr<uint8_t[]> unpacked(new uint8_t[kPiece]);
    // The context is shared by all entries of the handle, and an earlier call may have returned in
    // the middle of a frame; without the reset its state would leak into this one.
    ZSTD_DCtx_reset(state.dctx, ZSTD_reset_session_only);
    uint64_t read = 0;    // packed bytes read from the archive
    uint64_t written = 0; // unpacked bytes written to `out`
    uint32_t crc = 0;
    // Starts non-zero so that the first pass is not mistaken for bytes after a finished frame.
    size_t last = 1; // ZSTD_decompressStream's last answer: 0 once the frame is complete
    bool header_checked = false;
    while (read < e.packed_size) {
        // A frame of 2.5 MiB is read as 1 MiB, 1 MiB and 0.5 MiB; the last piece stops at the
        // recorded packed size, short of whatever follows in the archive.
        const size_t want = size_t(std::min<uint64_t>(kPiece, e.packed_size - read));
        if (!pread_all(state.fd, in.get(), want, state.archive.offsets[index] + read))
            return PACKAGER_INVALID_ARCHIVE; // the file shrank since it was opened
        if (!header_checked) {
            // The frame header lies in the first few bytes; a frame shorter than a piece is whole here.
            if (ZSTD_getFrameContentSize(in.get(), want) != e.size) return PACKAGER_INVALID_CONTAINER_DATA;
            header_checked = true;
        }
        read += want;
        ZSTD_inBuffer input{in.get(), want, 0};
        // One piece of input can unpack to many pieces of output, so the decoder is called with an
        // emptied output buffer until it has taken all the input.
        while (input.pos < input.size) {
            if (last == 0) return PACKAGER_INVALID_CONTAINER_DATA; // bytes after the frame's end
            ZSTD_outBuffer output{unpacked.get(), kPiece, 0};
            last = ZSTD_decompressStream(state.dctx, &output, &input);
            // Tested before the write, so no byte beyond the recorded size reaches the output.
            if (ZSTD_isError(last) || written + output.pos > e.size) return PACKAGER_INVALID_CONTAINER_DATA;
            // crc32_update undoes its final inversion on entry, so passing the last result back in
            // gives the same CRC as one call over all the bytes.
            crc = crc32_update(crc, unpacked.get(), output.pos);
            if (output.pos > 0 && !pwrite_all(out, unpacked.get(), output.pos, written))
                return PACKAGER_CANNOT_CREATE_FILE;
            written += output.pos;
        }
    }
    // The whole frame went in; what zstd still holds comes out now.
    while (last != 0) {
        ZSTD_inBuffer input{nullptr, 0, 0};
        ZSTD_outBuffer output{unpacked.get(), kPiece, 0};
        last = ZSTD_decompressStream(state.dctx, &output, &input);
        // With no input left, a call that yields nothing and still wants more means the frame is
        // cut short; without this test the loop would not end.
        if (ZSTD_isError(last) || (output.pos == 0 && last != 0) || written + output.pos > e.size)
            return PACKAGER_INVALID_CONTAINER_DATA;
        crc = crc32_update(crc, unpacked.get(), output.pos);
        if (output.pos > 0 && !pwrite_all(out, unpacked.get(), output.pos, written))
            return PACKAGER_CANNOT_CREATE_FILE;
        written += output.pos;
    }
    if (written != e.size) return PACKAGER_INVALID_CONTAINER_DATA;
    return crc == e.crc ? PACKAGER_SUCCESS : PACKAGER_INVALID_CRC;
}

// Repeats pread until all bytes are there, since one call may return fewer; the end of the file
// counts as failure. pread does not move the file offset, which matters because the descriptor
// duplicated in packager_open_fd shares its offset with the caller's.
bool pread_all(int fd, void* data, size_t size, uint64_t offset) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = pread(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, size -= size_t(n), offset += uint64_t(n);
    }
    return true;
}

bool pwrite_all(int fd, const void* data, size_t size, uint64_t offset) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = pwrite(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure too, otherwise the loop could spin without
        // progress.
        if (n <= 0) return false;
        p += n, size -= size_t(n), offset += uint64_t(n);
    }
    return true;
}

// Makes a rename durable by syncing the folder that holds the name: "data/a.bin" gives "data",
// "/a.bin" gives "/" and "a.bin" gives ".". Errors are ignored, as the file is already in place by
// then.
void sync_parent(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Creates a new file next to the target, so a later rename stays within one folder and can replace
// the target in one step. On success the caller owns both the descriptor and the file; the name
// comes back in `temporary`.
int create_beside(const std::string& path, std::string& temporary) {
    static std::atomic<unsigned> counter{0}; // handles may live on different threads
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        // packager_is_leftover recognises exactly this pattern, so the two must change together.
        std::snprintf(suffix, sizeof suffix, ".tmp%ld-%u-%lx", long(getpid()), ++counter,
                      (unsigned long)(std::time(nullptr) ^ (long(attempt) << 20)));
        temporary = path + suffix;
        // 0666 lets the process umask decide, as for any file the program writes.
        const int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        // Only a name already taken is worth another try; O_EXCL reports it instead of opening
        // someone else's file.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

} // namespace packager

using namespace packager;

extern "C" {

// Tells whether `name` is a temporary file that create_beside made for `of`:
// "Data.zpk.tmp812-3-65a1f0" matches "Data.zpk". Both must be given in the same form, either with
// the folder or without.
int32_t packager_is_leftover(const char* name, const char* of) {
    if (name == nullptr || of == nullptr) return 0;
    const size_t base = std::strlen(of);
    if (base == 0 || std::strncmp(name, of, base) != 0 || std::strncmp(name + base, ".tmp", 4) != 0) return 0;
    // The suffix create_beside writes: decimal pid, '-', decimal counter, '-', hexadecimal stamp.
    const char* p = name + base + 4;
    // Moves p over a run of the given characters and fails if there is none. The run ends at the
    // terminator at the latest, and the && chain below stops at the first mismatch, so p is never
    // read beyond the end of the name.
    const auto span = [&p](const char* digits) {
        const size_t n = std::strspn(p, digits);
        p += n;
        return n > 0;
    };
    return span("0123456789") && *p++ == '-' && span("0123456789") && *p++ == '-' &&
           span("0123456789abcdef") && *p == '\0';
}

const char* packager_result_text(int32_t code) {
    // Indexed by the result code, so the order must follow the numeric values of the codes.
    static const char* const texts[] = {"SUCCESS",           "PACKAGE NOT FOUND", "INVALID ARCHIVE",
                                        "INVALID CRC",       "INVALID CONTAINER", "INVALID CONTAINER DATA",
                                        "NOT ENOUGH MEMORY", "INVALID FILEINDEX", "CANNOT CREATE FILE",
                                        "FILE NOT FOUND"};
    if (code < 0 || code >= int32_t(sizeof texts / sizeof texts[0])) return "UNKNOWN RESULT ID";
    return texts[code];
}

// Accepts a null handle and one that is already closed or failed to open, since the state pointer
// is null then. The entries pointer leads into the state, so entries obtained from the handle are
// invalid afterwards.
void packager_close(packager_handle* handle) {
    if (!handle) return;
    auto* state = static_cast<s_state*>(handle->state);
    if (state) {
        if (state->fd >= 0) close(state->fd);
        ZSTD_freeDCtx(state->dctx);
        delete state;
    }
    *handle = packager_handle{};
}

} // extern "C"

namespace {

// Opens the archive behind `fd`, which the handle then owns (closed on failure too).
int32_t open_owned(packager_handle* handle, int fd, uint32_t key, int32_t mode) {
    struct stat st;
    // Only regular files are accepted: the reading code depends on a known size and on reads at
    // arbitrary offsets.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return PACKAGER_PACKAGE_NOT_FOUND;
    }
    auto* state = new (std::nothrow) s_state;
    if (!state) {
        close(fd);
        return PACKAGER_NOT_ENOUGH_MEMORY;
    }
    state->fd = fd;
    handle->state = state; // from here packager_close releases everything
    int32_t result;
    try {
        result = read_archive(fd, key, state->archive);
        state->dctx = result == PACKAGER_SUCCESS ? ZSTD_createDCtx() : nullptr;
        if (result == PACKAGER_SUCCESS && !state->dctx) result = PACKAGER_NOT_ENOUGH_MEMORY;
        // A downloaded package may be incomplete or damaged: refuse it before anything uses it.
        if (result == PACKAGER_SUCCESS && mode == PACKAGER_MODE_PACKAGE) {
            // Unpacks every entry once and throws the bytes away, which proves each frame and CRC
            // at the cost of a full pass over the package. The loop stops at the first failure.
            std::vector<uint8_t> unpacked;
            for (uint32_t i = 0; i < state->archive.entries.size() && result == PACKAGER_SUCCESS; ++i) {
                result = load_packed(*state, i, true);
                if (result == PACKAGER_SUCCESS) {
                    unpacked.resize(state->archive.entries[i].size);
                    result = unpack_loaded(*state, i, unpacked.data());
                }
            }
        }
    } catch (...) {
        result = guarded_failure();
    }
    if (result != PACKAGER_SUCCESS) {
        // Closes the descriptor, frees the state and clears the handle, so `state` must not be
        // touched after this.
        packager_close(handle);
        return result;
    }
    handle->count = uint32_t(state->archive.entries.size());
    handle->mode = uint32_t(mode);
    // Points into the vector held by the state; anything that resizes that vector has to set count
    // and entries again.
    handle->entries = state->archive.entries.data();
    return PACKAGER_SUCCESS;
}

} // namespace

extern "C" {

int32_t packager_open(packager_handle* handle, const char* path, uint32_t key, int32_t mode) {
    if (!handle) return PACKAGER_INVALID_FILEINDEX;
    *handle = packager_handle{};
    // The handle has been cleared by now, so it can be passed to packager_close whatever this
    // function returns.
    if (!path) return PACKAGER_PACKAGE_NOT_FOUND;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return PACKAGER_PACKAGE_NOT_FOUND;
    return open_owned(handle, fd, key, mode);
}

int32_t packager_open_fd(packager_handle* handle, int fd, uint32_t key, int32_t mode) {
    if (!handle) return PACKAGER_INVALID_FILEINDEX;
    *handle = packager_handle{};
    if (fd < 0) return PACKAGER_PACKAGE_NOT_FOUND;
    // The handle reads through its own descriptor of the same open file: the caller keeps `fd`.
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return PACKAGER_PACKAGE_NOT_FOUND;
    return open_owned(handle, own, key, mode);
}

// A linear search by exact, case-sensitive name; if a name occurs twice, the lower index is
// returned.
int32_t packager_find(const packager_handle* handle, const char* name) {
    if (!handle || !handle->state || !name) return -1;
    for (uint32_t i = 0; i < handle->count; ++i)
        if (std::strcmp(handle->entries[i].name, name) == 0) return int32_t(i);
    return -1;
}

int32_t packager_get_to_memory(packager_handle* handle, int32_t index, packager_memory* memory) {
    if (!memory) return PACKAGER_INVALID_FILEINDEX;
    *memory = packager_memory{};
    if (!handle || !handle->state || index < 0 || uint32_t(index) >= handle->count)
        return PACKAGER_INVALID_FILEINDEX;
    auto& state = *static_cast<s_state*>(handle->state);
    try {
        // Comes before the allocation, so memory is only requested for a size that the frame
        // itself confirms.
        int32_t result = load_packed(state, uint32_t(index), true);
        if (result != PACKAGER_SUCCESS) return result;
        const uint32_t size = state.archive.entries[size_t(index)].size;
        // malloc(0) may return null, which would look like a lack of memory; an empty entry
        // therefore gets one byte. The block must come from malloc because packager_free_in_memory
        // releases it with free.
        void* data = std::malloc(size ? size : 1);
        if (!data) return PACKAGER_NOT_ENOUGH_MEMORY;
        result = unpack_loaded(state, uint32_t(index), data);
        if (result != PACKAGER_SUCCESS) {
            std::free(data);
            return result;
        }
        memory->size = size;
        memory->data = data;
        return PACKAGER_SUCCESS;
    } catch (...) {
        return guarded_failure();
    }
}

void packager_free_in_memory(packager_memory* memory) {
    if (!memory) return;
    std::free(memory->data);
    *memory = packager_memory{};
}

// Unpacks into a temporary file and renames it over `path` only when everything has succeeded, so
// an existing file there stays as it was if unpacking fails.
int32_t packager_get_to_drive(packager_handle* handle, int32_t index, const char* path) {
    if (!path) return PACKAGER_CANNOT_CREATE_FILE;
    if (!handle || !handle->state || index < 0 || uint32_t(index) >= handle->count)
        return PACKAGER_INVALID_FILEINDEX;
    auto& state = *static_cast<s_state*>(handle->state);
    try {
        std::string temporary;
        const int fd = create_beside(path, temporary);
        if (fd < 0) return PACKAGER_CANNOT_CREATE_FILE;
        int32_t result = unpack_to_fd(state, uint32_t(index), fd);
        // The data has to be on the disk before the rename, or a crash could leave the final name
        // on an incomplete file.
        if (result == PACKAGER_SUCCESS && fsync(fd) != 0) result = PACKAGER_CANNOT_CREATE_FILE;
        // Closes in every case, but a close error must not replace an earlier result.
        if (close(fd) != 0 && result == PACKAGER_SUCCESS) result = PACKAGER_CANNOT_CREATE_FILE;
        if (result == PACKAGER_SUCCESS && std::rename(temporary.c_str(), path) != 0)
            result = PACKAGER_CANNOT_CREATE_FILE;
        if (result != PACKAGER_SUCCESS) {
            unlink(temporary.c_str());
            return result;
        }
        sync_parent(path);
        return PACKAGER_SUCCESS;
    } catch (...) {
        return guarded_failure();
    }
}

// Writes from offset 0 of `fd`, whatever its current position, and leaves it open. The file is
// neither truncated nor synced, and a failure can leave part of the entry in it; both are the
// caller's to handle.
int32_t packager_get_to_fd(packager_handle* handle, int32_t index, int fd) {
    if (!handle || !handle->state || index < 0 || uint32_t(index) >= handle->count)
        return PACKAGER_INVALID_FILEINDEX;
    if (fd < 0) return PACKAGER_CANNOT_CREATE_FILE;
    auto& state = *static_cast<s_state*>(handle->state);
    try {
        return unpack_to_fd(state, uint32_t(index), fd);
    } catch (...) {
        return guarded_failure();
    }
}

uint32_t packager_compress_bound(uint32_t size) {
    const size_t bound = ZSTD_compressBound(size);
    // 0 stands for a bound that does not fit 32 bits: for a size of 4294967295 the bound is larger
    // than the size itself.
    return bound > UINT32_MAX ? 0 : uint32_t(bound);
}

int32_t packager_compress(const void* source, uint32_t source_size, void* destination,
                          uint32_t destination_capacity, int32_t level, uint32_t* packed_size) {
    if (packed_size) *packed_size = 0;
    if ((!source && source_size) || !destination) return PACKAGER_INVALID_CONTAINER_DATA;
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    if (!cctx) return PACKAGER_NOT_ENOUGH_MEMORY;
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
    // packager_decompress_ex refuses a frame that does not declare its size. The checksum set
    // below is what lets it report PACKAGER_INVALID_CRC.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 1);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    const uint8_t empty = 0;
    const size_t result =
        ZSTD_compress2(cctx, destination, destination_capacity, source ? source : &empty, source_size);
    ZSTD_freeCCtx(cctx);
    // A destination that is too small gets its own code, so the caller can tell it from other
    // failures and retry with packager_compress_bound bytes.
    if (ZSTD_isError(result))
        return ZSTD_getErrorCode(result) == ZSTD_error_dstSize_tooSmall ? PACKAGER_NOT_ENOUGH_MEMORY
                                                                        : PACKAGER_INVALID_CONTAINER_DATA;
    if (packed_size) *packed_size = uint32_t(result);
    return PACKAGER_SUCCESS;
}

int32_t packager_decompress_ex(const void* source, uint32_t source_size, void* destination,
                               uint32_t destination_capacity, uint32_t* unpacked_size) {
    if (unpacked_size) *unpacked_size = 0;
    if (!source || source_size == 0) return PACKAGER_INVALID_CONTAINER_DATA;
    const unsigned long long declared = ZSTD_getFrameContentSize(source, source_size);
    if (declared == ZSTD_CONTENTSIZE_ERROR || declared == ZSTD_CONTENTSIZE_UNKNOWN ||
        ZSTD_findFrameCompressedSize(source, source_size) != source_size)
        return PACKAGER_INVALID_CONTAINER_DATA;
    // A null destination can only receive an empty block; any other declared size then ends in
    // PACKAGER_NOT_ENOUGH_MEMORY below.
    if (!destination) destination_capacity = 0;
    // Passing this also means the size fits 32 bits, which the cast to uint32_t at the end relies
    // on.
    if (declared > destination_capacity) return PACKAGER_NOT_ENOUGH_MEMORY;
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    if (!dctx) return PACKAGER_NOT_ENOUGH_MEMORY;
    uint8_t empty;
    const size_t result =
        ZSTD_decompressDCtx(dctx, declared ? destination : &empty, size_t(declared), source, source_size);
    ZSTD_freeDCtx(dctx);
    if (ZSTD_isError(result))
        return ZSTD_getErrorCode(result) == ZSTD_error_checksum_wrong ? PACKAGER_INVALID_CRC
                                                                      : PACKAGER_INVALID_CONTAINER_DATA;
    if (result != declared) return PACKAGER_INVALID_CONTAINER_DATA;
    if (unpacked_size) *unpacked_size = uint32_t(result);
    return PACKAGER_SUCCESS;
}

int32_t packager_decompress(const void* source, uint32_t source_size, void* destination,
                            uint32_t destination_capacity) {
    return packager_decompress_ex(source, source_size, destination, destination_capacity, nullptr);
}

} // extern "C"
