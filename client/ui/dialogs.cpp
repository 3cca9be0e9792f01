// Dialogs, first file: the pieces every dialog shares (opening zoom, modal layer, alert sounds), the
// message and notice boxes, the input form, the login box, the help bubble, the help and status panels and
// the loading box. Called by the scenes that own these dialogs.
#include "client/ui/dialogs.h"

#include <algorithm>

#include "client/core/client.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "content/skin.h"
#include "graphic/graphic.h"

namespace {

// Level a modal dialog pushes for its owner's group. Push and pop must stay paired through the
// modal flag of the dialog header.
constexpr uint8_t MODAL_LEVEL = 2;
constexpr int32_t ZOOM_ALPHA = 255, ZOOM_STEPS = 5;
constexpr uint32_t WHITE = 0xFFFFFF, FIELD_TEXT = 0x606060;

// Runs for each callback of the opening animation. user is the dialog header, so the header and
// its frame have to stay at the same address until the animation ends or is freed.
void zoom_proc(uint8_t, uint8_t code, intptr_t user, uint8_t) {
    s_dialogs_header& h = *reinterpret_cast<s_dialogs_header*>(user);
    const s_object_params* p = object_current_params();
    if (!h.zoom_frame || !p) return;
    // The animation works out position, size and alpha; the frame only copies them. The end is
    // handled like a step first, so the frame has its final geometry before zoom_done lays the
    // other elements over it.
    if (code == OBJECT_STEP || code == OBJECT_END) {
        c_userinterface_frame& f = *h.zoom_frame;
        f.x = p->zx, f.y = p->zy;
        userinterface_frame_resize(f, false, p->zw, p->zh, 0);
        userinterface_frame_set_alpha(f, uint8_t(std::clamp(p->za, 0, 255)));
    }
    if (code == OBJECT_END) {
        // Cleared before the callback, because zoom >= 0 is what makes draw show the bare frame
        // and the input handlers ignore events. A zoom_done that closes or reopens the dialog then
        // finds no finished animation to free.
        h.zoom = -1;
        if (h.zoom_done) h.zoom_done(h.self);
    }
}

// Buttons of a dialog: the pointer entering plays sound 0, a press sound 1.
void button_sounds(uint8_t group, uint8_t code) {
    // Sound only: whether a press or click counts is decided by each dialog's own handler
    // afterwards.
    if (group != UI_GROUP_INPUT) return;
    if (code == UI_EVENT_ENTER) sound_play_effect(0);
    if (code == UI_EVENT_PRESS) sound_play_effect(1);
}

// Passes a decision to the owner; a dialog created without a callback stays silent. The boxes that
// close on a decision do so before reporting, so an owner that reopens the same box from its
// callback does not have the new opening closed behind it.
void report(const s_dialogs_header& h, uint8_t group, uint8_t code, int32_t value = 0) {
    if (h.proc) h.proc(group, code, value, h.user);
}

// The element whose address a callback receives, and the dialog that owns it.
template <typename T> T& dialog_of(intptr_t user) {
    // Works only for elements whose user is their own header and whose parent is a T. The cast
    // checks nothing, so a handler must name the same dialog type that its create function stored
    // in parent.
    return *static_cast<T*>(reinterpret_cast<s_userinterface_header*>(user)->parent);
}

// Creates a button whose callback receives the button's own header. One handler can thus serve
// several buttons: it compares the address to learn which was clicked and follows parent to the
// dialog.
void skin_button(c_userinterface_imagebutton& b, void* dialog, int32_t x, int32_t y,
                 const s_skin_button& look, ui_proc proc) {
    userinterface_imagebutton_create_skin(b, x, y, look, proc, 0);
    b.h.user = reinterpret_cast<intptr_t>(&b.h);
    b.h.parent = dialog;
}

void pointer_create(c_userinterface_animimage& p) {
    userinterface_animimage_create(p, 1001, 0, 0, 70, 45, userinterface_skin(), 4, 0, true, nullptr, 0);
}

// The dialogs' edit fields write in grey.
void field_colour(c_userinterface_editbox& e) {
    // Part 1 of an edit box is its text. The colour is set first, then the part is updated so that
    // the drawable takes it.
    text_set_rgb(e.h.parts.parts[1].text, FIELD_TEXT);
    drawable_update_text(e.h.parts, 1);
}

void label(c_userinterface_label& l, int32_t x, int32_t y, int32_t font, const std::string& text = "") {
    userinterface_label_create(l, x, y, 300, 14, font);
    userinterface_label_set_text(l, text);
}

} // namespace

// [SECTION] Common ------------------------------------------------------------------------------------

void dialogs_header_init(s_dialogs_header& h, int32_t group, int32_t key, uint8_t layer, dialogs_proc proc,
                         intptr_t user) {
    // Starts from the defaults: closed, not modal, no animation. It releases nothing, so it is for
    // a new or already freed dialog, not for one that is open.
    h = {};
    h.group = group, h.key = key, h.layer = layer, h.proc = proc, h.user = user;
    // Takes no element as argument: it sets the owner for the elements created next. That is why
    // each create function here calls dialogs_header_init before making its widgets.
    userinterface_set_owner(group, key, layer);
}

void dialogs_open_zoom(s_dialogs_header& h, c_userinterface_frame& frame, int32_t x, int32_t y, int32_t width,
                       int32_t height, void (*done)(void* dialog), void* dialog, bool modal) {
    // A dialog reopened while still growing drops the old animation; otherwise two would write to
    // the same frame.
    if (h.zoom >= 0) object_free(h.zoom);
    // Pushed once per opening, even if the dialog is opened again without a close, since
    // dialogs_close_header pops once. A dialog that is already modal stays so until it is closed,
    // even when reopened with modal false.
    if (modal && !h.modal) layer_push(h.group, MODAL_LEVEL);
    h.modal = h.modal || modal;
    h.open = true;
    h.zoom_frame = &frame;
    h.zoom_done = done;
    h.self = dialog;
    // Half the size, moved in by a quarter, keeps the centre in place. For x = 220 and width 200
    // the frame starts at 270, 100 wide: its middle is 320, as for the final frame.
    frame.x = x + width / 4, frame.y = y + height / 4;
    userinterface_frame_resize(frame, false, width / 2, height / 2, 0);
    // Made fully transparent before it is shown, so that the frame left from an earlier opening
    // does not appear for a moment.
    userinterface_frame_set_alpha(frame, 0);
    userinterface_show(frame.h);
    h.zoom = object_create_zoom_in(h.key, true, true, 1, nullptr, 0, 0, ZOOM_ALPHA, ZOOM_STEPS, x, y, width,
                                   height, zoom_proc, reinterpret_cast<intptr_t>(&h));
    object_set_running(h.zoom, true);
}

// Shared by close and free. It resets what it releases, so a second call, such as a free after a
// close, neither frees the animation again nor pops another layer entry. Hiding the elements is
// left to the caller.
void dialogs_close_header(s_dialogs_header& h) {
    if (h.zoom >= 0) object_free(h.zoom);
    h.zoom = -1;
    if (h.modal) layer_pop(h.group);
    h.modal = false;
    h.open = false;
}

void dialogs_play_alert(int32_t alert) {
    // Indexed by alert kind, so kind 3 plays sound 8. Entry 0 only fills the place below kind 1
    // and is never played.
    static const int32_t sounds[5] = {-1, 5, 4, 8, 1};
    if (alert >= 1 && alert <= 4) sound_play_effect(sounds[alert]);
}

// Measures with the shared renderer, which must exist before a dialog is sized.
int32_t dialogs_text_height(int32_t font, const std::string& text) {
    return graphic_renderer2D_get_textheight(s_graphics.renderer, font, text.c_str());
}

// [SECTION] Message box -------------------------------------------------------------------------------

namespace {

// Screen groups of the buttons. The frame and the message are added without a group, so they
// appear for each kind of box, and a box without buttons leaves both groups hidden.
enum : int32_t { MESSAGE_GROUP_OK = 1, MESSAGE_GROUP_CHOICE = 2 };
// Narrowest boxes that keep their buttons 12 pixels inside the frame (the OK button stands at
// width / 2 - 40, the accept button at width / 2 - 76).
constexpr int32_t MESSAGE_MIN_W_OK = 104, MESSAGE_MIN_W_CHOICE = 176;

// Handles all three buttons. Only the refuse button is told apart: OK and accept both report
// DIALOGS_ACCEPT.
void messagebox_button_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_messagebox& m = dialog_of<c_dialogs_messagebox>(user);
    button_sounds(group, code);
    // A click counts once the box is open and fully grown, so a click during the opening cannot
    // answer a question the player has not yet seen.
    if (group != UI_GROUP_INPUT || code != UI_EVENT_CLICK || !m.d.open || m.d.zoom >= 0) return;
    bool refused = reinterpret_cast<s_userinterface_header*>(user) == &m.refuse.h;
    dialogs_messagebox_close(m);
    report(m.d, DIALOGS_GROUP_MESSAGE, refused ? DIALOGS_REFUSE : DIALOGS_ACCEPT);
}

void messagebox_opened(void* dialog) {
    c_dialogs_messagebox& m = *static_cast<c_dialogs_messagebox*>(dialog);
    userinterface_screen_show_group(m.screen, MESSAGE_GROUP_OK, m.kind == DIALOGS_MESSAGE_OK);
    userinterface_screen_show_group(m.screen, MESSAGE_GROUP_CHOICE, m.kind == DIALOGS_MESSAGE_ACCEPT_REFUSE);
    userinterface_screen_show(m.screen);
    if (m.report_opened) report(m.d, DIALOGS_GROUP_MESSAGE, DIALOGS_ANIMATION_END);
}

} // namespace

void dialogs_messagebox_create(c_dialogs_messagebox& m, int32_t group, int32_t key, uint8_t layer,
                               dialogs_proc proc, intptr_t user) {
    dialogs_header_init(m.d, group, key, layer, proc, user);
    m.title_spaces = false;
    m.report_opened = false;
    m.kind = DIALOGS_MESSAGE_OK;
    m.x = m.y = m.width = m.height = 0;
    userinterface_screen_init(m.screen);
    userinterface_frame_create(m.frame, UI_FRAME_TITLED, 0, 0, 100, 100, "");
    userinterface_screen_add(m.screen, m.frame.h);
    label(m.message, 0, 0, UI_FONT_NORMAL);
    userinterface_screen_add(m.screen, m.message.h);
    skin_button(m.ok, &m, 0, 0, SKIN_BUTTON_OK, messagebox_button_proc);
    userinterface_screen_add(m.screen, m.ok.h, MESSAGE_GROUP_OK);
    skin_button(m.accept, &m, 0, 0, SKIN_BUTTON_ACCEPT, messagebox_button_proc);
    userinterface_screen_add(m.screen, m.accept.h, MESSAGE_GROUP_CHOICE);
    skin_button(m.refuse, &m, 0, 0, SKIN_BUTTON_REFUSE, messagebox_button_proc);
    userinterface_screen_add(m.screen, m.refuse.h, MESSAGE_GROUP_CHOICE);
}

// Lays out the box for this message before starting the animation, because the zoom needs the
// final rectangle. The widths are measured from the same strings that are displayed, including the
// title's spaces.
void dialogs_messagebox_open(c_dialogs_messagebox& m, const std::string& title, const std::string& message,
                             uint8_t kind, int32_t alert, bool modal) {
    // Clears whatever a previous opening left visible; the zoom then shows the frame alone.
    userinterface_screen_hide(m.screen);
    // An unknown kind becomes an OK box, so the player still has a button to close it.
    m.kind = kind > DIALOGS_MESSAGE_NO_BUTTON ? uint8_t(DIALOGS_MESSAGE_OK) : kind;
    userinterface_label_set_text(m.message, message);
    // Sized for the message; a short message or a long title widens the box so that the title
    // stays over the frame and the buttons inside its border.
    const int32_t buttons_w = m.kind == DIALOGS_MESSAGE_ACCEPT_REFUSE ? MESSAGE_MIN_W_CHOICE
                              : m.kind == DIALOGS_MESSAGE_OK          ? MESSAGE_MIN_W_OK
                                                                      : 0;
    const std::string shown_title = (m.title_spaces ? "    " : "") + title;
    userinterface_frame_set_title(m.frame, shown_title);
    // The widest need wins. With accept and refuse, a message 100 wide and a title 60 wide give
    // max(139, 101, 176) = 176; x is then 237, accept stands at 249, 12 inside the frame, and
    // refuse at 321.
    m.width = std::max({userinterface_text_width(UI_FONT_NORMAL, message.c_str()) + 39,
                        userinterface_text_width(UI_FONT_BOLD, shown_title.c_str()) + 41, buttons_w});
    // The button row takes 32 more than a box without buttons. For a text 14 high the box is 79
    // high with y = 201: the text spans 211 to 225 and the buttons start at 234, 9 below it.
    m.height = dialogs_text_height(UI_FONT_NORMAL, message) + (m.kind == DIALOGS_MESSAGE_NO_BUTTON ? 33 : 65);
    m.x = 320 - (m.width - 10) / 2;
    m.y = 240 - m.height / 2;
    userinterface_label_move(m.message, m.x + 13, m.y + 10);
    int32_t by = m.y + m.height - 46;
    userinterface_imagebutton_move(m.ok, m.x + m.width / 2 - 40, by);
    userinterface_imagebutton_move(m.accept, m.x + m.width / 2 - 76, by);
    userinterface_imagebutton_move(m.refuse, m.x + m.width / 2 - 4, by);
    dialogs_play_alert(alert);
    dialogs_open_zoom(m.d, m.frame, m.x, m.y, m.width, m.height, messagebox_opened, &m, modal);
}

// Closes without reporting, so an owner can call it without getting an answer back through its
// callback.
void dialogs_messagebox_close(c_dialogs_messagebox& m) {
    dialogs_close_header(m.d);
    userinterface_screen_hide(m.screen);
}

void dialogs_messagebox_default(c_dialogs_messagebox& m) {
    // The same conditions as for a click, so a key held down while the box grows does not answer
    // it. A box without buttons has no default answer and stays open.
    if (!m.d.open || m.d.zoom >= 0 || m.kind == DIALOGS_MESSAGE_NO_BUTTON) return;
    dialogs_messagebox_close(m);
    report(m.d, DIALOGS_GROUP_MESSAGE, DIALOGS_ACCEPT);
}

void dialogs_messagebox_draw(c_dialogs_messagebox& m) {
    if (m.d.zoom >= 0)
        userinterface_draw(m.frame.h);
    else
        userinterface_screen_draw(m.screen);
}

void dialogs_messagebox_free(c_dialogs_messagebox& m) {
    // Done before the elements go: the running animation points at this frame, and a modal box
    // still holds its layer entry.
    dialogs_close_header(m.d);
    userinterface_screen_free(m.screen);
}

// [SECTION] Notice box --------------------------------------------------------------------------------

namespace {

// Icon k + 1 of the array index is its screen group, so at most one group matches; icon 0 matches
// none and the notice shows text alone.
void dialogbox_opened(void* dialog) {
    c_dialogs_dialogbox& b = *static_cast<c_dialogs_dialogbox*>(dialog);
    for (int32_t k = 1; k <= 4; k++)
        userinterface_screen_show_group(b.screen, k, b.icon == k);
    userinterface_screen_show(b.screen);
}

} // namespace

void dialogs_dialogbox_create(c_dialogs_dialogbox& b, int32_t group, int32_t key, uint8_t layer) {
    // No owner callback: a notice has no buttons and reports nothing, so its owner decides when to
    // close it.
    dialogs_header_init(b.d, group, key, layer, nullptr, 0);
    b.title_spaces = false;
    b.icon = 0;
    b.x = b.y = b.width = b.height = 0;
    userinterface_screen_init(b.screen);
    userinterface_frame_create(b.frame, UI_FRAME_TITLED, 0, 0, 100, 100, "");
    userinterface_screen_add(b.screen, b.frame.h);
    for (int32_t k = 0; k < 4; k++) {
        const s_skin_rect& r = SKIN_NOTICE_ICONS[k];
        userinterface_image_create(b.icons[k], 0, 0, r.w, r.h, userinterface_skin(), r.x, r.y);
        userinterface_screen_add(b.screen, b.icons[k].h, k + 1);
    }
    label(b.text, 0, 0, UI_FONT_NORMAL);
    userinterface_screen_add(b.screen, b.text.h);
}

void dialogs_dialogbox_open(c_dialogs_dialogbox& b, const std::string& title, const std::string& text,
                            int32_t icon, int32_t alert, int32_t px, int32_t py, bool centre_x,
                            bool centre_y) {
    userinterface_screen_hide(b.screen);
    // Any number outside 1 to 4 means no icon, which keeps the later lookups at icon - 1 inside
    // the table.
    b.icon = icon >= 1 && icon <= 4 ? icon : 0;
    std::string shown_title = (b.title_spaces ? "    " : "") + title;
    // Five spaces leave room for the icon; with a narrow space more are put, so that the text
    // starts clear of the icon (it stands at x + 14, the text at x + 13). Every line is indented:
    // the icon is taller than one line.
    std::string shown_text = text;
    if (b.icon) {
        // The width to clear, rounded up to whole spaces. An icon 27 wide needs 32; with spaces 4
        // wide that is (32 + 3) / 4 = 8 spaces, while with spaces 8 wide 4 would do and the
        // minimum of 5 applies. The lower bound of 1 on the space width prevents a division by
        // zero.
        const int32_t room = SKIN_NOTICE_ICONS[b.icon - 1].w + 5;
        const int32_t space = std::max(1, userinterface_text_width(UI_FONT_NORMAL, " "));
        const std::string indent(size_t(std::max(5, (room + space - 1) / space)), ' ');
        shown_text = indent;
        // Puts the indent after each line break, so "a\nb" becomes two lines starting at the same
        // column.
        for (char c : text)
            shown_text += c == '\n' ? "\n" + indent : std::string(1, c);
    }
    userinterface_frame_set_title(b.frame, shown_title);
    userinterface_label_set_text(b.text, shown_text);
    // Measured on the indented text, so the room taken by the icon counts in the width.
    b.width = std::max(userinterface_text_width(UI_FONT_BOLD, shown_title.c_str()) + 41,
                       userinterface_text_width(UI_FONT_NORMAL, shown_text.c_str()) + 39);
    b.height = dialogs_text_height(UI_FONT_NORMAL, shown_text) + 33;
    // px is the middle, not the left edge: it replaces 320 in the same formula. py, in contrast,
    // is the top edge.
    b.x = (centre_x ? 320 : px) - (b.width - 10) / 2;
    b.y = centre_y ? 240 - b.height / 2 : py;
    if (b.icon) {
        const s_skin_rect& r = SKIN_NOTICE_ICONS[b.icon - 1];
        userinterface_image_move(b.icons[b.icon - 1], b.x + 14, b.y + (b.icon >= 3 ? 8 : 10), r.w, r.h);
    }
    userinterface_label_move(b.text, b.x + 13, b.y + 10);
    dialogs_play_alert(alert);
    // Not modal: a notice takes no layer entry.
    dialogs_open_zoom(b.d, b.frame, b.x, b.y, b.width, b.height, dialogbox_opened, &b, false);
}

void dialogs_dialogbox_close(c_dialogs_dialogbox& b) {
    dialogs_close_header(b.d);
    userinterface_screen_hide(b.screen);
}

void dialogs_dialogbox_draw(c_dialogs_dialogbox& b) {
    if (b.d.zoom >= 0)
        userinterface_draw(b.frame.h);
    else
        userinterface_screen_draw(b.screen);
}

void dialogs_dialogbox_free(c_dialogs_dialogbox& b) {
    dialogs_close_header(b.d);
    userinterface_screen_free(b.screen);
}

// [SECTION] Input form --------------------------------------------------------------------------------

namespace {

// The form's geometry for one or two fields.
struct s_form_layout {
    // The second entries of label_y and field_y matter only with two fields; in FORM_ONE they are
    // zero and belong to elements that stay hidden.
    int32_t frame_y, frame_h, label_y[2], field_y[2], buttons_y;
};
// Both forms share the same middle: 200 + 130 / 2 and 170 + 190 / 2 are both 265. The second field
// adds 60, so the frame grows by 60 and starts 30 higher; keep this in mind when changing one of
// the rows.
constexpr s_form_layout FORM_ONE = {200, 130, {223, 0}, {242, 0}, 278};
constexpr s_form_layout FORM_TWO = {170, 190, {193, 253}, {212, 272}, 308};
constexpr int32_t FORM_X = 155, FORM_W = 339, FIELD_X = 238, POINTER_X = 170;

const s_form_layout& form_layout(const c_dialogs_inputform& f) {
    return f.two_fields ? FORM_TWO : FORM_ONE;
}

// Single place that changes the active field. It keeps focused, the keyboard focus and the pointer
// in step, so do not set focused elsewhere while the form is open. The pointer sits 10 above the
// top of the field.
void inputform_focus(c_dialogs_inputform& f, int32_t field, bool sound) {
    f.focused = field;
    userinterface_editbox_focus(f.fields[field].edit);
    userinterface_animimage_move(f.pointer, POINTER_X, form_layout(f).field_y[field] - 10);
    if (sound) sound_play_effect(2);
}

// Reached from the accept button and from Enter in a field. A field below its minimum length plays
// a sound and leaves the form open without telling the owner; the second field is checked only
// when it is in use.
void inputform_submit(c_dialogs_inputform& f) {
    for (int32_t i = 0; i < (f.two_fields ? 2 : 1); i++) {
        if (int32_t(userinterface_editbox_text(f.fields[i].edit).size()) < f.fields[i].min_length) {
            sound_play_effect(4);
            return;
        }
    }
    // Closing hides the fields but does not replace their texts, so the owner can read them with
    // dialogs_inputform_text when it receives DIALOGS_DONE.
    dialogs_inputform_close(f);
    report(f.d, DIALOGS_GROUP_INPUTFORM, DIALOGS_DONE);
}

void inputform_button_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_inputform& f = dialog_of<c_dialogs_inputform>(user);
    button_sounds(group, code);
    if (group != UI_GROUP_INPUT || code != UI_EVENT_CLICK || !f.d.open || f.d.zoom >= 0) return;
    if (reinterpret_cast<s_userinterface_header*>(user) == &f.ok.h) {
        inputform_submit(f);
        return;
    }
    dialogs_inputform_close(f);
    report(f.d, DIALOGS_GROUP_INPUTFORM, DIALOGS_CANCEL);
}

void inputform_field_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_inputform& f = dialog_of<c_dialogs_inputform>(user);
    if (group != UI_GROUP_INPUT || !f.d.open || f.d.zoom >= 0) return;
    // The tag is the field's index, set at creation. With it, 1 - field gives the other field for
    // Tab.
    int32_t field = reinterpret_cast<s_userinterface_header*>(user)->tag;
    if (code == UI_EVENT_EDIT_ENTER) {
        inputform_submit(f);
    } else if (code == UI_EVENT_EDIT_TAB && f.two_fields) {
        // The move is ignored in a one-field form, where it would give the focus to a hidden
        // field.
        inputform_focus(f, 1 - field, true);
    } else if (code == UI_EVENT_PRESS && field != f.focused) {
        inputform_focus(f, field, true);
    }
}

void inputform_opened(void* dialog) {
    c_dialogs_inputform& f = *static_cast<c_dialogs_inputform*>(dialog);
    // Defaults are written at each opening, so what was typed the previous time is replaced. A
    // default set after this point appears only at the next opening.
    for (s_dialogs_field& field : f.fields)
        userinterface_editbox_set_text(field.edit, field.default_text);
    userinterface_screen_show_group(f.screen, 1, f.two_fields);
    userinterface_screen_show(f.screen);
    inputform_focus(f, 0, false);
    // Reported last, when texts and focus are in place, so the owner's callback can adjust the
    // form or close it without this function undoing its work.
    report(f.d, DIALOGS_GROUP_INPUTFORM, DIALOGS_ANIMATION_END);
}

} // namespace

void dialogs_inputform_create(c_dialogs_inputform& f, int32_t group, int32_t key, uint8_t layer,
                              dialogs_proc proc, intptr_t user, bool two_fields) {
    dialogs_header_init(f.d, group, key, layer, proc, user);
    // Must be set before form_layout is called, as it selects the layout. The elements are placed
    // once from it, so the number of fields is fixed at creation.
    f.two_fields = two_fields;
    f.focused = 0;
    const s_form_layout& L = form_layout(f);
    userinterface_screen_init(f.screen);
    userinterface_frame_create(f.frame, UI_FRAME_TITLED, FORM_X, L.frame_y, FORM_W, L.frame_h,
                               "Remplissez le formulaire");
    userinterface_screen_add(f.screen, f.frame.h);
    const s_skin_rect& look = SKIN_FIELD_FORM;
    // Both fields are always created, so the code that loops over fields never meets one that was
    // not built; the screen group decides whether the second is seen.
    for (int32_t i = 0; i < 2; i++) {
        s_dialogs_field& field = f.fields[i];
        int32_t group_shown = i == 0 ? 0 : 1; // the second field only in a two-field form
        // Byte 0xBB is the » sign in Latin-1; the source writes it as an escape so that the label
        // stays a single-byte text.
        label(field.label, FIELD_X, L.label_y[i], UI_FONT_NORMAL, "\xBB ");
        userinterface_screen_add(f.screen, field.label.h, group_shown);
        userinterface_editbox_create(field.edit, FIELD_X, L.field_y[i], look.w, look.h, look.x, look.y,
                                     UI_FONT_NORMAL, 30, false, 0, inputform_field_proc, 0);
        field.edit.h.user = reinterpret_cast<intptr_t>(&field.edit.h);
        field.edit.h.parent = &f;
        field.edit.h.tag = i;
        field_colour(field.edit);
        userinterface_screen_add(f.screen, field.edit.h, group_shown);
    }
    skin_button(f.ok, &f, 325, L.buttons_y, SKIN_BUTTON_ACCEPT, inputform_button_proc);
    userinterface_screen_add(f.screen, f.ok.h);
    skin_button(f.cancel, &f, 397, L.buttons_y, SKIN_BUTTON_REFUSE, inputform_button_proc);
    userinterface_screen_add(f.screen, f.cancel.h);
    pointer_create(f.pointer);
    userinterface_screen_add(f.screen, f.pointer.h);
}

void dialogs_inputform_set_field(c_dialogs_inputform& f, int32_t field, const std::string& label_text,
                                 const std::string& default_text, int32_t min_length, int32_t max_length,
                                 bool masked) {
    if (field < 0 || field > 1) {
        field = 0;
        max_length = 10;
        min_length = 0;
    }
    s_dialogs_field& fd = f.fields[field];
    userinterface_label_set_text(fd.label, "\xBB " + label_text);
    // Only stored here; inputform_opened copies it into the edit box. Set the fields before
    // opening the form.
    fd.default_text = default_text;
    fd.min_length = std::max(0, min_length);
    fd.edit.masked = masked;
    // Length limit and masking live in the underlying edit control, which is looked up by
    // reference and may not be found. The limit is held between 1 and CONTROL_EDIT_MAX before it
    // is narrowed to one byte.
    if (s_edit* e = controls_edit(fd.edit.edit)) {
        e->max_length = uint8_t(std::clamp(max_length, 1, int32_t(CONTROL_EDIT_MAX)));
        e->style = masked ? 1 : 0;
    }
    // Redraws the box, since the masking may have changed how its present text is displayed.
    userinterface_editbox_refresh(fd.edit);
}

void dialogs_inputform_open(c_dialogs_inputform& f) {
    userinterface_screen_hide(f.screen);
    const s_form_layout& L = form_layout(f);
    // Always modal. The rectangle is that of the layout chosen at creation, since the labels and
    // fields were placed for it.
    dialogs_open_zoom(f.d, f.frame, FORM_X, L.frame_y, FORM_W, L.frame_h, inputform_opened, &f, true);
}

void dialogs_inputform_close(c_dialogs_inputform& f) {
    dialogs_close_header(f.d);
    userinterface_screen_hide(f.screen);
}

const std::string& dialogs_inputform_text(const c_dialogs_inputform& f, int32_t field) {
    // Field numbers other than 1 read field 0, so the array is never indexed out of bounds.
    return userinterface_editbox_text(f.fields[field == 1 ? 1 : 0].edit);
}

void dialogs_inputform_draw(c_dialogs_inputform& f) {
    if (f.d.zoom >= 0)
        userinterface_draw(f.frame.h);
    else
        userinterface_screen_draw(f.screen);
}

void dialogs_inputform_free(c_dialogs_inputform& f) {
    dialogs_close_header(f.d);
    userinterface_screen_free(f.screen);
}

// [SECTION] Login box ---------------------------------------------------------------------------------

namespace {

constexpr int32_t LOGIN_X = 155, LOGIN_Y = 185, LOGIN_W = 339, LOGIN_H = 160;
// Tops of the identifier and password fields, used both to place them and, 10 higher, for the
// pointer: 217 and 277.
constexpr int32_t LOGIN_FIELD_Y[2] = {227, 287};

void loginbox_focus(c_dialogs_loginbox& l, int32_t field, bool sound) {
    l.focused = field;
    userinterface_editbox_focus(l.fields[field]);
    userinterface_animimage_move(l.pointer, POINTER_X, LOGIN_FIELD_Y[field] - 10);
    if (sound) sound_play_effect(2);
}

// The box has no buttons: Enter in either field is the way to submit. It reports the outcome and
// stays open, so the owner closes it with dialogs_loginbox_close or lets the player correct the
// entry.
void loginbox_field_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_loginbox& l = dialog_of<c_dialogs_loginbox>(user);
    if (group != UI_GROUP_INPUT || !l.d.open || l.d.zoom >= 0) return;
    int32_t field = reinterpret_cast<s_userinterface_header*>(user)->tag;
    if (code == UI_EVENT_EDIT_ENTER) {
        uint8_t result = DIALOGS_DONE;
        // Both texts need at least 3 characters. The identifier is tested first: "ab" with an
        // empty password reports DIALOGS_SHORT_IDENTIFIER, and the password is mentioned only once
        // the identifier is long enough.
        if (dialogs_loginbox_identifier(l).size() <= 2)
            result = DIALOGS_SHORT_IDENTIFIER;
        else if (dialogs_loginbox_password(l).size() < 3)
            result = DIALOGS_SHORT_PASSWORD;
        report(l.d, DIALOGS_GROUP_LOGIN, result);
    } else if (code == UI_EVENT_EDIT_TAB) {
        loginbox_focus(l, 1 - field, true);
    } else if (code == UI_EVENT_PRESS && field != l.focused) {
        loginbox_focus(l, field, true);
    }
}

// Unlike the input form, it puts no default texts in the fields and sends no report when the
// opening ends.
void loginbox_opened(void* dialog) {
    c_dialogs_loginbox& l = *static_cast<c_dialogs_loginbox*>(dialog);
    userinterface_screen_show(l.screen);
    loginbox_focus(l, 0, false);
}

} // namespace

void dialogs_loginbox_create(c_dialogs_loginbox& l, int32_t group, int32_t key, uint8_t layer,
                             dialogs_proc proc, intptr_t user) {
    dialogs_header_init(l.d, group, key, layer, proc, user);
    l.focused = 0;
    userinterface_screen_init(l.screen);
    userinterface_frame_create(l.frame, UI_FRAME_TITLED, LOGIN_X, LOGIN_Y, LOGIN_W, LOGIN_H, "");
    userinterface_screen_add(l.screen, l.frame.h);
    label(l.labels[0], 384, 208, UI_FONT_NORMAL, "Identifiant \xAB");
    label(l.labels[1], 390, 268, UI_FONT_NORMAL, "Password \xAB");
    const s_skin_rect& look = SKIN_FIELD_FORM;
    for (int32_t i = 0; i < 2; i++) {
        userinterface_screen_add(l.screen, l.labels[i].h);
        // The flag is true for the second field alone, the password.
        userinterface_editbox_create(l.fields[i], FIELD_X, LOGIN_FIELD_Y[i], look.w, look.h, look.x, look.y,
                                     UI_FONT_NORMAL, 30, i == 1, 0, loginbox_field_proc, 0);
        l.fields[i].h.user = reinterpret_cast<intptr_t>(&l.fields[i].h);
        l.fields[i].h.parent = &l;
        l.fields[i].h.tag = i;
        field_colour(l.fields[i]);
        userinterface_screen_add(l.screen, l.fields[i].h);
    }
    pointer_create(l.pointer);
    userinterface_screen_add(l.screen, l.pointer.h);
}

void dialogs_loginbox_open(c_dialogs_loginbox& l) {
    userinterface_screen_hide(l.screen);
    // Not modal, unlike the input form, so no layer entry has to be given back at close.
    dialogs_open_zoom(l.d, l.frame, LOGIN_X, LOGIN_Y, LOGIN_W, LOGIN_H, loginbox_opened, &l, false);
}

void dialogs_loginbox_close(c_dialogs_loginbox& l) {
    dialogs_close_header(l.d);
    userinterface_screen_hide(l.screen);
}

const std::string& dialogs_loginbox_identifier(const c_dialogs_loginbox& l) {
    return userinterface_editbox_text(l.fields[0]);
}

const std::string& dialogs_loginbox_password(const c_dialogs_loginbox& l) {
    return userinterface_editbox_text(l.fields[1]);
}

void dialogs_loginbox_draw(c_dialogs_loginbox& l) {
    if (l.d.zoom >= 0)
        userinterface_draw(l.frame.h);
    else
        userinterface_screen_draw(l.screen);
}

void dialogs_loginbox_free(c_dialogs_loginbox& l) {
    dialogs_close_header(l.d);
    userinterface_screen_free(l.screen);
}

// [SECTION] Help bubble -------------------------------------------------------------------------------

namespace {

// The frame's resize end: the text comes inside the grown bubble.
void helpbubble_frame_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_helpbubble& b = *reinterpret_cast<c_dialogs_helpbubble*>(user);
    if (group != UI_GROUP_RESIZE || code != UI_EVENT_END) return;
    // Placed only now because the growth can shift the frame's corner, depending on the anchor; a
    // position computed at opening could be wrong.
    userinterface_label_move(b.text, b.frame.x + 8, b.frame.y + 11);
    userinterface_show(b.text.h);
}

} // namespace

void dialogs_helpbubble_create(c_dialogs_helpbubble& b, int32_t group, int32_t key) {
    // Of the header, the bubble uses the open flag but neither the zoom nor the modal layer: its
    // growth is the frame's own animated resize.
    dialogs_header_init(b.d, group, key, CONTROL_LAYER_TOP, nullptr, 0);
    b.object = -1;
    const char* placeholder = "PIXHELP";
    b.width = userinterface_text_width(UI_FONT_SMALL, placeholder) + 36;
    b.height = dialogs_text_height(UI_FONT_SMALL, placeholder) + 36;
    userinterface_frame_create(b.frame, UI_FRAME_BUBBLE, 0, 0, b.width, b.height, "");
    b.frame.h.proc = helpbubble_frame_proc;
    // Here user is the bubble itself and not an element's header, so the frame's callback casts it
    // directly instead of using dialog_of.
    b.frame.h.user = reinterpret_cast<intptr_t>(&b);
    label(b.text, 0, 0, UI_FONT_SMALL, placeholder);
    userinterface_label_set_colour(b.text, WHITE);
}

// Call it before opening: the size computed here is the target of the growth, and an open bubble
// is not resized. A text 80 by 14 gives 107 by 40; placed at (8, 11), it leaves 19 on the right
// and 15 below.
void dialogs_helpbubble_set_text(c_dialogs_helpbubble& b, const std::string& text) {
    userinterface_label_set_text(b.text, text);
    b.width = userinterface_text_width(UI_FONT_SMALL, text.c_str()) + 27;
    b.height = dialogs_text_height(UI_FONT_SMALL, text) + 26;
}

void dialogs_helpbubble_open(c_dialogs_helpbubble& b, int32_t x, int32_t y, int32_t anchor, int32_t tail_look,
                             int32_t tail_offset) {
    // Hidden until the growth ends, as it would not fit in the small starting frame.
    // helpbubble_frame_proc shows it again.
    userinterface_hide(b.text.h);
    userinterface_frame_set_tail(b.frame, tail_look, tail_offset);
    b.frame.x = x, b.frame.y = y;
    // The immediate resize sets the starting size and ends a growth still running from an earlier
    // opening; the second resize below is the animated one.
    userinterface_frame_resize(b.frame, false, 30, 28, 0);
    userinterface_frame_set_alpha(b.frame, 255);
    userinterface_show(b.frame.h);
    b.d.open = true;
    userinterface_frame_resize(b.frame, true, b.width, b.height, anchor, 70);
}

void dialogs_helpbubble_close(c_dialogs_helpbubble& b) {
    // Without this, the end of a running growth would show the text again after the bubble was
    // closed.
    userinterface_frame_resize(b.frame, false, b.frame.width, b.frame.height, 0); // stops a growth
    userinterface_hide(b.frame.h);
    userinterface_hide(b.text.h);
    b.d.open = false;
}

void dialogs_helpbubble_draw(c_dialogs_helpbubble& b) {
    userinterface_draw(b.frame.h);
    userinterface_draw(b.text.h);
}

void dialogs_helpbubble_free(c_dialogs_helpbubble& b) {
    // Frame and text are freed one by one because the bubble keeps no screen record. There is no
    // opening zoom or layer entry to release either.
    userinterface_free(b.frame.h);
    userinterface_free(b.text.h);
}

// [SECTION] Help and status panels, loading box -------------------------------------------------------

namespace {

// The help panel is a panel with its title bar (43 high: the titled look's corners alone would
// fill it), the status panel a titled window.
void panel_create(c_dialogs_panel& p, int32_t group, int32_t key, uint8_t look, int32_t x, int32_t y,
                  int32_t w, int32_t h, const char* title, int32_t tx, int32_t ty) {
    // Panels have no callback and no opening animation; dialogs_panel_show makes them appear at
    // once.
    dialogs_header_init(p.d, group, key, CONTROL_LAYER_TOP, nullptr, 0);
    userinterface_frame_create(p.frame, look, x, y, w, h, title, true, look == UI_FRAME_PANEL);
    userinterface_frame_set_alpha(p.frame, 255);
    label(p.text, tx, ty, UI_FONT_NORMAL);
}

} // namespace

void dialogs_helppanel_create(c_dialogs_panel& p, int32_t group, int32_t key) {
    panel_create(p, group, key, UI_FRAME_PANEL, 26, 29, 435, 43, "Aide", 38, 39);
}

void dialogs_statuspanel_create(c_dialogs_panel& p, int32_t group, int32_t key) {
    panel_create(p, group, key, UI_FRAME_TITLED, 469, 25, 152, 53, "", 484, 37);
}

// Changes the text only. The frame keeps its fixed size, so the caller has to supply a text that
// fits.
void dialogs_panel_set_text(c_dialogs_panel& p, const std::string& text) {
    userinterface_label_set_text(p.text, text);
}

void dialogs_panel_show(c_dialogs_panel& p, bool shown) {
    // The open flag follows visibility, so it can be read for a panel as for any other dialog.
    p.d.open = shown;
    for (s_userinterface_header* e : {&p.frame.h, &p.text.h})
        shown ? userinterface_show(*e) : userinterface_hide(*e);
}

void dialogs_panel_draw(c_dialogs_panel& p) {
    userinterface_draw(p.frame.h);
    userinterface_draw(p.text.h);
}

void dialogs_panel_free(c_dialogs_panel& p) {
    userinterface_free(p.frame.h);
    userinterface_free(p.text.h);
}

void dialogs_loadingbox_create(c_dialogs_loadingbox& b, int32_t group, int32_t key) {
    dialogs_header_init(b.d, group, key, CONTROL_LAYER_TOP, nullptr, 0);
    userinterface_frame_create(b.frame, UI_FRAME_TITLED, 192, 202, 265, 75, "");
    userinterface_frame_set_alpha(b.frame, 255);
    const char* text = "Chargement en cours ...";
    // Centred on x = 320 from the measured width: a text 120 wide would start at 260.
    label(b.text, 320 - userinterface_text_width(UI_FONT_NORMAL, text) / 2, 214, UI_FONT_NORMAL, text);
    userinterface_gauge_create(b.gauge, 207, 238, 0);
}

void dialogs_loadingbox_show(c_dialogs_loadingbox& b, bool shown) {
    // Shows or hides the three elements together; the gauge keeps its own value, which
    // dialogs_loadingbox_set changes separately.
    b.d.open = shown;
    for (s_userinterface_header* e : {&b.frame.h, &b.text.h, &b.gauge.h})
        shown ? userinterface_show(*e) : userinterface_hide(*e);
}

void dialogs_loadingbox_set(c_dialogs_loadingbox& b, double done, double total) {
    userinterface_gauge_set(b.gauge, done, total);
}

void dialogs_loadingbox_draw(c_dialogs_loadingbox& b) {
    userinterface_draw(b.frame.h);
    userinterface_draw(b.text.h);
    userinterface_draw(b.gauge.h);
}

void dialogs_loadingbox_free(c_dialogs_loadingbox& b) {
    userinterface_free(b.frame.h);
    userinterface_free(b.text.h);
    userinterface_free(b.gauge.h);
}
