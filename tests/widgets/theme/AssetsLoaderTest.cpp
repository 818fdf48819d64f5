/*
 * Checks that a named theme is loaded into an asset manager completely, in a fixed order and with
 * the right values. The loader is run against managers without Qt: one just stores the assets, and
 * a recording one also notes the order of loads and can refuse a picture. Names missing from the
 * result fall back to another entry instead of failing, which is why the tests count and compare
 * names as well as values. The last test compares the icon table with the list of pictures on
 * disk, so that the two cannot drift apart unnoticed.
 */
#include "widgets/theme/AssetsLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/ManualAssetManager.h"
#include "widgets/theme/ThemeTables.h"

namespace {

using ostrel_test::FakeColorAsset;
using ostrel_test::FakeFontAsset;
using ostrel_test::FakeIconAsset;
using ostrel_test::LogCapture;
using ostrel_test::ManualAssetManager;

// Remembers every load in call order, and refuses one picture path the way the toolkit's manager refuses a picture
// its resources lack.
class RecordingAssetManager : public ManualAssetManager {
public:
    // Keeps only the kind and the name, since the values can be read back from the base class.
    // Holding all kinds in one list preserves the order between fonts, icons and colours.
    struct Load {
        char kind; // 'f'ont, 'i'con, 'c'olour
        std::string name;
    };

    void loadIcon(const std::string& name, const std::string& path, double scale) override {
        // The check comes before the load is noted, so a refused picture leaves no trace in either
        // the list or the stored assets.
        if (path == missingPicture) {
            throw std::runtime_error("Failed to load pixmap: " + path);
        }
        loads.push_back({'i', name});
        ManualAssetManager::loadIcon(name, path, scale);
    }
    void loadFont(const std::string& name, const std::string& family, int size, int weight, bool italic) override {
        loads.push_back({'f', name});
        ManualAssetManager::loadFont(name, family, size, weight, italic);
    }
    void loadColor(const std::string& name, const std::string& value) override {
        loads.push_back({'c', name});
        ManualAssetManager::loadColor(name, value);
    }

    // Names of one kind in load order, with repeats kept, so that a name loaded twice can be
    // noticed.
    std::vector<std::string> names(char kind) const {
        std::vector<std::string> out;
        for (const auto& load : loads) {
            if (load.kind == kind) {
                out.push_back(load.name);
            }
        }
        return out;
    }
    // One letter per load: two fonts followed by an icon give "ffi". Comparing it with runs of a
    // letter checks both the counts and that the kinds do not mix.
    std::string kinds() const {
        std::string out;
        for (const auto& load : loads) {
            out += load.kind;
        }
        return out;
    }
    // The reference cast throws std::bad_cast if the asset is of another type. A name that was
    // never loaded does not fail here but yields the first entry of its kind, so a wrong value may
    // really be a missing name.
    const FakeFontAsset& font(const std::string& name) const { return dynamic_cast<FakeFontAsset&>(*getFont(name)); }
    const FakeIconAsset& icon(const std::string& name) const { return dynamic_cast<FakeIconAsset&>(*getIcon(name)); }
    std::string color(const std::string& name) const { return getColor(name)->getRawStr(); }

    std::vector<Load> loads;
    std::string missingPicture;
};

// Equals the length of the list only if no name occurs twice.
std::size_t distinct(const std::vector<std::string>& names) {
    return std::set<std::string>(names.begin(), names.end()).size();
}

TEST(AssetsLoader, LightThemeLoadsFontsThenIconsThenColoursEachNameOnce) {
    RecordingAssetManager manager;
    AssetsLoader("light").loadAssets(&manager);

    // The single string comparison covers three rules at once: 19 fonts, 121 icons and 55 colours,
    // in that order, with no kind interrupted by another.
    EXPECT_EQ(manager.kinds(), std::string(19, 'f') + std::string(121, 'i') + std::string(55, 'c'));
    EXPECT_EQ(distinct(manager.names('f')), 19u);
    EXPECT_EQ(distinct(manager.names('i')), 121u);
    EXPECT_EQ(distinct(manager.names('c')), 55u);

    // Fonts: table order, one family for all, sizes, weights and slant as the rows give them.
    const auto fonts = manager.names('f');
    EXPECT_EQ(fonts.front(), "default");
    EXPECT_EQ(fonts.back(), "tree_item_remark");
    struct FontCase {
        std::string name;
        int size;
        int weight;
        bool italic;
    };
    // A sample of rows that covers different sizes, weights and both slants. Its last entry is
    // also the last one of the table.
    for (const FontCase& c : std::vector<FontCase>{{"normal", 10, 400, false},
                                                   {"title", 24, 800, false},
                                                   {"subtitle", 14, 800, false},
                                                   {"table_title", 9, 900, true},
                                                   {"button_large", 13, 700, false},
                                                   {"wave_y_label", 7, 700, false},
                                                   {"tree_item", 10, 600, false},
                                                   {"tree_item_remark", 10, 900, true}}) {
        SCOPED_TRACE(c.name);
        const FakeFontAsset& font = manager.font(c.name);
        EXPECT_EQ(font.size, c.size);
        EXPECT_EQ(font.weight, c.weight);
        EXPECT_EQ(font.italic, c.italic);
    }
    for (const auto& name : fonts) {
        EXPECT_EQ(manager.font(name).family, "Arial") << name;
    }

    // Icons: table order; three share another icon's picture; the rest are named after their picture.
    const auto icons = manager.names('i');
    EXPECT_EQ(icons.front(), "default");
    EXPECT_EQ(icons.back(), "knob");
    struct IconCase {
        std::string name;
        std::string path;
        double scale;
    };
    // The scale is chosen per name and not per picture: close_sign.png is loaded at 10 as
    // "default" and at 2 as "close_sign".
    for (const IconCase& c : std::vector<IconCase>{{"default", "light/close_sign.png", 10.0},
                                                   {"close_sign", "light/close_sign.png", 2.0},
                                                   {"viewer", "light/viewer.png", 22.0},
                                                   {"ostrel_color", "light/ostrel_color.png", 10.0},
                                                   {"ostrel_color_large", "light/ostrel_color.png", 70.0},
                                                   {"none", "light/no_dot.png", 0.1},
                                                   {"unfolded_background", "light/unfolded_background.png", 1.5},
                                                   {"gray_dot", "light/gray_dot.png", 1.0},
                                                   {"project_background", "light/project_background.png", 2.9},
                                                   {"sch_c_blue", "light/sch_c_blue.png", 5.0},
                                                   {"monitor_disc_gray", "light/monitor_disc_gray.png", 5.0},
                                                   {"blue_indicator", "light/blue_indicator.png", 4.0},
                                                   {"knob", "light/knob.png", 3.0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager.icon(c.name).path, c.path);
        EXPECT_EQ(manager.icon(c.name).scale, c.scale);
    }
    for (const auto& name : icons) {
        // These three names are skipped because their picture has another name; for the others the
        // path follows from the name, as in "knob" and light/knob.png.
        if (name != "default" && name != "ostrel_color_large" && name != "none") {
            EXPECT_EQ(manager.icon(name).path, "light/" + name + ".png");
        }
    }
    // Tree rows come in three looks, tools in two, in that order.
    const auto at = [&icons](const std::string& name) { return std::find(icons.begin(), icons.end(), name); };
    // Must be fatal: if the name were absent, the iterator would be the end one, and the steps
    // past it below would be undefined.
    ASSERT_NE(at("log_folder"), icons.end());
    EXPECT_EQ(*(at("log_folder") + 1), "log_folder_selected");
    EXPECT_EQ(*(at("log_folder") + 2), "log_folder_background");
    EXPECT_EQ(*(at("log_folder") + 3), "folder");
    EXPECT_EQ(*(at("sch_hier_pin_blue") + 1), "sch_hier_pin_gray");
    int tools = 0;
    for (auto it = icons.begin(); it != icons.end(); ++it) {
        // "flags_blue" ends like a tool but has no gray partner behind it, so it is left out of
        // the count.
        if (it->ends_with("_blue") && *it != "flags_blue") {
            ++tools;
            ASSERT_NE(it + 1, icons.end());
            // Cuts the five characters of "_blue" and adds the other ending: "sch_c_blue" becomes
            // "sch_c" and then "sch_c_gray".
            EXPECT_EQ(*(it + 1), it->substr(0, it->size() - 5) + "_gray");
        }
    }
    // Guards the loop itself, which would pass without checking anything if no name matched.
    EXPECT_EQ(tools, 18);

    // Colours: "default" first, then the table by name, texts exactly as written.
    const auto colors = manager.names('c');
    EXPECT_EQ(colors.front(), "default");
    // Sorting starts at the second entry because "default" is loaded ahead of the table, in front
    // of "background", where its name would not put it.
    EXPECT_TRUE(std::is_sorted(colors.begin() + 1, colors.end()));
    EXPECT_EQ(manager.color("default"), "yellow");
    EXPECT_EQ(manager.color("button"), "#2687fb");
    // Same colour as "button" but in capitals, which shows that texts are passed on without being
    // normalised; the short "#000" below is likewise not expanded.
    EXPECT_EQ(manager.color("wave_studio_blue"), "#2687FB");
    EXPECT_EQ(manager.color("wave_studio_lane_background"), "#000");
    EXPECT_EQ(manager.color("transparent"), "transparent");
}

TEST(AssetsLoader, MissesFallBackToTheFirstNameOfTheirKind) {
    ManualAssetManager manager;
    AssetsLoader("light").loadAssets(&manager);
    // Compares the asset pointers and not the values, so the fallback has to be the very same
    // object.
    EXPECT_EQ(manager.getColor("no such colour"), manager.getColor("background"));
    EXPECT_EQ(manager.getColor("no such colour")->getRawStr(), "#FFFFFF");
    EXPECT_EQ(manager.getFont("no such font"), manager.getFont("bar_central"));
    EXPECT_EQ(manager.getIcon("no such icon"), manager.getIcon("blue_dot"));
    // "default" is only what asks for it by name.
    EXPECT_NE(manager.getColor("no such colour"), manager.getColor("default"));
    EXPECT_NE(manager.getFont("no such font"), manager.getFont("default"));
    EXPECT_NE(manager.getIcon("no such icon"), manager.getIcon("default"));
}

TEST(AssetsLoader, ColoursPerTheme) {
    struct Case {
        std::string theme;
        std::size_t count;
        std::string highlight;  // the light theme has it; dark falls back to its background; others to "default"
        std::string background; //
    };
    // The count is the table plus one for "default". An unknown theme, including "Light" with a
    // capital, has no table, so "default" is the only colour loaded and every lookup ends at its
    // yellow.
    for (const Case& c : std::vector<Case>{{"light", 55, "#2687fb", "#FFFFFF"},
                                           {"dark", 51, "#222222", "#222222"},
                                           {"blue", 1, "yellow", "yellow"},
                                           {"Light", 1, "yellow", "yellow"},
                                           {"", 1, "yellow", "yellow"}}) {
        SCOPED_TRACE(c.theme);
        RecordingAssetManager manager;
        AssetsLoader(c.theme).loadColors(&manager);
        const auto colors = manager.names('c');
        EXPECT_EQ(colors.size(), c.count);
        EXPECT_EQ(distinct(colors), c.count);
        EXPECT_EQ(colors.front(), "default");
        EXPECT_EQ(manager.color("highlight"), c.highlight);
        EXPECT_EQ(manager.color("background"), c.background);
        // loadColors on its own must not touch fonts or icons.
        EXPECT_EQ(manager.kinds(), std::string(c.count, 'c')) << "colours only";
    }
}

TEST(AssetsLoader, TheColourTablesAreLightAndDarkWithTheDarkOneShorterByFourNames) {
    ASSERT_EQ(COLOR_MAPS.size(), 2u);
    const auto& light = COLOR_MAPS.at("light");
    // at() throws on a missing key, so a renamed theme fails this test, while the [] operator is
    // not available on a const map at all.
    const auto& dark = COLOR_MAPS.at("dark");
    EXPECT_EQ(light.size(), 54u);
    EXPECT_EQ(dark.size(), 50u);
    std::set<std::string> onlyLight;
    // Collects in one direction only, which is enough: 54 light names minus the 4 found here
    // leaves 50 shared ones, and that is the whole dark table.
    for (const auto& [name, value] : light) {
        if (!dark.count(name)) {
            onlyLight.insert(name);
        }
    }
    EXPECT_EQ(onlyLight,
              (std::set<std::string>{"bar_background2", "button_critical", "highlight", "circuit_line_background"}));
    // "default" is added by the loader itself; a table row of that name would load it twice and
    // break the counts of distinct names.
    EXPECT_FALSE(light.count("default"));
    EXPECT_FALSE(dark.count("default"));
}

TEST(AssetsLoader, EachColourIsLoggedAtDebugInNameOrder) {
    ManualAssetManager manager;
    std::string text;
    {
        // Captures at the debug level, where these messages appear. The text is copied out before
        // the block ends, because the capture is gone afterwards.
        LogCapture log(ostrel::DEBUG);
        AssetsLoader("light").loadColors(&manager);
        text = log.text();
    }
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Looks for the message right behind the closing bracket of the line's prefix and ignores
        // other lines. Adding 2 skips the bracket and the space, so the kept text starts at
        // "Loaded".
        const auto at = line.find("] Loaded color: ");
        if (at != std::string::npos) {
            EXPECT_NE(line.find(" [DEBUG] "), std::string::npos) << line;
            lines.push_back(line.substr(at + 2));
        }
    }
    ASSERT_EQ(lines.size(), 54u);
    EXPECT_EQ(lines.front(), "Loaded color: background, #FFFFFF");
    EXPECT_EQ(lines.back(), "Loaded color: wave_studio_yellow, #FFFF10");
    // Sorting whole lines agrees with sorting names even when one name begins another, because the
    // comma after a name sorts before digits, letters and underscores: "button," comes before
    // "button_text,".
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    // The extra colour is loaded without a message, which is why there are 54 lines for 55 loads.
    EXPECT_EQ(text.find("Loaded color: default"), std::string::npos);

    LogCapture quiet(ostrel::PEEK); // the threshold the program runs at
    AssetsLoader("light").loadColors(&manager);
    EXPECT_EQ(quiet.text(), "");
}

TEST(AssetsLoader, AMissingPictureStopsTheLoadWithTheManagersError) {
    RecordingAssetManager manager;
    // A picture from the middle of the icon table, so that there are loads both before and after
    // the point of failure.
    manager.missingPicture = "light/sch_c_blue.png";
    try {
        AssetsLoader("light").loadAssets(&manager);
        // Reached only if nothing was thrown. Without it a loader that swallowed the error would
        // get past the try block unnoticed.
        FAIL() << "the missing picture went unnoticed";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to load pixmap: light/sch_c_blue.png");
    }
    // Everything before the picture is loaded, nothing after it: no colours, no later icon.
    const auto icons = manager.names('i');
    EXPECT_EQ(manager.names('f').size(), 19u);
    // This is the entry just before the refused one, so the load stopped exactly there. What was
    // loaded earlier stays in the manager; nothing is rolled back.
    EXPECT_EQ(icons.back(), "sch_veri_gray");
    EXPECT_TRUE(manager.names('c').empty());
}

// The theme's pictures are rendered from resources/images/icons.txt: every file the icon table names must be listed
// there for the theme, or the program stops at start with a missing picture.
std::map<std::string, std::set<std::string>> listedPicturesByTheme() {
    std::map<std::string, std::set<std::string>> listed;
    std::ifstream in(OSTREL_IMAGES_LIST);
    // A non-fatal check, because the fatal ones return without a value and cannot be used in a
    // function that returns a map. If the file cannot be read, the result is simply empty.
    EXPECT_TRUE(in) << "cannot read " << OSTREL_IMAGES_LIST;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind, file, size, source, palette, themes;
        // Only lines that start with "icon" and have at least six words count; blank lines, other
        // kinds and short lines are passed over. Words are split at white space, so the theme list
        // must be written without spaces.
        if (!(words >> kind >> file >> size >> source >> palette >> themes) || kind != "icon") {
            continue;
        }
        // A themes column of "light,dark" puts the file into both sets. Using sets makes a file
        // listed twice for a theme harmless.
        std::istringstream each(themes);
        for (std::string theme; std::getline(each, theme, ',');) {
            listed[theme].insert(file);
        }
    }
    return listed;
}

TEST(AssetsLoader, EveryPictureTheIconTableNamesIsListedForItsTheme) {
    // Not const, because reading a theme with [] inserts an empty set if the list lacks it; the
    // comparison then fails with a readable difference.
    auto listed = listedPicturesByTheme();
    std::set<std::string> named;
    for (const ThemeIcon& icon : THEME_ICONS) {
        named.insert(icon.file);
    }
    // The 121 icons need only 118 files, since three of them share another icon's picture.
    EXPECT_EQ(named.size(), 118u);
    // The light theme, the one the studio loads, has exactly the table's pictures.
    EXPECT_EQ(listed["light"], named);
    // The dark folder has every picture but the two C-block tools.
    for (const std::string& file : named) {
        if (file != "sch_c_blue.png" && file != "sch_c_gray.png") {
            // Only the one direction is checked for dark, so extra pictures listed there are
            // allowed.
            EXPECT_TRUE(listed["dark"].count(file)) << "dark/" << file;
        }
    }
}

} // namespace
