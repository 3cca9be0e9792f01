// Chat logs: the files a chat pane is saved to in Logs/ beside the client: the file name built from the
// chat box's name (which the server may choose) so that it always names a plain new file inside Logs/,
// the boxed header, and the automatic log that is written line by line as the pane receives them, so
// that a crash never loses a line already shown. Used by the chat box (dialogs_menus.cpp).
#pragma once

#include <string>

// The name as a file-name piece: ASCII letters, digits, '_' and '-' kept, accented letters turned into
// their plain letter, anything else '_'; at most 64 characters, "Chat" when nothing is left.
std::string chatlog_safe_name(const std::string& name);
// "Logs/<name>_<yyyy-mm-dd>_<hh-mm-ss>.txt", relative to the client's folder.
std::string chatlog_file_name(const std::string& name, const std::string& date, const std::string& time);
// The header box (seven lines of 45 characters and a blank line, each ending with CR LF) for a date
// "dd.mm.yyyy", a time "hh:mm" and the player's character.
std::string chatlog_header(const std::string& date, const std::string& time, const std::string& character);
// The Logs/ folder beside the client ending with '/', created (owner only) when missing.
std::string chatlog_folder();
// Writes a whole log to its file through a temporary file renamed over it; false when nothing could be
// written.
bool chatlog_write_whole(const std::string& relative_name, const std::string& text);

// An automatic log: a new file opened when the pane's first line arrives, one write per line after.
struct s_chatlog_file {
    int fd = -1;
    bool failed = false;       // the file could not be opened: not tried again for this pane
    std::string relative_name; // "Logs/..."
};
// Creates the file (never following a link, never replacing a file) and writes the header; false on
// failure.
bool chatlog_open(s_chatlog_file& f, const std::string& box_name, const std::string& character);
// Appends one chat line and its CR LF in one write.
bool chatlog_append(s_chatlog_file& f, const std::string& line);
void chatlog_close(s_chatlog_file& f);
