// TFRM_Options: the options dialog over Options.vlm. Every change goes at once through common/options,
// which rewrites the whole file; there is no OK or Cancel.
#include "forms.h"

#include "common/base/options.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>

namespace {

// Coordinates count from the parent's top left corner. In Qt children inherit their parent's font,
// which is why the items put into a bold box set one of their own.
QGroupBox* options_group(QWidget* parent, const char* caption, int x, int y, int w, int h, bool bold) {
    auto* group = new QGroupBox(frm_text(caption), parent);
    group->setGeometry(x, y, w, h);
    group->setFont(frm_font(11, bold));
    return group;
}

// A two-column radio group: the box and its two items, none selected.
QButtonGroup* options_radio_group(QWidget* parent, const char* caption, int x, int y, const char* item0,
                                  const char* item1) {
    QGroupBox* box = options_group(parent, caption, x, y, 273, 41, false);
    // The button group is not a widget: it only keeps the two buttons exclusive, and it is deleted
    // with the box.
    auto* group = new QButtonGroup(box);
    const char* items[2] = {item0, item1};
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(frm_text(items[i]), box);
        radio->setGeometry(8 + i * 132, 16, 128, 17);
        radio->setFont(frm_font(11));
        // The ids follow the caption order, and both the handlers and the button() calls in the
        // constructor rely on 0 and 1, so swapping two captions would swap what gets stored.
        group->addButton(radio, i);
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

} // namespace

TFRM_Options::TFRM_Options(QWidget* owner) : QDialog(owner) {
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(frm_text("Options de Velmora Online"));
    setFixedSize(321, 377);
    setFont(frm_font(11));
    setModal(true);
    // This needs the fixed size set above, because rect() supplies half the dialog: (160, 188) for
    // 321 x 377. Without a primary screen the dialog is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    QGroupBox* graphic = options_group(this, "  Options graphiques  ", 8, 8, 305, 129, true);
    // A hex escape takes in every hex digit that follows, so the literal is cut after \xE9;
    // otherwise the c of "cran" would become part of the escape.
    RDG_Mode = options_radio_group(graphic, "  Mode d'affichage :  ", 16, 24, "Fen\xEAtr\xE9",
                                   "Plein \xE9"
                                   "cran (640x480)");
    RDG_Textures =
        options_radio_group(graphic, "  Qualit\xE9 des textures :  ", 16, 71, "32 bits", "16 bits");
    QGroupBox* sound = options_group(this, "  Options sonores  ", 8, 143, 305, 114, true);
    CHK_DisableSounds = options_check(sound, "  D\xE9sactiver tous les sons", 24, 24);
    CHK_EnableFocusedSound =
        options_check(sound, "  Jouer les sons lorsque la fen\xEAtre est inactive", 24, 44);
    options_note(sound,
                 "- Activez cette option si vous souhaitez que les sons\r\net musiques de fond continuent "
                 "d'\xEAtre jou\xE9s m\xEAme\r\nlorsque la fen\xEAtre est inactive.",
                 47, 64, 234, 38);
    QGroupBox* system = options_group(this, "  Option syst\xE8me  ", 8, 263, 305, 106, true);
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

    // Has to precede every options_get below; main sets options_path before it builds this form.
    options_load();
    // Taken once, before any handler can write, and not refreshed later, so it still holds the
    // starting sounds after the box has been ticked.
    for (int i = 0; i < 4; ++i)
        sound_set_[size_t(i)] = options_get(SOUND_OPTIONS[i]);

    // Each handler stores what its control shows; setting the controls below runs them, so the file is
    // written back (or created with the defaults) as soon as the dialog exists.
    QObject::connect(RDG_Mode, &QButtonGroup::idToggled, this, [](int id, bool checked) {
        // Switching buttons emits idToggled twice, once for the button released and once for the
        // one pressed; the test keeps only the second. Like the other handlers, this one passes 0
        // for on and 1 for off, while the setup below takes a nonzero options_get as on.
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
        // If only entries 0 and 2 were on at start, ticking turns all four off and unticking turns
        // 0 and 2 back on. If none was on, unticking turns on all four.
        const bool any_set = sound_set_[0] || sound_set_[1] || sound_set_[2] || sound_set_[3];
        for (int i = 0; i < 4; ++i) {
            // Unchecking restores the sounds as they were at start, or all of them when none was on.
            const bool on = !checked && (!any_set || sound_set_[size_t(i)]);
            options_set(SOUND_OPTIONS[i], on ? 0 : 1);
        }
    });

    // Both radio groups start with nothing selected, so these two calls always emit and store a
    // value. They must stay after the connects.
    RDG_Mode->button(options_get(OPTIONS_FULLSCREEN) ? 1 : 0)->setChecked(true);
    RDG_Textures->button(options_get(OPTIONS_TEXTURES_32BIT) ? 0 : 1)->setChecked(true);
    // Check boxes start unticked, so setChecked(false) emits nothing and only a ticked box runs
    // its handler here.
    CHK_DisableSounds->setChecked(!(sound_set_[0] || sound_set_[1] || sound_set_[2] || sound_set_[3]));
    CHK_EnableFocusedSound->setChecked(options_get(OPTIONS_FOCUS_SOUND));
    CHK_EnableCPUSave->setChecked(options_get(OPTIONS_CPU_SAVING));
}
