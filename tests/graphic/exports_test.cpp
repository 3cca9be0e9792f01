// The shared library DLL/libGraphic.so exports exactly the 42 graphic_* functions: read from
// its dynamic symbol table, and each one resolvable by name at run time.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the shared library's exports in two independent ways. The first test parses the library
// file itself, walking from the ELF header through the section headers to the dynamic symbol
// table, and compares the names found with this list as whole sets, so a missing name and an extra
// one both fail. The second loads the library and looks up every listed name. Both take the
// library's location from the GRAPHIC_LIBRARY_PATH macro, which the build has to define.
const std::set<std::string> kExports = {
    "graphic_device_create",
    "graphic_init",
    "graphic_device_testcooplevel",
    "graphic_device_reset",
    "graphic_device_clear",
    "graphic_device_begin",
    "graphic_device_end",
    "graphic_device_render",
    "graphic_set_vertex2D",
    "graphic_set_vertex3D",
    "graphic_getvram",
    "graphic_shutdown",
    "graphic_device_free",
    "graphic_textures_create",
    "graphic_textures_init",
    "graphic_textures_load_texture",
    "graphic_textures_change_texture",
    "graphic_textures_unload_texture",
    "graphic_textures_create_texture",
    "graphic_textures_update_texture",
    "graphic_textures_shutdown",
    "graphic_textures_free",
    "graphic_renderer2D_create",
    "graphic_renderer2D_init",
    "graphic_renderer2D_construct",
    "graphic_renderer2D_validate",
    "graphic_renderer2D_invalidate",
    "graphic_renderer2D_add_font",
    "graphic_renderer2D_set_textcolor",
    "graphic_renderer2D_text_attach",
    "graphic_renderer2D_text_update",
    "graphic_renderer2D_text_remove",
    "graphic_renderer2D_render_begin",
    "graphic_renderer2D_push_sprite",
    "graphic_renderer2D_push_text",
    "graphic_renderer2D_render_end",
    "graphic_renderer2D_get_textwidth",
    "graphic_renderer2D_get_textheight",
    "graphic_renderer2D_get_pushsprcount",
    "graphic_renderer2D_get_pushtxtcount",
    "graphic_renderer2D_shutdown",
    "graphic_renderer2D_free",
};

// Symbols the linker itself defines in every shared object.
const std::set<std::string> kLinkerSymbols = {"__bss_start", "_edata", "_end", "_init", "_fini"};

// Names of the defined global symbols in the .dynsym section of a 64-bit ELF file.
std::set<std::string> defined_dynamic_symbols(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    // A file that could not be opened reads as empty and ends here. The empty set then differs
    // from the expected one, so a wrong path fails the comparison instead of passing unnoticed.
    if (file.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr eh;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
    // Headers are copied out with memcpy because the char buffer gives no alignment guarantee for
    // the ELF structs. The stride is the entry size stated by the file.
    auto section = [&](size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, file.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
        return sh;
    };
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sh = section(i);
        if (sh.sh_type != SHT_DYNSYM) continue;
        // For a dynamic symbol table, sh_link is the index of the string table that its st_name
        // offsets refer to.
        const Elf64_Shdr strings = section(sh.sh_link);
        for (size_t k = 0; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + sh.sh_offset + k * sizeof sym, sizeof sym);
            const unsigned bind = ELF64_ST_BIND(sym.st_info);
            // Undefined entries are imports from other libraries. Weak symbols are kept along with
            // global ones, so an inline function that leaks out of the library also fails the
            // test.
            if (sym.st_shndx == SHN_UNDEF || bind == STB_LOCAL) continue;
            names.insert(std::string(file.data() + strings.sh_offset + sym.st_name));
        }
    }
    return names;
}

TEST(GraphicExports, ExactlyTheFortyTwoFunctions) {
    std::set<std::string> names = defined_dynamic_symbols(GRAPHIC_LIBRARY_PATH);
    // Erasing a name that is absent does nothing, so a linker that leaves some of these out of the
    // table is accepted too.
    for (const std::string& s : kLinkerSymbols)
        names.erase(s);
    // A set drops duplicates silently, so a name listed twice in place of another shows up here as
    // a count below 42.
    ASSERT_EQ(kExports.size(), 42u);
    EXPECT_EQ(names, kExports);
}

TEST(GraphicExports, EachResolvesByName) {
    // RTLD_NOW resolves the library's own undefined functions at load time, so a missing
    // dependency fails on the next line rather than at a later call.
    void* lib = dlopen(GRAPHIC_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const std::string& name : kExports)
        EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
    // The three free names are one routine.
    EXPECT_EQ(dlsym(lib, "graphic_textures_free"), dlsym(lib, "graphic_device_free"));
    // Two null results would compare equal as well; the loop above is what rules that out.
    EXPECT_EQ(dlsym(lib, "graphic_renderer2D_free"), dlsym(lib, "graphic_device_free"));
    dlclose(lib);
}

} // namespace
