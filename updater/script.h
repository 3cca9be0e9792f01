// Script: one line of a patch's Actions.txt cut into its action, the entry it names in the patch and
// the game path it acts on. Pure text work, no file is touched: the installation (update.cpp) checks
// the path and carries the action out; the fuzz target feeds it hostile lines.
#pragma once

#include <string>
#include <string_view>

enum e_update_action_kind {
    UPDATE_ACTION_REP, // extract the entry to the target, replacing any file there
    UPDATE_ACTION_ADD, // merge the entry (a package) into the target archive, or extract it when missing
    UPDATE_ACTION_DEL, // delete the target
};

struct s_update_action {
    e_update_action_kind kind = UPDATE_ACTION_REP;
    std::string entry;  // entry name in the patch (REP and ADD; empty for DEL)
    std::string target; // game path, relative to the updater's folder, not yet checked
};

// Cuts `line` (without its CR LF) into the action word and its fields: blanks around the line and
// around each TAB-separated field are dropped. False, and `out` unspecified, for a line to skip: an
// unknown action word, fewer than two fields, or REP and ADD without both entry and target. Fields
// past those the action needs are ignored.
bool update_parse_script_line(std::string_view line, s_update_action& out);
