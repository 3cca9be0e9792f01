// Error box of common/platform: the client's SDL hook, headless (no SDL video, or the dummy driver),
// falls back to the report on stderr.
#include "common/platform/error_box.h"

#include "common/base/error_report.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

// Sends one report through the installed hook twice, first before this test starts SDL video and
// then under SDL's dummy driver, and compares each result with what utils_error_print writes for
// the same caption and text. Neither case can show a window, so both must end on stderr.
TEST(ErrorBox, WithoutADisplayTheHookPrintsToStderr) {
    utils_set_error_hook(error_box_show);
    for (bool with_sdl : {false, true}) {
        if (with_sdl) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        }
        testing::internal::CaptureStderr();
        utils_show_error("Erreur syst\xE8me", "Moteur sonore", "Fichier caf\xE9.mp3 absent.");
        std::string out = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        utils_error_print("Erreur syst\xE8me",
                          utils_error_text("Moteur sonore", "Fichier caf\xE9.mp3 absent."));
        std::string expected = testing::internal::GetCapturedStderr();
        if (with_sdl) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The comparison below cannot catch an encoding mistake shared by both paths, so this pins
        // byte E9 becoming C3 A9.
        EXPECT_NE(out.find("Fichier caf\xC3\xA9.mp3 absent."), std::string::npos) << out;
        EXPECT_EQ(out, expected) << (with_sdl ? "dummy video" : "no video");
    }
    utils_set_error_hook(nullptr);
    SDL_Quit();
}
