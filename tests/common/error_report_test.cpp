// Error report of common/base: exact text, capture, hook, the default report on stderr.
#include "common/base/error_report.h"

#include <gtest/gtest.h>

namespace {

// Filled by record_hook and shared by the tests that install it, so they clear it before they
// start.
std::vector<s_error_report> hooked;

void record_hook(const std::string& caption, const std::string& text) {
    hooked.push_back({caption, text});
}

} // namespace

TEST(ErrorReport, ExactText) {
    // Pins the text byte for byte: CRLF line ends, two spaces after "Module :" and no line end
    // after the last sentence.
    EXPECT_EQ(
        utils_error_text("Moteur sonore", "Impossible de charger le son."),
        "Une erreur est survenue !\r\n\r\nModule :  Moteur sonore\r\n\r\nRapport d'erreur :\r\n"
        "Impossible de charger le son.\r\n\r\nContactez le support technique pour plus d'informations.");
}

TEST(ErrorReport, CaptureRecordsEveryBoxInOrder) {
    utils_error_capture_begin();
    utils_show_error("Velmora Online", "Gestionnaire ZPK", "Impossible d'ouvrir Data.zpk.");
    utils_show_error("Erreur syst\xE8me", "Syst\xE8me d'exploitation", "x");
    std::vector<s_error_report> reports = utils_error_capture_end();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].caption, "Velmora Online");
    EXPECT_EQ(reports[0].text, utils_error_text("Gestionnaire ZPK", "Impossible d'ouvrir Data.zpk."));
    EXPECT_EQ(reports[1].caption, "Erreur syst\xE8me");
    EXPECT_EQ(reports[1].text, utils_error_text("Syst\xE8me d'exploitation", "x"));
    // Ending a capture hands its reports over, so a second end without a new begin finds none.
    EXPECT_TRUE(utils_error_capture_end().empty());
}

TEST(ErrorReport, HookReceivesCaptionAndTextOutsideCapture) {
    hooked.clear();
    utils_set_error_hook(record_hook);
    // The hook is already in place when the capture starts, so this shows that capture takes
    // precedence; only the report made after it ends reaches record_hook, hence a size of 1.
    utils_error_capture_begin();
    utils_show_error("A", "B", "C"); // captured, not shown
    utils_error_capture_end();
    utils_show_error("Velmora Online", "Moteur sonore", "r");
    utils_set_error_hook(nullptr);
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0].caption, "Velmora Online");
    EXPECT_EQ(hooked[0].text, utils_error_text("Moteur sonore", "r"));
}

// Without a hook (and after removing one) the report goes to stderr in UTF-8, one line per line.
TEST(ErrorReport, DefaultPrintsToStderr) {
    hooked.clear();
    utils_set_error_hook(record_hook);
    utils_set_error_hook(nullptr);
    testing::internal::CaptureStderr();
    utils_show_error("Erreur syst\xE8me", "Moteur sonore", "Fichier caf\xE9.mp3 absent.");
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(hooked.empty());
    // Unlike the text from utils_error_text, the printed form starts with the caption and a colon,
    // turns CRLF into LF, turns E8 and E9 into C3 A8 and C3 A9, and ends with a newline.
    EXPECT_EQ(out, "Erreur syst\xC3\xA8me:\nUne erreur est survenue !\n\nModule :  Moteur sonore\n\n"
                   "Rapport d'erreur :\nFichier caf\xC3\xA9.mp3 absent.\n\n"
                   "Contactez le support technique pour plus d'informations.\n");
}
