// packager_internal.h: what the reader (packager.cpp) and the writers (packager_write.cpp) share:
// the on-disk layout, the parsed form of an archive, the handle's private state and the file helpers.
#pragma once

#include "packager.h"

#include <cstdint>
#include <string>
#include <vector>

#include <zstd.h>
#include <zstd_errors.h>

namespace packager {

inline constexpr char kMagic[4] = {'V', 'Z', 'P', 'K'};
inline constexpr uint16_t kVersion = 1;
inline constexpr uint32_t kHeaderSize = 80;
inline constexpr uint32_t kSlotOffset[2] = {16, 48};
inline constexpr uint32_t kSlotSize = 32;
// u8 name length + at least one name byte + u64 offset + u32 packed + u32 size + u32 crc.
inline constexpr uint32_t kMinRecordSize = 1 + 1 + 20;
// A zstd block (at most 128 KiB of output) costs at least 4 bytes, so no valid frame unpacks to more
// than about 32768 times its size; twice that bound rejects lying records before any allocation.
inline constexpr uint64_t kMaxRatio = 65536;

uint32_t crc32_update(uint32_t crc, const void* data, size_t size);
uint32_t key_check(uint32_t key);

// Location of an archive's current table, as stored in a slot.
struct s_slot {
    uint64_t table_offset = 0;
    uint32_t table_size = 0;
    uint32_t entry_count = 0;
    uint32_t table_crc = 0;
    uint32_t generation = 0;
};

// An archive parsed and checked from an open file descriptor.
struct s_archive {
    uint64_t file_size = 0;
    uint32_t key_check = 0;
    int current_slot = 0;            // slot holding `slot`
    uint32_t highest_generation = 0; // over both valid slots, so a new slot always wins
    s_slot slot;
    std::vector<packager_entry> entries;
    std::vector<uint64_t> offsets; // file offset of each entry's frame
};

// Private state behind packager_handle::state.
struct s_state {
    int fd = -1;
    s_archive archive;
    std::vector<uint8_t> packed; // the frame being read, reused between reads
    ZSTD_DCtx* dctx = nullptr;
};

// Reads and checks the header, the slots and the current table of `fd` against `key`.
int32_t read_archive(int fd, uint32_t key, s_archive& archive);

// Reads the packed frame of entry `index` into state.packed; with `check_frame`, also checks that the
// frame's header matches the entry's record (a raw copy does not need to).
int32_t load_packed(s_state& state, uint32_t index, bool check_frame);
// Unpacks state.packed, checked by load_packed, into `destination` of exactly the entry's size and
// checks the CRC.
int32_t unpack_loaded(s_state& state, uint32_t index, void* destination);

// Unpacks entry `index` piece by piece into `out` from offset 0, checking size and CRC on the way (on
// failure `out` holds some of the bytes: the caller discards it).
int32_t unpack_to_fd(s_state& state, uint32_t index, int out);

// Encodes a table from entries and offsets.
std::vector<uint8_t> encode_table(const std::vector<packager_entry>& entries,
                                  const std::vector<uint64_t>& offsets);
// Encodes a 32-byte slot.
void encode_slot(const s_slot& slot, uint8_t* out);
// Encodes the 16 bytes before the slots.
void encode_header_start(uint32_t key_check, uint8_t* out);

// Whole-buffer positional I/O that retries short transfers and EINTR; false on any failure.
bool pread_all(int fd, void* data, size_t size, uint64_t offset);
bool pwrite_all(int fd, const void* data, size_t size, uint64_t offset);
// Flushes the folder holding `path`, so that a rename into it survives a crash.
void sync_parent(const std::string& path);
// Creates a new empty file beside `path` (same folder), returns its descriptor and name, -1 on failure.
int create_beside(const std::string& path, std::string& temporary);

} // namespace packager
