// One update pass as the updater's main window runs it (patch list, downloads, installation, repack,
// version), with no window: the process the kill test starts and kills.
// Usage: update_pass_child GAME_DIR SERVER PUBLIC_KEY_HEX. Exit 0 when every listed patch installed.
#include "packager.h"
#include "update.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s GAME_DIR SERVER PUBLIC_KEY_HEX\n", argv[0]);
        return 2;
    }
    update_open({argv[1], argv[2], argv[3], PACKAGER_DEFAULT_KEY, s_update_limits{}});
    update_fetch_patchs("/update/patchs.txt");
    bool installed = true;
    if (update_needed()) {
        update_download_patchs(nullptr);
        installed = update_install_patchs(nullptr);
        if (update_merges_done()) update_repack(nullptr);
        update_store_version();
    }
    update_close();
    return installed ? 0 : 1;
}
