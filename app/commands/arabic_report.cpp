// The Arabic script report: the face is read and parsed as the preview reads it, then its
// table is built and written out.
#include "commands/arabic_report.h"

#include <cstdio>
#include <ostream>
#include <string_view>

#include "vo/base/json.h"
#include "vo/base/utf8.h"
#include "vo/fontindex/parser.h"
#include "vo/langs/catalogue.h"
#include "vo/preview/font_file.h"

namespace vofont {

namespace {

namespace ar = vo::arabic;
using Json = nlohmann::ordered_json;

// Code point to its UTF-8 text, used for the "letter", "digit", "mark" and "base" fields.
std::string character(char32_t c) { return vo::base::to_utf8(c); }

std::string code_point(char32_t c) {
  char buf[16];
  // "%04X" pads to at least four uppercase hex digits: 0x627 gives "U+0627" and 0x1F600 gives
  // "U+1F600". Sixteen bytes hold the longest 32-bit result.
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// Falls back to the code itself when the catalogue has no entry, so an unknown code still prints a
// name.
std::string english_name(std::string_view code) {
  const vo::langs::LanguageEntry* e = vo::langs::get(code);
  return e ? std::string(e->english_name) : std::string(code);
}

// One object per digit in input order, with both the glyph and local_glyph fields.
Json digits_json(const std::vector<ar::Digit>& digits) {
  Json out = Json::array();
  for (const ar::Digit& d : digits)
    out.push_back({{"digit", character(d.code_point)},
                   {"code_point", code_point(d.code_point)},
                   {"glyph", d.glyph},
                   {"local_glyph", d.local_glyph}});
  return out;
}

// Shared by each lam-alef entry and by the allah entry, to which arabic_table_json adds "claimed".
Json ligature_json(const ar::Ligature& l) {
  return {{"text", vo::base::to_utf8(l.text)},
          {"context", ar::to_string(l.context)},
          {"ligates", l.ligates},
          {"by_rlig", l.by_rlig},
          {"contextual", l.contextual},
          {"glyph", l.glyph}};
}

}  // namespace

// ordered_json keeps insertion order, so the keys print as listed here. something_missing and the
// English text come from the inspector's functions. The audit report calls this too, so a change
// here alters both outputs.
Json arabic_summary_json(std::string_view code, const ar::Summary& s) {
  return {{"letters", s.letters},
          {"complete_letters", s.complete_letters},
          {"forms", s.forms},
          {"present_forms", s.present_forms},
          {"reused_forms", s.reused_forms},
          {"missing_forms", s.missing_forms},
          {"marks", s.marks},
          {"attached_marks", s.attached_marks},
          {"unpositioned_marks", s.unpositioned_marks},
          {"missing_marks", s.missing_marks},
          {"digits", s.digits},
          {"local_digits", s.local_digits},
          {"something_missing", ar::something_missing(s)},
          {"text", ar::summary_text(english_name(code), s)}};
}

Json arabic_table_json(const ar::FaceTable& t) {
  Json j;
  j["face_index"] = t.face_index;
  j["units_per_em"] = t.units_per_em;
  j["mark_positioning"] = t.mark_positioning;
  // Names the character used to force joining forms: "tatweel" when joins_with_tatweel is set,
  // "zwj" otherwise.
  j["forms_forced_with"] = t.joins_with_tatweel ? "tatweel" : "zwj";
  j["tatweel"] = {{"present", t.tatweel.present},
                  {"advance", t.tatweel.advance},
                  {"jalt", t.tatweel.jalt},
                  {"curs", t.tatweel.curs}};
  Json lam_alef = Json::array();
  for (const ar::Ligature& l : t.lam_alef) lam_alef.push_back(ligature_json(l));
  j["lam_alef"] = std::move(lam_alef);
  Json allah = ligature_json(t.allah);
  allah["claimed"] = t.allah_claimed;
  j["allah"] = std::move(allah);
  Json orders = Json::array();
  for (const ar::MarkOrder& o : t.mark_orders)
    orders.push_back({{"first", code_point(o.first)}, {"second", code_point(o.second)}, {"alike", o.alike}});
  j["mark_orders"] = std::move(orders);
  Json languages = Json::array();
  for (const ar::LanguageTable& lang : t.languages) {
    Json letters = Json::array();
    for (const ar::Letter& l : lang.letters) {
      Json forms = Json::object();
      for (const ar::FormCell& f : l.forms)
        forms[std::string(ar::to_string(f.form))] = {{"state", ar::to_string(f.state)}, {"glyph", f.glyph}};
      letters.push_back({{"letter", character(l.code_point)},
                         {"code_point", code_point(l.code_point)},
                         {"joining", ar::to_string(l.joining)},
                         {"forms", std::move(forms)}});
    }
    Json marks = Json::array();
    for (const ar::Mark& m : lang.marks) {
      Json placements = Json::array();
      for (const ar::MarkPlacement& p : m.placements)
        placements.push_back({{"base", character(p.base)},
                              {"form", ar::to_string(p.form)},
                              {"state", ar::to_string(p.state)},
                              {"glyph", p.glyph},
                              {"x_offset", p.x_offset},
                              {"y_offset", p.y_offset}});
      marks.push_back({{"mark", character(m.code_point)},
                       {"code_point", code_point(m.code_point)},
                       {"state", ar::to_string(m.state)},
                       {"placements", std::move(placements)}});
    }
    // Each language carries its summary plus both digit sets; "own" names which of the two sets
    // the language uses.
    languages.push_back({{"code", lang.code},
                         {"name", english_name(lang.code)},
                         {"summary", arabic_summary_json(lang.code, lang.summary)},
                         {"letters", std::move(letters)},
                         {"marks", std::move(marks)},
                         {"digits",
                          {{"own", lang.uses_extended_digits ? "extended" : "arabic_indic"},
                           {"arabic_indic", digits_json(lang.arabic_indic)},
                           {"extended", digits_json(lang.extended)}}}});
  }
  j["languages"] = std::move(languages);
  return j;
}

int run_arabic_report(const std::string& path, std::uint32_t face, const std::optional<std::string>& language,
                      std::ostream& out, std::ostream& err) {
  // Every failure shares the one prefix and exit status 2.
  const auto fail = [&](const std::string& reason) {
    err << "Cannot report Arabic script: " << reason << '\n';
    return 2;
  };
  auto bytes = vo::preview::read_font_file(path);
  if (!bytes) {
    // A too-large file gets its own reason; any other read error passes its message through.
    if (bytes.error().step == vo::preview::RereadError::Step::TooLarge)
      return fail("the file is larger than the preview reads");
    return fail(bytes.error().message);
  }
  // Only what the program itself would show is shaped.
  auto faces = vo::fontindex::parse_font(*bytes, path);
  if (!faces) return fail("parser refused file: " + faces.error().message());
  // The face number is checked against the parsed face count before the table is built: face 2 of
  // a two-face file fails with no_such_face.
  if (face >= faces->size()) return fail(ar::Error::no_such_face(face).message());
  std::vector<std::string_view> codes;
  // With no --language the code list stays empty and is passed empty to build_table.
  if (language) codes.push_back(*language);
  auto table = ar::build_table(*bytes, face, codes);
  if (!table) return fail(table.error().message());
  Json j;
  // The path is made valid UTF-8 before it goes into the JSON to be dumped.
  j["path"] = vo::base::sanitize_utf8(path);
  const Json body = arabic_table_json(*table);
  // The table's keys are copied in after "path", so "path" comes first in the ordered output.
  for (const auto& [k, v] : body.items()) j[k] = v;
  out << j.dump(2) << '\n';
  out.flush();
  return 0;
}

}  // namespace vofont
