// TFRM_Options: the options dialog over Options.vlm. Every change goes at once through common/options,
// which rewrites the whole file; there is no OK or Cancel. The window size row goes to Window.ini
// through common/window_settings.
#include "forms.h"

#include "common/base/options.h"
#include "common/base/window_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <initializer_list>

namespace {

// Coordinates count from the parent's top left corner. In Qt children inherit their parent's font,
// which is why the items put into a bold box set one of their own.
QGroupBox* options_group(QWidget* parent, const char* caption, int x, int y, int w, int h, bool bold) {
    auto* group = new QGroupBox(frm_text(caption), parent);
    group->setGeometry(x, y, w, h);
    group->setFont(frm_font(11, bold));
    return group;
}

// A radio group in columns `step` pixels apart: the box and its items (ids 0, 1...), none selected. The
// last item may take the rest of the box.
QButtonGroup* options_radio_group(QWidget* parent, const char* caption, int x, int y,
                                  std::initializer_list<const char*> items, int step = 132) {
    QGroupBox* box = options_group(parent, caption, x, y, 273, 41, false);
    auto* group = new QButtonGroup(box);
    int i = 0;
    for (const char* item : items) {
        auto* radio = new QRadioButton(frm_text(item), box);
        const int left = 8 + i * step;
        const bool last = i + 1 == int(items.size());
        radio->setGeometry(left, 16, last ? std::max(step - 4, 273 - 8 - left) : step - 4, 17);
        radio->setFont(frm_font(11));
        group->addButton(radio, i++);
    }
    return group;
}

QCheckBox* options_check(QWidget* parent, const char* caption, int x, int y) {
    auto* check = new QCheckBox(frm_text(caption), parent);
    check->setGeometry(x, y, 257, 17);
    check->setFont(frm_font(11));
    return check;
}

// Word wrap stays off, so lines break only at the \r\n inside the text, and w has to fit the
// longest line.
void options_note(QWidget* parent, const char* text, int x, int y, int w, int h) {
    auto* label = new QLabel(frm_text(text), parent);
    label->setGeometry(x, y, w, h);
    label->setFont(frm_font(10, false, true));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// sound_set_ is indexed in this same order.
constexpr int SOUND_OPTIONS[4] = {OPTIONS_MENU_MUSIC, OPTIONS_MENU_SOUNDS, OPTIONS_MATCH_MUSIC,
                                  OPTIONS_MATCH_SOUNDS};

// The window size choices of RDG_WindowSize, by item.
constexpr uint8_t WINDOW_SIZE_ITEMS[4] = {1, 2, 3, WINDOW_SCALE_AUTO};

} // namespace

TFRM_Options::TFRM_Options(QWidget* owner) : QDialog(owner) {
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(frm_text("Options de Velmora Online"));
    // One row taller than the original dialog, for the window size.
    setFixedSize(321, 377 + FRM_OPTIONS_WINDOW_SIZE_ROW);
    setFont(frm_font(11));
    setModal(true);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    constexpr int row = FRM_OPTIONS_WINDOW_SIZE_ROW;
    QGroupBox* graphic = options_group(this, "  Options graphiques  ", 8, 8, 305, 129 + row, true);
    RDG_Mode = options_radio_group(graphic, "  Mode d'affichage :  ", 16, 24,
                                   {"Fen\xEAtr\xE9", "Plein \xE9"
                                                     "cran (640x480)"});
    RDG_Textures =
        options_radio_group(graphic, "  Qualit\xE9 des textures :  ", 16, 71, {"32 bits", "16 bits"});
    RDG_WindowSize = options_radio_group(graphic, "  Taille de la fen\xEAtre :  ", 16, 118,
                                         {"1x", "2x", "3x", "Automatique"}, 52);
    QGroupBox* sound = options_group(this, "  Options sonores  ", 8, 143 + row, 305, 114, true);
    CHK_DisableSounds = options_check(sound, "  D\xE9sactiver tous les sons", 24, 24);
    CHK_EnableFocusedSound =
        options_check(sound, "  Jouer les sons lorsque la fen\xEAtre est inactive", 24, 44);
    options_note(sound,
                 "- Activez cette option si vous souhaitez que les sons\r\net musiques de fond continuent "
                 "d'\xEAtre jou\xE9s m\xEAme\r\nlorsque la fen\xEAtre est inactive.",
                 47, 64, 234, 38);
    QGroupBox* system = options_group(this, "  Option syst\xE8me  ", 8, 263 + row, 305, 106, true);
    CHK_EnableCPUSave = options_check(system,
                                      "  Economiser les ressources utilis\xE9"
                                      "es par le jeu",
                                      24, 24);
    options_note(system,
                 "- Activez cette option si votre ordinateur subit des\r\nralentissements \xE0 cause du jeu.",
                 47, 44, 234, 30);
    options_note(system,
                 "- Activer cette option pourra en contrepartie faire\r\nsubir des ralentissements au jeu.",
                 47, 68, 234, 30);

    options_load();
    for (int i = 0; i < 4; ++i)
        sound_set_[size_t(i)] = options_get(SOUND_OPTIONS[i]);

    // Each handler stores what its control shows; setting the controls below runs them, so the file is
    // written back (or created with the defaults) as soon as the dialog exists.
    QObject::connect(RDG_Mode, &QButtonGroup::idToggled, this, [](int id, bool checked) {
        if (checked) options_set(OPTIONS_FULLSCREEN, id == 0 ? 1 : 0);
    });
    QObject::connect(RDG_Textures, &QButtonGroup::idToggled, this, [](int id, bool checked) {
        if (checked) options_set(OPTIONS_TEXTURES_32BIT, id == 0 ? 0 : 1);
    });
    QObject::connect(CHK_EnableCPUSave, &QCheckBox::toggled, this,
                     [](bool checked) { options_set(OPTIONS_CPU_SAVING, checked ? 0 : 1); });
    QObject::connect(CHK_EnableFocusedSound, &QCheckBox::toggled, this,
                     [](bool checked) { options_set(OPTIONS_FOCUS_SOUND, checked ? 0 : 1); });
    QObject::connect(CHK_DisableSounds, &QCheckBox::toggled, this, [this](bool checked) {
        const bool any_set = sound_set_[0] || sound_set_[1] || sound_set_[2] || sound_set_[3];
        for (int i = 0; i < 4; ++i) {
            // Unchecking restores the sounds as they were at start, or all of them when none was on.
            const bool on = !checked && (!any_set || sound_set_[size_t(i)]);
            options_set(SOUND_OPTIONS[i], on ? 0 : 1);
        }
    });

    RDG_Mode->button(options_get(OPTIONS_FULLSCREEN) ? 1 : 0)->setChecked(true);
    RDG_Textures->button(options_get(OPTIONS_TEXTURES_32BIT) ? 0 : 1)->setChecked(true);
    CHK_DisableSounds->setChecked(!(sound_set_[0] || sound_set_[1] || sound_set_[2] || sound_set_[3]));
    CHK_EnableFocusedSound->setChecked(options_get(OPTIONS_FOCUS_SOUND));
    CHK_EnableCPUSave->setChecked(options_get(OPTIONS_CPU_SAVING));

    // The window size lives in its own file, written only when the player changes it. It means nothing
    // in full screen, which keeps its own scaling.
    const uint8_t scale = window_settings_load();
    for (int i = 0; i < 4; ++i)
        if (WINDOW_SIZE_ITEMS[i] == scale) RDG_WindowSize->button(i)->setChecked(true);
    QObject::connect(RDG_WindowSize, &QButtonGroup::idToggled, this, [](int id, bool checked) {
        if (checked) window_settings_save(WINDOW_SIZE_ITEMS[id]);
    });
    auto* size_box = static_cast<QWidget*>(RDG_WindowSize->parent());
    size_box->setEnabled(RDG_Mode->checkedId() == 0);
    QObject::connect(RDG_Mode, &QButtonGroup::idToggled, size_box, [size_box](int id, bool checked) {
        if (checked) size_box->setEnabled(id == 0);
    });
}
