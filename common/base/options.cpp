// Options: the shared four-byte settings file (see options.h).
#include "common/base/options.h"

#include "common/base/utils.h"

std::string options_path = "Options.vlm";

namespace {

struct s_options_state {
    uint8_t settings[OPTIONS_COUNT];
};

void options_split(uint32_t v, s_options_state& state) {
    for (int n = 0; n < 10; ++n)
        state.settings[n] = static_cast<uint8_t>((v >> n) & 1);
    state.settings[OPTIONS_MUSIC_VOLUME] = static_cast<uint8_t>(v >> 16);
    state.settings[OPTIONS_SOUND_VOLUME] = static_cast<uint8_t>(v >> 24);
}

s_options_state options_make_default() {
    s_options_state state{};
    options_split(OPTIONS_DEFAULT, state);
    return state;
}

// Defaults until options_load, so a getter called first still answers sensibly.
s_options_state options = options_make_default();

} // namespace

void options_load() {
    uint8_t bytes[4] = {
        static_cast<uint8_t>(OPTIONS_DEFAULT),
        static_cast<uint8_t>(OPTIONS_DEFAULT >> 8),
        static_cast<uint8_t>(OPTIONS_DEFAULT >> 16),
        static_cast<uint8_t>(OPTIONS_DEFAULT >> 24),
    };
    utils_read_file(options_path, bytes, 4); // leaves the default bytes it does not reach
    uint32_t v = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    options_split(v, options);
}

bool options_get(int n) {
    if (n < 0 || n > 9) return false;
    return options.settings[n] == 0;
}

uint8_t options_get_volume(int n) {
    if (n != OPTIONS_MUSIC_VOLUME && n != OPTIONS_SOUND_VOLUME) return 0;
    return options.settings[n];
}

void options_set(int n, uint8_t value) {
    if (n < 0 || n >= OPTIONS_COUNT) return;
    // A switch is one bit of the file: a value above 1 would spill into its neighbours.
    options.settings[n] = (n <= 9) ? (value != 0 ? 1 : 0) : value;
    options_save();
}

void options_save() {
    uint32_t v = 0;
    for (int n = 0; n < 10; ++n)
        v |= static_cast<uint32_t>(options.settings[n] & 1) << n;
    v |= static_cast<uint32_t>(options.settings[OPTIONS_MUSIC_VOLUME]) << 16;
    v |= static_cast<uint32_t>(options.settings[OPTIONS_SOUND_VOLUME]) << 24;
    uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
    utils_write_file(options_path, bytes, 4);
}
