// The updater's forms headless (offscreen): the update sequence and its end states, the maintenance
// rule, the client launch, the picture archive errors, the options dialog and a golden image.
// VLM_UPDATE_GOLDEN=1 rewrites the golden image (look at it before committing it).
#include "forms.h"
#include "update_fixture.h"

#include "client/harness/golden.h"
#include "common/base/error_report.h"
#include "common/base/instance_lock.h"
#include "common/base/options.h"
#include "common/base/utils.h"
#include "common/base/window_settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEnterEvent>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace {

// GoogleTest calls SetUp once before the first test and TearDown once after the last, so the tests
// share a single QApplication. Widgets cannot be created without one.
struct QtEnvironment : ::testing::Environment {
    // QApplication takes argc by reference and uses argv for as long as it lives, so both are
    // members that last as long as the environment, not locals of SetUp.
    int argc = 1;
    char name[16] = "updater_forms";
    char* argv[2] = {name, nullptr};
    QApplication* app = nullptr;
    void SetUp() override {
        // Headless whatever CTest passes on.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt picks its platform plugin while the application object is built, so the variable must
        // be set before this line; setting it later would have no effect.
        app = new QApplication(argc, argv);
    }
    void TearDown() override { delete app; }
};
// The initializer registers the environment before main runs the tests. GoogleTest takes ownership
// and deletes the object, so nothing here may delete it; the variable exists only to trigger the
// call.
[[maybe_unused]] ::testing::Environment* const qt_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A grabbed form as the golden comparator reads it.
s_golden_picture picture_of(const QImage& image) {
    // Format_RGB32 stores four bytes per pixel, which the row copy below counts on. A grab in
    // another format would otherwise be copied with the wrong size.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    s_golden_picture p;
    p.width = rgb.width();
    p.height = rgb.height();
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    // Rows are copied one at a time from their own scan line, so the result does not depend on how
    // the image spaces its rows. With a width of 100, row 2 lands at element 200 and copies 400
    // bytes.
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&p.pixels[size_t(y) * size_t(p.width)], rgb.constScanLine(y), size_t(p.width) * 4);
    return p;
}

// The forms' golden image was drawn with DejaVu Sans Condensed (package fonts-dejavu-extra, which
// scripts/setup installs) in the three styles the forms use. Any other face, or a style that
// fontconfig has to fake, moves text by whole pixels. Empty when the fonts are right, else what is wrong.
std::string font_fallback() {
    std::string problem;
    // The pairs are regular, bold and italic. Bold italic is not checked.
    for (const auto& [bold, italic] : {std::pair{false, false}, {true, false}, {false, true}}) {
        // QFontInfo describes the font that was really matched, while the QFont itself would only
        // repeat the request and hide a substitution.
        const QFontInfo info(frm_font(11, bold, italic));
        if (info.family() != QStringLiteral("DejaVu Sans Condensed") || info.bold() != bold ||
            info.italic() != italic)
            problem += std::string(bold     ? "bold"
                                   : italic ? "italic"
                                            : "regular") +
                       " text is drawn with " + info.family().toStdString() + (info.bold() ? " bold" : "") +
                       (info.italic() ? " italic" : "") + "; ";
    }
    // The install hint is added only after a mismatch, so an empty string keeps its meaning of
    // success for the callers that compare with "".
    if (!problem.empty())
        problem += "the forms need DejaVu Sans Condensed (install fonts-dejavu-extra; scripts/setup does)";
    return problem;
}

TEST(UpdaterFonts, TheFormsDrawWithDejaVuSansCondensed) {
    EXPECT_EQ(font_fallback(), "");
}

// GoogleTest builds a new fixture for each test, so every test starts with its own game folder
// holding the real picture archive, and with launch data whose maintenance value is 0. Tests that
// need something else overwrite those files or answers before they build the window.
struct UpdaterWindow : ::testing::Test {
    s_update_fixture f;

    void SetUp() override {
        std::filesystem::copy_file(VLM_GAME_DIR "/Updater.zpk", f.app_dir() + "Updater.zpk");
        f.serve_launch(0);
        f.set("/update/event.jpg", test_read(VLM_EVENT_BANNER));
        // Instance locks live in the runtime folder: a private one keeps other test programs' client
        // locks out of the "client is running" test.
        ::setenv("XDG_RUNTIME_DIR", f.dir.path.c_str(), 1);
    }
    // The three values are the update settings, the address the website button opens, and the
    // token handed to the client as its argument when Play starts it.
    s_frm_main_config config() { return {f.config(), "http://127.0.0.1/site", "VLM7K2Q9XR"}; }
};

TEST_F(UpdaterWindow, UpdateInstalledBarFullPlayEnabled) {
    // Patch 1 carries v.txt and a one-line script that puts it in the game folder. Publishing
    // alone is not enough here: the list call below makes the window see the patch.
    f.publish(1, {{"v.txt", "1"}}, "REP\tv.txt\tv.txt\r\n");
    f.list({1});
    TFRM_Main w(config());
    ASSERT_TRUE(w.loaded());
    // Before the pass runs, Play and Options are inactive, so the checks after it prove a change
    // and not a starting state.
    EXPECT_FALSE(w.BTN_Play->active());
    EXPECT_FALSE(w.BTN_Options->active());
    EXPECT_EQ(w.play_picture, PIC_PLAY_BUSY);
    w.update_sequence();
    // The expected text is in single-byte characters, \xE0 and \xE9 being the accented letters.
    // The literal is split because a hex escape swallows every hex digit after it: "\xE9" followed
    // directly by "e" would be read as \xE9E.
    EXPECT_EQ(w.progress().info, "Mise \xE0 jour effectu\xE9"
                                 "e.");
    EXPECT_EQ(w.TXT_ProgressInfo->text(), QString::fromUtf8("Mise à jour effectuée."));
    EXPECT_TRUE(w.TXT_ProgressPercent->text().isEmpty());
    EXPECT_EQ(w.IMG_Progresscur->width(), 441);
    EXPECT_TRUE(w.BTN_Play->active());
    EXPECT_EQ(w.play_picture, PIC_PLAY);
    EXPECT_TRUE(w.BTN_Options->active());
    EXPECT_EQ(w.TXT_News1Title->text(), QString::fromUtf8("Nouvelle saison"));
    // The launch data writes this content on one line with "|" between the sentences; the label
    // shows a line break in its place.
    EXPECT_EQ(w.TXT_News1Content->text(), QString::fromUtf8("Le tournoi commence.\nInscrivez-vous vite !"));
    EXPECT_EQ(w.TXT_News2Content->text(), QString::fromUtf8("Serveurs mis à jour."));
    EXPECT_EQ(test_read(f.app_dir() + "v.txt"), "1");

    // Links go to the launch data's addresses.
    std::vector<std::string> opened;
    // Replacing open_url records the addresses, so no browser is started by the clicks below.
    w.open_url = [&](const std::string& url) { opened.push_back(url); };
    w.BTN_Event->on_click();
    w.TXT_News1Title->on_click();
    w.TXT_News2Title->on_click();
    w.BTN_Website->on_click();
    // The first three addresses come from the launch data; the last, for the website button, comes
    // from the window's configuration.
    EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1/event", "http://127.0.0.1/n1",
                                                "http://127.0.0.1/n2", "http://127.0.0.1/site"}));

    // Golden image of the finished window; with another font it cannot match, so say that instead.
    ASSERT_EQ(font_fallback(), "");
    std::string why;
    EXPECT_TRUE(
        golden_matches(picture_of(w.grab().toImage()), VLM_GOLDEN_DIR "/main_updated.png", {12, 50}, why))
        << why;
}

// The update server's news are shown as written, never as rich text, and only its http and https links
// are opened.
TEST_F(UpdaterWindow, NewsArePlainTextAndOnlyWebLinksOpen) {
    const std::string html =
        "<table><tr><td bgcolor=red>Gros lot</td></tr></table><img src=\"file:///tmp/x.png\">";
    std::string data = test_webdata(0);
    // Each replacement relies on its original text being in the launch data. If it is not, find
    // returns npos and replace throws, so the test fails instead of running on unchanged data.
    const auto put = [&](const std::string& from, const std::string& to) {
        data.replace(data.find(from), from.size(), to);
    };
    put("news1_content=Le tournoi commence.|Inscrivez-vous vite !", "news1_content=" + html);
    put("news2_title=Maintenance", "news2_title=<b>Maintenance</b>");
    put("news1_link=http://127.0.0.1/n1", "news1_link=file:///etc/passwd");
    put("news2_link=http://127.0.0.1/n2", "news2_link=javascript:alert(1)");
    // The upper-case scheme checks that the link filter ignores case and that the address is
    // passed on unaltered.
    put("event_link=http://127.0.0.1/event", "event_link=HTTPS://127.0.0.1/event");
    f.set("/update/data/data.php", data);
    TFRM_Main w(config());
    ASSERT_TRUE(w.loaded());
    std::vector<std::string> opened;
    w.open_url = [&](const std::string& url) { opened.push_back(url); };
    w.update_sequence();
    // text() returns the same string whatever the format, so only this check proves that the label
    // does not render the markup.
    EXPECT_EQ(w.TXT_News1Content->textFormat(), Qt::PlainText);
    EXPECT_EQ(w.TXT_News1Content->text(), QString::fromStdString(html));
    EXPECT_EQ(w.TXT_News2Title->textFormat(), Qt::PlainText);
    EXPECT_EQ(w.TXT_News2Title->text(), QStringLiteral("<b>Maintenance</b>"));
    w.TXT_News1Title->on_click();
    w.TXT_News2Title->on_click();
    w.BTN_Event->on_click();
    // Three links were clicked and one address recorded: the file: and javascript: links were
    // dropped without reaching open_url.
    EXPECT_EQ(opened, std::vector<std::string>{"HTTPS://127.0.0.1/event"});
}

// How the pass ends decides the text, the Play button and its picture; Options is always usable again.
TEST_F(UpdaterWindow, EndStates) {
    const std::string done = "Mise \xE0 jour effectu\xE9"
                             "e.";
    // The first four values after the name set up the server and the key; the rest are the
    // expected results. A failed installation leaves Play usable, while missing launch data or
    // maintenance keeps it off. Maintenance still installs the patch, so installed and play are
    // checked separately.
    const struct {
        const char* what;
        bool launch_data;
        int maintenance;
        bool patch, key;
        std::string info;
        bool play;
        int picture;
        bool installed;
    } cases[] = {
        {"update installed", true, 0, true, true, done, true, PIC_PLAY, true},
        {"maintenance: installs, no play", true, 1, true, true, done, false, PIC_PLAY_MAINTENANCE, true},
        {"no update", true, 0, false, true, "Aucune mise \xE0 jour disponible.", true, PIC_PLAY, false},
        {"fetch error", false, 0, false, true,
         "Une erreur est survenue lors de la r\xE9"
         "cup\xE9ration.",
         false, PIC_PLAY_BUSY, false},
        {"no key", true, 0, true, false, "Une erreur est survenue lors de l'installation.", true, PIC_PLAY,
         false},
        {"patch refused: the window names it", true, 0, true, true,
         "Mise \xE0 jour 1 : signature refus\xE9"
         "e.",
         true, PIC_PLAY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own server and folder. Sharing the fixture's would let a v.txt
        // installed by an earlier case pass for the result of a later one.
        s_update_fixture g;
        std::filesystem::copy_file(VLM_GAME_DIR "/Updater.zpk", g.app_dir() + "Updater.zpk");
        // When nothing is served, the launch data cannot be fetched, which produces the "fetch
        // error" case.
        if (c.launch_data) g.serve_launch(c.maintenance);
        if (c.patch) {
            g.publish(1, {{"v.txt", "1"}}, "REP\tv.txt\tv.txt\r\n");
            g.list({1});
        }
        // The refused patch is recognised by its expected text. Its signature is made over other
        // bytes than the archive's, and is set after publish so that it is the one served.
        if (c.info.rfind("Mise \xE0 jour 1", 0) == 0)
            g.set("/update/patchs/1.zpk.sig", g.sign(1, "other bytes"));
        s_frm_main_config cfg{g.config(), "", "VLM7K2Q9XR"};
        // An empty public key makes the installation fail even though the patch itself is properly
        // published.
        if (!c.key) cfg.update.public_key.clear();
        TFRM_Main w(cfg);
        w.update_sequence();
        EXPECT_EQ(w.progress().info, c.info);
        EXPECT_EQ(w.BTN_Play->active(), c.play);
        EXPECT_EQ(w.play_picture, c.picture);
        EXPECT_TRUE(w.BTN_Options->active());
        EXPECT_TRUE(w.TXT_ProgressPercent->text().isEmpty());
        EXPECT_EQ(utils_file_exists(g.app_dir() + "v.txt"), c.installed);
        // The bar's width is pinned only for cases that install something; the other end states
        // make no promise about it here.
        if (c.installed) {
            EXPECT_EQ(w.IMG_Progresscur->width(), 441);
        }
    }
}

TEST_F(UpdaterWindow, ClientAlreadyRunningShowsTheBoxAndCloses) {
    // The test plays the running client by taking its lock in this process. False means that
    // nobody held it yet; true would mean another holder, and the test stops.
    ASSERT_FALSE(utils_lock_instance("VLMCLIENT"));
    TFRM_Main w(config());
    // The window must be visible first, or the later check that it closed would pass without
    // proving anything.
    w.show();
    utils_error_capture_begin();
    w.update_sequence();
    const auto errors = utils_error_capture_end();
    // The lock is released before any ASSERT, which would leave the test at once on failure and
    // let later tests believe a client is running.
    utils_unlock_instance();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].caption, "Velmora Online - Updater");
    EXPECT_EQ(errors[0].text,
              utils_error_text("Client Velmora Online", "Velmora Online est d\xE9j\xE0 en cours d'ex\xE9"
                                                        "cution."));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(f.asked().empty()); // nothing fetched
}

TEST_F(UpdaterWindow, PlayStartsTheClientWithTheTokenOrShowsTheBox) {
    TFRM_Main w(config());
    w.show();
    utils_error_capture_begin();
    // The failed launch must leave the window open, so the user still sees it after the box.
    w.play(); // no VLMClient in the folder
    auto errors = utils_error_capture_end();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text,
              utils_error_text("Client Velmora Online", "Impossible de lancer le client Velmora Online."));
    EXPECT_TRUE(w.isVisible());

    const std::string token_file = f.app_dir() + "token.txt";
    // A shell script stands in for the client and writes its argument count and first argument. It
    // writes to a temporary name and renames it, so the loop below cannot find the file half
    // written.
    test_write(f.app_dir() + "VLMClient", "#!/bin/sh\necho \"$#:$1\" > \"" + token_file + ".tmp\"\nmv \"" +
                                              token_file + ".tmp\" \"" + token_file + "\"\n");
    ::chmod((f.app_dir() + "VLMClient").c_str(), 0755);
    utils_error_capture_begin();
    w.play();
    errors = utils_error_capture_end();
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(w.isVisible());
    // The detached client finishes on its own; wait for its file (bounded).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // If the client never writes its file, the loop ends after 20 seconds and the comparison below
    // fails, so the test cannot hang.
    while (!utils_file_exists(token_file) && std::chrono::steady_clock::now() < until)
        QThread::msleep(10);
    // The leading 1 shows that the token is the only argument passed.
    EXPECT_EQ(test_read(token_file), "1:VLM7K2Q9XR\n");
}

TEST_F(UpdaterWindow, HoverPicturesAndColoursFollowThePointerWhenActive) {
    TFRM_Main w(config());
    const auto shown = [](QLabel* l) { return l->pixmap().toImage(); };
    const auto text_colour = [](QLabel* l) { return l->palette().color(QPalette::WindowText); };
    // sendEvent delivers the event before it returns, so the label can be examined on the next
    // line without running an event loop.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);
    const QImage website = shown(w.BTN_Website);
    QCoreApplication::sendEvent(w.BTN_Website, &enter);
    EXPECT_NE(shown(w.BTN_Website), website);
    QCoreApplication::sendEvent(w.BTN_Website, &leave);
    EXPECT_EQ(shown(w.BTN_Website), website);
    // Play and the news titles are inactive while the pass has not run.
    const QImage play = shown(w.BTN_Play);
    QCoreApplication::sendEvent(w.BTN_Play, &enter);
    EXPECT_EQ(shown(w.BTN_Play), play);
    QCoreApplication::sendEvent(w.BTN_Play, &leave);
    QCoreApplication::sendEvent(w.TXT_News1Title, &enter);
    EXPECT_EQ(text_colour(w.TXT_News1Title), QColor(222, 162, 76));
    QCoreApplication::sendEvent(w.TXT_News1Title, &leave);
    w.update_sequence();
    // A new reference picture is needed because the pass replaced the busy Play picture; comparing
    // with the earlier one would differ even without any hover effect.
    const QImage play_ready = shown(w.BTN_Play);
    QCoreApplication::sendEvent(w.BTN_Play, &enter);
    EXPECT_NE(shown(w.BTN_Play), play_ready);
    QCoreApplication::sendEvent(w.TXT_News1Title, &enter);
    EXPECT_EQ(text_colour(w.TXT_News1Title), QColor(221, 221, 221));
    QCoreApplication::sendEvent(w.TXT_News1Title, &leave);
    EXPECT_EQ(text_colour(w.TXT_News1Title), QColor(222, 162, 76));
}

TEST_F(UpdaterWindow, PictureArchiveErrors) {
    const std::string path = f.app_dir() + "Updater.zpk";
    // The cases fail one stage later each time: no archive, an archive without its table, and a
    // table naming b.jpg, which the archive lacks.
    const struct {
        std::vector<s_test_entry> entries; // empty: no archive at all
        std::string report;
    } cases[] = {
        {{}, "Fichier > " + path + "\r\nErr ID > PACKAGE NOT FOUND"},
        {{{"a.jpg", "x"}}, "Fichier > FilesTable.txt\r\nErr ID > FILE NOT FOUND"},
        {{{"FilesTable.txt", "IMG a.jpg\r\nIMG b.jpg\r\n"}, {"a.jpg", test_jpeg(4, 4, Qt::red)}},
         "Fichier > b.jpg\r\nErr ID > FILE NOT FOUND"},
    };
    for (const auto& c : cases) {
        // This removes the archive copied by SetUp or left by the previous case, so the first case
        // really finds none.
        std::remove(path.c_str());
        if (!c.entries.empty()) test_archive(c.entries, path);
        // Capture starts before the window is built because the constructor loads the archive and
        // reports its errors.
        utils_error_capture_begin();
        TFRM_Main w(config());
        const auto errors = utils_error_capture_end();
        EXPECT_FALSE(w.loaded());
        ASSERT_FALSE(errors.empty());
        // Only the first report is compared; a case may give more.
        EXPECT_EQ(errors[0].text, utils_error_text("Gestionnaire ZPK", c.report));
    }
}

TEST_F(UpdaterWindow, AMissingNameIsReportedAndOnlyAMissingPictureEndsTheProgram) {
    const std::string path = f.app_dir() + "Updater.zpk";
    const std::string jpeg = test_jpeg(4, 4, Qt::blue);
    // The 23 pictures the window shows, then `extra` lines; `gone` names one of the 23 left out.
    const auto archive = [&](const std::string& extra, int gone) {
        std::vector<s_test_entry> entries = {{"FilesTable.txt", ""}};
        for (int i = 0; i < FRM_PICTURES; ++i) {
            const std::string name = "p" + std::to_string(i) + ".jpg";
            // The table line is written even for the picture left out, which is what makes its
            // name missing. The table is reached as entries[0] each time because push_back may
            // move the elements and would invalidate a kept reference.
            entries[0].data += "IMG " + name + "\r\n";
            if (i != gone) entries.push_back({name, jpeg});
        }
        entries[0].data += extra;
        std::remove(path.c_str());
        test_archive(entries, path);
    };
    // A gone value of -1 matches no index, so all the pictures are present. The bare "IMG" line
    // gives an empty name, which is reported like any other missing file, yet the window still
    // loads.
    const struct {
        const char* what;
        std::string extra;
        int gone;
        bool loaded;
        std::vector<std::string> missing; // reported names, in order
    } cases[] = {
        {"unused names",
         "IMG unused.jpg\r\nDAT news.dat\r\nIMG\r\n",
         -1,
         true,
         {"unused.jpg", "news.dat", ""}},
        {"a picture shown", "", 5, false, {"p5.jpg"}}, // one box: the name, not a second one
    };
    for (const auto& c : cases) {
        archive(c.extra, c.gone);
        utils_error_capture_begin();
        TFRM_Main w(config());
        const auto errors = utils_error_capture_end();
        EXPECT_EQ(w.loaded(), c.loaded) << c.what;
        // The counts must match before the loop, which uses one index for both lists.
        ASSERT_EQ(errors.size(), c.missing.size()) << c.what;
        for (size_t i = 0; i < errors.size(); ++i)
            EXPECT_EQ(errors[i].text, utils_error_text("Gestionnaire ZPK", "Fichier > " + c.missing[i] +
                                                                               "\r\nErr ID > FILE NOT FOUND"))
                << c.what;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Options dialog
// ---------------------------------------------------------------------------------------------------------

struct UpdaterOptions : ::testing::Test {
    s_test_dir dir;
    // The dialog works on the file named by the global options_path, so it is pointed at a private
    // folder before a dialog is built.
    void SetUp() override { options_path = dir.file("Options.vlm"); }
    void write(uint32_t v) { test_write(options_path, std::string(reinterpret_cast<const char*>(&v), 4)); }
    // A missing file or one of the wrong size reads as 0, which matches none of the expected
    // values, since they all begin with 0x5032.
    uint32_t read() {
        const std::string bytes = test_read(options_path);
        uint32_t v = 0;
        if (bytes.size() == 4) std::memcpy(&v, bytes.data(), 4);
        return v;
    }
};

TEST_F(UpdaterOptions, NoFileGivesTheDefaultsAndWritesThemAtOnce) {
    TFRM_Options dialog(nullptr);
    EXPECT_EQ(dialog.RDG_Mode->checkedId(), 0);
    EXPECT_EQ(dialog.RDG_Textures->checkedId(), 0);
    EXPECT_FALSE(dialog.CHK_DisableSounds->isChecked());
    EXPECT_TRUE(dialog.CHK_EnableFocusedSound->isChecked());
    EXPECT_FALSE(dialog.CHK_EnableCPUSave->isChecked());
    // The low part 0x15 has bits 0, 2 and 4 set. The value is read without touching a control, so
    // building the dialog must have written it.
    EXPECT_EQ(read(), 0x50320015u);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Options de Velmora Online"));
    EXPECT_EQ(dialog.RDG_Mode->button(1)->text(), QString::fromUtf8("Plein écran (640x480)"));
}

TEST_F(UpdaterOptions, EachControlWritesItsBit) {
    write(0x50320015);
    TFRM_Options dialog(nullptr);
    // The steps build on each other, so their order matters. Mode clears bit 0 (15 to 14),
    // textures sets bit 1 (14 to 16), CPU saving clears bit 2 (16 to 12), and unticking the
    // focused sound sets bit 9 (12 to 212). Bits 2 and 9 are therefore inverted against their
    // check boxes.
    const struct {
        std::function<void()> change;
        uint32_t value;
    } steps[] = {
        {[&] { dialog.RDG_Mode->button(1)->setChecked(true); }, 0x50320014},
        {[&] { dialog.RDG_Textures->button(1)->setChecked(true); }, 0x50320016},
        {[&] { dialog.CHK_EnableCPUSave->setChecked(true); }, 0x50320012},
        {[&] { dialog.CHK_EnableFocusedSound->setChecked(false); }, 0x50320212},
        {[&] { dialog.RDG_Mode->button(0)->setChecked(true); }, 0x50320213},
    };
    for (const auto& s : steps) {
        s.change();
        EXPECT_EQ(read(), s.value);
    }
}

TEST_F(UpdaterOptions, DisableSoundsRestoresTheSoundsOfTheStart) {
    // A set bit means that sound is off. Bits 5 to 8 together are 0x1E0, and 0x140 is bits 6 and
    // 8, so in the second case two sounds are off and two are on.
    const struct {
        uint32_t sound_bits; // bits 5-8 at start
        bool starts_checked;
        uint32_t after_uncheck;
    } cases[] = {
        {0x000, false, 0x000},
        {0x140, false, 0x140}, // some on, some off: restored as they were
        {0x1E0, true, 0x000},  // all off at start: unchecking turns them all on
    };
    for (const auto& c : cases) {
        // The file must be written before the dialog is built, since the sounds to restore are
        // those found at the start.
        write(0x50320015 | c.sound_bits);
        TFRM_Options dialog(nullptr);
        EXPECT_EQ(dialog.CHK_DisableSounds->isChecked(), c.starts_checked) << c.sound_bits;
        // In the third case the box is already ticked, so this call changes nothing and the file
        // must still hold all four bits.
        dialog.CHK_DisableSounds->setChecked(true);
        EXPECT_EQ(read(), 0x50320015u | 0x1E0u);
        dialog.CHK_DisableSounds->setChecked(false);
        // For 0x140 the file must return to 0x50320155, not to all sounds on.
        EXPECT_EQ(read(), 0x50320015u | c.after_uncheck) << c.sound_bits;
    }
}

// The window size row: its labels, what it shows from Window.ini, what each item writes there, and the
// options file it leaves alone.
TEST_F(UpdaterOptions, WindowSizeRowWritesItsOwnFile) {
    write(0x50320015);
    TFRM_Options dialog(nullptr);
    const auto* box = static_cast<QGroupBox*>(dialog.RDG_WindowSize->parent());
    EXPECT_EQ(box->title(), QString::fromUtf8("  Taille de la fenêtre :  "));
    const char* labels[] = {"1x", "2x", "3x", "Automatique"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog.RDG_WindowSize->button(i)->text(), QString::fromUtf8(labels[i]));
    EXPECT_EQ(dialog.RDG_WindowSize->checkedId(), 0); // no file: 1x, and nothing written yet
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Options.vlm"});

    const struct {
        int item;
        uint8_t scale;
    } steps[] = {{1, 2}, {3, WINDOW_SCALE_AUTO}, {2, 3}, {0, 1}};
    for (const auto& s : steps) {
        dialog.RDG_WindowSize->button(s.item)->click();
        EXPECT_EQ(window_settings_load(), s.scale) << s.item;
    }
    EXPECT_EQ(read(), 0x50320015u);

    window_settings_save(WINDOW_SCALE_AUTO);
    TFRM_Options again(nullptr);
    EXPECT_EQ(again.RDG_WindowSize->checkedId(), 3);
}

TEST_F(UpdaterOptions, WindowSizeIsGreyedInFullScreen) {
    write(0x50320014); // full screen
    TFRM_Options dialog(nullptr);
    const auto* box = static_cast<QGroupBox*>(dialog.RDG_WindowSize->parent());
    EXPECT_FALSE(box->isEnabled());
    dialog.RDG_Mode->button(0)->click();
    EXPECT_TRUE(box->isEnabled());
    dialog.RDG_Mode->button(1)->click();
    EXPECT_FALSE(box->isEnabled());
}

} // namespace
