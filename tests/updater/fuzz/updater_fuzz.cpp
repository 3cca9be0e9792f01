// updater_fuzz.cpp: libFuzzer target for the texts the update server and a patch hand the updater:
// the launch data (update_parse_webdata), the patch list (update_parse_patchs) and the lines of a
// patch's Actions.txt (update_parse_script_line, then update_path_safe on the path it names). The
// input's first byte picks the parser (0 launch data, 1 patch list, 2 script; the byte modulo 3), the
// rest is the text. Besides what the sanitizers catch, each parser's promises are checked on every
// result: bounded fields, a sorted list without repeats, script fields without TAB or outer blanks,
// and no accepted path that is absolute or climbs out of the game folder.
// Seeds (seeds/): launch data as the reference server writes it, patch lists, scripts as vlm_patch
// writes them, and a few broken forms of each.
#include "script.h"
#include "update.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool outer_blank(std::string_view s) {
    return !s.empty() && (uint8_t(s.front()) <= 32 || uint8_t(s.back()) <= 32);
}

void fuzz_webdata(std::string_view text) {
    s_userinterface_webdata w;
    if (!update_parse_webdata(text, w)) return;
    // One line per field: no field holds a line break, contents have "|" turned into CR LF only.
    for (const std::string* f : {&w.patchs_url, &w.event_url, &w.event_link, &w.news1_link, &w.news1_title,
                                 &w.news1_date, &w.news2_link, &w.news2_title, &w.news2_date})
        check(f->size() <= size_t(UPDATE_FIELD_MAX) && f->find('\n') == std::string::npos);
    for (const std::string* f : {&w.news1_content, &w.news2_content}) {
        check(f->size() <= 2 * size_t(UPDATE_FIELD_MAX) && f->find('|') == std::string::npos);
        for (size_t i = f->find('\n'); i != std::string::npos; i = f->find('\n', i + 1))
            check(i > 0 && (*f)[i - 1] == '\r');
    }
}

void fuzz_patchs(std::string_view text) {
    const std::vector<s_patch> patchs = update_parse_patchs(text);
    for (size_t i = 0; i < patchs.size(); ++i) {
        const s_patch& p = patchs[i];
        check(i == 0 || patchs[i - 1].number < p.number);
        check(!p.url.empty() && p.url.size() <= size_t(UPDATE_FIELD_MAX));
        check(p.url.find('\n') == std::string::npos && !outer_blank(p.url));
        check(p.file == std::to_string(p.number) + ".zpk");
    }
}

// Whether `path` could reach outside the game folder: absolute, a drive, or a ".." step.
bool path_escapes(std::string_view path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return true;
    if (path.size() >= 2 && path[1] == ':') return true;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find_first_of("/\\", start);
        if (path.substr(start, end == std::string_view::npos ? end : end - start) == "..") return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

void fuzz_script(std::string_view text) {
    // The installation cuts the script at LF and drops each line's CR.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;

        s_update_action action;
        if (!update_parse_script_line(line, action)) continue;
        for (const std::string* f : {&action.entry, &action.target})
            check(f->find('\t') == std::string::npos && !outer_blank(*f));
        check(action.kind != UPDATE_ACTION_DEL || action.entry.empty());
        if (update_path_safe(action.target))
            check(!path_escapes(action.target) && action.target.find('\0') == std::string::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        fuzz_webdata(text);
        break;
    case 1:
        fuzz_patchs(text);
        break;
    default:
        fuzz_script(text);
        break;
    }
    return 0;
}
