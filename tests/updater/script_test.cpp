// Cutting Actions.txt lines: which lines are carried out, and the action, entry and target they give.
#include "script.h"

#include <gtest/gtest.h>

namespace {

struct s_script_case {
    const char* line;
    bool accepted;
    e_update_action_kind kind;
    const char* entry;
    const char* target;
};

TEST(UpdateScript, LinesCutIntoActionEntryAndTarget) {
    const s_script_case cases[] = {
        {"REP\tData/bgm01.mp3\tBGM/01.mp3", true, UPDATE_ACTION_REP, "Data/bgm01.mp3", "BGM/01.mp3"},
        {"ADD\tdata_add.zpk\tData.zpk", true, UPDATE_ACTION_ADD, "data_add.zpk", "Data.zpk"},
        {"DEL\tOld/file.txt", true, UPDATE_ACTION_DEL, "", "Old/file.txt"},
        // Blanks around the line and around each field go; fields past those needed are ignored.
        {"  REP \t e 1 \t t 2 \t extra", true, UPDATE_ACTION_REP, "e 1", "t 2"},
        {"DEL\tgone\tignored", true, UPDATE_ACTION_DEL, "", "gone"},
        // TABs at either end are blanks of the line, not empty fields.
        {"\tDEL\tx", true, UPDATE_ACTION_DEL, "", "x"},
        {"DEL\t", false, UPDATE_ACTION_DEL, "", ""},
        // An empty field inside is kept: the installation then finds no entry "" and skips the line.
        {"ADD\t\tData.zpk", true, UPDATE_ACTION_ADD, "", "Data.zpk"},
        // Skipped: too few fields, unknown or lower-case words, blank lines.
        {"REP\tonly-entry", false, UPDATE_ACTION_REP, "", ""},
        {"DEL", false, UPDATE_ACTION_DEL, "", ""},
        {"rep\ta\tb", false, UPDATE_ACTION_REP, "", ""},
        {"MOVE\ta\tb", false, UPDATE_ACTION_REP, "", ""},
        {"REP a b", false, UPDATE_ACTION_REP, "", ""},
        {"", false, UPDATE_ACTION_REP, "", ""},
    };
    for (const s_script_case& c : cases) {
        s_update_action action;
        ASSERT_EQ(update_parse_script_line(c.line, action), c.accepted) << c.line;
        if (!c.accepted) continue;
        EXPECT_EQ(action.kind, c.kind) << c.line;
        EXPECT_EQ(action.entry, c.entry) << c.line;
        EXPECT_EQ(action.target, c.target) << c.line;
    }
}

} // namespace
