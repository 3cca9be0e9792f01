// Shared pieces of the updater tests: a loopback update server whose files the test sets, a request
// log, a fresh game folder, and signed patches built with the packager and libsodium.
#pragma once

#include "../common/test_dir.h"
#include "packager.h"
#include "update.h"

#include <QBuffer>
#include <QImage>
#include <httplib.h>
#include <map>
#include <mutex>
#include <sodium.h>
#include <thread>

struct s_test_entry {
    std::string name;
    std::string data;
};

inline std::string test_archive(const std::vector<s_test_entry>& entries, const std::string& path) {
    std::vector<const char*> names;
    std::vector<const void*> datas;
    std::vector<uint32_t> sizes;
    for (const auto& e : entries) {
        names.push_back(e.name.c_str());
        datas.push_back(e.data.data());
        sizes.push_back(uint32_t(e.data.size()));
    }
    packager_create(path.c_str(), PACKAGER_DEFAULT_KEY, uint32_t(entries.size()), names.data(), datas.data(),
                    sizes.data(), 1);
    return test_read(path);
}

// Entry names of the archive at `path`, in order; empty when it does not open.
inline std::vector<std::string> test_archive_names(const std::string& path) {
    packager_handle h{};
    std::vector<std::string> names;
    if (packager_open(&h, path.c_str(), PACKAGER_DEFAULT_KEY, PACKAGER_MODE_PACKAGE) != PACKAGER_SUCCESS)
        return names;
    for (uint32_t i = 0; i < h.count; ++i)
        names.push_back(h.entries[i].name);
    packager_close(&h);
    return names;
}

inline std::string test_jpeg(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes.toStdString();
}

// Launch data of 14 lines with the given maintenance flag.
inline std::string test_webdata(int maintenance) {
    return "maintenance=" + std::to_string(maintenance) +
           "\r\npatchs=/update/patchs.txt\r\nevent=/update/event.jpg\r\nevent_link=http://127.0.0.1/event\r\n"
           "news1_link=http://127.0.0.1/n1\r\nnews1_title=Nouvelle "
           "saison\r\nnews1_date=14/12/2026\r\nnews1_icon=2\r\n"
           "news1_content=Le tournoi commence.|Inscrivez-vous vite !\r\nnews2_link=http://127.0.0.1/n2\r\n"
           "news2_title=Maintenance\r\nnews2_date=10/12/2026\r\nnews2_icon=3\r\nnews2_content=Serveurs "
           "mis \xE0 jour.\r\n";
}

struct s_update_fixture {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex lock;
    std::map<std::string, std::string> files; // path -> body
    std::vector<std::string> requests;        // paths asked for, in order
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
    s_test_dir dir;

    s_update_fixture() {
        if (sodium_init() < 0) std::abort();
        crypto_sign_keypair(public_key, secret_key);
        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> guard(lock);
            requests.push_back(req.path);
            const auto it = files.find(req.path);
            if (it == files.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // stop() does nothing before the serving loop has begun: a short test would hang in the join.
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~s_update_fixture() {
        server.stop();
        thread.join();
    }

    std::string app_dir() const { return dir.path + "/"; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::string public_hex() const {
        char hex[65];
        sodium_bin2hex(hex, sizeof hex, public_key, sizeof public_key);
        return hex;
    }
    s_update_config config() const {
        return {app_dir(), base(), public_hex(), PACKAGER_DEFAULT_KEY, s_update_limits{}};
    }
    void set(const std::string& path, const std::string& body) {
        std::lock_guard<std::mutex> guard(lock);
        files[path] = body;
    }
    std::vector<std::string> asked() {
        std::lock_guard<std::mutex> guard(lock);
        return requests;
    }
    // The signature of `bytes` as patch `number`, as vlm_patch makes it.
    std::string sign(int number, const std::string& bytes) const {
        const std::string path = dir.path + "/.sign.tmp";
        test_write(path, bytes);
        uint8_t sig[crypto_sign_BYTES];
        const bool ok = update_sign_file(path, number, secret_key, sig);
        std::remove(path.c_str());
        return ok ? std::string(reinterpret_cast<char*>(sig), sizeof sig) : std::string();
    }
    // Publishes patch `number` (its entries plus Actions.txt) with a good signature, and lists the given
    // numbers in the patch list in that order.
    void publish(int number, std::vector<s_test_entry> entries, const std::string& actions) {
        entries.push_back({"Actions.txt", actions});
        const std::string bytes = test_archive(entries, dir.path + "/.build.zpk");
        std::remove((dir.path + "/.build.zpk").c_str());
        const std::string url = "/update/patchs/" + std::to_string(number) + ".zpk";
        set(url, bytes);
        set(url + ".sig", sign(number, bytes));
    }
    void list(const std::vector<int>& numbers) {
        std::string text;
        for (int n : numbers)
            text += std::to_string(n) + "=/update/patchs/" + std::to_string(n) + ".zpk\r\n";
        set("/update/patchs.txt", text);
    }
    void serve_launch(int maintenance) {
        set("/update/data/data.php", test_webdata(maintenance));
        set("/update/event.jpg", test_jpeg(374, 89, QColor(160, 64, 42)));
    }
};
