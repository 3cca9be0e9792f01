// Progress display (see progress.h).
#include "progress.h"

#include "common/base/utils.h"

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cmath>

int progress_round(double x) {
    // nearbyint follows the rounding mode, which is to-nearest-even unless someone changed it.
    const int mode = std::fegetround();
    // Has to come before nearbyint: 220.5 then gives 220 and 221.5 gives 222. The caller's mode is
    // put back afterwards, since it affects floating-point work elsewhere in the thread.
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(mode);
    return int(r);
}

std::string progress_stage_text(int code, int item, int count) {
    // A count of 0 also gets the singular text, though progress_apply drops such reports before
    // asking for one.
    const bool one = count <= 1;
    const std::vector<std::string> args{std::to_string(item), std::to_string(count)};
    switch (code) {
    case UPDATE_DOWNLOAD_START:
        return one ? "T\xE9l\xE9"
                     "chargement de la mise \xE0 jour ..."
                   : utils_format("T\xE9l\xE9"
                                  "chargement des mises \xE0 jour (%s/%s) ...",
                                  args);
    case UPDATE_INSTALL_START:
        return one ? "Installation de la mise \xE0 jour ..."
                   : utils_format("Installation des mises \xE0 jour (%s/%s) ...", args);
    case UPDATE_REPACK_START:
        return one ? "R\xE9organisation des donn\xE9"
                     "es ..."
                   : utils_format("R\xE9organisation des donn\xE9"
                                  "es (%s/%s) ...",
                                  args);
    default:
        return {};
    }
}

// A start report resets the record for a new item and the data reports then advance it. Whenever
// the result is false, the record is left untouched.
bool progress_apply(s_progress_display& display, const s_update_report& report) {
    switch (report.code) {
    case UPDATE_DOWNLOAD_START:
    case UPDATE_INSTALL_START:
    case UPDATE_REPACK_START:
        // Downloads outside the numbered patches (launch data, list, banner) have no text of their own.
        if (report.count == 0) return false;
        display.info = progress_stage_text(report.code, report.item, report.count);
        display.percent.clear();
        display.bar_width = 0;
        // No real whole part is -1, so the first data report is shown even at 0 bytes.
        display.last_whole = -1;
        return true;
    case UPDATE_DOWNLOAD_DATA:
    case UPDATE_INSTALL_LINES:
    case UPDATE_REPACK_ITEMS: {
        // Nothing to show a fraction of when the size is unknown (a server that announces no length).
        if (report.count == 0 || report.total <= 0) return false;
        // The cap keeps the bar within its width when done exceeds total; the counter text still
        // prints the raw done.
        const double f = std::min(1.0, double(report.done) / double(report.total));
        const int whole = int(std::floor(PROGRESS_BAR_WIDTH * f));
        // Repaints only when the bar gains a whole pixel. With total 1000, done 500 gives 220.5,
        // so whole is 220 and the text "500/1000 - 50%"; 501 gives 220.9 and is skipped; 502 gives
        // 221.4 and is shown.
        if (whole == display.last_whole) return false;
        display.last_whole = whole;
        display.bar_width = progress_round(PROGRESS_BAR_WIDTH * f);
        char text[96];
        std::snprintf(text, sizeof text, "%lld/%lld - %d%%", static_cast<long long>(report.done),
                      static_cast<long long>(report.total), progress_round(100 * f));
        display.percent = text;
        return true;
    }
    default:
        return false;
    }
}
