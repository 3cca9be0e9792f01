// Ini: the one reader of the programs' INI files: Velmora.ini (common/base/settings) and the reference
// server's VLMServer.ini (server/config). It cuts the text into entries; what a name means, and whether a
// bad line is an error, is the caller's (the settings skip bad lines, the server refuses the file).
//
// Format: "[section]" lines, "key=value" lines, whole-line comments starting with ';' or '#', blank
// lines. Lines end with "\n" or "\r\n". Blanks (bytes 0 to 32) around names and values are dropped; the
// value is everything after the first '=' ("a=b=c": key "a", value "b=c"), with no quoting and no comment
// after it. A UTF-8 byte order mark before the first line is skipped. Names keep their case as written:
// callers compare them ignoring ASCII case (utils_lower).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Files are read up to this size (no INI file of the game comes near it).
constexpr uint32_t INI_MAX_FILE = 1u << 20;

enum e_ini_line : uint8_t {
    INI_LINE_ENTRY, // key=value
    INI_LINE_BAD,   // none of the forms: no '=', nothing before the '=', or '[' without the closing ']'
};

// One meaningful line of an INI text (blank lines, comments and section headers give none).
struct s_ini_line {
    e_ini_line kind;
    int32_t number;      // line number, 1 for the first line of the text
    std::string section; // the last section header above the line ("" before the first)
    std::string key;     // INI_LINE_ENTRY: the name before the '=', never empty
    std::string value;   // INI_LINE_ENTRY: what follows the '=', possibly empty
};

// The entries and the bad lines of `text`, in the order of the text.
std::vector<s_ini_line> ini_parse(std::string_view text);
// ini_parse of the first INI_MAX_FILE bytes of the file at `path`; false (and no lines) when it is not a
// readable regular file.
bool ini_load(const std::string& path, std::vector<s_ini_line>& lines);
