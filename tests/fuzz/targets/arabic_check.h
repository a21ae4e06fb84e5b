/*
 * Checks an Arabic script table built from any font and aborts through check at the first broken
 * rule, naming the language code where there is one. For each language it compares the letters'
 * form cells with the forms their joining type allows, then each mark placement, then the summary
 * counts. The lam-alef ligatures and the Allah ligature are checked once per table. A letter's
 * first cell glyph is the reference that separates reused joining forms from present ones.
 */
#pragma once
// What any Arabic script table must hold, whatever font it came from.
#include <string>

#include "fuzz_check.h"
#include "vo/arabic/inspector.h"

namespace vo::fuzz {

inline void check_arabic_table(const vo::arabic::FaceTable& t) {
  using namespace vo::arabic;
  for (const LanguageTable& lang : t.languages) {
    check(lang.letters.size() <= kMaxLetters && lang.marks.size() <= kMaxMarks, "table within its limits", lang.code);
    Summary sum;
    for (const Letter& l : lang.letters) {
      const auto forms = forms_of(l.joining);
      check(l.forms.size() == forms.size(), "one cell per form of the joining type", lang.code);
      // The first cell's glyph stands for the isolated glyph in the checks below; a letter with no
      // cells gets 0, and its loop does nothing.
      const std::uint32_t isolated = l.forms.empty() ? 0 : l.forms[0].glyph;
      for (std::size_t i = 0; i < l.forms.size(); ++i) {
        const FormCell& f = l.forms[i];
        check(f.form == forms[i], "forms in table order", lang.code);
        // Missing and glyph 0 imply each other, so a Missing cell with a real glyph fails, and so
        // does glyph 0 in any other state.
        check((f.state == FormState::Missing) == (f.glyph == 0), "missing exactly when .notdef", lang.code);
        // Reused must be a joining form whose glyph equals the isolated one, while Present joining
        // forms must differ from it, so one comparison splits the two states.
        check(f.state != FormState::Reused || (f.form != Form::Isolated && f.glyph == isolated),
              "reused is the isolated glyph in a joining form", lang.code);
        check(f.state != FormState::Present || f.form == Form::Isolated || f.glyph != isolated,
              "present joining forms are glyphs of their own", lang.code);
      }
    }
    for (const Mark& m : lang.marks)
      for (const MarkPlacement& p : m.placements) {
        check((p.state == MarkState::Missing) == (p.glyph == 0), "mark missing exactly when .notdef", lang.code);
        check(p.state != MarkState::Attached || t.mark_positioning, "attached only with mark positioning", lang.code);
      }
    const Summary& s = lang.summary;
    // Each total is the sum of its parts; for example, 3 present, 1 reused and 0 missing forms
    // need forms == 4.
    check(s.present_forms + s.reused_forms + s.missing_forms == s.forms, "form counts add up", lang.code);
    check(s.attached_marks + s.unpositioned_marks + s.missing_marks == s.marks, "mark counts add up", lang.code);
    check(s.complete_letters <= s.letters && s.letters == lang.letters.size(), "letter counts", lang.code);
    check(lang.arabic_indic.size() == 10 && lang.extended.size() == 10, "ten digits a set", lang.code);
  }
  // by_rlig may be set only where the ligature forms at all.
  for (const Ligature& l : t.lam_alef) check(!l.by_rlig || l.ligates, "rlig only for a ligature");
  check(!t.allah.by_rlig || t.allah.ligates, "rlig only for a ligature");
}

}  // namespace vo::fuzz
