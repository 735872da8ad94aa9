/*
 * Builds the 256-entry colour table on first use and converts between indices and colours. Both
 * conversions read the same constant table through system_colors, whose static local is
 * initialised once even when threads race for it.
 */
#include "interface/ColorMap.h"

namespace {

color_map build_color_map()
{
    color_map map {};
    // Runs on through all three loops: 216 cube entries, 24 and 15 fill 0 to 254, leaving 255 for
    // the transparent entry.
    int index = 0;
    for (int r = 0; r < 6; r++) {
        for (int g = 0; g < 6; g++) {
            for (int b = 0; b < 6; b++)
                map.color_list[index++] = make_color(uint8(r * 51), uint8(g * 51), uint8(b * 51));
        }
    }
    for (int n = 0; n < B_FIRE_RAMP_COUNT; n++) {
        int red = 255 * (n + 1) / B_FIRE_RAMP_COUNT;
        map.color_list[index++] = make_color(uint8(red), uint8(red * red / 256), 0);
    }
    for (int n = 0; n < B_GREY_RAMP_COUNT; n++) {
        uint8 level = uint8(16 * (n + 1));
        map.color_list[index++] = make_color(level, level, level);
    }
    map.color_list[B_TRANSPARENT_INDEX] = make_color(255, 0, 255, 0);
    return map;
}

} // namespace

const color_map* system_colors()
{
    static const color_map map = build_color_map();
    return &map;
}

rgb_color color_for_index(uint8 index)
{
    return system_colors()->color_list[index];
}

uint8 index_for_color(rgb_color color)
{
    const color_map* map = system_colors();
    int best = 0;
    int bestDistance = -1;
    for (int i = 0; i < 256; i++) {
        if (i == B_TRANSPARENT_INDEX)
            continue;
        const rgb_color& c = map->color_list[i];
        int dr = int(c.red) - int(color.red);
        int dg = int(c.green) - int(color.green);
        int db = int(c.blue) - int(color.blue);
        int distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index on a tie. For (60, 60, 60), cube grey 51
        // scores 243 and ramp grey 64 scores 48, so 243 is returned.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return uint8(best);
}
