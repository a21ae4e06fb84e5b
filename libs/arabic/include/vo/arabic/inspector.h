#pragma once
// What a face does with Arabic-script text, proven by shaping it: every letter of each
// Arabic-script catalogue language in each of its joining forms, the marks on their bases,
// lam-alef and Allah, tatweel and justification, and the digits under each language system.
// Everything is shaped with HarfBuzz in the face alone, at its units per em, in contexts that
// force each form, so a figure here is what a typesetter would get.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vo::arabic {

// Per language; an exemplar set beyond these is cut here, never allocated from.
inline constexpr std::size_t kMaxLetters = 256;
inline constexpr std::size_t kMaxMarks = 64;

class Error {
 public:
  enum class Kind : std::uint8_t {
    NoSuchFace,  // "no face N in this file"
    NotAFont,    // "not a font HarfBuzz can read"
    UnknownLanguage,  // "not an Arabic-script catalogue language: " + the code
  };
  static Error no_such_face(std::uint32_t index) { return {Kind::NoSuchFace, std::to_string(index)}; }
  static Error not_a_font() { return {Kind::NotAFont, {}}; }
  static Error unknown_language(std::string code) { return {Kind::UnknownLanguage, std::move(code)}; }
  Kind kind() const { return kind_; }
  std::string message() const;
  friend bool operator==(const Error&, const Error&) = default;

 private:
  Error(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

// Unicode joining type (ICU's UCHAR_JOINING_TYPE) of the letters the table holds.
enum class Joining : std::uint8_t { Dual, Right, Left, NonJoining };
// In the order the table shows them.
enum class Form : std::uint8_t { Isolated, Final, Medial, Initial };
enum class FormState : std::uint8_t {
  Present,  // a glyph of its own
  Reused,   // the isolated glyph drawn in a joining position
  Missing,  // .notdef
};
enum class MarkState : std::uint8_t {
  Attached,       // mark positioning moved it onto its base
  NotPositioned,  // drawn where the plain advance leaves it
  Missing,        // .notdef
};

std::string_view to_string(Joining j);
std::string_view to_string(Form f);
std::string_view to_string(FormState s);
std::string_view to_string(MarkState s);

// The forms a joining type has, in table order: dual four, right and left two, none one.
std::span<const Form> forms_of(Joining j);
// The joining type ICU gives the character, the letters' four kinds only (others: NonJoining).
Joining joining_of(char32_t c);

struct FormCell {
  Form form = Form::Isolated;
  FormState state = FormState::Missing;
  std::uint32_t glyph = 0;
  bool operator==(const FormCell&) const = default;
};

struct Letter {
  char32_t code_point = 0;
  Joining joining = Joining::NonJoining;
  std::vector<FormCell> forms;  // forms_of(joining), in that order
  bool complete() const;        // every form present
  bool operator==(const Letter&) const = default;
};

struct MarkPlacement {
  char32_t base = 0;
  Form form = Form::Isolated;
  MarkState state = MarkState::Missing;
  std::uint32_t glyph = 0;
  std::int32_t x_offset = 0, y_offset = 0;  // font units
  bool operator==(const MarkPlacement&) const = default;
};

struct Mark {
  char32_t code_point = 0;
  MarkState state = MarkState::Missing;  // Attached only when attached on every base
  std::vector<MarkPlacement> placements;
  bool operator==(const Mark&) const = default;
};

struct Digit {
  char32_t code_point = 0;
  std::uint32_t glyph = 0;        // under the default language system
  std::uint32_t local_glyph = 0;  // under the language's own
  bool operator==(const Digit&) const = default;
};

struct Summary {
  std::uint32_t letters = 0;
  std::uint32_t complete_letters = 0;  // every form present
  std::uint32_t forms = 0;
  std::uint32_t present_forms = 0;
  std::uint32_t reused_forms = 0;
  std::uint32_t missing_forms = 0;
  std::uint32_t marks = 0;
  std::uint32_t attached_marks = 0;
  std::uint32_t unpositioned_marks = 0;
  std::uint32_t missing_marks = 0;
  bool digits = false;        // the language's own digit set all drawn
  bool local_digits = false;  // its language system gives some digit another glyph
  bool operator==(const Summary&) const = default;
};

struct LanguageTable {
  std::string code;  // catalogue code
  std::vector<Letter> letters;
  std::vector<Mark> marks;
  std::vector<Digit> arabic_indic;  // U+0660–0669
  std::vector<Digit> extended;      // U+06F0–06F9
  bool uses_extended_digits = false;
  Summary summary;
};

struct Ligature {
  std::u32string text;
  Form context = Form::Isolated;  // Isolated: alone; Final: after a joining letter
  bool ligates = false;           // shaped into one cluster
  bool by_rlig = false;           // and not without rlig
  bool contextual = false;        // not one glyph, but the first letter takes a form for the pair
  std::uint32_t glyph = 0;        // the first glyph of the result
  bool operator==(const Ligature&) const = default;
};

struct MarkOrder {
  char32_t first = 0, second = 0;  // typed first+second against second+first, on beh
  bool alike = false;              // same glyphs at the same positions
  bool operator==(const MarkOrder&) const = default;
};

struct Tatweel {
  bool present = false;      // mapped to a glyph
  std::int32_t advance = 0;  // font units, between two joined letters
  bool jalt = false;         // justification alternates (GSUB)
  bool curs = false;         // cursive attachment (GPOS): stretched joins stay joined
  bool operator==(const Tatweel&) const = default;
};

struct FaceTable {
  std::uint32_t face_index = 0;
  std::uint32_t units_per_em = 0;
  bool mark_positioning = false;  // the face has GPOS at all
  bool joins_with_tatweel = true; // else forms were forced with ZWJ
  std::vector<LanguageTable> languages;
  std::vector<Ligature> lam_alef;  // each alef alone and after a joining letter
  bool allah_claimed = false;      // U+FDF2 is mapped
  Ligature allah;
  std::vector<MarkOrder> mark_orders;
  Tatweel tatweel;
};

// The catalogue languages written in Arabic script, in catalogue order.
std::vector<std::string_view> arabic_script_languages();

// The table for face `face_index` of a font file's bytes. `languages` empty: every Arabic-script
// catalogue language; otherwise those codes, each of which must be one.
std::expected<FaceTable, Error> build_table(std::span<const std::uint8_t> bytes, std::uint32_t face_index,
                                            std::span<const std::string_view> languages = {});

// Whether the face maps any letter of the Arabic-script languages (a font worth a table).
bool covers_arabic(std::span<const std::uint8_t> bytes, std::uint32_t face_index);

// "Persian: 32 of 32 letters in all their forms; 2 marks not positioned; Persian digits: yes"
std::string summary_text(std::string_view language_name, const Summary& s);
// Something the language needs is missing (a form, a mark or its digits).
bool something_missing(const Summary& s);

}  // namespace vo::arabic
