// Chat logs: file names that stay inside Logs/, the header box, whole saves through a temporary file
// and automatic logs written line by line. Called by the chat box.
#include "client/ui/chatlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/base/temp_file.h"
#include "common/base/utils.h"

namespace {

constexpr size_t NAME_MAX_LENGTH = 64;
// Windows-1252 0xC0-0xFF as plain letters; '_' where there is none.
constexpr char PLAIN_LETTERS[65] = "AAAAAAACEEEEIIIIDNOOOOO_OUUUUYTs"
                                   "aaaaaaaceeeeiiiidnooooo_ouuuuyty";

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

std::string chatlog_safe_name(const std::string& name) {
    std::string out;
    for (char ch : name) {
        if (out.size() >= NAME_MAX_LENGTH) break;
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '-')
            out += char(c);
        else if (c >= 0xC0)
            out += PLAIN_LETTERS[c - 0xC0];
        else
            out += '_';
    }
    return out.empty() ? std::string("Chat") : out;
}

std::string chatlog_file_name(const std::string& name, const std::string& date, const std::string& time) {
    return "Logs/" + chatlog_safe_name(name) + "_" + date + "_" + time + ".txt";
}

std::string chatlog_header(const std::string& date, const std::string& time, const std::string& character) {
    // Lines of 45 characters; a name too long for its line pushes the border out rather than being cut.
    auto padded = [](std::string line) {
        if (line.size() < 44) line.append(44 - line.size(), ' ');
        return line + "*\r\n";
    };
    const std::string stars(45, '*');
    std::string out = stars + "\r\n";
    out += padded("* Velmora Online - Sauvegarde de chat");
    out += "* ----------------------------------------- *\r\n";
    out += padded("* Date       : " + date);
    out += padded("* Heure      : " + time);
    out += padded("* Personnage : " + character);
    out += stars + "\r\n\r\n";
    return out;
}

std::string chatlog_folder() {
    std::string folder = utils_app_dir() + "Logs";
    if (!utils_dir_exists(folder)) ::mkdir(folder.c_str(), 0700);
    return folder + "/";
}

bool chatlog_write_whole(const std::string& relative_name, const std::string& text) {
    chatlog_folder();
    std::string path = utils_app_dir() + relative_name, temp;
    int fd = temp_file_create(path, temp);
    if (fd < 0) return false;
    if (!temp_file_write(fd, text.data(), text.size())) {
        temp_file_discard(fd, temp);
        return false;
    }
    return temp_file_commit(fd, temp, path);
}

bool chatlog_open(s_chatlog_file& f, const std::string& box_name, const std::string& character) {
    chatlog_close(f);
    chatlog_folder();
    std::string date = utils_date_text(true, '-'), time = utils_time_text('-');
    std::string base = chatlog_file_name(box_name, date, time);
    // Two logs begun in the same second get a number rather than sharing a file.
    for (int attempt = 1; attempt <= 9 && f.fd < 0; attempt++) {
        std::string name =
            attempt == 1 ? base : base.substr(0, base.size() - 4) + "_" + std::to_string(attempt) + ".txt";
        std::string path = utils_app_dir() + name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            f.fd = fd;
            f.relative_name = name;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (f.fd < 0) {
        f.failed = true;
        return false;
    }
    std::string header =
        chatlog_header(utils_date_text(false, '.'), utils_time_text(':').substr(0, 5), character);
    if (!write_all(f.fd, header)) {
        chatlog_close(f);
        f.failed = true;
        return false;
    }
    return true;
}

bool chatlog_append(s_chatlog_file& f, const std::string& line) {
    if (f.fd < 0) return false;
    return write_all(f.fd, line + "\r\n");
}

void chatlog_close(s_chatlog_file& f) {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
}
