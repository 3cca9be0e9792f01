// Error report: the hook every report goes through, the default report on stderr and the capture for
// tests (see error_report.h).
#include "common/base/error_report.h"

#include "common/base/cp1252.h"

#include <cstdio>

namespace {

// Builds a French error text and routes it to one of three places: the capture list while a
// capture runs, otherwise the installed hook, otherwise stderr. The functions share this one
// state, so an installed hook stays set but is not called during a capture.
struct s_error_report_state {
    utils_error_hook hook = nullptr;
    bool capturing = false;
    std::vector<s_error_report> captured;
};

s_error_report_state error_report;

} // namespace

std::string utils_error_text(std::string_view module, std::string_view report) {
    std::string text = "Une erreur est survenue !\r\n\r\nModule :  ";
    text += module;
    text += "\r\n\r\n";
    text += "Rapport d'erreur :";
    text += "\r\n";
    text += report;
    text += "\r\n\r\n";
    text += "Contactez le support technique pour plus d'informations.";
    return text;
}

void utils_show_error(std::string_view caption, std::string_view module, std::string_view report) {
    std::string title(caption);
    std::string text = utils_error_text(module, report);
    if (error_report.capturing) {
        error_report.captured.push_back({title, text});
        return;
    }
    (error_report.hook ? error_report.hook : utils_error_print)(title, text);
}

void utils_error_print(const std::string& caption, const std::string& text) {
    std::string out = cp1252_to_utf8(caption) + ":\n";
    // Carriage returns are dropped, so "\r\n" prints as "\n"; no multi-byte UTF-8 sequence
    // contains the byte 0x0D.
    for (char c : cp1252_to_utf8(text))
        if (c != '\r') out += c;
    std::fprintf(stderr, "%s\n", out.c_str());
    std::fflush(stderr);
}

void utils_set_error_hook(utils_error_hook hook) {
    // A null hook brings back the default, utils_error_print.
    error_report.hook = hook;
}

void utils_error_capture_begin() {
    // A second begin without an end discards what was captured so far.
    error_report.captured.clear();
    error_report.capturing = true;
}

std::vector<s_error_report> utils_error_capture_end() {
    error_report.capturing = false;
    std::vector<s_error_report> reports;
    // The swap leaves the shared list empty, so another end without a begin returns no reports.
    reports.swap(error_report.captured);
    return reports;
}
