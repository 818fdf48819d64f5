/*
 * Holds the built-in theme data that AssetsLoader feeds to the asset manager: one font list, one
 * icon list and a colour table per theme. The fonts and colours are written out as literals, while
 * the icon list is computed by buildIcons, partly from the resource kinds. Everything is built
 * during static initialisation and constant afterwards. Widgets find these entries by name, so
 * renaming one here means changing its users too.
 */
#include "widgets/theme/ThemeTables.h"

#include <initializer_list>

#include "model/resources/ResourceKinds.h"

const std::string THEME_FONT_FAMILY = "Arial";

// Each row is name, size, weight and italic, in the family above: "table_title" is size 9, weight
// 900, italic. Rows with equal values, such as "default" and "normal", stay separate names, so one
// can change without the other.
const std::vector<ThemeFont> THEME_FONTS = {
    {"default", 10, 400, false},         {"normal", 10, 400, false},      {"normal_bold", 10, 700, false},
    {"title", 24, 800, false},           {"subtitle", 14, 800, false},    {"title_small", 10, 700, false},
    {"bar_time", 10, 700, false},        {"bar_central", 10, 700, false}, {"table_title", 9, 900, true},
    {"table_text", 9, 400, false},       {"table_remark", 9, 800, false}, {"button", 10, 700, false},
    {"button_large", 13, 700, false},    {"error", 10, 900, false},       {"wave_y_label", 7, 700, false},
    {"wave_hint", 9, 700, false},        {"tree_title", 8, 800, false},   {"tree_item", 10, 600, false},
    {"tree_item_remark", 10, 900, true},
};

namespace {

// Collects the icons in the order they will be loaded. Nothing here removes duplicates: a name
// added twice is handed to the manager twice.
std::vector<ThemeIcon> buildIcons() {
    std::vector<ThemeIcon> icons;
    // Most pictures are named after their icon.
    const auto add = [&icons](std::initializer_list<std::string> names, double scale) {
        // For example, "warning" with scale 3.0 becomes the icon "warning" from "warning.png" at
        // 3.0.
        for (const std::string& name : names) {
            icons.push_back({name, name + ".png", scale});
        }
    };

    // Written out in full because icon and picture differ in name: "default" shows the close sign
    // at 10.0, while "close_sign" itself is loaded at 2.0.
    icons.push_back({"default", "close_sign.png", 10.0});
    add({"close_sign"}, 2.0);
    add({"ok", "nok", "warning", "timer"}, 3.0);
    add({"play", "play_disabled", "pause", "stop"}, 2.0);
    add({"viewer"}, 22.0);
    add({"ostrel_color"}, 10.0);
    // The same picture as "ostrel_color", under a second name because the scale belongs to the
    // icon: 70.0 here against 10.0 there.
    icons.push_back({"ostrel_color_large", "ostrel_color.png", 70.0});
    add({"ostrel_gray", "flags_white", "flags_blue"}, 4.0);
    add({"wave_lane_fit", "wave_lane_cfg"}, 3.0);
    add({"switch_on", "switch_on_disabled", "switch_off", "switch_off_disabled"}, 4.0);
    add({"folded", "folded_selected", "folded_background", "unfolded", "unfolded_selected", "unfolded_background",
         "folded_empty"},
        1.5);
    add({"no_dot"}, 1.0);
    // Shares its picture with "no_dot", at a tenth of that icon's scale.
    icons.push_back({"none", "no_dot.png", 0.1});
    // The orange and gray dots have no "_selected" entry, so a name built by appending that suffix
    // works only for the blue, green, red, purple and yellow ones.
    add({"blue_dot", "blue_dot_selected", "green_dot", "green_dot_selected", "red_dot", "red_dot_selected",
         "orange_dot", "purple_dot", "purple_dot_selected", "yellow_dot", "yellow_dot_selected", "gray_dot"},
        1.0);

    // Explorer rows: plain, on the selection, on a white background; a resource and its kind's folder each have one.
    std::vector<std::string> rows{"device"};
    // Taking the names from the kinds keeps the icons in step with them: a new kind needs six more
    // pictures, three for itself and three for its folder. This runs during static initialisation,
    // so the kinds must already be usable then.
    for (const resource_kind::Row& kind : resource_kind::all()) {
        rows.push_back(kind.name);
        rows.push_back(std::string(kind.name) + "_folder");
    }
    rows.insert(rows.end(), {"folder", "project"});
    // Each row name yields three icons: "folder" gives "folder", "folder_selected" and
    // "folder_background", each with its own picture. Two kinds would make 7 rows (device, four
    // from the kinds, folder, project) and so 21 icons.
    for (const std::string& name : rows) {
        add({name, name + "_selected", name + "_background"}, 2.9);
    }
    // Editor tools: blue while on, gray while off.
    for (const char* tool : {"sch_lib", "sch_gnd", "sch_wire", "sch_label", "sch_veri", "sch_c", "sch_hier_sch",
                             "sch_hier_pin", "sch_fit_zoom", "sch_sel_zoom", "sch_lock", "sch_verify", "monitor_dmeas",
                             "monitor_dact", "monitor_ameas", "monitor_aact", "monitor_plot", "monitor_disc"}) {
        // A std::string is needed here because two character pointers cannot be joined with +.
        // "sch_lib" then gives "sch_lib_blue" and "sch_lib_gray", both at 5.0.
        const std::string name = tool;
        add({name + "_blue", name + "_gray"}, 5.0);
    }

    add({"gray_indicator", "blue_indicator"}, 4.0);
    add({"knob"}, 3.0);
    return icons;
}

// Kept exactly as written, letter case included: widgets paste these texts into style sheets.
const std::map<std::string, std::string> light = {
    {"background", "#FFFFFF"},
    {"foreground", "#000000"},
    {"transparent", "transparent"},
    {"bar_background2", "#FFFFFF"},
    {"bar_background", "#DADADA"},
    {"bar_text", "#4C4C4C"},
    {"button_disabled", "#DADADA"},
    {"button_text_disabled", "#4C4C4C"},
    {"button", "#2687fb"},
    {"button_text", "#FFFFFF"},
    {"button_critical", "#FF2020"},
    {"list_dark", "#EEEEEE"},
    {"separator", "#AAAAAA"},
    {"separator_soft", "#DDDDDD"},
    {"strong_background", "#BBBBBB"},
    {"text", "#4C4C4C"},
    {"plot_line", "#FF2020"},
    {"plot_background", "#FFFFFF"},
    {"plot_background_line", "#DDDDDD"},
    {"plot_y_text", "#DDDDDD"},
    {"plot_y_background", "#444444"},
    {"highlight", "#2687fb"},
    {"highlight_background", "#2687fb"},
    {"highlight_foreground", "#FFFFFF"},
    {"error", "#EE0000"},
    {"tree_background", "#EEECF0"},
    {"tile_background", "#EEECF0"},
    {"tree_title", "#4C4C4C"},
    {"tree_text", "#4C4C4C"},
    {"circuit_background", "#FFFFFF"},
    {"circuit_blue", "#0000DD"},
    {"circuit_red", "#DD0000"},
    {"circuit_hoover", "#DDDDDD"},
    {"circuit_highlight", "#2687fb"},
    {"circuit_line", "#4C4C4C"},
    {"circuit_line_background", "#AAAAAA"},
    {"list_text", "#4C4C4C"},
    {"wave_studio_background", "#333333"},
    {"wave_studio_lane_background", "#000"},
    {"wave_studio_control_background", "#222222"},
    {"wave_studio_separator", "#888888"},
    {"wave_studio_hint_background", "#444444"},
    {"wave_studio_hint_text", "#DDDDDD"},
    {"wave_studio_text", "#CCCCCC"},
    {"wave_studio_cursor", "#EEEEEE"},
    {"wave_studio_groove", "#444444"},
    {"wave_studio_cursor_highlight", "#222222"},
    {"wave_studio_red", "#FF2020"},
    {"wave_studio_blue", "#2687FB"},
    {"wave_studio_green", "#20FF20"},
    {"wave_studio_orange", "#FF7710"},
    {"wave_studio_purple", "#5E5EFF"},
    {"wave_studio_yellow", "#FFFF10"},
    {"wave_studio_white", "#FFFFFF"},
};

// The light names less bar_background2, button_critical, highlight and circuit_line_background.
const std::map<std::string, std::string> dark = {
    {"background", "#222222"},
    {"foreground", "#FFFFFF"},
    {"transparent", "transparent"},
    {"bar_background", "#000000"},
    {"bar_text", "#B3B3B3"},
    {"button_disabled", "#DADADA"},
    {"button_text_disabled", "#4C4C4C"},
    {"button", "#2687fb"},
    {"button_text", "#FFFFFF"},
    {"list_dark", "#EEEEEE"},
    {"separator", "#B3B3B3"},
    {"separator_soft", "#B3B3B3"},
    {"strong_background", "#FFFFFF"},
    {"text", "#FFFFFF"},
    {"plot_line", "#FF2020"},
    {"plot_background", "#FFFFFF"},
    {"plot_background_line", "#DDDDDD"},
    {"plot_y_text", "#DDDDDD"},
    {"plot_y_background", "#444444"},
    {"highlight_background", "#2687fb"},
    {"highlight_foreground", "#FFFFFF"},
    {"error", "#EE0000"},
    {"tree_background", "#000000"},
    {"tile_background", "#000000"},
    {"tree_title", "#000000"},
    {"tree_text", "#000000"},
    {"circuit_background", "#222222"},
    {"circuit_blue", "#0000DD"},
    {"circuit_red", "#DD0000"},
    {"circuit_hoover", "#DDDDDD"},
    {"circuit_highlight", "#2687fb"},
    {"circuit_line", "#4C4C4C"},
    {"list_text", "#4C4C4C"},
    {"wave_studio_background", "#333333"},
    {"wave_studio_lane_background", "#000"},
    {"wave_studio_control_background", "#222222"},
    {"wave_studio_separator", "#888888"},
    {"wave_studio_hint_background", "#444444"},
    {"wave_studio_hint_text", "#DDDDDD"},
    {"wave_studio_text", "#CCCCCC"},
    {"wave_studio_cursor", "#EEEEEE"},
    {"wave_studio_groove", "#444444"},
    {"wave_studio_cursor_highlight", "#222222"},
    {"wave_studio_red", "#FF2020"},
    {"wave_studio_blue", "#2687FB"},
    {"wave_studio_green", "#20FF20"},
    {"wave_studio_orange", "#FF7710"},
    {"wave_studio_purple", "#5E5EFF"},
    {"wave_studio_yellow", "#FFFF10"},
    {"wave_studio_white", "#FFFFFF"},
};

} // namespace

// One list serves each theme, with only the folder changing. A picture added here must therefore
// exist in the folder of every theme that is to load, since a failed icon ends the load.
const std::vector<ThemeIcon> THEME_ICONS = buildIcons();

// The keys are the theme names AssetsLoader searches for, matched exactly. The maps are copied in,
// so this definition must stay below theirs: objects in one file are initialised from top to
// bottom. A name found in one table only, such as "highlight" in light, is not loaded for the
// other theme. Within a table a repeated name keeps its first value and silently drops the later
// one.
const std::map<std::string, std::map<std::string, std::string>> COLOR_MAPS = {
    {"dark", dark},
    {"light", light},
};
