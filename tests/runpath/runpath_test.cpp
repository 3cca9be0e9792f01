// runpath_test.cpp: the library search paths (RUNPATH, RPATH) of every program and shared library of
// the build folder. An empty entry, or a relative one, is searched from the current folder, so a
// library lying where a program is started would be loaded into it; the game folder and the tools
// carry only $ORIGIN-relative paths, so that the folder can move and still finds its own DLL/.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The RUNPATH and RPATH entries of an ELF program or shared library; false when the file is not one.
bool elf_search_paths(const fs::path& path, std::vector<std::string>& entries) {
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        (header.e_type != ET_EXEC && header.e_type != ET_DYN) || header.e_shentsize != sizeof(Elf64_Shdr))
        return false;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    in.seekg(std::streamoff(header.e_shoff));
    if (!in.read(reinterpret_cast<char*>(sections.data()),
                 std::streamsize(sections.size() * sizeof(Elf64_Shdr))))
        return false;
    entries.clear();
    for (const Elf64_Shdr& dynamic : sections) {
        if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[dynamic.sh_link];
        std::vector<Elf64_Dyn> tags(dynamic.sh_size / sizeof(Elf64_Dyn));
        std::string text(strings.sh_size, '\0');
        in.seekg(std::streamoff(dynamic.sh_offset));
        in.read(reinterpret_cast<char*>(tags.data()), std::streamsize(tags.size() * sizeof(Elf64_Dyn)));
        in.seekg(std::streamoff(strings.sh_offset));
        in.read(text.data(), std::streamsize(text.size()));
        if (!in) return false;
        for (const Elf64_Dyn& tag : tags) {
            if ((tag.d_tag != DT_RUNPATH && tag.d_tag != DT_RPATH) || tag.d_un.d_val >= text.size()) continue;
            const std::string list = text.c_str() + tag.d_un.d_val;
            // Split on ':' keeping empty entries ("a::b", "a:", ":a" each hold one).
            size_t start = 0;
            for (size_t colon; (colon = list.find(':', start)) != std::string::npos; start = colon + 1)
                entries.push_back(list.substr(start, colon - start));
            entries.push_back(list.substr(start));
        }
    }
    return true;
}

} // namespace

TEST(Runpath, NoBuiltFileSearchesTheCurrentFolder) {
    const fs::path build = VLM_BUILD_DIR;
    std::map<std::string, std::vector<std::string>> found; // path relative to the build folder -> entries
    std::error_code ec;
    for (fs::recursive_directory_iterator it(build, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::vector<std::string> entries;
        if (it->is_regular_file(ec) && !it->is_symlink(ec) && elf_search_paths(it->path(), entries))
            found[fs::relative(it->path(), build).generic_string()] = entries;
    }
    ASSERT_FALSE(ec) << ec.message();

    // What the game folder and the tools must find their libraries with.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"game/VLMClient", {"$ORIGIN/DLL"}},      {"game/VLMUpdater", {"$ORIGIN/DLL"}},
        {"game/DLL/libpackager.so", {"$ORIGIN"}}, {"game/DLL/libGraphic.so", {"$ORIGIN"}},
        {"game/DLL/libsocket.so", {"$ORIGIN"}},   {"bin/zpk", {"$ORIGIN/../game/DLL"}},
    };
    for (const auto& [name, entries] : expected) {
        ASSERT_TRUE(found.count(name)) << name << " was not built";
        EXPECT_EQ(found[name], entries) << name;
    }

    for (const auto& [name, entries] : found) {
        const bool shipped = name.rfind("game/", 0) == 0 || name.rfind("bin/", 0) == 0;
        for (const std::string& entry : entries) {
            EXPECT_FALSE(entry.empty()) << name << ": an empty entry searches the current folder";
            if (shipped)
                EXPECT_EQ(entry.rfind("$ORIGIN", 0), 0u) << name << ": " << entry;
            else
                EXPECT_TRUE(entry.rfind("$ORIGIN", 0) == 0 || entry[0] == '/') << name << ": " << entry;
        }
    }
}
