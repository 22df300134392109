// The CSS property table, its map and the property validators, run by property name.
#include "webvocab/css_properties.h"

#include "webvocab/css_property_validators.h"
#include "webvocab/css_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the CSS property table and the validators that its rows name. One group of tests walks
// the table itself: its counts, its order, the name lookup and the binding of validator ids to
// functions. Another goes in by property name, as a caller would: Valid hands a name and a value
// to IsValidCssValue and the result is compared with a row of expectations. The last test takes
// the validators straight from the table and runs them on malformed or huge text, where only a
// return within the text counts. The tests share no changing state, so their order is free.
bool Valid(const char* property, const std::string& value) {
  // The length travels beside the pointer, so an empty value arrives as a valid pointer with
  // length 0, not as null.
  return IsValidCssValue(property, value.data(), static_cast<int32_t>(value.size()));
}

// The counts are pinned to exact numbers, so adding, removing or re-flagging a row means changing
// them here as well. One walk over the table gathers the names and tallies, and the checks after
// the loop work on what it gathered.
TEST(CssPropertyTable, CountsOrderAndMap) {
  EXPECT_EQ(kCssPropertyCount, 483);
  // The array has one row more than kCssPropertyCount: a closing row with a null name and
  // validator 0, at index 483. Code that walks until a null name depends on it.
  EXPECT_EQ(CssPropertyTable[kCssPropertyCount].name, nullptr);
  EXPECT_EQ(CssPropertyTable[kCssPropertyCount].validator, 0);
  std::set<std::string> names;
  std::vector<std::string> ordered;
  int withValidator = 0, flagged = 0, newer = 0;
  for (int i = 0; i < kCssPropertyCount; ++i) {
    const CssPropertyInfo& row = CssPropertyTable[i];
    ASSERT_NE(row.name, nullptr) << i;
    // insert reports false for a name already in the set, so a duplicate shows up at its second
    // row. A lookup by name could reach only one of two such rows.
    EXPECT_TRUE(names.insert(row.name).second) << i;
    // The comparison is of addresses: the lookup has to return the table's own row and not an
    // equal copy. The pointer subtraction further down needs the same.
    EXPECT_EQ(FindCssProperty(row.name), &row) << i;
    // Ids run from 0 to kCssValidatorCount - 1, and 0 stands for no validator.
    EXPECT_LT(row.validator, kCssValidatorCount) << i;
    if (row.validator != 0) ++withValidator;
    // The test is for exactly 0x20. A row with 0x20 and another bit set would count as flagged and
    // not as newer, so no row is in both tallies. With 74 newer and 152 flagged rows, 483 - 74 -
    // 152 = 257 rows have no flags at all.
    if (row.flags == 0x20) ++newer;
    if (row.flags != 0 && row.flags != 0x20) ++flagged;
    bool vendor = row.name[0] == '-';
    // Names with a leading hyphen fill the end of the table, indexes 451 to 482, which makes 32 of
    // them. The check works both ways: a prefixed name before 451 fails, and so does a plain name
    // from 451 on.
    EXPECT_EQ(vendor, i >= 451) << i;
    // Only the 451 plain names are collected, so the order among the prefixed rows is not checked.
    if (!vendor) ordered.push_back(row.name);
  }
  // Byte order but for four rows, each standing just before the row it was put ahead of.
  const char* const early[][2] = {{"flex-preferred-size", "flex-positive"}, {"grid-column-gap", "grid-column-end"},
                                  {"grid-rows", "grid-row-gap"}, {"max-inline-size", "max-height"}};
  // Each exception is checked against its neighbour and then taken out, so that what remains can
  // be tested as one sorted run. For example "flex-preferred-size" stands before "flex-positive"
  // although 'r' sorts after 'o', and "grid-rows" stands before "grid-row-gap" although 's' sorts
  // after '-'.
  for (const auto& pair : early) {
    auto at = std::find(ordered.begin(), ordered.end(), pair[0]);
    // A fatal check, because the next line reads at[1]: a missing name, or one at the very end,
    // would make that a read past the vector.
    ASSERT_TRUE(at != ordered.end() && at + 1 != ordered.end()) << pair[0];
    EXPECT_EQ(at[1], pair[1]);
    // The erase makes iterators from this position on invalid, which is why each pass searches
    // again. It has to follow the neighbour check, since afterwards the pair is no longer side by
    // side.
    ordered.erase(at);
  }
  // is_sorted lets equal neighbours pass. That no name occurs twice is already settled by the set
  // above.
  EXPECT_TRUE(std::is_sorted(ordered.begin(), ordered.end()));
  // The number of rows with a validator. The next test counts the rows whose id leads to a
  // function and expects the same 418, so the two numbers change together.
  EXPECT_EQ(withValidator, 418);
  EXPECT_EQ(flagged, 152);
  EXPECT_EQ(newer, 74);
  // Subtracting the table's start turns a row pointer into its index, so this says that "zoom"
  // comes directly after "z-index". Byte order agrees, as '-' sorts before 'o'.
  EXPECT_EQ(FindCssProperty("zoom") - CssPropertyTable, FindCssProperty("z-index") - CssPropertyTable + 1);
  // Property names are matched by case, unlike some values: "Color" finds no row, while the value
  // "Silver" is accepted for "color" further down.
  EXPECT_EQ(FindCssProperty("Color"), nullptr);
  EXPECT_EQ(FindCssProperty("colour"), nullptr);
  // Keyword lists hold no keyword twice.
  for (int k = 0; k < kCssKeywordListCount; ++k) {
    // The set is new for each list, so a keyword may appear in several lists but not twice in one.
    std::set<std::string> words;
    // A list carries no length and ends at a null pointer. A new list without that end would send
    // this loop past its array.
    for (const char* const* w = kCssKeywordLists[k]; *w; ++w) EXPECT_TRUE(words.insert(*w).second) << k << " " << *w;
  }
}

// A row can name an id that has no function behind it, and then the property would have nothing to
// check its values with. This test resolves the id of each row through ValidatorOf and asks for a
// function wherever the id is not 0.
TEST(CssPropertyTable, EveryUsedValidatorIdIsBound) {
  int bound = 0;
  for (int i = 0; i < kCssPropertyCount; ++i) {
    const CssPropertyInfo& row = CssPropertyTable[i];
    // The tally is kept apart from the expectation below it: the expectation names the row that
    // failed, and the tally also notices a row whose id has dropped to 0, which the expectation
    // would pass over.
    if (row.validator != 0 && ValidatorOf(row) != nullptr) ++bound;
    if (row.validator != 0) {
      EXPECT_NE(ValidatorOf(row), nullptr) << i << " " << row.name;
    }
  }
  EXPECT_EQ(bound, 418);
  // Slot 0 belongs to the id that means no validator, so it has to stay empty. A function placed
  // there would belong to an id that the rest of the table uses for none.
  EXPECT_EQ(kCssValidators[0], nullptr);
}

// One expectation: the value is given to the property by name, and accepted is the whole answer of
// IsValidCssValue. Values are C strings here, so a row can't hold a zero byte inside its value.
struct Row {
  const char* property;
  const char* value;
  bool accepted;
};

// Goes through the name lookup and the validator together. An unknown property is refused in the
// same way as a bad value, so a row that expects false proves something about the value only if
// its property name is spelt exactly as in the table.
TEST(CssPropertyValues, AcceptedAndRefused) {
  // Trailing blanks are up to the validator: "0.5  " passes for "opacity", but "red " fails for
  // "color". The large numbers guard against 32-bit wrapping. 4294967346 is 2^32 + 50, so a
  // wrapped alpha(opacity=4294967346) would look like the valid 50, yet it must be refused. In the
  // same way 4294967296 would wrap to 0, a repeat count that is refused elsewhere, but here it
  // must pass as a large count.
  const Row rows[] = {
      {"opacity", "0", true},
      {"opacity", "0.5", true},
      {"opacity", "1", true},
      {"opacity", "1.5", false},
      {"opacity", "-0.1", false},
      {"opacity", "0.5x", false},
      {"opacity", "0.5  ", true},
      {"fill-opacity", "50%", true},
      {"fill-opacity", "150%", false},
      {"fill-opacity", "0.5", true},
      {"stroke-linejoin", "miter-clip", true},
      {"stroke-linejoin", "miter", true},
      {"stroke-linejoin", "miter-clipx", false},
      {"direction", "rtl", true},
      {"direction", "rtl-anything", true},
      {"direction", "up", false},
      {"stop-color", "currentcolor", false},
      {"stop-color", "CurrentColor", false},
      {"stop-color", "red", true},
      {"font-variant-alternates", "normal", false},
      {"font-variant-alternates", "", false},
      {"color-profile", "", true},
      {"color-profile", "anything at all", true},
      {"width", "10px", true},
      {"width", "50%", true},
      {"width", "auto", true},
      {"width", "fit-content(20em)", true},
      {"width", "calc(100% - 2px)", true},
      {"width", "10", false},
      {"color", "#123", true},
      {"color", "red ", false},
      {"color", "Silver", true},
      {"z-index", "-5", true},
      {"z-index", "4294967297", true},
      {"z-index", "1.5", false},
      {"orphans", "-1", false},
      {"animation-duration", "1s", true},
      {"animation-duration", "-1s", false},
      {"animation-delay", "-250ms", true},
      {"animation-iteration-count", "infinite", true},
      {"animation-iteration-count", "3", true},
      {"font-weight", "bold", true},
      {"font-weight", "650", true},
      {"font-weight", "heavy", false},
      {"max-width", "fit-content(10px) anything", true},
      {"min-width", "fit-content", false},
      {"line-height", "1.5", true},
      {"line-height", "normal", true},
      {"letter-spacing", "2", false},
      {"glyph-orientation-vertical", "90deg  ", true},
      {"background-position-x", "-10px", true},
      {"background-position-x", "left", true},
      {"background-position-x", "10", false},
      {"background-image", "none", true},
      {"background-image", "url(a.png)", true},
      {"background-image", "url(a.png) x", false},
      {"marker", "url(#m) ", true},
      {"fill", "url(#g) red", true},
      {"fill", "context-fill  ", true},
      {"fill", "blue", true},
      {"transform-origin", "left top 10px", true},
      {"offset-rotate", "auto 45deg", true},
      {"offset-rotate", "45deg reverse", true},
      {"outline-style", "auto", true},
      {"outline-style", "groove", true},
      {"mix-blend-mode", "color-dodge", true},
      {"align-content", "space-between", true},
      {"align-content", "unsafe flex-end", true},
      {"align-items", "last baseline", true},
      {"align-self", "auto", true},
      {"grid-row-start", "span 2", true},
      {"grid-row-start", "span", false},
      {"font-variant-caps", "small-caps", true},
      {"font-variant-caps", "small-caps x", false},
      {"animation-timing-function", "steps(4, end)", true},
      {"animation-timing-function", "cubic-bezier(0, 0, 1, 1)", true},
      {"animation-timing-function", "cubic-bezier(0.25, 0.1, 0.25, 1)", false},
      {"transition-timing-function", "cubic-bezier(0.25, 0.1, 0.25, 1)", true},
      {"transition-timing-function", "steps(2, jump-none)", true},
      {"transition-timing-function", "cubic-bezier(1.5, 0, 0, 1)", false},
      {"appearance", "-apple-pay-button", true},
      {"color-interpolation", "srgb", false},
      {"color-interpolation", "sRGB", true},
      // Shorthands: which candidate takes each token shows in what is refused.
      {"background", "url(a.png) no-repeat center / cover, red", true},
      {"background", "red blue", false},
      {"background", "red,", false},
      {"background", "url(a.png) no-repeat, red,", false},
      {"background", "padding-box border-box", true},
      {"background", "padding-box border-box content-box", false},
      {"background", "padding-box border-box, content-box", true},
      {"background", "10px/20px", true},
      {"background", "10px/", true},
      {"background", "10px/x", false},
      {"transition", "opacity 0.3s ease-in 0.1s", true},
      {"transition", "-webkit-transform 1s", true},
      {"transition", "a, b 1s", true},
      {"transition", "opacity 1s 2s 3s", false},
      {"transition", "opacity color 1s", false},
      {"transition", "none", true},
      {"border", "0", true},
      {"border", "1px solid red", true},
      {"border", "solid", true},
      {"border", "solid dashed", false},
      {"outline", "solid", true},
      {"outline", "red solid 2px", true},
      {"outline", "red 2px", false},
      {"animation", "slide 2s ease-in infinite", true},
      {"animation", "slide 1s, fade 2s", false},
      {"margin", "0", true},
      {"margin", "1px 2px", true},
      {"margin", "auto 1px auto 1px", true},
      {"margin", "1px 2px 3px 4px 5px", false},
      {"margin", "1px2px", false},
      {"margin", "1px ", true},
      {"border-width", "1px ", false},
      {"border-width", "thin 2px", true},
      {"border-width", "", false},
      {"border-color", "", true},
      {"border-color", "red blue", true},
      {"border-radius", "10px / 20px 5px", true},
      {"border-radius", "1px 2px 3px 4px/5px", true},
      {"border-radius", "1px 2px 3px 4px 5px / 1px", false},
      {"background-position", "left top, 50% 10px", true},
      {"background-position", "0 0", true},
      {"background-position", "", true},
      {"background-position", "left top center", false},
      {"background-position", "10xy", false},
      {"mask", "none", true},
      {"mask", "", true},
      {"mask", "url(m.svg) no-repeat center / contain alpha", true},
      {"mask", "url(m.svg) center /", false},
      {"mask", "url(m.svg) ???", false},
      {"box-shadow", "inset 0 0 4px red, 2px 2px blue", true},
      {"box-shadow", "2px 2px blue", true},
      {"box-shadow", "2px", false},
      {"box-shadow", "", true},
      {"text-shadow", "red 1px 1px", true},
      {"text-shadow", "1px 1px 2px red", true},
      {"text-shadow", "1px", false},
      {"stroke-dasharray", "5, 10 15", true},
      {"stroke-dasharray", "", true},
      {"stroke-dasharray", "5,", true},
      {"stroke-dasharray", "5px10px", false},
      {"flex", "1", true},
      {"flex", "1 1", true},
      {"flex", "1 0 auto", true},
      {"flex", "1 10px", true},
      {"flex", "auto 1", false},
      {"columns", "10em 3", true},
      {"columns", "3 10em", true},
      {"columns", "auto", false},
      {"list-style", "disc inside", true},
      {"list-style", "square url(x.png)", true},
      {"list-style", "lao", true},
      {"list-style", "inside none", true},
      {"list-style", "inside oops", false},
      {"background-repeat", "repeat-x, space round", true},
      {"mask-border-slice", "10% 20 fill", true},
      {"mask-border-repeat", "round space", true},
      {"will-change", "transform, opacity", true},
      {"transition-property", "opacity, 9x", false},
      {"text-decoration", "underline dotted red", true},
      {"text-decoration", "underline overline", false},
      {"border-image", "url(b.png) 30 round", true},
      {"gap", "1px2px", true},
      {"border-spacing", "1px ", false},
      // Functions and keyword combinations.
      {"transform", "translate(10px, 20%) rotate(45deg)", true},
      {"transform", "matrix(1, 0, 0, 1, 0, 0)", true},
      {"transform", "rotate3d(1, 0, 0)", true},
      {"transform", "", true},
      {"transform", "rotate(45)", false},
      {"transform", "translate(10px, )", false},
      {"transform", "scale(2) x", false},
      {"filter", "blur(2px) drop-shadow(1px 1px red)", true},
      {"filter", "alpha(opacity=50)", true},
      {"filter", "alpha(opacity=150)", false},
      {"filter", "alpha(opacity=4294967346)", false},
      {"filter", "blur(2px", false},
      {"display", "inline flex", true},
      {"display", "block flow list-item", true},
      {"display", "block list-item flow", true},
      {"display", "flex inline", true},
      {"display", "list-item", true},
      {"display", "table-cell", true},
      {"display", "-ms-flexbox", true},
      {"display", "flex inline block", false},
      {"display", "list-item block", false},
      {"font-variant", "small-caps", true},
      {"font-variant", "none", true},
      {"font-variant", "small-caps lining-nums jis78", true},
      {"font-variant", "small-caps small-caps", false},
      {"font-variant", "normal x", false},
      {"font-family", "Arial, \"Times New Roman\", serif", true},
      {"font-family", "Ari;al", false},
      {"font-family", "Ari_al", false},
      {"font-family", "Arial,", true},
      {"content", "\"Chapter \" counter(chapter)", true},
      {"content", "attr(title)", true},
      {"content", "leader(dotted) \"x\"", true},
      {"content", "none", true},
      {"content", "url(a.png) / \"alt\"", true},
      {"content", "leader(dotted", false},
      {"cursor", "pointer", true},
      {"cursor", "url(a.cur), auto", true},
      {"cursor", "url(a.cur) 4 4, wait", true},
      {"cursor", "url(a.cur)", true},
      {"cursor", "url(a.cur), ", false},
      {"cursor", "pointer x", false},
      {"grid-area", "1 / 2 / 3 / 4", true},
      {"grid-area", "1 / 2 / 3 / 4 / 5", false},
      {"grid-row", "span 2 / 4", true},
      {"grid-template", "[a] \"head head\" 40px [b] \"main side\" 1fr / 1fr 100px", true},
      {"grid-template", "100px 1fr / 50px 1fr", true},
      {"grid-template-columns", "repeat(4294967296, 1fr)", true},
      {"grid-auto-flow", "dense row", true},
      {"grid-auto-columns", "1fr minmax(10px, auto)", true},
      {"quotes", "\"a\" \"b\"", true},
      {"quotes", "\"a\" \"b\" \"c\" \"d\"", true},
      {"quotes", "\"a\"", false},
      {"quotes", "\"a\" \"b\" \"c\"", false},
      {"aspect-ratio", "auto", true},
      {"aspect-ratio", "16", true},
      {"aspect-ratio", "16 / 9", true},
      {"aspect-ratio", "16 /9", true},
      {"aspect-ratio", "16/9", false},
      {"paint-order", "stroke fill", true},
      {"paint-order", "fill fill", false},
      {"touch-action", "pan-x pan-y pinch-zoom", true},
      {"touch-action", "pan-x pan-left", false},
      {"text-emphasis", "red filled circle", true},
      {"text-emphasis", "red circle", true},
      {"text-emphasis", "filled circle red", true},
      {"text-emphasis", "circle red", false},
      {"text-emphasis-position", "over", false},
      {"text-emphasis-position", "over left", true},
      {"justify-items", "legacy left", true},
      {"justify-items", "right legacy", true},
      {"justify-items", "first baseline", true},
      {"justify-items", "unsafe center", true},
      {"justify-items", "first", false},
      {"justify-self", "safe end", true},
      {"place-content", "center space-between", true},
      {"place-items", "center", true},
      {"contain", "size layout", true},
      {"contain", "size ", false},
      {"clip", "rect(1px, 2px, 3px, 4px)", true},
      {"clip-path", "circle(50%) border-box", true},
      {"shape-outside", "margin-box", true},
      {"offset", "left top ray(45deg closest-side) 10px", true},
      {"stroke", "url(#p) none", true},
      {"font-feature-settings", "\"liga\" on, \"dlig\" 1", true},
      {"font-feature-settings", "\"lig\" on", false},
      {"counter-reset", "a 1 b", true},
      {"counter-reset", "1", false},
      {"scale", "1 2 3", true},
      {"scale", "1 2 3 4", false},
      {"text-underline-position", "under left", true},
      {"scroll-snap-type", "x mandatory", true},
      // No validator, or no such property: every value is refused.
      {"zoom", "1", false},
      {"font", "12px serif", false},
      {"no-such-property", "1", false},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    // The expectation is not fatal, so one run lists all the rows that fail. The index in the
    // message counts from 0, and the property and value are printed with it because an index alone
    // is hard to find in a table this long.
    EXPECT_EQ(Valid(rows[i].property, rows[i].value), rows[i].accepted) << i << ": " << rows[i].property << ": " << rows[i].value;
  }
}

// A name repeat holds line-name lists, each list one item of its own.
TEST(CssPropertyValues, NameRepeatTakesOneListPerItem) {
  // The repeat count and the number of lists are independent: repeat(2, [a] [b] [c]) holds three
  // lists and is accepted with a count of 2. Blanks between lists are optional, as in
  // repeat(2,[a][b]). Refused are a count of 0, a repeat with no list, a track size such as 1fr
  // among the lists, a missing closing bracket, and auto-fit where auto-fill is allowed. With
  // "grid-template" both sides of the slash can be a subgrid.
  const struct {
    const char* property;
    const char* value;
    bool accepted;
  } rows[] = {
      {"grid-template-columns", "subgrid repeat(2, [a])", true},
      {"grid-template-columns", "subgrid repeat(2, [a] [b])", true},
      {"grid-template-columns", "subgrid repeat(2, [a] [b] [c])", true},
      {"grid-template-columns", "subgrid repeat(auto-fill, [a])", true},
      {"grid-template-columns", "subgrid [x] repeat(3, [a] [b] [c]) [y]", true},
      {"grid-template-columns", "subgrid repeat(2,[a][b])", true},
      {"grid-template-rows", "subgrid repeat(2, [a])", true},
      {"grid-template", "subgrid repeat(2, [a]) / subgrid", true},
      {"grid-template", "subgrid repeat(2, [a] [b] [c]) / subgrid repeat(1, [d])", true},
      {"grid-template-columns", "subgrid repeat(2, )", false},
      {"grid-template-columns", "subgrid repeat(2, [a] 1fr)", false},
      {"grid-template-columns", "subgrid repeat(0, [a])", false},
      {"grid-template-columns", "subgrid repeat(2, [a]", false},
      {"grid-template-columns", "subgrid repeat(auto-fit, [a])", false},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    EXPECT_EQ(Valid(rows[i].property, rows[i].value), rows[i].accepted) << i << ": " << rows[i].property << ": " << rows[i].value;
  }
}

// What a validator answers is ignored, since some of these values are valid for some properties:
// the empty string is accepted for "border-color", for instance. The test asks that the call comes
// back and that the stream has not moved past its end.
TEST(CssPropertyValues, EveryValidatorReturnsOnHostileValues) {
  // These hold 100000 opened functions and no closing bracket, which makes calc 500000 bytes long.
  // A reader that calls itself once for each function, with no limit on depth, would use up the
  // stack here.
  std::string calc, crossFade, minimum;
  for (int i = 0; i < 100000; ++i) {
    calc += "calc(";
    crossFade += "cross-fade(";
    minimum += "min(";
  }
  // The short values stop in the middle of something: a backslash with nothing after it, a quote
  // or bracket left open, a lone "#" or "-". The 400 nines are far beyond any built-in integer
  // type, and 4294967297 is 2^32 + 1, which would wrap to 1.
  const std::string hostile[] = {"", "   ", "\\", "a\\", "'open", "\"open", "(", "f(", "rgb(", calc, crossFade, minimum,
                                 std::string(400, '9'), "4294967297", "url(", "#", "-", "--", ",", "/", ")"};
  // The walk is over properties and not over the validator array, so a validator shared by several
  // properties runs once for each of them, and one that no row names is not run.
  for (int i = 0; i < kCssPropertyCount; ++i) {
    CssValidator validator = ValidatorOf(CssPropertyTable[i]);
    // Rows with id 0 have no function to call. They are 483 - 418 = 65 rows.
    if (validator == nullptr) continue;
    for (const std::string& value : hostile) {
      // A new stream for each value, because a validator moves the position and the next one has
      // to begin at the start of its own text. Exactly the value's bytes are written.
      Streng exact;
      exact.Write(value.data(), static_cast<int32_t>(value.size()));
      // The validator reads from where the stream stands, so it is set back to the start after the
      // write. Left at the end, it would show the validator an empty value every time.
      exact.SeekAbsolute(0);
      validator(exact);
      // Stopping early is fine, as a refused value may be left half read. A position beyond the
      // size would mean that a reader stepped over the end, for example by skipping the character
      // after a final backslash.
      EXPECT_LE(exact.Tell(), static_cast<int32_t>(value.size())) << CssPropertyTable[i].name;
    }
  }
}

}  // namespace
