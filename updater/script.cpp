// Script: cutting an Actions.txt line into action, entry and target (see script.h).
#include "script.h"

#include "common/base/utils.h"

#include <vector>

bool update_parse_script_line(std::string_view line, s_update_action& out) {
    std::vector<std::string> fields;
    const std::string trimmed = utils_trim(line);
    size_t start = 0;
    // The <= lets an empty line still yield one field, so fields[0] exists. For "DEL", TAB,
    // "x.dat" (9 characters) start goes 0, 4, 10 and the loop ends with two fields.
    while (start <= trimmed.size()) {
        size_t end = trimmed.find('\t', start);
        if (end == std::string::npos) end = trimmed.size();
        fields.push_back(utils_trim(std::string_view(trimmed).substr(start, end - start)));
        start = end + 1;
    }
    if (fields.size() < 2) return false;
    // A reference into fields, still valid below because only fields[1] and fields[2] are moved
    // from.
    const std::string& action = fields[0];
    if (action == "REP" || action == "ADD") {
        if (fields.size() < 3) return false;
        out.kind = action == "REP" ? UPDATE_ACTION_REP : UPDATE_ACTION_ADD;
        out.entry = std::move(fields[1]);
        out.target = std::move(fields[2]);
        return true;
    }
    if (action == "DEL") {
        out.kind = UPDATE_ACTION_DEL;
        // The caller may reuse out, so an entry left by an earlier REP or ADD is cleared.
        out.entry.clear();
        out.target = std::move(fields[1]);
        return true;
    }
    return false;
}
