// zpk: command-line tool over the archive library, for developers and the content pipeline:
// create, list, extract, merge, repack and verify .zpk archives.
#include "packager.h"

#include "common/base/cp1252.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The exit statuses promised here are produced by usage_error (2) and fail (1). The default level
// is repeated in s_options and must be changed in both places.
const char kUsage[] =
    "usage: zpk [--key KEY] [--level N] VERB ARGUMENTS\n"
    "\n"
    "  create ARCHIVE INPUT...       pack files: a folder adds every file under it (recursively,\n"
    "                                named by its path relative to the folder, with '/'), a file\n"
    "                                is added under its own file name\n"
    "  list ARCHIVE                  print size, packed size, CRC-32 and name of every entry\n"
    "  extract ARCHIVE FOLDER [NAME...]  write all (or the named) entries under FOLDER\n"
    "  merge PACKAGE ARCHIVE         merge the package's entries into the archive\n"
    "  repack ARCHIVE [TEMPORARY]    rewrite the archive without dead space\n"
    "  verify ARCHIVE                unpack every entry and check its CRC-32\n"
    "\n"
    "  --key KEY     archive key, decimal or 0x-prefixed hex (default 0x564C4D5A, the game's key)\n"
    "  --level N     zstd compression level for create (default 19)\n"
    "  -h, --help    show this text\n"
    "\n"
    "Exit status: 0 on success, 1 when an operation fails, 2 on a usage error.\n";

// args[0] is the verb and args[1] its first argument, so the size checks in the do_ functions
// count the verb too: create with one input has three.
struct s_options {
    uint32_t key = PACKAGER_DEFAULT_KEY;
    int32_t level = 19;
    std::vector<std::string> args; // verb first
};

// Prints and hands back the exit status, so that callers can return the call itself.
int usage_error(const char* message) {
    std::fprintf(stderr, "zpk: %s\n(try zpk --help)\n", message);
    return 2;
}

// Reports an archive library result code and returns 1, which callers either return at once or
// keep as their status while they go on.
int fail(const std::string& what, int32_t code) {
    std::fprintf(stderr, "zpk: %s: %s\n", what.c_str(), packager_result_text(code));
    return 1;
}

// Base 0 lets strtoll read decimal, 0x hex and, with a leading 0, octal, so "010" is 8. Empty text
// leaves end at text, and "12k" leaves it at the k; both are refused. errno is cleared first
// because strtoll sets it only on overflow. `value` is written even when the result is false.
bool parse_number(const char* text, long long low, long long high, long long& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text, &end, 0);
    return errno == 0 && end != text && *end == 0 && value >= low && value <= high;
}

bool read_file(const fs::path& path, std::vector<char>& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is the normal finish and sets other flags; only a real read
    // error sets bad.
    return !in.bad();
}

// An entry name as the terminal may show it: control characters (C0, DEL, the five C1 bytes Windows-1252
// leaves undefined) and the backslash become \xNN, so a name cannot move the cursor, retitle the window
// or pass for another name; the other bytes are Windows-1252 text, printed as UTF-8.
std::string printable(const std::string& name) {
    std::string out;
    // The loop variable must be unsigned: with a signed char, 0xE9 (é) would be negative, pass the
    // c < 0x20 test and be shown as a control character.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '\\' || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 ||
            c == 0x9D) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += cp1252_to_utf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
        }
    }
    return out;
}

// Entry names may become paths under the output folder: refuse anything that could leave it.
bool safe_entry_path(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        // The last part ends at the end of the name; start then becomes size + 1, which ends the
        // loop.
        if (slash == std::string::npos) slash = name.size();
        if (name.compare(start, slash - start, "..") == 0 && slash - start == 2) return false;
        start = slash + 1;
    }
    return true;
}

// Collects names and files first, then checks and reads them all into memory, and calls the
// archive library only once every input has passed, so a bad input is reported before packing
// begins.
int do_create(const s_options& o) {
    if (o.args.size() < 3) return usage_error("create needs an archive and at least one input");
    std::vector<std::pair<std::string, fs::path>> inputs; // entry name, file
    for (size_t i = 2; i < o.args.size(); ++i) {
        const fs::path input = o.args[i];
        std::error_code ec;
        if (fs::is_directory(input, ec)) {
            std::vector<std::pair<std::string, fs::path>> found;
            // Errors come back in ec and not as exceptions. A failed step ends the loop, and the
            // test after it turns that into a failure, so a half-read folder is not packed as if
            // it were whole.
            for (fs::recursive_directory_iterator it(input, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec))
                    found.emplace_back(fs::relative(it->path(), input, ec).generic_string(), it->path());
            if (ec) {
                std::fprintf(stderr, "zpk: %s: %s\n", input.c_str(), ec.message().c_str());
                return 1;
            }
            std::sort(found.begin(), found.end()); // the same folder always gives the same archive
            inputs.insert(inputs.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(input, ec)) {
            inputs.emplace_back(input.filename().string(), input);
        } else {
            std::fprintf(stderr, "zpk: %s: no such file or folder\n", input.c_str());
            return 1;
        }
    }
    // Sized in full beforehand: data_ptrs and name_ptrs point into datas and inputs, and growing
    // either vector later could leave those pointers dangling.
    std::vector<std::vector<char>> datas(inputs.size());
    std::vector<const char*> name_ptrs, data_ptrs;
    std::vector<uint32_t> sizes;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& name = inputs[i].first;
        if (name.size() > PACKAGER_NAME_MAX) {
            std::fprintf(stderr, "zpk: %s: name longer than %d bytes\n", name.c_str(),
                         int(PACKAGER_NAME_MAX));
            return 1;
        }
        // The count includes the entry itself, hence > 1. Clashes arise when two files from
        // different folders are given directly, since both lose their folder, or when two folders
        // hold the same relative path.
        if (std::count_if(inputs.begin(), inputs.end(), [&](const auto& p) { return p.first == name; }) > 1) {
            std::fprintf(stderr, "zpk: %s: given twice\n", name.c_str());
            return 1;
        }
        if (!read_file(inputs[i].second, datas[i])) {
            std::fprintf(stderr, "zpk: %s: cannot read\n", inputs[i].second.c_str());
            return 1;
        }
        // Tested before the size is narrowed to 32 bits below, where a larger value would silently
        // wrap.
        if (datas[i].size() > uint32_t(PACKAGER_ENTRY_MAX)) {
            std::fprintf(stderr, "zpk: %s: larger than an entry may be\n", inputs[i].second.c_str());
            return 1;
        }
        name_ptrs.push_back(name.c_str());
        data_ptrs.push_back(datas[i].data());
        sizes.push_back(uint32_t(datas[i].size()));
    }
    // The three arrays run in parallel: index i gives the name, data and size of the same entry.
    const int32_t r =
        packager_create(o.args[1].c_str(), o.key, uint32_t(inputs.size()), name_ptrs.data(),
                        reinterpret_cast<const void* const*>(data_ptrs.data()), sizes.data(), o.level);
    if (r != PACKAGER_SUCCESS) return fail(o.args[1], r);
    std::printf("%zu entries packed into %s\n", inputs.size(), o.args[1].c_str());
    return 0;
}

// Opens an archive for a verb, reporting the failure.
bool open_archive(const s_options& o, const std::string& path, int32_t mode, packager_handle& handle) {
    const int32_t r = packager_open(&handle, path.c_str(), o.key, mode);
    if (r == PACKAGER_SUCCESS) return true;
    fail(path, r);
    return false;
}

int do_list(const s_options& o) {
    if (o.args.size() != 2) return usage_error("list needs exactly one archive");
    packager_handle h;
    if (!open_archive(o, o.args[1], PACKAGER_MODE_ARCHIVE, h)) return 1;
    for (uint32_t i = 0; i < h.count; ++i)
        std::printf("%10u %10u %08x %s\n", h.entries[i].size, h.entries[i].packed_size, h.entries[i].crc,
                    printable(h.entries[i].name).c_str());
    packager_close(&h);
    return 0;
}

// [SECTION] extract

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Writes `size` bytes as entry `name` under the folder open as `root` without following a link: each
// folder of the name is opened with O_NOFOLLOW (made when missing), so a link planted in the output
// folder cannot send the file elsewhere; a link (or a file) met on the way refuses the name. The file is
// written beside its place under a temporary name and renamed over it, so a crash leaves the old or the
// new file. Returns an empty text on success, else why it failed.
std::string write_under(int root, const std::string& name, const char* data, size_t size) {
    // Empty and "." parts are dropped, so "a//./b" becomes a, b. A ".." part is kept as it is: the
    // caller must have passed the name through safe_entry_path first.
    std::vector<std::string> parts;
    for (size_t start = 0; start <= name.size();) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        const std::string part = name.substr(start, slash - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = slash + 1;
    }
    if (parts.empty() || name.back() == '/') return "refused, the name is not a file name";
    // The loop closes each folder as it steps into the next; working on a duplicate leaves `root`
    // open for the caller's next entry.
    int dir = ::dup(root);
    if (dir < 0) return std::strerror(errno);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        // A name that exists already is accepted here whatever it is; the openat that follows
        // decides whether it is a real folder.
        if (::mkdirat(dir, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            ::close(dir);
            return std::string("cannot make a folder: ") + std::strerror(error);
        }
        const int next = ::openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved at once, because close may change errno.
        const int error = errno;
        ::close(dir);
        if (next < 0) {
            // A link may give either code, as both O_NOFOLLOW and O_DIRECTORY are asked for; a
            // plain file gives ENOTDIR.
            if (error == ELOOP || error == ENOTDIR)
                return "refused, its path meets a link or a file in the output folder";
            return std::strerror(error);
        }
        dir = next;
    }
    const std::string& leaf = parts.back();
    struct stat st;
    // Nothing there, or a regular file, is fine: the rename creates or replaces it. The look must
    // not follow links either, or a link to a file would pass for a file.
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        ::close(dir);
        return S_ISLNK(st.st_mode) ? "refused, it is a link in the output folder"
                                   : "refused, something other than a file has that name";
    }
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // For leaf a.bin in process 812 the first try is ".a.bin.zpk812-0". It sits in the same
        // folder so that the rename stays within one file system and replaces the old file in a
        // single step.
        temporary = "." + leaf + ".zpk" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // O_EXCL refuses a name already taken, and only that is worth another number; other errors
        // would come back each time.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error = errno;
        ::close(dir);
        return std::string("cannot create the file: ") + std::strerror(error);
    }
    // The data is forced to disk before the rename; in the other order a crash could leave the
    // final name on an incomplete file.
    const bool written = write_all(fd, data, size) && ::fsync(fd) == 0;
    // Closed even when writing failed, so the descriptor is not leaked; a failed close also
    // prevents the rename.
    const bool closed = ::close(fd) == 0;
    const bool renamed = written && closed && ::renameat(dir, temporary.c_str(), dir, leaf.c_str()) == 0;
    // Kept before the clean-up calls below, which may overwrite it.
    const int error = errno;
    if (renamed)
        ::fsync(dir); // the new name lasts
    else
        ::unlinkat(dir, temporary.c_str(), 0);
    ::close(dir);
    return renamed ? std::string() : std::string("cannot write the file: ") + std::strerror(error);
}

// One entry that fails does not stop the others: the loop notes it in status, goes on and returns
// 1 at the end. Only an archive or output folder that cannot be opened ends the work early.
int do_extract(const s_options& o) {
    if (o.args.size() < 3) return usage_error("extract needs an archive and a folder");
    packager_handle h;
    if (!open_archive(o, o.args[1], PACKAGER_MODE_ARCHIVE, h)) return 1;
    std::vector<int32_t> wanted;
    int status = 0;
    if (o.args.size() == 3) {
        for (uint32_t i = 0; i < h.count; ++i)
            wanted.push_back(int32_t(i));
    } else {
        for (size_t i = 3; i < o.args.size(); ++i) {
            // A negative index means that the archive has no such name. It is reported, and the
            // names that were found are still extracted.
            const int32_t index = packager_find(&h, o.args[i].c_str());
            if (index < 0)
                status = fail(printable(o.args[i]), PACKAGER_FILE_NOT_FOUND);
            else
                wanted.push_back(index);
        }
    }
    // The output folder itself is the caller's choice and may be reached through a link; nothing under
    // it is.
    const fs::path folder = o.args[2];
    std::error_code ec;
    // The result is not tested here because the open that follows fails, and reports why, if the
    // folder is not there.
    fs::create_directories(folder, ec);
    const int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::fprintf(stderr, "zpk: %s: %s\n", folder.c_str(), std::strerror(errno));
        packager_close(&h);
        return 1;
    }
    for (int32_t index : wanted) {
        const std::string name = h.entries[index].name;
        // Must come before write_under, which does not filter ".." itself.
        if (!safe_entry_path(name)) {
            std::fprintf(stderr, "zpk: %s: refused, the name would leave the output folder\n",
                         printable(name).c_str());
            status = 1;
            continue;
        }
        packager_memory m;
        const int32_t r = packager_get_to_memory(&h, index, &m);
        if (r != PACKAGER_SUCCESS) {
            status = fail(printable(name), r);
            continue;
        }
        const std::string why = write_under(root, name, static_cast<const char*>(m.data), m.size);
        // The unpacked data belongs to this loop and is released whether or not writing worked;
        // `why` holds its own text, so it can still be printed afterwards.
        packager_free_in_memory(&m);
        if (!why.empty()) {
            std::fprintf(stderr, "zpk: %s: %s\n", printable(name).c_str(), why.c_str());
            status = 1;
        }
    }
    ::close(root);
    packager_close(&h);
    return status;
}

// One key serves both files: the package is opened with it and the archive is merged with it.
int do_merge(const s_options& o) {
    if (o.args.size() != 3) return usage_error("merge needs a package and an archive");
    packager_handle package;
    if (!open_archive(o, o.args[1], PACKAGER_MODE_PACKAGE, package)) return 1;
    const int32_t r = packager_merge_pack(&package, o.args[2].c_str(), o.key, 0);
    // Read before the handle is closed, for the message below.
    const uint32_t count = package.count;
    packager_close(&package);
    if (r != PACKAGER_SUCCESS) return fail(o.args[2], r);
    std::printf("%u entries merged into %s\n", count, o.args[2].c_str());
    return 0;
}

int do_repack(const s_options& o) {
    if (o.args.size() != 2 && o.args.size() != 3) return usage_error("repack needs an archive");
    // Null when no temporary path is given on the command line.
    const char* temporary = o.args.size() == 3 ? o.args[2].c_str() : nullptr;
    const int32_t r = packager_repack(o.args[1].c_str(), temporary, o.key, nullptr, nullptr);
    if (r != PACKAGER_SUCCESS) return fail(o.args[1], r);
    return 0;
}

// Unpacks each entry in memory and writes nothing to disk. It goes on after a failure, so one run
// names all the damaged entries and the closing line can give their number.
int do_verify(const s_options& o) {
    if (o.args.size() != 2) return usage_error("verify needs exactly one archive");
    packager_handle h;
    if (!open_archive(o, o.args[1], PACKAGER_MODE_ARCHIVE, h)) return 1;
    uint32_t bad = 0;
    for (uint32_t i = 0; i < h.count; ++i) {
        packager_memory m;
        const int32_t r = packager_get_to_memory(&h, int32_t(i), &m);
        if (r != PACKAGER_SUCCESS) {
            fail(o.args[1] + ": " + printable(h.entries[i].name), r);
            ++bad;
        }
        packager_free_in_memory(&m);
    }
    const uint32_t count = h.count;
    packager_close(&h);
    if (bad) {
        std::fprintf(stderr, "zpk: %s: %u of %u entries damaged\n", o.args[1].c_str(), bad, count);
        return 1;
    }
    std::printf("%s: %u entries OK\n", o.args[1].c_str(), count);
    return 0;
}

} // namespace

// Options and arguments are sorted in one pass and the verb runs after it, so --key and --level
// work before or after the verb.
int main(int argc, char** argv) {
    s_options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long long value;
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--key") {
            // The increment steps onto the option's value, and the bounds test comes before
            // argv[i] is parsed. The range check makes the narrowing casts below exact.
            if (++i >= argc || !parse_number(argv[i], 0, UINT32_MAX, value))
                return usage_error("--key needs a 32-bit number");
            o.key = uint32_t(value);
        } else if (a == "--level") {
            if (++i >= argc || !parse_number(argv[i], -7, 22, value))
                return usage_error("--level needs a number from -7 to 22");
            o.level = int32_t(value);
        } else if (a.size() > 1 && a[0] == '-' && o.args.empty()) {
            // Only refused before the verb. Once args holds something, an unknown word starting
            // with '-' is taken as an argument, so an entry named "-x" can be extracted; a lone
            // "-" is an argument anywhere.
            return usage_error(("unknown option " + a).c_str());
        } else {
            o.args.push_back(a);
        }
    }
    if (o.args.empty()) return usage_error("no verb given");
    const std::string& verb = o.args[0];
    if (verb == "create") return do_create(o);
    if (verb == "list") return do_list(o);
    if (verb == "extract") return do_extract(o);
    if (verb == "merge") return do_merge(o);
    if (verb == "repack") return do_repack(o);
    if (verb == "verify") return do_verify(o);
    return usage_error(("unknown verb " + verb).c_str());
}
