// packager_write.cpp: the writing side of the archive library: building an archive, merging a
// package into an archive, and rewriting an archive compactly. Called by the updater (merge and
// repack of patch content), tools/zpk and the content generator (create).
// Nothing here ever leaves a half-written archive: new files appear through a rename, and a merge
// changes the existing file only by appending and then switching one 32-byte table slot.
#include "packager_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace packager {
namespace {

// Closes a descriptor on every way out of a function.
struct s_fd {
    int fd = -1;
    explicit s_fd(int f) : fd(f) {}
    s_fd(const s_fd&) = delete;
    s_fd& operator=(const s_fd&) = delete;
    ~s_fd() {
        if (fd >= 0) close(fd);
    }
    // Closes now and reports whether the close itself succeeded (a late write error shows here).
    bool finish() {
        const int f = fd;
        fd = -1;
        return close(f) == 0;
    }
};

// Opens an existing archive for a writer: 1 when missing, 8 when it exists but cannot be opened as needed.
int open_existing(const char* path, int flags, int32_t& result) {
    const int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0) {
        result =
            errno == ENOENT || errno == ENOTDIR ? PACKAGER_PACKAGE_NOT_FOUND : PACKAGER_CANNOT_CREATE_FILE;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        result = PACKAGER_PACKAGE_NOT_FOUND;
        return -1;
    }
    // Writers of the same archive take turns; readers never need to wait.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    result = PACKAGER_SUCCESS;
    return fd;
}

// Writes table and header of a fresh archive whose data ends at `data_end`, then flushes the file.
bool finish_fresh(int fd, uint32_t check, const std::vector<packager_entry>& entries,
                  const std::vector<uint64_t>& offsets, uint64_t data_end) {
    const std::vector<uint8_t> table = encode_table(entries, offsets);
    s_slot slot;
    slot.table_offset = data_end;
    slot.table_size = uint32_t(table.size());
    slot.entry_count = uint32_t(entries.size());
    slot.table_crc = crc32_update(0, table.data(), table.size());
    slot.generation = 1;
    uint8_t header[kHeaderSize] = {};
    encode_header_start(check, header);
    encode_slot(slot, header + kSlotOffset[0]); // slot 1 stays zero: its CRC fails, so it never counts
    return pwrite_all(fd, table.data(), table.size(), data_end) && pwrite_all(fd, header, sizeof header, 0) &&
           fsync(fd) == 0;
}

// Copies every entry's frame of `source` into the empty file `out`, compactly and in order.
bool write_compact(s_state& source, int out, packager_callback progress) {
    const s_archive& archive = source.archive;
    std::vector<uint64_t> offsets(archive.entries.size());
    uint64_t pos = kHeaderSize;
    for (uint32_t i = 0; i < archive.entries.size(); ++i) {
        if (load_packed(source, i, false) != PACKAGER_SUCCESS) return false;
        if (!pwrite_all(out, source.packed.data(), source.packed.size(), pos)) return false;
        offsets[i] = pos;
        pos += source.packed.size();
        if (progress) progress(0, int32_t(i));
    }
    return finish_fresh(out, archive.key_check, archive.entries, offsets, pos);
}

int32_t guarded_failure() {
    return PACKAGER_NOT_ENOUGH_MEMORY;
}

int32_t create_archive(const char* path, uint32_t key, uint32_t count, const char* const* names,
                       const void* const* datas, const uint32_t* sizes, int32_t level) {
    if (!path || !*path) return PACKAGER_CANNOT_CREATE_FILE;
    if (count > PACKAGER_ENTRIES_MAX || (count && (!names || !datas || !sizes)))
        return PACKAGER_INVALID_CONTAINER_DATA;
    std::unordered_set<std::string> seen;
    for (uint32_t i = 0; i < count; ++i) {
        if (!names[i]) return PACKAGER_INVALID_CONTAINER_DATA;
        const size_t length = strnlen(names[i], PACKAGER_NAME_MAX + 1);
        if (length == 0 || length > PACKAGER_NAME_MAX || !seen.insert(names[i]).second)
            return PACKAGER_INVALID_CONTAINER_DATA;
        if (sizes[i] > uint32_t(PACKAGER_ENTRY_MAX) || (sizes[i] && !datas[i]))
            return PACKAGER_INVALID_CONTAINER_DATA;
    }

    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    if (!cctx) return PACKAGER_NOT_ENOUGH_MEMORY;
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 1); // the reader refuses frames without it
    std::string temporary;
    s_fd out(create_beside(path, temporary));
    if (out.fd < 0) {
        ZSTD_freeCCtx(cctx);
        return PACKAGER_CANNOT_CREATE_FILE;
    }
    int32_t result = PACKAGER_SUCCESS;
    std::vector<packager_entry> entries(count);
    std::vector<uint64_t> offsets(count);
    std::vector<uint8_t> packed;
    uint64_t pos = kHeaderSize;
    for (uint32_t i = 0; i < count && result == PACKAGER_SUCCESS; ++i) {
        static const uint8_t empty = 0;
        const void* data = sizes[i] ? datas[i] : &empty;
        packed.resize(ZSTD_compressBound(sizes[i]));
        const size_t n = ZSTD_compress2(cctx, packed.data(), packed.size(), data, sizes[i]);
        if (ZSTD_isError(n) || n > UINT32_MAX) {
            result = PACKAGER_NOT_ENOUGH_MEMORY;
        } else if (!pwrite_all(out.fd, packed.data(), n, pos)) {
            result = PACKAGER_CANNOT_CREATE_FILE;
        } else {
            packager_entry& e = entries[i];
            std::memcpy(e.name, names[i], strnlen(names[i], PACKAGER_NAME_MAX));
            e.size = sizes[i];
            e.packed_size = uint32_t(n);
            e.crc = crc32_update(0, data, sizes[i]);
            offsets[i] = pos;
            pos += n;
        }
    }
    ZSTD_freeCCtx(cctx);
    if (result == PACKAGER_SUCCESS && !finish_fresh(out.fd, key_check(key), entries, offsets, pos))
        result = PACKAGER_CANNOT_CREATE_FILE;
    const bool closed = out.finish();
    if (result == PACKAGER_SUCCESS && (!closed || std::rename(temporary.c_str(), path) != 0))
        result = PACKAGER_CANNOT_CREATE_FILE;
    if (result != PACKAGER_SUCCESS) {
        unlink(temporary.c_str());
        return result;
    }
    sync_parent(path);
    return PACKAGER_SUCCESS;
}

// `checked`: the package was unpacked and CRC-checked whole when it was opened.
int32_t merge_pack(s_state& package, bool checked, const char* archive_path, uint32_t key) {
    int32_t result;
    s_fd fd(open_existing(archive_path, O_RDWR, result));
    if (fd.fd < 0) return result;
    s_archive archive;
    result = read_archive(fd.fd, key, archive);
    if (result != PACKAGER_SUCCESS) return result;

    std::vector<packager_entry> entries = archive.entries;
    std::vector<uint64_t> offsets = archive.offsets;
    std::unordered_map<std::string, size_t> by_name;
    for (size_t i = 0; i < entries.size(); ++i)
        by_name.emplace(entries[i].name, i);

    // New data goes after the current table; whatever lies there belongs to no table that counts.
    const uint64_t start = archive.slot.table_offset + archive.slot.table_size;
    uint64_t pos = start;
    std::vector<uint8_t> unpacked;
    for (uint32_t i = 0; i < package.archive.entries.size(); ++i) {
        const packager_entry& e = package.archive.entries[i];
        result = load_packed(package, i, true);
        if (result == PACKAGER_SUCCESS && !checked) {
            unpacked.resize(e.size);
            result = unpack_loaded(package, i, unpacked.data());
        }
        if (result != PACKAGER_SUCCESS) break;
        if (!pwrite_all(fd.fd, package.packed.data(), package.packed.size(), pos)) {
            result = PACKAGER_CANNOT_CREATE_FILE;
            break;
        }
        const auto [it, added] = by_name.emplace(e.name, entries.size());
        if (added) {
            if (entries.size() >= PACKAGER_ENTRIES_MAX) {
                result = PACKAGER_INVALID_CONTAINER_DATA;
                break;
            }
            entries.push_back(e);
            offsets.push_back(pos);
        } else {
            entries[it->second] = e;
            offsets[it->second] = pos;
        }
        pos += e.packed_size;
    }

    if (result == PACKAGER_SUCCESS) {
        const std::vector<uint8_t> table = encode_table(entries, offsets);
        s_slot slot;
        slot.table_offset = pos;
        slot.table_size = uint32_t(table.size());
        slot.entry_count = uint32_t(entries.size());
        slot.table_crc = crc32_update(0, table.data(), table.size());
        slot.generation = archive.highest_generation + 1;
        uint8_t encoded[kSlotSize];
        encode_slot(slot, encoded);
        // Data and table must be on disk before the slot that points at them.
        if (slot.generation == 0 || table.size() > UINT32_MAX ||
            !pwrite_all(fd.fd, table.data(), table.size(), pos) || fsync(fd.fd) != 0) {
            result = PACKAGER_CANNOT_CREATE_FILE;
        } else if (!pwrite_all(fd.fd, encoded, kSlotSize, kSlotOffset[1 - archive.current_slot]) ||
                   fsync(fd.fd) != 0) {
            // A failed or torn slot write keeps failing its CRC, so the old table still counts.
            return PACKAGER_CANNOT_CREATE_FILE;
        } else {
            // Leftovers of an earlier interrupted merge past the new table are dropped.
            if (archive.file_size > pos + table.size()) (void)!ftruncate(fd.fd, off_t(pos + table.size()));
            return PACKAGER_SUCCESS;
        }
    }
    // Nothing points at what was appended: cut it off again (harmless if that fails).
    (void)!ftruncate(fd.fd, off_t(std::max(archive.file_size, start)));
    return result;
}

int32_t repack(const char* archive_path, const char* temporary_path, uint32_t key, packager_callback count,
               packager_callback progress) {
    int32_t result;
    s_state source;
    source.fd = open_existing(archive_path, O_RDONLY, result);
    if (source.fd < 0) return result;
    s_fd source_fd(source.fd);
    result = read_archive(source.fd, key, source.archive);
    if (result != PACKAGER_SUCCESS) return result;
    struct stat st;
    if (fstat(source.fd, &st) != 0) return PACKAGER_PACKAGE_NOT_FOUND;

    if (count)
        for (uint32_t i = 0; i < source.archive.entries.size(); ++i)
            count(0, int32_t(i));

    // Rename only replaces within one filesystem; otherwise the copy is made beside the archive.
    const std::string archive = archive_path;
    const std::string beside = archive + ".repack";
    std::string work = temporary_path && *temporary_path ? temporary_path : beside;
    if (work == archive) work = beside;
    bool reported = false; // progress is told once, even when the copy has to be made twice
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Whatever stands at the work name goes first: a file or link planted there is never written
        // through, and O_EXCL makes sure the copy is a new file of this process.
        unlink(work.c_str());
        s_fd out(open(work.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        struct stat out_st;
        if (out.fd >= 0 && work != beside && (fstat(out.fd, &out_st) != 0 || out_st.st_dev != st.st_dev)) {
            out.finish();
            unlink(work.c_str());
            work = beside;
            continue;
        }
        if (out.fd < 0) {
            if (work == beside) return PACKAGER_CANNOT_CREATE_FILE;
            work = beside;
            continue;
        }
        fchmod(out.fd, st.st_mode & 07777);
        const bool written = write_compact(source, out.fd, reported ? nullptr : progress);
        reported = true;
        const bool closed = out.finish();
        if (written && closed && std::rename(work.c_str(), archive.c_str()) == 0) {
            sync_parent(archive);
            return PACKAGER_SUCCESS;
        }
        const int error = errno;
        unlink(work.c_str());
        if (!(written && closed && error == EXDEV) || work == beside) return PACKAGER_CANNOT_CREATE_FILE;
        work = beside;
    }
    return PACKAGER_CANNOT_CREATE_FILE;
}

} // namespace
} // namespace packager

using namespace packager;

extern "C" {

int32_t packager_create(const char* path, uint32_t key, uint32_t count, const char* const* names,
                        const void* const* datas, const uint32_t* sizes, int32_t level) {
    try {
        return create_archive(path, key, count, names, datas, sizes, level);
    } catch (...) {
        return guarded_failure();
    }
}

int32_t packager_merge_pack(packager_handle* package, const char* archive_path, uint32_t key,
                            int32_t reserved) {
    (void)reserved; // callers always pass 0; nothing depends on it
    if (!package || !package->state) return PACKAGER_INVALID_FILEINDEX;
    if (!archive_path) return PACKAGER_PACKAGE_NOT_FOUND;
    try {
        return merge_pack(*static_cast<s_state*>(package->state), package->mode == PACKAGER_MODE_PACKAGE,
                          archive_path, key);
    } catch (...) {
        return guarded_failure();
    }
}

int32_t packager_repack(const char* archive_path, const char* temporary_path, uint32_t key,
                        packager_callback count, packager_callback progress) {
    if (!archive_path) return PACKAGER_PACKAGE_NOT_FOUND;
    try {
        return repack(archive_path, temporary_path, key, count, progress);
    } catch (...) {
        return guarded_failure();
    }
}

} // extern "C"
