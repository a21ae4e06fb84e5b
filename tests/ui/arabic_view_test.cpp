// The Arabic script view's texts: the summary line and the card chip in both languages, the
// languages it shows and the faces it is offered for.
#include <gtest/gtest.h>

#include "ui/arabic_view.h"
#include "vo/langs/catalogue.h"

using namespace vofont;
using vo::arabic::Summary;
using vo::fontindex::CmapKind;
using vo::fontindex::FaceRecord;
using vo::fontindex::Grade;

namespace {

// Builds a Summary from positional counts in field order, so each table row below reads as
// complete, letters, reused, missing, unpositioned, missing marks, digits.
Summary summary(std::uint32_t complete, std::uint32_t letters, std::uint32_t reused, std::uint32_t missing,
                std::uint32_t unpositioned, std::uint32_t missing_marks, bool digits) {
  Summary s;
  s.complete_letters = complete;
  s.letters = letters;
  s.reused_forms = reused;
  s.missing_forms = missing;
  s.unpositioned_marks = unpositioned;
  s.missing_marks = missing_marks;
  s.digits = digits;
  return s;
}

}  // namespace

TEST(ArabicView, SummaryLines) {
  // Both codes are looked up in the catalogue and the result is dereferenced, so the test needs
  // both languages present there.
  const LanguageEntry& fa = *vo::langs::get("fa");
  const LanguageEntry& ur = *vo::langs::get("ur");
  struct Case {
    const LanguageEntry* language;
    Summary s;
    Lang lang;
    const char* want;
  };
  // Only nonzero extras appear in a line. In the first case reused and missing are 0 and dropped,
  // while the 2 unpositioned marks stay. Counts of 1 take the singular ("1 form reused", "1 mark
  // not positioned"). The last case has 0 unpositioned and 4 missing marks, so only the
  // missing-marks clause appears.
  const Case cases[] = {
      {&fa, summary(32, 32, 0, 0, 2, 0, true), Lang::English,
       "Persian: 32 of 32 letters in all their forms; 2 marks not positioned; Persian digits: yes"},
      {&ur, summary(30, 38, 1, 3, 1, 0, false), Lang::English,
       "Urdu: 30 of 38 letters in all their forms; 1 form reused; 3 forms missing; 1 mark not positioned; Urdu "
       "digits: no"},
      {&fa, summary(32, 32, 0, 0, 2, 0, true), Lang::Arabic,
       "الفارسية — الحروف بكل أشكالها: 32 من 32؛ حركات غير مضبوطة المواضع: 2؛ الأرقام: نعم"},
      {&ur, summary(30, 38, 1, 3, 0, 4, false), Lang::Arabic,
       "الأردية — الحروف بكل أشكالها: 30 من 38؛ أشكال مكرّرة من المنفصل: 1؛ أشكال غير موجودة: 3؛ حركات غير "
       "موجودة: 4؛ الأرقام: لا"},
  };
  for (const Case& c : cases) EXPECT_EQ(arabic_summary_line(c.lang, *c.language, c.s), c.want);
}

TEST(ArabicView, ChipOnlyWhenSomethingIsMissing) {
  const LanguageEntry& ur = *vo::langs::get("ur");
  struct Case {
    Summary s;
    Lang lang;
    std::optional<std::string> want;
  };
  // Only missing forms, missing marks and absent digits raise a chip; reused forms and
  // unpositioned marks never do. In the second case, 3 missing forms and 1 missing mark give just
  // the forms text, so missing forms are named ahead of missing marks.
  const Case cases[] = {
      {summary(38, 38, 2, 0, 3, 0, true), Lang::English, std::nullopt},  // reused and unpositioned: no chip
      {summary(35, 38, 0, 3, 0, 1, true), Lang::English, "Urdu: 3 forms missing"},
      {summary(37, 38, 0, 1, 0, 0, true), Lang::English, "Urdu: 1 form missing"},
      {summary(38, 38, 0, 0, 0, 2, true), Lang::English, "Urdu: 2 marks missing"},
      {summary(38, 38, 0, 0, 0, 0, false), Lang::English, "Urdu digits: no"},
      {summary(35, 38, 0, 3, 0, 0, true), Lang::Arabic, "الأردية — أشكال غير موجودة: 3"},
      {summary(38, 38, 0, 0, 0, 0, false), Lang::Arabic, "الأردية — الأرقام: لا"},
  };
  for (const Case& c : cases) EXPECT_EQ(arabic_missing_chip(c.lang, ur, c.s), c.want);
}

TEST(ArabicView, LanguagesAndFaces) {
  vo::langs::Profile profile;
  profile.entries.push_back({"ur", vo::langs::EntrySource::added()});
  profile.entries.push_back({"en", vo::langs::EntrySource::added()});
  const auto languages = arabic_view_languages(profile);
  ASSERT_FALSE(languages.empty());
  EXPECT_EQ(languages.front()->code, "ur") << "the profile's Arabic-script language first";
  for (const LanguageEntry* l : languages) EXPECT_EQ(l->script, "Arab");
  EXPECT_EQ(std::ranges::count(languages, vo::langs::get("ur")), 1);
  // Beyond the profile only the languages every font is listed under: a face writing Arabic
  // writes a score of others, which would bury the view and the cards in lines and chips.
  const auto codes = [](const auto& list) {
    std::vector<std::string_view> out;
    for (const LanguageEntry* l : list) out.push_back(l->code);
    return out;
  };
  // ur comes from the profile and en is dropped as not Arabic script; ar and fa follow as the
  // view's own additions, in that order.
  EXPECT_EQ(codes(languages), (std::vector<std::string_view>{"ur", "ar", "fa"}));
  profile.entries.push_back({"ps", vo::langs::EntrySource::added()});
  // A second profile language keeps profile order, ps after ur, and the fixed pair still follows.
  EXPECT_EQ(codes(arabic_view_languages(profile)), (std::vector<std::string_view>{"ur", "ps", "ar", "fa"}));

  FaceRecord face;
  face.cmap_kind = CmapKind::unicode();
  // A listed language with Grade::None does not count, so en plus fa at None gives no Arabic
  // script.
  face.languages = {{"en", Grade::Full, {}}, {"fa", Grade::None, {}}};
  EXPECT_FALSE(writes_arabic_script(face));
  // A Partial grade is enough; the listed missing letter does not change the answer.
  face.languages.push_back({"ur", Grade::Partial, {U'\u06D2'}});
  EXPECT_TRUE(writes_arabic_script(face));
  face.cmap_kind = CmapKind::legacy_codepage(1256);
  EXPECT_FALSE(writes_arabic_script(face)) << "a legacy face is shown by glyph ids only";
}
