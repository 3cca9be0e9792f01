/*
 * packager.h: the archive library (libpackager.so) behind every .zpk file of the game.
 * The client reads Data.zpk through it; the updater also extracts entries, merges downloaded
 * packages into the game's archives and rewrites them compactly; tools/zpk and the content
 * generator build archives with it; the reference server compresses avatars with it.
 *
 * ARCHIVE FORMAT (version 1, every integer little-endian)
 *
 *   offset  size  field
 *   0       4     magic "VZPK"
 *   4       2     version, 1
 *   6       2     header size, 80
 *   8       4     key check: CRC-32 of the 8 bytes "VZPK" + key (little-endian). The key only proves
 *                 that caller and archive belong together; nothing is encrypted. A mismatch gives
 *                 PACKAGER_INVALID_CONTAINER.
 *   12      4     flags, 0
 *   16      32    table slot 0
 *   48      32    table slot 1
 *   80      ...   entry data: one zstd frame per entry (content size always stored in the frame)
 *   ...     ...   entry table (located by the current slot)
 *
 *   Table slot (32 bytes): u64 table offset, u32 table size in bytes, u32 entry count, u32 CRC-32 of
 *   the table bytes, u32 generation (1 or more), u32 zero, u32 CRC-32 of the 28 bytes before it.
 *   The current slot is the one with a valid CRC, the highest generation and a table that checks;
 *   the other slot is the previous state. Merging writes new data and a new table after the current
 *   table, flushes them, then overwrites only the other slot with generation + 1: a process killed
 *   at any moment leaves the old or the new archive, and bytes after the table are ignored.
 *
 *   Table record, one per entry in archive order: u8 name length (1 to PACKAGER_NAME_MAX), the name
 *   bytes (no zero byte inside), u64 offset of the entry's zstd frame, u32 packed size, u32 unpacked
 *   size (at most PACKAGER_ENTRY_MAX), u32 CRC-32 (IEEE) of the unpacked bytes.
 *
 *   Opening checks everything against the file before any entry is read: magic, version, key,
 *   slot and table CRCs, table inside the file, records exactly filling the table, every frame inside
 *   the data area [80, table offset), unpacked sizes within the cap and within what a zstd frame of
 *   that packed size can produce. Reading an entry checks that its frame declares exactly the
 *   recorded size, decompresses straight into the caller's block and compares the CRC-32.
 *
 * RESULT CODES (every operation returning int32_t returns one of these)
 *   0 SUCCESS
 *   1 PACKAGE NOT FOUND       the archive or package file does not exist or cannot be opened
 *   2 INVALID ARCHIVE         not an archive: too short, bad magic or version, no table that checks,
 *                             a truncated file, a record pointing outside the file
 *   3 INVALID CRC             an entry unpacked to bytes whose CRC-32 differs from the recorded one
 *   4 INVALID CONTAINER       the archive was made with another key
 *   5 INVALID CONTAINER DATA  an entry's zstd frame is damaged or does not match its record; also
 *                             bad input to the writers (empty, too long or duplicate names, oversize data)
 *   6 NOT ENOUGH MEMORY       an allocation failed, or a destination buffer is too small
 *   7 INVALID FILEINDEX       an index outside the table, or a handle that is not open
 *   8 CANNOT CREATE FILE      an output file could not be created, written, flushed or renamed
 *   9 FILE NOT FOUND          never returned by the library; callers use it for a name not in an archive
 *
 * Handles are used by one thread at a time. Results never throw.
 */
#ifndef VLM_PACKAGER_H
#define VLM_PACKAGER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define PACKAGER_STATIC_ASSERT static_assert
#else
#define PACKAGER_STATIC_ASSERT _Static_assert
#endif

#define PACKAGER_API __attribute__((visibility("default")))

enum {
    PACKAGER_SUCCESS = 0,
    PACKAGER_PACKAGE_NOT_FOUND = 1,
    PACKAGER_INVALID_ARCHIVE = 2,
    PACKAGER_INVALID_CRC = 3,
    PACKAGER_INVALID_CONTAINER = 4,
    PACKAGER_INVALID_CONTAINER_DATA = 5,
    PACKAGER_NOT_ENOUGH_MEMORY = 6,
    PACKAGER_INVALID_FILEINDEX = 7,
    PACKAGER_CANNOT_CREATE_FILE = 8,
    PACKAGER_FILE_NOT_FOUND = 9,
};

/* Modes of packager_open. Any value other than 0 opens as a game archive. */
enum {
    PACKAGER_MODE_PACKAGE = 0, /* downloaded package: every entry is unpacked and CRC-checked at open */
    PACKAGER_MODE_ARCHIVE = 1, /* game archive: entries are checked when they are read */
};

enum {
    PACKAGER_NAME_MAX = 127,           /* bytes of an entry name, without its terminating zero */
    PACKAGER_ENTRY_MAX = 0x40000000,   /* largest unpacked entry, 1 GiB */
    PACKAGER_ENTRIES_MAX = 1000000,    /* largest entry count of one archive */
    PACKAGER_DEFAULT_KEY = 0x564C4D5A, /* the game's archive key (Velmora.ini, [game] archive_key) */
};

/* One entry of an open archive, in archive order. Callers find an entry by scanning `name`. */
typedef struct packager_entry {
    char name[PACKAGER_NAME_MAX + 1]; /* zero-terminated */
    uint32_t size;                    /* unpacked bytes */
    uint32_t packed_size;             /* bytes of its zstd frame in the archive */
    uint32_t crc;                     /* CRC-32 of the unpacked bytes */
    uint32_t reserved;                /* 0 */
} packager_entry;

/* Archive handle: owned by the caller, filled by packager_open, released by packager_close. */
typedef struct packager_handle {
    void* state;             /* the library's private state, NULL when closed */
    uint32_t count;          /* number of entries */
    uint32_t mode;           /* mode given to packager_open */
    packager_entry* entries; /* `count` entries, owned by the library */
} packager_handle;

/* Unpacked entry bytes, owned by the library until packager_free_in_memory. */
typedef struct packager_memory {
    uint32_t size;
    void* data;
} packager_memory;

/* Repack callbacks: the first argument is always 0, the second an entry's zero-based position. */
typedef void (*packager_callback)(int32_t unused, int32_t value);

PACKAGER_STATIC_ASSERT(sizeof(packager_entry) == 144, "entries are 144 bytes");
PACKAGER_STATIC_ASSERT(offsetof(packager_entry, name) == 0, "entries begin with their name");
PACKAGER_STATIC_ASSERT(sizeof(packager_handle) == 24, "handles are 24 bytes");
PACKAGER_STATIC_ASSERT(offsetof(packager_handle, count) == 8, "entry count at offset 8");
PACKAGER_STATIC_ASSERT(offsetof(packager_handle, entries) == 16, "entry table at offset 16");

/* Text of a result code; "UNKNOWN RESULT ID" for any other value. */
PACKAGER_API const char* packager_result_text(int32_t code);

/* Nonzero when `name` (a file name, no folder) is a temporary file the library writes beside `of` before
 * renaming it over `of` ("<of>.tmp<pid>-<n>-<hex>"): one left by a process killed mid-write, which nothing
 * will ever rename. Only the library's own naming matches. */
PACKAGER_API int32_t packager_is_leftover(const char* name, const char* of);

/* Opens the archive at `path` made with `key`. The handle's previous content is overwritten, not
 * closed. On failure the handle is left closed (state NULL, count 0). */
PACKAGER_API int32_t packager_open(packager_handle* handle, const char* path, uint32_t key, int32_t mode);

/* packager_open on a file the caller already opened (with read access): the handle reads the same open
 * file through a duplicate of `fd`, so whatever happens to the path afterwards, it reads the bytes the
 * caller checked. The caller keeps and closes `fd`. Anything but a regular file gives PACKAGE NOT FOUND. */
PACKAGER_API int32_t packager_open_fd(packager_handle* handle, int fd, uint32_t key, int32_t mode);

/* Releases everything the handle holds and clears it; harmless on a closed handle. */
PACKAGER_API void packager_close(packager_handle* handle);

/* Index of the entry named exactly `name`, -1 when absent. */
PACKAGER_API int32_t packager_find(const packager_handle* handle, const char* name);

/* Unpacks entry `index` into a new block. On failure the block is left empty (size 0, data NULL). */
PACKAGER_API int32_t packager_get_to_memory(packager_handle* handle, int32_t index, packager_memory* memory);

/* Frees a block filled by packager_get_to_memory and empties it; harmless on an empty block. */
PACKAGER_API void packager_free_in_memory(packager_memory* memory);

/* Writes entry `index` to `path`, replacing any file there through a temporary file in the same
 * folder, so the path holds the old file or the whole entry. The entry is unpacked once, its CRC checked
 * on the way, and the file flushed once. */
PACKAGER_API int32_t packager_get_to_drive(packager_handle* handle, int32_t index, const char* path);

/* Writes entry `index` into the open file `fd` (write access needed) from its offset 0, unpacked piece by
 * piece with the CRC checked on the way: the entry is never whole in memory. On any failure the file
 * holds part of the entry and the caller discards it. Nothing is flushed. */
PACKAGER_API int32_t packager_get_to_fd(packager_handle* handle, int32_t index, int fd);

/* Merges every entry of the open `package` into the archive at `archive_path` (made with `key`):
 * an entry whose name exists replaces it in place, a new name is appended, in package order.
 * Every package entry is checked (unpacked, CRC) before the archive counts it, once: a package opened
 * in PACKAGER_MODE_PACKAGE was checked whole at open, so only its frames' headers are checked again;
 * the packed data is copied as it is. Replaced data stays as dead space until packager_repack. `reserved` is
 * ignored; callers pass 0. A merge killed at any moment leaves the old or the new archive. */
PACKAGER_API int32_t packager_merge_pack(packager_handle* package, const char* archive_path, uint32_t key,
                                         int32_t reserved);

/* Rewrites the archive without dead space, copying packed data as it is. Calls `count` once per
 * entry (position 0 to n-1) before writing, then `progress` with each entry's position after its
 * data is written; either may be NULL. The compact copy is written to `temporary_path`, flushed and
 * renamed over the archive. When that rename would cross filesystems (or `temporary_path` is NULL
 * or empty) the copy is written beside the archive, as archive_path + ".repack", instead. Whatever
 * stands at the copy's name is removed first and the copy created anew: a link there is never followed. The
 * archive on disk is always the old or the new one; a failed repack removes its temporary file. */
PACKAGER_API int32_t packager_repack(const char* archive_path, const char* temporary_path, uint32_t key,
                                     packager_callback count, packager_callback progress);

/* Builds a new archive at `path` from `count` entries (names, data, sizes; data may be NULL when its
 * size is 0) compressed at zstd `level` (0 = zstd's default). Names must be 1 to PACKAGER_NAME_MAX
 * bytes and distinct. The file appears whole, through a temporary file and a rename. */
PACKAGER_API int32_t packager_create(const char* path, uint32_t key, uint32_t count, const char* const* names,
                                     const void* const* datas, const uint32_t* sizes, int32_t level);

/* Largest packed size of a block of `size` bytes made by packager_compress. */
PACKAGER_API uint32_t packager_compress_bound(uint32_t size);

/* Compresses `source` into one zstd frame that records its size and an XXH64 checksum (the archive's
 * block scheme). `*packed_size` receives the frame's size. Destination too small: NOT ENOUGH MEMORY. */
PACKAGER_API int32_t packager_compress(const void* source, uint32_t source_size, void* destination,
                                       uint32_t destination_capacity, int32_t level, uint32_t* packed_size);

/* Unpacks one frame made by packager_compress into `destination`. SUCCESS when the whole frame fits;
 * NOT ENOUGH MEMORY when its recorded size exceeds the capacity (nothing is written then); INVALID
 * CONTAINER DATA for a damaged frame; INVALID CRC when its checksum fails. Bytes past the unpacked
 * size are left as they were. */
PACKAGER_API int32_t packager_decompress(const void* source, uint32_t source_size, void* destination,
                                         uint32_t destination_capacity);

/* packager_decompress that also reports the unpacked size (0 on failure). */
PACKAGER_API int32_t packager_decompress_ex(const void* source, uint32_t source_size, void* destination,
                                            uint32_t destination_capacity, uint32_t* unpacked_size);

/* CRC-32 (IEEE 802.3, the zip/PNG one) of `size` bytes, continuing from `crc` (0 to start). */
PACKAGER_API uint32_t packager_crc32(uint32_t crc, const void* data, size_t size);

#ifdef __cplusplus
}
#endif

#endif
