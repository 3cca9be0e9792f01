// vlm_keygen: makes the Ed25519 key pair patches are signed with.
//   vlm_keygen SECRET_FILE
// Writes the secret key (128 hex digits, readable by its owner only; an existing file is never
// replaced) and SECRET_FILE.pub (64 hex digits), and prints the public key: it goes into Velmora.ini,
// [updater] patch_public_key=, of every installed game. Keep the secret file off the update server.
#include <cstdio>
#include <fcntl.h>
#include <sodium.h>
#include <string>
#include <unistd.h>

namespace {

bool write_new(const std::string& path, const std::string& text, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

std::string hex(const unsigned char* bytes, size_t size) {
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: vlm_keygen SECRET_FILE\n"
                             "  writes SECRET_FILE (secret key, mode 0600) and SECRET_FILE.pub, prints the\n"
                             "  public key for Velmora.ini [updater] patch_public_key\n");
        return 2;
    }
    if (sodium_init() < 0) return 1;
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(public_key, secret_key);
    const std::string secret_path = argv[1];
    const std::string public_hex = hex(public_key, sizeof public_key);
    std::string secret_hex = hex(secret_key, sizeof secret_key);
    sodium_memzero(secret_key, sizeof secret_key);
    const bool ok = write_new(secret_path, secret_hex + "\n", 0600);
    sodium_memzero(secret_hex.data(), secret_hex.size());
    if (!ok) {
        std::fprintf(stderr, "vlm_keygen: %s: cannot be created (does it exist already?)\n",
                     secret_path.c_str());
        return 1;
    }
    if (!write_new(secret_path + ".pub", public_hex + "\n", 0644))
        std::fprintf(stderr, "vlm_keygen: %s.pub: cannot be created\n", secret_path.c_str());
    std::printf("%s\n", public_hex.c_str());
    return 0;
}
