// The CSS value-type validators and the two splitters.
#include "webvocab/css_values.h"

#include "webvocab/css_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds texts to the CSS value readers as streams and checks both their answer and where they
// stop. StreamOf loads a text into a stream, a reader consumes what it recognises, and a value
// counts as accepted only if the reader says yes and nothing is left over. The splitter tests look
// instead at the pieces a text is cut into, which Parts turns into plain strings for comparison.
// The URL tests share one global record and a check function bound for the whole program, so the
// test that binds it has to unbind it before it ends.
Streng StreamOf(const std::string& text) {
  Streng s;
  css::Load(s, text.data(), static_cast<int32_t>(text.size()));
  return s;
}

using Reader = bool (*)(Streng&);

// The wrappers fix the call to the stream alone, which gives the tables below plain functions of
// the Reader type. Readers that already have that type are named in the tables directly.
bool Length(Streng& s) { return CssLength(s); }
bool LengthPercentage(Streng& s) { return CssLengthPercentage(s); }
bool TrackBreadth(Streng& s) { return CssTrackBreadth(s); }
bool Angle(Streng& s) { return CssAngle(s); }
bool Integer(Streng& s) { return CssInteger(s); }
bool QuotedString(Streng& s) { return CssString(s); }
bool Identifier(Streng& s) { return CssIdentifier(s); }
bool CustomIdentifier(Streng& s) { return CssCustomIdentifier(s); }

// One expectation for one reader. The reader is part of the row, so the same text can be tried
// against several types, as "5fr" is with Length and TrackBreadth.
struct Row {
  Reader reader;
  const char* value;
  bool accepted;  // read to the end of the value
};

TEST(CssValueTypes, ReadToTheEnd) {
  // Neighbouring rows mark limits. A length of 0 needs no unit but 5 does, and the same holds for
  // angles, also inside a gradient: linear-gradient(0, red, blue) passes and 45 in that place
  // fails. The type reaches into calc, so calc(10px + 5%) is refused as a length and accepted as a
  // length or percentage. A hex colour has 3, 6 or 8 digits here, not 4. A polygon needs three
  // points and a gradient two colours.
  const Row rows[] = {
      {CssColor, "#f00", true},
      {CssColor, "#ff0000", true},
      {CssColor, "#ff000080", true},
      {CssColor, "#ff00", false},
      {CssColor, "rgb(255, 0, 0)", true},
      {CssColor, "rgb(100%,0%,0%)", true},
      {CssColor, "rgb(256, 0, 0)", false},
      {CssColor, "rgb(-1, 0, 0)", false},
      {CssColor, "rgba(1, 2, 3, 1.5)", false},
      {CssColor, "rgba( 1 , 2 , 3 , 0.5 )", true},
      {CssColor, "hsl(255, 50%, 50%)", true},
      {CssColor, "hwb(120 10% 20% / 0.5)", true},
      {CssColor, "hwb(120 10%)", false},
      {CssColor, "CurrentColor", true},
      {CssColor, "CURRENTCOLOR", true},
      {CssColor, "DarkOliveGreen", true},
      {CssColor, "blurple", false},
      {Length, "0", true},
      {Length, "5", false},
      {Length, "5px", true},
      {Length, "-1.5em", true},
      {Length, "5fr", false},
      {TrackBreadth, "5fr", true},
      {Length, "calc(10px + 5px)", true},
      {Length, "calc(10px + 5%)", false},
      {LengthPercentage, "calc(10px + 5%)", true},
      {LengthPercentage, "min(1px, 2px, 3px)", false},
      {LengthPercentage, "min(1px, 2%)", true},
      {LengthPercentage, "clamp(1px, 2%, 3px)", true},
      {LengthPercentage, "abs(1px, 2px)", false},
      {Length, "env(safe-area-inset-top)", true},
      {Length, "env(safe-area-inset-top, 4px)", true},
      {Length, "env(unknown-inset)", false},
      {Length, "calc(env(safe-area-inset-top) + 1px)", false},
      {Angle, "45deg", true},
      {Angle, "0", true},
      {Angle, "45", false},
      {Angle, "1.5turn", true},
      {Integer, "-12", true},
      {Integer, "1.5", false},
      {CssImage, "url(a.png)", true},
      {CssImage, "url( \"a.png\" )", true},
      {CssImage, "url()", false},
      {CssImage, "url(a.png", false},
      {CssImage, "linear-gradient(to right, red, blue)", true},
      {CssImage, "linear-gradient(45deg, red 0%, blue 100%)", true},
      {CssImage, "linear-gradient(0, red, blue)", true},
      {CssImage, "linear-gradient(45, red, blue)", false},
      {CssImage, "linear-gradient(red, blue)", true},
      {CssImage, "linear-gradient(red)", false},
      {CssImage, "-webkit-linear-gradient(left, red, blue)", true},
      {CssImage, "radial-gradient(circle at left, red, blue)", true},
      {CssImage, "radial-gradient(circle wobbly, red, blue)", false},
      {CssImage, "radial-gradient(red, rgba(0, 0, 0, 0.5))", true},
      {CssImage, "-webkit-gradient(linear, left top, left bottom, from(red), to(blue))", true},
      {CssImage, "image(ltr \"a.png\", red)", true},
      {CssImage, "element(#main)", true},
      {CssImage, "cross-fade(url(a.png) 50%, red)", true},
      {CssImage, "image-set(\"a.png\" 1x, \"b.png\" 2x)", true},
      {CssPosition, "left", true},
      {CssPosition, "left top", true},
      {CssPosition, "left 10px top 5px", true},
      {CssPosition, "10px 20%", true},
      {CssPosition, "center bottom", true},
      {CssSize, "fit-content(20em)", true},
      {CssSize, "auto", true},
      {CssSize, "autox", false},
      {CssBasicShape, "circle()", true},
      {CssBasicShape, "circle(50% at left top)", true},
      {CssBasicShape, "circle(at left)", false},
      {CssBasicShape, "ellipse(10px 20px)", true},
      {CssBasicShape, "inset(1px 2px round 3px)", true},
      {CssBasicShape, "polygon(0 0, 10px 0, 10px 10px)", true},
      {CssBasicShape, "polygon(0 0, 10px 0)", false},
      {CssBasicShape, "path(evenodd, \"M 0 0\")", true},
      {CssRay, "ray(45deg closest-side contain)", true},
      {CssRay, "ray(45deg)", false},
      {QuotedString, "'it\\'s'", true},
      {QuotedString, "\"open", false},
      {QuotedString, "\"ends in a backslash\\", false},
      {CssGridLine, "span 2", true},
      {CssGridLine, "span", false},
      {CssGridLine, "2 name span", true},
      {CssGridLine, "auto", true},
      {CssGridTemplate, "repeat(2, 1fr) 100px", true},
      {CssGridTemplate, "[a] 1fr [b c] minmax(10px, 1fr) [d]", true},
      {CssGridTemplate, "repeat(auto-fill, minmax(100px, 1fr))", true},
      {CssGridTemplate, "subgrid [a] [b]", true},
      {CssGridTemplate, "repeat(0, 1fr)", false},
      {CssTextEmphasisStyle, "filled circle", true},
      {CssTextEmphasisStyle, "circle", true},
      {CssFontVariantNumeric, "lining-nums ordinal", true},
      {CssFontVariantNumeric, "lining-nums oldstyle-nums", false},
      {CssContentAlignment, "safe center", true},
      {CssContentAlignment, "first baseline", true},
      {CssSelfAlignment, "self-end", true},
      {CssCounter, "counters(item, \".\", upper-roman)", true},
      {CssCounter, "counter(chapter)", true},
      {CustomIdentifier, "--x\\:y", true},
      {Identifier, "a\\", false},
      {CssRepeatStyleList, "repeat no-repeat, space", true},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    Streng s = StreamOf(rows[i].value);
    // AtEnd is asked only after the reader has said yes. For "autox" a refusal and an unread "x"
    // both give false, so a row does not tell which of the two happened.
    bool accepted = rows[i].reader(s) && s.AtEnd();
    EXPECT_EQ(accepted, rows[i].accepted) << i << ": " << rows[i].value;
  }
}

// A number outside the 32-bit range becomes the nearest limit and is still read successfully.
// 4294967297 is 2^32 + 1 and would wrap to 1, but INT32_MAX is expected. The two exact limits are
// there too, and they must come back unchanged.
TEST(CssValueTypes, IntegersSaturate) {
  const struct {
    // A std::string and not a pointer, because the row of 400 nines is built at run time and the
    // table has to own it.
    std::string text;
    int32_t value;
  } rows[] = {{"4294967297", INT32_MAX}, {"-4294967297", INT32_MIN}, {"2147483647", INT32_MAX},
              {"-2147483648", INT32_MIN}, {std::string(400, '9'), INT32_MAX}, {"+7", 7}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    Streng s = StreamOf(rows[i].text);
    // No row expects 0, so a reader that reports success without storing a number is noticed.
    int32_t n = 0;
    ASSERT_TRUE(CssReadInteger(s, n, true)) << i;
    EXPECT_EQ(n, rows[i].value) << i;
  }
}

TEST(CssValueTypes, NestingDeeperThan32FunctionsIsRefused) {
  // A text is open repeated, core once, then close repeated. At depth 2 the second kind gives
  // cross-fade(cross-fade(url(a.png), red), red), so its closing piece has to bring the second
  // image along.
  struct {
    const char* open;
    const char* core;
    const char* close;
    Reader reader;
  } kinds[] = {{"calc(", "1px", ")", Length}, {"cross-fade(", "url(a.png)", ", red)", CssImage}};
  for (size_t k = 0; k < 2; ++k) {
    // 31 and 33 lie on either side of the limit. 32 itself is not tried, so depth < 32 below says
    // nothing about it. At 100000 a reader without a limit would risk the stack, and the refusal
    // has to come before that.
    for (int depth : {31, 33, 100000}) {
      std::string text;
      for (int i = 0; i < depth; ++i) text += kinds[k].open;
      text += kinds[k].core;
      for (int i = 0; i < depth; ++i) text += kinds[k].close;
      Streng s = StreamOf(text);
      bool accepted = kinds[k].reader(s) && s.AtEnd();
      EXPECT_EQ(accepted, depth < 32) << k << " at " << depth;
    }
  }
}

// Copies each part whole, from the start of its buffer and by its length, wherever its position
// stands. The positions are not moved, so they can still be checked afterwards.
std::vector<std::string> Parts(PtrVector<Streng>& parts) {
  std::vector<std::string> texts;
  for (int i = 0; i < parts.count; ++i) texts.emplace_back(parts.At(i).Data().Data(), parts.At(i).Length());
  return texts;
}

// Blanks separate parts, except inside brackets or quotes, and a run of blanks counts as one.
// Inside double quotes a single quote is plain text, so "p 'q" stays together. A comma stays with
// the text before it and does not split: "a,b" becomes "a,b" only if no cut is made after the
// comma, whereas the expected parts are "a," and "b". With kCssSplitCommaTail the text from
// "Arial," on stays one part.
TEST(CssSplitters, SplitCssValue) {
  struct {
    const char* text;
    uint32_t flags;
    bool result;
    std::vector<std::string> parts;
  } rows[] = {
      {"italic bold 12px Arial, serif", kCssSplitCommaTail, true, {"italic", "bold", "12px", "Arial, serif"}},
      {"italic bold 12px Arial, serif", 0, true, {"italic", "bold", "12px", "Arial,", "serif"}},
      {"  a  rgb(1, 2, 3) 'x y' \"p 'q\" ", 0, true, {"a", "rgb(1, 2, 3)", "'x y'", "\"p 'q\""}},
      {"a,b", 0, true, {"a,", "b"}},
      {"", 0, false, {}},
      {"   ", 0, false, {}},
      {"f(a b", 0, false, {"f(a b"}},
      {"'open", 0, false, {"'open"}},
      {"a) b", 0, true, {"a)", "b"}},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    PtrVector<Streng> parts;
    EXPECT_EQ(SplitCssValue(String(rows[i].text), parts, rows[i].flags), rows[i].result) << i;
    // The parts are compared for failed splits too: "f(a b" returns false and still leaves one
    // part behind. A caller has to go by the result and not by whether there are parts.
    EXPECT_EQ(Parts(parts), rows[i].parts) << i;
    // Parts are handed over at their start, ready for a reader.
    for (int p = 0; p < parts.count; ++p) EXPECT_EQ(parts.At(p).Tell(), 0) << i;
  }
}

// Cuts at commas outside inner brackets, trims the blanks around each argument and stops just
// after the bracket that closes the gradient. An empty argument is kept, so "a,,b)" gives three
// parts. In "f(a), b" the only closing bracket belongs to f, so the gradient is never closed and
// the split fails.
TEST(CssSplitters, SplitGradientArguments) {
  struct {
    const char* text;  // after the gradient's "("
    bool result;
    std::vector<std::string> parts;
    const char* rest;
  } rows[] = {
      {" to right , rgb(1,2,3) 10% , blue ) x", true, {"to right", "rgb(1,2,3) 10%", "blue"}, " x"},
      {"a,,b)", true, {"a", "", "b"}, ""},
      {"red, blue", false, {}, nullptr},
      {"f(a), b", false, {}, nullptr},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    Streng s = StreamOf(rows[i].text);
    PtrVector<Streng> parts;
    bool result = SplitGradientArguments(s, parts);
    EXPECT_EQ(result, rows[i].result) << i;
    // Failed rows have a null rest and no parts to compare, so they stop here.
    if (!result) continue;
    EXPECT_EQ(Parts(parts), rows[i].parts) << i;
    // Checks where the stream was left: " x" remains for whoever reads on after the gradient.
    EXPECT_STREQ(s.Data().Data() + s.Tell(), rows[i].rest) << i;
  }
}

// Holds what the check function was last given. It is global because the bound function is a plain
// pointer and has nowhere else to put its findings.
struct SeenUrl {
  std::string address;
  uint32_t options = 0;
};
SeenUrl seen_url;

bool RecordUrl(const char* address, int length, uint32_t options) {
  // The address comes with its length, so it is copied by length and stays readable after the
  // call.
  seen_url.address.assign(address, length);
  seen_url.options = options;
  return seen_url.address != "bad";
}

TEST(CssValueTypes, UrlAddressGoesThroughTheBoundCheck) {
  // The binding holds for the whole program and not just for this test.
  SetCssUrlCheck(RecordUrl);
  const struct {
    const char* value;
    bool accepted;
    const char* address;
  } rows[] = {{"url( a.png  )", true, "a.png"}, {"url('x y')", true, "x y"}, {"url(bad)", false, "bad"}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    Streng s = StreamOf(rows[i].value);
    // CssUrl has to run before the two checks below, as it is what fills seen_url. The address is
    // recorded for "url(bad)" as well, where the check refuses it and the reader passes the
    // refusal on.
    EXPECT_EQ(CssUrl(s) && s.AtEnd(), rows[i].accepted) << i;
    // The check sees the bare address: without the blanks of "url( a.png  )" and without the
    // quotes of "url('x y')".
    EXPECT_EQ(seen_url.address, rows[i].address) << i;
    EXPECT_EQ(seen_url.options, 0x1100u) << i;
  }
  // Removes the recorder, or the next test would get its answers. The loop uses only expectations
  // that don't leave the test, so this line is reached even when a row fails.
  SetCssUrlCheck(nullptr);
}

// Runs with no check bound, so the built-in link rules decide. A relative address and a data
// address pass, a host with a blank in it or no host at all is refused. "a b.png" is refused
// although quoted, while the recorder above let 'x y' through, so the refusal comes from the link
// rules and not from reading the quotes.
TEST(CssValueTypes, UrlAddressesFollowTheLinkRules) {
  const struct {
    const char* value;
    bool accepted;
  } rows[] = {{"url(images/a.png)", true},
              {"url('http://example.com/a.png')", true},
              {"url(\"data:image/png;base64,iVBORw0KGgo=\")", true},
              {"url('http://exa mple.com/')", false},
              {"url( \"a b.png\" )", false},
              {"url('http://')", false}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    Streng s = StreamOf(rows[i].value);
    EXPECT_EQ(CssUrl(s) && s.AtEnd(), rows[i].accepted) << i << " " << rows[i].value;
  }
}

}  // namespace
