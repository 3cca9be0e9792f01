// The updater's two forms, built in code: TFRM_Main (borderless window with the news, the event banner,
// the progress area and the buttons; runs the update pass once and starts the client) and TFRM_Options
// (the options dialog over Options.vlm). Created by main.cpp, driven headless by the tests.
#pragma once

#include "progress.h"
#include "update.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QRadioButton;

// Caption of the application and of every message box.
constexpr const char* FRM_CAPTION = "Velmora Online - Updater";
constexpr int FRM_PICTURES = 23; // pictures of Updater.zpk, by position in its FilesTable.txt

// Picture positions in Updater.zpk.
enum : int {
    PIC_BACKGROUND = 0,
    PIC_PLAY = 1,
    PIC_PLAY_HOVER = 2,
    PIC_OPTIONS = 3,
    PIC_OPTIONS_HOVER = 4,
    PIC_OPTIONS_BUSY = 5,
    PIC_WEBSITE = 6,
    PIC_WEBSITE_HOVER = 7,
    PIC_PLAY_BUSY = 8,
    PIC_PLAY_MAINTENANCE = 9,
    PIC_CLOSE = 10,
    PIC_CLOSE_HOVER = 11,
    PIC_MINIMIZE = 12,
    PIC_MINIMIZE_HOVER = 13,
    PIC_FRAME = 14,
    PIC_PROGRESSBAR = 15,
    PIC_PROGRESSCUR = 16,
    PIC_NEWS1_ICON1 = 17, // news 1 icon i at 17 + 2 (i - 1), news 2 icon i at 18 + 2 (i - 1)
};

// Tahoma at `pixels` where it is installed, else DejaVu Sans Condensed (or DejaVu Sans) at the same size.
QFont frm_font(int pixels, bool bold = false, bool italic = false);
// Windows-1252 text to a QString, CR LF as line breaks.
QString frm_text(const std::string& cp1252);
// A link from the update server may be opened: an http or https address with a host.
bool frm_web_link(const std::string& url);
// The error hook the updater installs: a modal QMessageBox owned by the main window.
void frm_error_hook(const std::string& caption, const std::string& text);

// A picture that may answer to the pointer: hover picture, click, background drag.
class c_frm_picture : public QLabel {
  public:
    explicit c_frm_picture(QWidget* parent);
    void set_pictures(const QPixmap& normal, const QPixmap& hover);
    void set_active(bool active); // inactive buttons ignore the pointer and keep their picture
    bool active() const { return active_; }
    std::function<void()> on_click;
    bool drags_window = false;

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPixmap normal_, hover_;
    bool active_ = true;
    bool hovering_ = false;
};

// A text label; with on_click set it is a link whose colour changes under the pointer.
class c_frm_label : public QLabel {
  public:
    c_frm_label(QWidget* parent, int x, int y, int w, int h, const QFont& font, QColor colour,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);
    void set_colour(QColor colour);
    void set_active(bool active);
    bool active() const { return active_; }
    std::function<void()> on_click;
    QColor colour, hover_colour;

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool active_ = true;
};

class TFRM_Options;

// What the main window needs besides the update pass's configuration.
struct s_frm_main_config {
    s_update_config update;
    std::string web_site;
    std::string launch_token;
};

class TFRM_Main : public QWidget {
  public:
    explicit TFRM_Main(const s_frm_main_config& config);
    ~TFRM_Main() override;

    // The pictures of Updater.zpk loaded (false: an error box was shown; the program ends).
    bool loaded() const { return loaded_; }
    void set_options_form(TFRM_Options* options) { options_form_ = options; }
    // The update sequence; runs once, from the timer started at the first activation.
    void update_sequence();
    // Starts the client; closes the window on success, shows the error box otherwise.
    void play();
    // Web addresses are opened through this (the desktop's browser by default; tests replace it).
    std::function<void(const std::string& url)> open_url;

    // State the tests read.
    const s_progress_display& progress() const { return progress_; }
    const s_userinterface_webdata& webdata() const { return webdata_; }
    c_frm_picture* BTN_Play = nullptr;
    c_frm_picture* BTN_Options = nullptr;
    c_frm_picture* BTN_Website = nullptr;
    c_frm_picture* BTN_Minimize = nullptr;
    c_frm_picture* BTN_Close = nullptr;
    c_frm_picture* IMG_Background = nullptr;
    c_frm_picture* IMG_Event = nullptr;
    c_frm_label* BTN_Event = nullptr;
    c_frm_label* TXT_News1Title = nullptr;
    c_frm_label* TXT_News1Date = nullptr;
    c_frm_label* TXT_News1Content = nullptr;
    c_frm_picture* IMG_News1Icon = nullptr;
    c_frm_label* TXT_News2Title = nullptr;
    c_frm_label* TXT_News2Date = nullptr;
    c_frm_label* TXT_News2Content = nullptr;
    c_frm_picture* IMG_News2Icon = nullptr;
    c_frm_picture* IMG_Frame = nullptr;
    c_frm_picture* IMG_Progressbar = nullptr;
    c_frm_picture* IMG_Progresscur = nullptr;
    c_frm_label* TXT_ProgressInfo = nullptr;
    c_frm_label* TXT_ProgressPercent = nullptr;
    QTimer Timer;
    int play_picture = PIC_PLAY_BUSY; // position shown by BTN_Play (normal state)

  protected:
    bool event(QEvent* event) override;

  private:
    bool load_pictures();
    void show_info(const std::string& text);
    void show_progress();
    void set_play_picture(int position);
    void on_progress(const s_update_report& report);

    s_frm_main_config config_;
    std::array<QPixmap, FRM_PICTURES> pictures_;
    s_userinterface_webdata webdata_;
    s_progress_display progress_;
    TFRM_Options* options_form_ = nullptr;
    bool loaded_ = false;
    bool first_activation_ = true;
    bool sequence_ran_ = false;
};

// Height added to the options dialog (and its graphic group) by the window size row.
constexpr int FRM_OPTIONS_WINDOW_SIZE_ROW = 47;

class TFRM_Options : public QDialog {
  public:
    // Reads Options.vlm (options_path) and sets the controls, which writes the file back at once.
    explicit TFRM_Options(QWidget* owner);

    QButtonGroup* RDG_Mode = nullptr;
    QButtonGroup* RDG_Textures = nullptr;
    // Window size of the windowed client (Window.ini): items 1x, 2x, 3x, Automatique; greyed in full screen.
    QButtonGroup* RDG_WindowSize = nullptr;
    QCheckBox* CHK_DisableSounds = nullptr;
    QCheckBox* CHK_EnableFocusedSound = nullptr;
    QCheckBox* CHK_EnableCPUSave = nullptr;

  private:
    std::array<bool, 4> sound_set_{}; // sound options 5-8 at creation, true when on
};
