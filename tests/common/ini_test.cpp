// INI reader of common/base/ini: the line forms as a table, and reading a file.
#include "common/base/ini.h"

#include "test_dir.h"

#include <gtest/gtest.h>

namespace {

// One line as "number [section] key=value", or "number [section] BAD".
std::string ini_show(const s_ini_line& line) {
    std::string out = std::to_string(line.number) + " [" + line.section + "] ";
    return out + (line.kind == INI_LINE_BAD ? "BAD" : line.key + "=" + line.value);
}

std::vector<std::string> ini_show_all(const std::vector<s_ini_line>& lines) {
    std::vector<std::string> out;
    for (const s_ini_line& line : lines)
        out.push_back(ini_show(line));
    return out;
}

} // namespace

TEST(Ini, LineForms) {
    struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a=1", {"1 [] a=1"}},
        {"; comment\n# comment\n\n \t \n[ Sec ]\n  Key  =  v a l  \r\n", {"6 [Sec] Key=v a l"}},
        {"\xEF\xBB\xBF[s]\nk=v", {"2 [s] k=v"}},                        // byte order mark skipped
        {"k=v\n\xEF\xBB\xBFx=y", {"1 [] k=v", "2 [] \xEF\xBB\xBFx=y"}}, // only before the first line
        {"\r\n\r\nk=v\r\n\r\n", {"3 [] k=v"}},
        {"[s]\r\nk=\r\n", {"2 [s] k="}},
        {"k=http://a/b=c;d#e", {"1 [] k=http://a/b=c;d#e"}}, // first '=' only, no comment after
        {"no equals\n=value\n[broken\n[x]=1\nk=v",
         {"1 [] BAD", "2 [] BAD", "3 [] BAD", "4 [] BAD", "5 [] k=v"}},
        {"[a]\nb\n[]\nk=v", {"2 [a] BAD", "4 [] k=v"}},
        {"[a=b]\nk=v\nk=w", {"2 [a=b] k=v", "3 [a=b] k=w"}}, // both kept, in order
        {"k=\x01v\x7F\x80\x01", {"1 [] k=v\x7F\x80"}},
        {std::string("\0k=v\0", 5), {"1 [] k=v"}}, // bytes 0 to 32 are blanks
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini_show_all(ini_parse(c.text)), c.lines) << '"' << c.text << '"';
}

TEST(Ini, LoadReadsRegularFilesUpToTheLimit) {
    s_test_dir dir;
    std::vector<s_ini_line> lines{{INI_LINE_BAD, 1, "", "", ""}};
    EXPECT_FALSE(ini_load(dir.file("missing.ini"), lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(ini_load(dir.path, lines)); // a folder
    test_write(dir.file("big.ini"), "[s]\na=1\n" + std::string(INI_MAX_FILE, ';') + "\nb=2\n");
    ASSERT_TRUE(ini_load(dir.file("big.ini"), lines));
    EXPECT_EQ(ini_show_all(lines), std::vector<std::string>{"2 [s] a=1"});
}
