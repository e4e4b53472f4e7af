/*
 * Checks the colour palette by expanding its row macro into a list of names paired with their
 * accessors, in table order. The tests compare the names and their order with an expected list,
 * find the names whose values match when rounded to whole steps of 255, and check reference values
 * exactly. They also require every colour to be opaque with components lying exactly on a step of
 * 255. The last test requires that each accessor keeps returning one object of its own.
 */
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "BrowserVC/UIColor+MoreColors.h"

namespace {

using Operation = const cg::Color& (*)();
using Rgb = std::array<long, 3>;

// One palette row: the accessor's name as a string, taken from the macro's stringised name, and a
// pointer to that accessor.
struct NamedOperation {
    std::string_view name;
    Operation operation;
};

// Every operation of the palette, in its order.
const std::vector<NamedOperation>& palette()
{
    // Built once. UICOLOR_MORE_COLORS_ROWS applies the macro it is given to each row with the
    // row's name and components. The local macro keeps only the stringised name and the accessor's
    // address, and it is undefined right after, so nothing outside this list sees it.
    static const std::vector<NamedOperation> operations {
#define UICOLOR_MORE_COLORS_NAMED(name, red, green, blue) { #name, &UIColorMoreColors::name },
        UICOLOR_MORE_COLORS_ROWS(UICOLOR_MORE_COLORS_NAMED)
#undef UICOLOR_MORE_COLORS_NAMED
    };
    return operations;
}

Rgb wholeComponents(const cg::Color& color)
{
    // Rounds a fraction back to the nearest whole step of 255. For example, 128 / 255 ≈ 0.50196,
    // and times 255 that rounds to 128.
    auto whole = [](double component) { return std::lround(component * 255.0); };
    return { whole(color.redComponent()), whole(color.greenComponent()), whole(color.blueComponent()) };
}

TEST(UIColorMoreColorsTest, ThePaletteHasItsThreeHundredAndSixNamesInOrder)
{
    // The table's order, which places variants after their base name (blue, then pigmentBlue, then
    // rybBlue) instead of sorting strictly.
    const std::vector<std::string_view> expected {
        "aliceBlue",
        "alizarin",
        "amaranth",
        "amber",
        "amethyst",
        "apricot",
        "aqua",
        "aquamarine",
        "armyGreen",
        "asparagus",
        "atomicTangerine",
        "auburn",
        "azure",
        "azureWeb",
        "babyBlue",
        "beige",
        "bistre",
        "black",
        "blue",
        "pigmentBlue",
        "rybBlue",
        "blueGreen",
        "blueViolet",
        "bondiBlue",
        "brass",
        "brightGreen",
        "brightPink",
        "brightTurquoise",
        "brilliantRose",
        "britishRacingGreen",
        "bronze",
        "brown",
        "buff",
        "burgundy",
        "burntOrange",
        "burntSienna",
        "burntUmber",
        "camouflageGreen",
        "caputMortuum",
        "cardinal",
        "carmine",
        "carnationPink",
        "carolinaBlue",
        "carrotOrange",
        "celadon",
        "cerise",
        "cerulean",
        "ceruleanBlue",
        "champagne",
        "charcoal",
        "chartreuse",
        "chartreuseWeb",
        "cherryBlossomPink",
        "chestnut",
        "chocolate",
        "cinnabar",
        "cinnamon",
        "cobalt",
        "columbiaBlue",
        "copper",
        "copperRose",
        "coral",
        "coralRed",
        "corn",
        "cornflowerBlue",
        "cosmicLatte",
        "cream",
        "crimson",
        "cyan",
        "processCyan",
        "darkBlue",
        "darkBrown",
        "darkCerulean",
        "darkChestnut",
        "darkCoral",
        "darkGoldenrod",
        "darkGreen",
        "darkKhaki",
        "darkPastelGreen",
        "darkPink",
        "darkScarlet",
        "darkSalmon",
        "darkSlateGray",
        "darkSpringGreen",
        "darkTan",
        "darkTurquoise",
        "darkViolet",
        "deepCerise",
        "deepChestnut",
        "deepFuchsia",
        "deepLilac",
        "deepMagenta",
        "deepPeach",
        "deepPink",
        "denim",
        "dodgerBlue",
        "ecru",
        "egyptianBlue",
        "electricBlue",
        "electricGreen",
        "electricIndigo",
        "electricLime",
        "electricPurple",
        "emerald",
        "eggplant",
        "faluRed",
        "fernGreen",
        "firebrick",
        "flax",
        "forestGreen",
        "frenchRose",
        "fuchsia",
        "fuchsiaPink",
        "gamboge",
        "metallicGold",
        "goldWeb",
        "goldenBrown",
        "goldenYellow",
        "goldenrod",
        "greyAsparagus",
        "green",
        "greenWeb",
        "pigmentGreen",
        "rybGreen",
        "greenYellow",
        "grey",
        "hanPurple",
        "harlequin",
        "heliotrope",
        "hollywoodCerise",
        "hotMagenta",
        "hotPink",
        "indigo",
        "indigoWeb",
        "internationalVarnossBlue",
        "internationalOrange",
        "islamicGreen",
        "ivory",
        "jade",
        "kellyGreen",
        "khaki",
        "lightKhaki",
        "lavender",
        "lavenderWeb",
        "lavenderBlue",
        "lavenderBlush",
        "lavenderGrey",
        "lavenderMagenta",
        "lavenderPink",
        "lavenderPurple",
        "lavenderRose",
        "lawnGreen",
        "lemon",
        "lemonChiffon",
        "lightBlue",
        "lightPink",
        "lilac",
        "lime",
        "limeWeb",
        "limeGreen",
        "linen",
        "magenta",
        "magentaDye",
        "processMagenta",
        "magicMint",
        "magnolia",
        "malachite",
        "maroonWeb",
        "maroon",
        "mayaBlue",
        "mauve",
        "mauveTaupe",
        "mediumBlue",
        "mediumCarmine",
        "mediumLavenderMagenta",
        "mediumPurple",
        "mediumSpringGreen",
        "midnightBlue",
        "mintGreen",
        "mistyRose",
        "mossGreen",
        "quellwickPink",
        "mustard",
        "myrtle",
        "navajoWhite",
        "navyBlue",
        "ochre",
        "officeGreen",
        "oldGold",
        "oldLace",
        "oldLavender",
        "oldRose",
        "olive",
        "oliveDrab",
        "olivine",
        "orange",
        "rybOrange",
        "orangeWeb",
        "orangePeel",
        "orangeRed",
        "orchid",
        "paleBlue",
        "paleBrown",
        "paleCarmine",
        "paleChestnut",
        "paleCornflowerBlue",
        "paleMagenta",
        "palePink",
        "paleRedViolet",
        "papayaWhip",
        "pastelGreen",
        "pastelPink",
        "peach",
        "peachOrange",
        "peachYellow",
        "pear",
        "periwinkle",
        "persianBlue",
        "persianGreen",
        "persianIndigo",
        "persianOrange",
        "persianRed",
        "persianPink",
        "persianRose",
        "persimmon",
        "pineGreen",
        "pink",
        "pinkOrange",
        "platinum",
        "plum",
        "powderBlue",
        "puce",
        "prussianBlue",
        "psychedelicPurple",
        "pumpkin",
        "purpleWeb",
        "purple",
        "purpleTaupe",
        "rawUmber",
        "razzmatazz",
        "red",
        "pigmentRed",
        "rybRed",
        "redBiolet",
        "richCarmine",
        "robinEggBlue",
        "rose",
        "roseMadder",
        "roseTaupe",
        "royalBlue",
        "royalPurple",
        "ruby",
        "russet",
        "rust",
        "safetyOrange",
        "blazeOrange",
        "saffron",
        "salmon",
        "sandyBrown",
        "sangria",
        "sapphire",
        "scarlet",
        "schoolBusYellow",
        "seaGreen",
        "seashell",
        "selectiveYellow",
        "sepia",
        "shamrockGreen",
        "shockingPink",
        "silver",
        "skyBlue",
        "slateGrey",
        "smalt",
        "springBud",
        "springGreen",
        "steelBlue",
        "tan",
        "tangerine",
        "tangerineYellow",
        "taupe",
        "teaGreen",
        "teaRoseOrange",
        "teaRose",
        "teal",
        "tawny",
        "terraCotta",
        "thistle",
        "tomato",
        "turquoise",
        "tyrianPurple",
        "ultramarine",
        "unitedNationsBlue",
        "vegasGold",
        "vermilion",
        "violet",
        "violetWeb",
        "rybViolet",
        "viridian",
        "wheat",
        "white",
        "wisteria",
        "yellow",
        "processYellow",
        "rybYellow",
        "yellowGreen",
        "zinnwaldite",
    };
    std::vector<std::string_view> names;
    for (const auto& row : palette())
        names.push_back(row.name);
    // Checks the expected list's own length, so an accidental edit to the list shows up apart from
    // the comparison.
    EXPECT_EQ(expected.size(), 306u);
    EXPECT_EQ(names, expected);
}

TEST(UIColorMoreColorsTest, TwelveGroupsOfNamesShareAValueAndTheOtherNamesAreColoursOfTheirOwn)
{
    // Groups names by their rounded value, so names of equal colour fall into one set.
    std::map<Rgb, std::set<std::string_view>> namesByValue;
    for (const auto& row : palette())
        namesByValue[wholeComponents(row.operation())].insert(row.name);

    std::map<Rgb, std::set<std::string_view>> shared;
    for (const auto& [value, names] : namesByValue) {
        // Only values held by two or more names are kept.
        if (names.size() > 1)
            shared.emplace(value, names);
    }
    const std::map<Rgb, std::set<std::string_view>> expected {
        { { 227, 38, 54 }, { "alizarin", "roseMadder" } },
        { { 0, 255, 255 }, { "aqua", "cyan" } },
        { { 255, 153, 102 }, { "atomicTangerine", "pinkOrange" } },
        { { 255, 0, 127 }, { "brightPink", "rose" } },
        { { 0, 255, 0 }, { "electricGreen", "green", "limeWeb" } },
        { { 255, 0, 255 }, { "fuchsia", "magenta" } },
        { { 0, 128, 0 }, { "greenWeb", "officeGreen" } },
        { { 204, 204, 255 }, { "lavenderBlue", "periwinkle" } },
        { { 238, 130, 238 }, { "lavenderMagenta", "violetWeb" } },
        { { 175, 64, 53 }, { "mediumCarmine", "paleCarmine" } },
        { { 204, 153, 204 }, { "mediumLavenderMagenta", "plum" } },
        { { 255, 102, 0 }, { "safetyOrange", "blazeOrange" } },
    };
    EXPECT_EQ(shared, expected);
    // 306 names, less the 11 extra names in the pairs and the 2 extra in the triple, leaves 306 -
    // 13 = 293 distinct values.
    EXPECT_EQ(namesByValue.size(), 293u);
}

TEST(UIColorMoreColorsTest, ReferenceRowsHaveTheirComponentsAsFractionsOf255)
{
    struct Case {
        Operation operation;
        Rgb value;
    };
    using namespace UIColorMoreColors;
    const Case cases[] = {
        { black, { 0, 0, 0 } },
        { white, { 255, 255, 255 } },
        { grey, { 128, 128, 128 } },
        { silver, { 192, 192, 192 } },
        { red, { 255, 0, 0 } },
        { blue, { 0, 0, 255 } },
        { yellow, { 255, 255, 0 } },
        { aliceBlue, { 240, 248, 255 } },
        { green, { 0, 255, 0 } },
        { greenWeb, { 0, 128, 0 } },
        { purple, { 160, 92, 240 } },
        { purpleWeb, { 128, 0, 128 } },
        { lime, { 191, 255, 0 } },
        { limeWeb, { 0, 255, 0 } },
        { azure, { 0, 127, 255 } },
        { azureWeb, { 240, 255, 255 } },
        { pigmentRed, { 237, 28, 36 } },
        { rybRed, { 254, 39, 18 } },
        { redBiolet, { 199, 21, 133 } },
    };
    for (const auto& [operation, value] : cases) {
        const auto& color = operation();
        SCOPED_TRACE(color.description());
        // Exact equality, so each component must equal the whole value divided by 255.0 with no
        // other rounding.
        EXPECT_EQ(color.redComponent(), value[0] / 255.0);
        EXPECT_EQ(color.greenComponent(), value[1] / 255.0);
        EXPECT_EQ(color.blueComponent(), value[2] / 255.0);
        EXPECT_EQ(color.alphaComponent(), 1.0);
    }
    // The two ends of the range, exactly 1.0 and exactly 0.0.
    EXPECT_EQ(white().redComponent(), 1.0);
    EXPECT_EQ(black().blueComponent(), 0.0);
}

TEST(UIColorMoreColorsTest, EveryColourIsOpaqueWithWholeNumbersOver255)
{
    for (const auto& row : palette()) {
        SCOPED_TRACE(std::string(row.name));
        const auto& color = row.operation();
        EXPECT_FALSE(color.isPattern());
        EXPECT_EQ(color.alphaComponent(), 1.0);
        auto whole = wholeComponents(color);
        // Exact equality with the rounded value over 255 means no component lies between two
        // steps.
        EXPECT_EQ(color.redComponent(), whole[0] / 255.0);
        EXPECT_EQ(color.greenComponent(), whole[1] / 255.0);
        EXPECT_EQ(color.blueComponent(), whole[2] / 255.0);
        for (long component : whole) {
            EXPECT_GE(component, 0);
            EXPECT_LE(component, 255);
        }
    }
}

TEST(UIColorMoreColorsTest, EachNameKeepsOneObjectOfItsOwnEvenWhenValuesAreEqual)
{
    std::set<const cg::Color*> objects;
    for (const auto& row : palette()) {
        const cg::Color* first = &row.operation();
        // A second call must return the same address, so each accessor hands back one stored
        // object.
        EXPECT_EQ(&row.operation(), first) << row.name;
        objects.insert(first);
    }
    // As many objects as names, so no two names share an object, not even those with equal values.
    EXPECT_EQ(objects.size(), palette().size());

    EXPECT_EQ(UIColorMoreColors::aqua(), UIColorMoreColors::cyan());
    // aqua and cyan compare equal as values but are separate objects.
    EXPECT_NE(&UIColorMoreColors::aqua(), &UIColorMoreColors::cyan());
}

}
