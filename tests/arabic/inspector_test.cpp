// The table's states on a face whose every glyph is known, its errors, and the summary line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "built_face.h"
#include "vo/arabic/inspector.h"

namespace {

using namespace vo::arabic;
using namespace vo::arabic::test;

// Returns the entry for code point c, or null, so a test can assert on it before dereferencing.
const Letter* find_letter(const LanguageTable& t, char32_t c) {
  auto it = std::ranges::find(t.letters, c, &Letter::code_point);
  return it == t.letters.end() ? nullptr : &*it;
}
const Mark* find_mark(const LanguageTable& t, char32_t c) {
  auto it = std::ranges::find(t.marks, c, &Mark::code_point);
  return it == t.marks.end() ? nullptr : &*it;
}

// A dual-joining letter has four forms, a right-joining one has two, and a non-joining one, such
// as Latin A, has only its isolated form.
TEST(ArabicJoining, TypesFromUnicode) {
  struct Case {
    char32_t c;
    Joining j;
    std::size_t forms;
  };
  for (const Case& k : {Case{0x0628, Joining::Dual, 4}, Case{0x062F, Joining::Right, 2},
                        Case{0x0621, Joining::NonJoining, 1}, Case{0x06D2, Joining::Right, 2},
                        Case{0x06C1, Joining::Dual, 4}, Case{0x0041, Joining::NonJoining, 1}}) {
    EXPECT_EQ(joining_of(k.c), k.j) << std::hex << static_cast<unsigned>(k.c);
    EXPECT_EQ(forms_of(k.j).size(), k.forms);
  }
}

TEST(ArabicTable, BuiltFaceStates) {
  // With tatweel in the face the forms are forced with it; without, with ZWJ: same states.
  for (bool tatweel : {true, false}) {
    SCOPED_TRACE(tatweel ? "tatweel" : "zwj");
    const auto bytes = built_face(tatweel);
    const std::string_view ar[] = {"ar"};
    // Only face 0 and only Arabic are requested, so the table holds exactly one language.
    auto table = build_table(bytes, 0, ar);
    ASSERT_TRUE(table) << table.error().message();
    // Whether forms are forced with tatweel follows whether the face maps U+0640.
    EXPECT_EQ(table->joins_with_tatweel, tatweel);
    // The face has no GPOS, so the table must report no mark positioning.
    EXPECT_FALSE(table->mark_positioning);
    ASSERT_EQ(table->languages.size(), 1u);
    const LanguageTable& t = table->languages[0];

    const Letter* beh = find_letter(t, 0x0628);
    ASSERT_NE(beh, nullptr);
    EXPECT_EQ(beh->joining, Joining::Dual);
    // The face has no medial beh, so the medial context shapes to the isolated glyph. It is
    // reported as Reused with that glyph id, which keeps beh from being complete.
    const std::vector<FormCell> want_beh = {{Form::Isolated, FormState::Present, kBehIsol},
                                            {Form::Final, FormState::Present, kBehFina},
                                            {Form::Medial, FormState::Reused, kBehIsol},
                                            {Form::Initial, FormState::Present, kBehInit}};
    EXPECT_EQ(beh->forms, want_beh);
    EXPECT_FALSE(beh->complete());
    const Letter* dal = find_letter(t, 0x062F);
    ASSERT_NE(dal, nullptr);
    // Dal is right-joining, so its isolated and final glyphs are enough to make it complete.
    EXPECT_TRUE(dal->complete());
    // Lam is listed even though the face lacks it, and every one of its forms is Missing.
    const Letter* lam = find_letter(t, 0x0644);
    ASSERT_NE(lam, nullptr);
    for (const FormCell& f : lam->forms) EXPECT_EQ(f.state, FormState::Missing);

    // HarfBuzz's fallback would move fatha without GPOS; the face itself positions nothing.
    const Mark* fatha = find_mark(t, 0x064E);
    ASSERT_NE(fatha, nullptr);
    // The face maps fatha but has no GPOS, so the mark is NotPositioned and every placement shapes
    // to the fatha glyph.
    EXPECT_EQ(fatha->state, MarkState::NotPositioned);
    ASSERT_EQ(fatha->placements.size(), 6u);
    for (const MarkPlacement& p : fatha->placements) EXPECT_EQ(p.glyph, kFathaGlyph);
    // A mark the face does not map is reported as Missing.
    EXPECT_EQ(find_mark(t, 0x064F)->state, MarkState::Missing);

    EXPECT_FALSE(t.summary.digits);
    EXPECT_EQ(t.summary.letters, t.letters.size());
    EXPECT_EQ(t.summary.complete_letters, 1u);  // dal
    EXPECT_EQ(t.summary.reused_forms, 1u);      // medial beh
    // Beh's isolated, final and initial glyphs plus dal's two give the 5 present forms.
    EXPECT_EQ(t.summary.present_forms, 5u);
    EXPECT_EQ(t.summary.present_forms + t.summary.reused_forms + t.summary.missing_forms, t.summary.forms);
    EXPECT_EQ(t.summary.unpositioned_marks, 1u);
    // Fatha is the only mark in the face, so every other listed mark counts as missing.
    EXPECT_EQ(t.summary.missing_marks, t.summary.marks - 1);
    EXPECT_TRUE(something_missing(t.summary));
    // The face maps neither lam nor alef, so no lam-alef ligates and the Allah ligature is not
    // claimed.
    for (const Ligature& l : table->lam_alef) EXPECT_FALSE(l.ligates);
    EXPECT_FALSE(table->allah_claimed);
    EXPECT_TRUE(table->tatweel.present == tatweel);
    // hmtx gives glyph 0 an advance of 500, and with a single metric every later glyph inherits
    // it. Without a mapped tatweel the reported advance is 0.
    EXPECT_EQ(table->tatweel.advance, tatweel ? 500 : 0);
    // GSUB defines only init and fina, so there is no jalt.
    EXPECT_FALSE(table->tatweel.jalt);
  }
}

TEST(ArabicTable, EveryArabicScriptLanguageByDefault) {
  // Called with no language list, build_table returns one entry per Arabic-script catalogue
  // language, in the same order as that list.
  const auto codes = arabic_script_languages();
  ASSERT_FALSE(codes.empty());
  EXPECT_NE(std::ranges::find(codes, std::string_view("ur")), codes.end());
  auto table = build_table(built_face(), 0);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->languages.size(), codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(table->languages[i].code, codes[i]);
  EXPECT_TRUE(covers_arabic(built_face(), 0));
}

TEST(ArabicTable, Errors) {
  const auto bytes = built_face();
  const std::string_view latin[] = {"de"}, unknown[] = {"xx"};
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::uint32_t face;
    std::span<const std::string_view> languages;
    std::string message;
  };
  // Each case must fail with exactly its message: a face index past the only face, empty bytes,
  // 100 bytes of junk, a Latin-script language, and an unknown code.
  const std::vector<Case> cases = {
      {bytes, 1, {}, "no face 1 in this file"},
      {{}, 0, {}, "not a font HarfBuzz can read"},
      {std::vector<std::uint8_t>(100, 0x41), 0, {}, "not a font HarfBuzz can read"},
      {bytes, 0, latin, "not an Arabic-script catalogue language: de"},
      {bytes, 0, unknown, "not an Arabic-script catalogue language: xx"},
  };
  for (const Case& c : cases) {
    auto t = build_table(c.bytes, c.face, c.languages);
    ASSERT_FALSE(t) << c.message;
    EXPECT_EQ(t.error().message(), c.message);
  }
  // covers_arabic answers false on unreadable bytes rather than failing.
  EXPECT_FALSE(covers_arabic({}, 0));
}

// A real font cut short and with bytes overwritten: a table or an error, never a crash.
TEST(ArabicTable, DamagedRealFont) {
  const char* path = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "fonts-noto-core not installed";
  std::ifstream f(path, std::ios::binary);
  const std::vector<std::uint8_t> whole(std::istreambuf_iterator<char>(f), {});
  const std::string_view fa[] = {"fa"};
  // The font is cut just after its header, inside its table directory, and at half its length.
  // Only the absence of a crash is checked.
  for (std::size_t cut : {12ul, 300ul, whole.size() / 2}) {
    const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    (void)build_table(part, 0, fa);
  }
  // Flips every seventh byte across the first twenty 16-byte table records of the directory.
  for (std::size_t at = 12; at < 12 + 16 * 20 && at < whole.size(); at += 7) {
    auto broken = whole;
    broken[at] ^= 0xFF;
    // A damaged font that still parses must still give exactly the one requested language.
    if (auto t = build_table(broken, 0, fa)) {
      EXPECT_EQ(t->languages.size(), 1u);
    }
  }
}

TEST(ArabicSummary, Text) {
  Summary s;
  s.letters = 32;
  s.complete_letters = 32;
  s.digits = true;
  // When nothing is lacking, only the letter count and the digits appear.
  EXPECT_EQ(summary_text("Persian", s), "Persian: 32 of 32 letters in all their forms; Persian digits: yes");
  s.complete_letters = 30;
  s.missing_forms = 3;
  s.reused_forms = 1;
  s.unpositioned_marks = 2;
  s.digits = true;
  s.local_digits = true;
  // A count of 1 takes the singular and other counts the plural. Local digits add "(own forms)".
  EXPECT_EQ(summary_text("Urdu", s),
            "Urdu: 30 of 32 letters in all their forms; 1 form reused; 3 forms missing; 2 marks not positioned; "
            "Urdu digits: yes (own forms)");
  EXPECT_TRUE(something_missing(s));
  s.missing_forms = 0;
  // Reused forms, unpositioned marks and incomplete letters alone do not count as missing.
  // Clearing the missing forms makes the result false, and losing the digits makes it true again.
  EXPECT_FALSE(something_missing(s));
  s.digits = false;
  EXPECT_TRUE(something_missing(s));
}

}  // namespace
