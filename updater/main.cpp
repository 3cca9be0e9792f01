// VLMUpdater: the program the player starts. One instance at a time ("VLMUPDATER"); brings the game's
// files up to date, shows the news and starts the client.
#include "forms.h"

#include "common/base/error_report.h"
#include "common/base/instance_lock.h"
#include "common/base/options.h"
#include "common/base/settings.h"
#include "common/base/utils.h"

#include <QApplication>

int main(int argc, char** argv) {
    utils_set_command_line(argc, argv);
    // A second start leaves without a word.
    if (utils_lock_instance("VLMUPDATER")) return 0;
    QApplication application(argc, argv);
    QApplication::setApplicationName(frm_text(FRM_CAPTION));
    utils_set_error_hook(frm_error_hook);

    const std::string app_dir = utils_app_dir();
    settings_load(app_dir + "Velmora.ini");
    options_path = app_dir + "Options.vlm";
    s_frm_main_config config;
    config.update = {app_dir, settings_update_server(), settings_patch_public_key(), settings_archive_key(),
                     s_update_limits{}};
    config.web_site = settings_web_site();
    config.launch_token = settings_launch_token();

    int status = 1;
    {
        TFRM_Main main_form(config);
        if (main_form.loaded()) {
            TFRM_Options options_form(&main_form);
            main_form.set_options_form(&options_form);
            main_form.show();
            status = application.exec();
        }
    }
    utils_set_error_hook(nullptr);
    utils_unlock_instance();
    return status;
}
