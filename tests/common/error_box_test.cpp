// Error box of common/utils: exact text, capture, hook, headless default.
#include "common/utils.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

std::vector<s_error_report> hooked;

void record_hook(const std::string& caption, const std::string& text) {
    hooked.push_back({caption, text});
}

} // namespace

TEST(ErrorBox, ExactText) {
    EXPECT_EQ(
        utils_error_text("Moteur sonore", "Impossible de charger le son."),
        "Une erreur est survenue !\r\n\r\nModule :  Moteur sonore\r\n\r\nRapport d'erreur :\r\n"
        "Impossible de charger le son.\r\n\r\nContactez le support technique pour plus d'informations.");
}

TEST(ErrorBox, CaptureRecordsEveryBoxInOrder) {
    utils_error_capture_begin();
    utils_show_error("Velmora Online", "Gestionnaire ZPK", "Impossible d'ouvrir Data.zpk.");
    utils_show_error("Erreur syst\xE8me", "Syst\xE8me d'exploitation", "x");
    std::vector<s_error_report> reports = utils_error_capture_end();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].caption, "Velmora Online");
    EXPECT_EQ(reports[0].text, utils_error_text("Gestionnaire ZPK", "Impossible d'ouvrir Data.zpk."));
    EXPECT_EQ(reports[1].caption, "Erreur syst\xE8me");
    EXPECT_EQ(reports[1].text, utils_error_text("Syst\xE8me d'exploitation", "x"));
    EXPECT_TRUE(utils_error_capture_end().empty());
}

TEST(ErrorBox, HookReceivesCaptionAndTextOutsideCapture) {
    hooked.clear();
    utils_set_error_hook(record_hook);
    utils_error_capture_begin();
    utils_show_error("A", "B", "C"); // captured, not shown
    utils_error_capture_end();
    utils_show_error("Velmora Online", "Moteur sonore", "r");
    utils_set_error_hook(nullptr);
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0].caption, "Velmora Online");
    EXPECT_EQ(hooked[0].text, utils_error_text("Moteur sonore", "r"));
}

// Headless (no SDL video, or the dummy driver): the box goes to stderr in UTF-8, one line per line.
TEST(ErrorBox, DefaultPrintsToStderrWithoutADisplay) {
    for (bool with_sdl : {false, true}) {
        if (with_sdl) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        }
        testing::internal::CaptureStderr();
        utils_show_error("Erreur syst\xE8me", "Moteur sonore", "Fichier caf\xE9.mp3 absent.");
        std::string out = testing::internal::GetCapturedStderr();
        if (with_sdl) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        EXPECT_NE(out.find("Erreur syst\xC3\xA8me"), std::string::npos) << out;
        EXPECT_NE(out.find("Une erreur est survenue !\n\nModule :  Moteur sonore\n"), std::string::npos)
            << out;
        EXPECT_NE(out.find("Fichier caf\xC3\xA9.mp3 absent."), std::string::npos) << out;
        EXPECT_EQ(out.find('\r'), std::string::npos);
    }
    SDL_Quit();
}
