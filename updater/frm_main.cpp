// TFRM_Main: the updater's borderless window. Loads its pictures from Updater.zpk, runs the update pass
// once from a timer after its first activation, shows the news and the progress, and starts the client.
#include "forms.h"

#include "common/base/cp1252.h"
#include "common/base/error_report.h"
#include "common/base/instance_lock.h"
#include "packager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <QWindow>

namespace {

// Used for the titles of both news items while the pointer is elsewhere.
const QColor NEWS_TITLE_COLOUR(222, 162, 76);
// Body colour of the news and the event label, and also the hover colour of the two news titles.
const QColor NEWS_TEXT_COLOUR(221, 221, 221);

// Set by the TFRM_Main constructor and cleared by its destructor; while it is null, frm_error_hook
// shows its box without an owner.
TFRM_Main* s_main_window = nullptr; // owner of the message boxes

} // namespace

// The family is looked up at the first call and kept for the rest of the run, so the application
// object must exist before that call. The size is in pixels, not points, which keeps texts in step
// with the fixed label geometry whatever the screen's DPI.
QFont frm_font(int pixels, bool bold, bool italic) {
    // No metric-compatible Tahoma is packaged; DejaVu Sans Condensed comes closest in width, so the
    // fixed-size labels keep their texts.
    static const QString family = QFontDatabase::hasFamily("Tahoma") ? QStringLiteral("Tahoma")
                                  : QFontDatabase::hasFamily("DejaVu Sans Condensed")
                                      ? QStringLiteral("DejaVu Sans Condensed")
                                      : QStringLiteral("DejaVu Sans");
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Strict parsing makes a malformed address invalid instead of repairing it. The scheme must be
// present: an address that starts at its host name has an empty scheme and is refused, as is
// "https:" with nothing after it, because its host is empty.
bool frm_web_link(const std::string& url) {
    const QUrl link(QString::fromStdString(cp1252_to_utf8(url)), QUrl::StrictMode);
    const QString scheme = link.scheme().toLower();
    return link.isValid() && (scheme == "http" || scheme == "https") && !link.host().isEmpty();
}

// Only CR LF pairs are replaced; a lone CR or LF passes through unchanged.
QString frm_text(const std::string& cp1252) {
    QString text = QString::fromStdString(cp1252_to_utf8(cp1252));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Both strings are expected in Windows-1252, like the other texts of this window. exec() runs its
// own event loop until the box is closed, so timers and window events can still fire while the
// caller waits.
void frm_error_hook(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Information, frm_text(caption), frm_text(text), QMessageBox::Ok,
                    s_main_window);
    box.exec();
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Pictures and labels
// ---------------------------------------------------------------------------------------------------------

c_frm_picture::c_frm_picture(QWidget* parent) : QLabel(parent) {}

// A null hover picture falls back to the normal one. The picture on screen is chosen again at once
// from the current state, so a button whose pictures change under a resting pointer shows the
// right one without waiting for the next enter event.
void c_frm_picture::set_pictures(const QPixmap& normal, const QPixmap& hover) {
    normal_ = normal;
    hover_ = hover.isNull() ? normal : hover;
    setPixmap(active_ && hovering_ ? hover_ : normal_);
}

// Only the flag changes here. The picture on screen stays until set_pictures is called or the
// pointer next enters or leaves an active button.
void c_frm_picture::set_active(bool active) {
    active_ = active;
}

// The pointer's position is recorded even while the button is inactive, because set_pictures
// relies on it once the button has been activated again.
void c_frm_picture::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    if (active_) setPixmap(hover_);
    QLabel::enterEvent(event);
}

void c_frm_picture::leaveEvent(QEvent* event) {
    hovering_ = false;
    if (active_) setPixmap(normal_);
    QLabel::leaveEvent(event);
}

// The move is handed to the window system, which then follows the pointer itself. windowHandle()
// is null until the native window exists, hence the test before it is used.
void c_frm_picture::mousePressEvent(QMouseEvent* event) {
    if (drags_window && event->button() == Qt::LeftButton && window()->windowHandle()) {
        window()->windowHandle()->startSystemMove();
        return;
    }
    QLabel::mousePressEvent(event);
}

// Qt sends the release to the widget that took the press, so the bounds test lets the user cancel
// a click by moving off the button first. on_click runs before the base handler, so it must not
// delete this picture.
void c_frm_picture::mouseReleaseEvent(QMouseEvent* event) {
    if (active_ && on_click && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        on_click();
    QLabel::mouseReleaseEvent(event);
}

c_frm_label::c_frm_label(QWidget* parent, int x, int y, int w, int h, const QFont& font, QColor colour_,
                         Qt::Alignment align)
    : QLabel(parent) {
    setGeometry(x, y, w, h);
    setFont(font);
    setAlignment(align);
    // Lets the background picture show through behind the text.
    setAttribute(Qt::WA_TranslucentBackground);
    set_colour(colour_);
}

// Stores the resting colour as well as applying it, since leaveEvent restores from this field.
// WindowText is the palette role QLabel draws its text with.
void c_frm_label::set_colour(QColor c) {
    colour = c;
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, c);
    setPalette(palette);
}

void c_frm_label::set_active(bool active) {
    active_ = active;
}

// Changes the palette directly instead of calling set_colour, which would overwrite the resting
// colour. A label whose hover_colour was not set holds an invalid QColor and keeps its colour.
void c_frm_label::enterEvent(QEnterEvent* event) {
    if (active_ && hover_colour.isValid()) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, hover_colour);
        setPalette(palette);
    }
    QLabel::enterEvent(event);
}

// Restores the colour without looking at active_, so a label deactivated while the pointer was on
// it does not stay in its hover colour.
void c_frm_label::leaveEvent(QEvent* event) {
    set_colour(colour);
    QLabel::leaveEvent(event);
}

void c_frm_label::mouseReleaseEvent(QMouseEvent* event) {
    if (active_ && on_click && event->button() == Qt::LeftButton) on_click();
    QLabel::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Window
// ---------------------------------------------------------------------------------------------------------

TFRM_Main::TFRM_Main(const s_frm_main_config& config) : config_(config) {
    s_main_window = this;
    // Later paths are built by plain concatenation, so "/opt/game" becomes "/opt/game/". An empty
    // directory stays empty, which leaves those paths relative to the working directory instead of
    // the root.
    if (!config_.update.app_dir.empty() && config_.update.app_dir.back() != '/')
        config_.update.app_dir += '/';
    // Opens what it is given without checking it; the filter for server links sits in
    // open_web_link below. The click handlers read this member when they run, so replacing it
    // after construction takes effect.
    open_url = [](const std::string& url) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(cp1252_to_utf8(url))));
    };
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowTitle(frm_text("Velmora Online - Client de mise \xE0 jour"));
    setFixedSize(530, 500);
    setFont(frm_font(11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    // Needs the fixed size set above. On a free area of 1920 x 1040 at the origin the centres are
    // (959, 519) and (264, 249), so the window goes to (695, 270).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    const auto picture = [this](int x, int y, int w, int h) {
        auto* p = new c_frm_picture(this);
        p->setGeometry(x, y, w, h);
        return p;
    };
    // Siblings stack in the order they are created, so the background must come first and the
    // progress bar's fill after its frame and trough.
    IMG_Background = picture(0, 0, 530, 500);
    IMG_Background->drags_window = true;
    IMG_Event = picture(25, 26, 374, 89);
    // Lies over the event banner and takes its clicks.
    BTN_Event = new c_frm_label(this, 25, 26, 364, 80, frm_font(11), NEWS_TEXT_COLOUR);
    BTN_Event->setCursor(Qt::PointingHandCursor);
    BTN_Play = picture(408, 44, 120, 48);
    BTN_Options = picture(408, 92, 120, 48);
    BTN_Website = picture(408, 140, 120, 48);
    BTN_Minimize = picture(494, 9, 11, 11);
    BTN_Close = picture(510, 9, 11, 11);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignTop;
    TXT_News1Title = new c_frm_label(this, 40, 125, 258, 20, frm_font(14), NEWS_TITLE_COLOUR);
    TXT_News1Date = new c_frm_label(this, 304, 127, 66, 20, frm_font(11), NEWS_TEXT_COLOUR, right);
    TXT_News1Content = new c_frm_label(this, 40, 159, 332, 100, frm_font(14), NEWS_TEXT_COLOUR);
    IMG_News1Icon = picture(313, 166, 72, 89);
    TXT_News2Title = new c_frm_label(this, 40, 276, 258, 20, frm_font(14), NEWS_TITLE_COLOUR);
    TXT_News2Date = new c_frm_label(this, 304, 278, 66, 20, frm_font(11), NEWS_TEXT_COLOUR, right);
    TXT_News2Content = new c_frm_label(this, 40, 311, 332, 100, frm_font(14), NEWS_TEXT_COLOUR);
    IMG_News2Icon = picture(313, 318, 72, 89);
    IMG_Frame = picture(25, 419, 503, 79);
    IMG_Progressbar = picture(38, 447, 455, 13);
    IMG_Progresscur = picture(45, 450, 441, 7);
    // The fill shows progress by its width, so its picture has to stretch with the label.
    IMG_Progresscur->setScaledContents(true);
    TXT_ProgressInfo = new c_frm_label(this, 40, 428, 281, 18, frm_font(13), Qt::white);
    TXT_ProgressPercent = new c_frm_label(this, 320, 428, 169, 18, frm_font(13), Qt::white, right);
    // The news come from the update server: shown as they are written, never as rich text.
    for (c_frm_label* label : {TXT_News1Title, TXT_News1Date, TXT_News1Content, TXT_News2Title, TXT_News2Date,
                               TXT_News2Content, BTN_Event, TXT_ProgressInfo, TXT_ProgressPercent})
        label->setTextFormat(Qt::PlainText);
    for (c_frm_label* title : {TXT_News1Title, TXT_News2Title}) {
        title->setCursor(Qt::PointingHandCursor);
        title->hover_colour = NEWS_TEXT_COLOUR;
    }

    // Leaves loaded_ false, with no click handlers and the timer unconnected; event() and
    // update_sequence() both test the flag.
    if (!load_pictures()) return;
    loaded_ = true;

    // Play, Options and the news links wait for update_sequence; Website, Minimize and Close work
    // from the start.
    BTN_Event->set_active(false);
    BTN_Play->set_active(false);
    BTN_Options->set_active(false);
    TXT_News1Title->set_active(false);
    TXT_News2Title->set_active(false);
    set_play_picture(PIC_PLAY_BUSY);
    BTN_Options->set_pictures(pictures_[PIC_OPTIONS_BUSY], pictures_[PIC_OPTIONS_BUSY]);

    // Stopping the timer keeps a pending update pass from starting after the window has been
    // closed.
    BTN_Close->on_click = [this] {
        Timer.stop();
        close();
    };
    BTN_Minimize->on_click = [this] { showMinimized(); };
    BTN_Options->on_click = [this] {
        // exec() blocks this handler until the dialog is closed. Without a form passed to
        // set_options_form, the click does nothing.
        if (options_form_) options_form_->exec();
    };
    BTN_Website->on_click = [this] { open_url(config_.web_site); };
    // The update server's links open only as web pages: a file: or script address is never handed to
    // the desktop.
    const auto open_web_link = [this](const std::string& url) {
        if (frm_web_link(url)) open_url(url);
    };
    // The links are read from webdata_ at the click, so these handlers can be installed before the
    // data has been fetched.
    BTN_Event->on_click = [this, open_web_link] { open_web_link(webdata_.event_link); };
    TXT_News1Title->on_click = [this, open_web_link] { open_web_link(webdata_.news1_link); };
    TXT_News2Title->on_click = [this, open_web_link] { open_web_link(webdata_.news2_link); };
    BTN_Play->on_click = [this] { play(); };

    // The single shot lets the event that started it finish first, so the update pass runs from
    // the event loop and not inside event().
    Timer.setInterval(1);
    Timer.setSingleShot(true);
    QObject::connect(&Timer, &QTimer::timeout, this, [this] { update_sequence(); });
    update_open(config_.update);
}

// The pointer is cleared only if it still refers to this window, so destroying an older window
// does not take the owner away from a newer one.
TFRM_Main::~TFRM_Main() {
    update_close();
    if (s_main_window == this) s_main_window = nullptr;
}

// Works in two passes: FilesTable.txt is turned into a list of archive indexes, then the first
// FRM_PICTURES of them are decoded into pictures_. Each way out after a successful open closes the
// archive.
bool TFRM_Main::load_pictures() {
    const std::string path = config_.update.app_dir + "Updater.zpk";
    // Returns false in every case, so callers can return it or assign it to ok directly. The name
    // must be Windows-1252, which is why the path is converted first.
    const auto fail = [](const std::string& name, int32_t code) {
        utils_show_error(FRM_CAPTION, "Gestionnaire ZPK",
                         "Fichier > " + name + "\r\nErr ID > " + packager_result_text(code));
        return false;
    };
    packager_handle archive{};
    int32_t result = packager_open(&archive, path.c_str(), config_.update.archive_key, PACKAGER_MODE_ARCHIVE);
    if (result != PACKAGER_SUCCESS) return fail(utf8_to_cp1252(path), result);
    std::vector<int32_t> images;
    const int32_t table = packager_find(&archive, "FilesTable.txt");
    packager_memory memory{};
    result = table < 0 ? PACKAGER_FILE_NOT_FOUND : packager_get_to_memory(&archive, table, &memory);
    if (result != PACKAGER_SUCCESS) {
        packager_close(&archive);
        return fail("FilesTable.txt", result);
    }
    // The table is copied out because the buffer is freed on the next line and the same variable
    // serves for the pictures later.
    const std::string text(static_cast<const char*>(memory.data), memory.size);
    packager_free_in_memory(&memory);
    // A name missing from the archive is reported and keeps its place as -1; only a picture that
    // the window shows and cannot have ends the program (its name has been reported already).
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // Skips the CR LF. After a last line without one, start ends up past the end of the text
        // (size 10 gives 12) and the loop stops.
        start = end + 2;
        const std::string kind = line.substr(0, 3);
        if (kind != "IMG" && kind != "DAT") continue;
        // The name starts after the three-letter kind and one separator: "IMG back.jpg" gives
        // "back.jpg".
        const std::string name = line.size() > 4 ? line.substr(4) : std::string();
        const int32_t index = packager_find(&archive, name.c_str());
        if (index < 0) fail(name, PACKAGER_FILE_NOT_FOUND);
        // DAT entries are checked for presence but take no position, so the PIC_ constants count
        // IMG lines alone.
        if (kind == "IMG") images.push_back(index);
    }
    bool ok = true;
    for (int i = 0; ok && i < FRM_PICTURES; ++i) {
        if (size_t(i) >= images.size()) {
            ok = fail("FilesTable.txt", PACKAGER_FILE_NOT_FOUND);
            break;
        }
        if (images[size_t(i)] < 0) {
            ok = false;
            break;
        }
        result = packager_get_to_memory(&archive, images[size_t(i)], &memory);
        // A picture that was read but does not decode as JPEG is turned into an error code, so the
        // check below reports both failures the same way.
        if (result == PACKAGER_SUCCESS &&
            !pictures_[size_t(i)].loadFromData(static_cast<const uchar*>(memory.data), memory.size, "JPEG"))
            result = PACKAGER_INVALID_CONTAINER_DATA;
        packager_free_in_memory(&memory);
        // The entry's name comes from the open archive, so the archive is closed after the loop.
        if (result != PACKAGER_SUCCESS) ok = fail(archive.entries[images[size_t(i)]].name, result);
    }
    packager_close(&archive);
    if (!ok) return false;

    IMG_Background->setPixmap(pictures_[PIC_BACKGROUND]);
    BTN_Close->set_pictures(pictures_[PIC_CLOSE], pictures_[PIC_CLOSE_HOVER]);
    BTN_Minimize->set_pictures(pictures_[PIC_MINIMIZE], pictures_[PIC_MINIMIZE_HOVER]);
    BTN_Play->set_pictures(pictures_[PIC_PLAY], pictures_[PIC_PLAY_HOVER]);
    BTN_Options->set_pictures(pictures_[PIC_OPTIONS], pictures_[PIC_OPTIONS_HOVER]);
    BTN_Website->set_pictures(pictures_[PIC_WEBSITE], pictures_[PIC_WEBSITE_HOVER]);
    IMG_Frame->setPixmap(pictures_[PIC_FRAME]);
    IMG_Progressbar->setPixmap(pictures_[PIC_PROGRESSBAR]);
    IMG_Progresscur->setPixmap(pictures_[PIC_PROGRESSCUR]);
    // Zero width is the empty bar; show_progress widens it.
    IMG_Progresscur->resize(0, 7);
    return true;
}

// Only PIC_PLAY has a separate hover picture; the busy and maintenance pictures are used for both
// states.
void TFRM_Main::set_play_picture(int position) {
    play_picture = position;
    const int hover = position == PIC_PLAY ? PIC_PLAY_HOVER : position;
    BTN_Play->set_pictures(pictures_[size_t(position)], pictures_[size_t(hover)]);
}

// Whichever of Show or WindowActivate comes first starts the timer, and clearing the flag makes
// later ones harmless. If the pictures failed to load, the timer is not started at all.
bool TFRM_Main::event(QEvent* e) {
    const bool first =
        (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) && first_activation_;
    const bool handled = QWidget::event(e);
    if (first && loaded_) {
        first_activation_ = false;
        Timer.start();
    }
    return handled;
}

// Changes the info text alone; percentage and bar keep their last state. repaint() draws at once,
// since the update pass occupies the GUI thread and an ordinary repaint request would wait for the
// event loop.
void TFRM_Main::show_info(const std::string& text) {
    progress_.info = text;
    TXT_ProgressInfo->setText(frm_text(text));
    repaint();
}

void TFRM_Main::show_progress() {
    TXT_ProgressInfo->setText(frm_text(progress_.info));
    TXT_ProgressPercent->setText(frm_text(progress_.percent));
    IMG_Progresscur->resize(progress_.bar_width, 7);
    repaint();
}

// progress_apply merges the report into progress_, and its result decides whether the window is
// redrawn.
void TFRM_Main::on_progress(const s_update_report& report) {
    if (progress_apply(progress_, report)) show_progress();
}

void TFRM_Main::update_sequence() {
    if (sequence_ran_ || !loaded_) return;
    // Set before any work, because an error box below runs an event loop in which a second call
    // could arrive.
    sequence_ran_ = true;
    Timer.stop();
    if (utils_instance_running("VLMCLIENT")) {
        utils_show_error(FRM_CAPTION, "Client Velmora Online",
                         "Velmora Online est d\xE9j\xE0 en cours d'ex\xE9"
                         "cution.");
        close();
        return;
    }
    // The literals are split because a hex escape takes in every hex digit that follows: without
    // the break, the "c" after \xE9 would become part of the character code.
    show_info("R\xE9"
              "cup\xE9ration des donn\xE9"
              "es ...");
    const update_progress progress = [this](const s_update_report& r) { on_progress(r); };
    // On failure the Play button stays busy and inactive, and only Options is released. The pass
    // is not repeated, as sequence_ran_ is already set.
    if (!update_fetch_webdata(webdata_)) {
        show_info("Une erreur est survenue lors de la r\xE9"
                  "cup\xE9ration.");
        BTN_Options->set_active(true);
        BTN_Options->set_pictures(pictures_[PIC_OPTIONS], pictures_[PIC_OPTIONS_HOVER]);
        return;
    }
    BTN_Event->set_active(true);
    TXT_News1Title->set_active(true);
    TXT_News2Title->set_active(true);
    if (!webdata_.event_image.isNull()) IMG_Event->setPixmap(QPixmap::fromImage(webdata_.event_image));
    TXT_News1Title->setText(frm_text(webdata_.news1_title));
    TXT_News1Date->setText(frm_text(webdata_.news1_date));
    TXT_News1Content->setText(frm_text(webdata_.news1_content));
    TXT_News2Title->setText(frm_text(webdata_.news2_title));
    TXT_News2Date->setText(frm_text(webdata_.news2_date));
    TXT_News2Content->setText(frm_text(webdata_.news2_content));
    // Icons 1 to 3 are valid and anything else leaves the label as it is. The two sets alternate:
    // icon 3 is at 17 + 4 = 21 for news 1 and at 18 + 4 = 22, the last picture, for news 2.
    if (webdata_.news1_icon >= 1 && webdata_.news1_icon <= 3)
        IMG_News1Icon->setPixmap(pictures_[size_t(PIC_NEWS1_ICON1 + 2 * (webdata_.news1_icon - 1))]);
    if (webdata_.news2_icon >= 1 && webdata_.news2_icon <= 3)
        IMG_News2Icon->setPixmap(pictures_[size_t(PIC_NEWS1_ICON1 + 1 + 2 * (webdata_.news2_icon - 1))]);

    update_fetch_patchs(webdata_.patchs_url);
    if (!update_needed()) {
        show_info("Aucune mise \xE0 jour disponible.");
    } else {
        update_download_patchs(progress);
        // The patches before a failed one stay installed: their merges are repacked and the version
        // moves up to the last of them.
        const bool installed = update_install_patchs(progress);
        // Repacking is skipped when no merge was done. The version is stored after it, whether or
        // not every patch was installed.
        if (update_merges_done()) update_repack(progress);
        update_store_version();
        if (!installed) {
            progress_.percent.clear();
            TXT_ProgressPercent->clear();
            show_info(update_failure().empty() ? "Une erreur est survenue lors de l'installation."
                                               : update_failure());
        } else {
            progress_.percent.clear();
            // Fills the bar whatever the last report left it at; show_progress then draws all
            // three values together.
            progress_.bar_width = PROGRESS_BAR_WIDTH;
            progress_.info = "Mise \xE0 jour effectu\xE9"
                             "e.";
            show_progress();
        }
    }
    // Maintenance alone decides whether Play is released, whatever the result of the installation
    // above.
    if (webdata_.maintenance != 0) {
        set_play_picture(PIC_PLAY_MAINTENANCE);
    } else {
        set_play_picture(PIC_PLAY);
        BTN_Play->set_active(true);
    }
    BTN_Options->set_pictures(pictures_[PIC_OPTIONS], pictures_[PIC_OPTIONS_HOVER]);
    BTN_Options->set_active(true);
}

// The client is started detached, so it goes on running after the updater exits. The launch token
// is its single argument. If the start fails, the window stays open and Play can be clicked again.
void TFRM_Main::play() {
    const QString program = QString::fromStdString(config_.update.app_dir + "VLMClient");
    const QStringList arguments{QString::fromStdString(config_.launch_token)};
    if (QProcess::startDetached(program, arguments)) {
        close();
        return;
    }
    utils_show_error(FRM_CAPTION, "Client Velmora Online", "Impossible de lancer le client Velmora Online.");
}
