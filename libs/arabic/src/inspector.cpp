// The Arabic script table: HarfBuzz shapes each letter, mark, ligature and digit in the face
// alone; the states come from the glyphs and positions it gives back.
//
// Sections:
//   errors and names
//   shaping
//   letters
//   marks
//   ligatures, tatweel, digits
//   the table
//   summary
#include "vo/arabic/inspector.h"

#include <algorithm>
#include <array>
#include <memory>

#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>

#include "vo/langs/catalogue.h"

namespace vo::arabic {

// ---- errors and names --------------------------------------------------------------------------

std::string Error::message() const {
  // The saved text is the face index for NoSuchFace and the language code for UnknownLanguage;
  // NotAFont carries none.
  switch (kind_) {
    case Kind::NoSuchFace: return "no face " + text_ + " in this file";
    case Kind::NotAFont: return "not a font HarfBuzz can read";
    case Kind::UnknownLanguage: return "not an Arabic-script catalogue language: " + text_;
  }
  // Reached only for a `kind_` value outside the enum.
  return text_;
}

std::string_view to_string(Joining j) {
  switch (j) {
    case Joining::Dual: return "dual";
    case Joining::Right: return "right";
    case Joining::Left: return "left";
    case Joining::NonJoining: return "none";
  }
  return "none";
}

std::string_view to_string(Form f) {
  switch (f) {
    case Form::Isolated: return "isolated";
    case Form::Final: return "final";
    case Form::Medial: return "medial";
    case Form::Initial: return "initial";
  }
  return "isolated";
}

std::string_view to_string(FormState s) {
  switch (s) {
    case FormState::Present: return "present";
    case FormState::Reused: return "reused";
    case FormState::Missing: return "missing";
  }
  return "missing";
}

std::string_view to_string(MarkState s) {
  switch (s) {
    case MarkState::Attached: return "attached";
    case MarkState::NotPositioned: return "not_positioned";
    case MarkState::Missing: return "missing";
  }
  return "missing";
}

// Each form list starts with Isolated, which letter_row relies on to record the isolated glyph
// before the joining forms.
std::span<const Form> forms_of(Joining j) {
  static constexpr Form kDual[] = {Form::Isolated, Form::Final, Form::Medial, Form::Initial};
  static constexpr Form kRight[] = {Form::Isolated, Form::Final};
  static constexpr Form kLeft[] = {Form::Isolated, Form::Initial};
  switch (j) {
    case Joining::Dual: return kDual;
    case Joining::Right: return kRight;
    case Joining::Left: return kLeft;
    case Joining::NonJoining: break;
  }
  // NonJoining gets the first element of the dual list alone: Isolated only.
  return std::span(kDual, 1);
}

Joining joining_of(char32_t c) {
  // ICU types other than dual, right and left, such as join-causing or transparent, all map to
  // NonJoining.
  switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE)) {
    case U_JT_DUAL_JOINING: return Joining::Dual;
    case U_JT_RIGHT_JOINING: return Joining::Right;
    case U_JT_LEFT_JOINING: return Joining::Left;
    default: return Joining::NonJoining;
  }
}

bool Letter::complete() const {
  // Reused forms count as not present, so a letter that draws its isolated glyph in any joining
  // position is incomplete.
  return std::ranges::all_of(forms, [](const FormCell& f) { return f.state == FormState::Present; });
}

std::vector<std::string_view> arabic_script_languages() {
  std::vector<std::string_view> out;
  // Filters the catalogue by script code "Arab" and keeps catalogue order.
  for (const langs::LanguageEntry& e : langs::kCatalogue)
    if (e.script == "Arab") out.push_back(e.code);
  return out;
}

// ---- shaping -----------------------------------------------------------------------------------

namespace {

constexpr char32_t kTatweel = 0x0640;
constexpr char32_t kZwj = 0x200D;
constexpr char32_t kBeh = 0x0628, kDal = 0x062F, kLam = 0x0644, kHeh = 0x0647, kAlef = 0x0627;
constexpr char32_t kShadda = 0x0651;
// The harakat every Arabic-script language may carry: tanwin, fatha, damma, kasra, shadda,
// sukun and superscript alef; a language's own marks come from its exemplar set.
constexpr char32_t kHarakat[] = {0x064B, 0x064C, 0x064D, 0x064E, 0x064F, 0x0650, 0x0651, 0x0652, 0x0670};
constexpr char32_t kAlefs[] = {0x0627, 0x0623, 0x0625, 0x0622};

// One deleter for all four HarfBuzz object kinds; overloading on the pointer type picks the
// matching destroy call.
struct HbDeleter {
  void operator()(hb_blob_t* p) const { hb_blob_destroy(p); }
  void operator()(hb_face_t* p) const { hb_face_destroy(p); }
  void operator()(hb_font_t* p) const { hb_font_destroy(p); }
  void operator()(hb_buffer_t* p) const { hb_buffer_destroy(p); }
};
template <typename T>
using HbPtr = std::unique_ptr<T, HbDeleter>;

struct Glyph {
  std::uint32_t id = 0;
  std::uint32_t cluster = 0;
  std::int32_t x_offset = 0, y_offset = 0, x_advance = 0;
  bool operator==(const Glyph&) const = default;
};

// One face, one reusable buffer. Clusters are kept per character (marks are not merged into
// their bases), so each input character's glyphs can be found by its index.
class Shaper {
 public:
  // The font is created at HarfBuzz's default scale, the face's units per em, so every offset and
  // advance is in font units. The face is not owned here and must outlive the Shaper.
  explicit Shaper(hb_face_t* face) : font_(hb_font_create(face)), buffer_(hb_buffer_create()) {}

  // Glyphs in logical order.
  std::vector<Glyph> shape(std::u32string_view text, hb_language_t language,
                           std::span<const hb_feature_t> features = {}) {
    hb_buffer_t* b = buffer_.get();
    hb_buffer_clear_contents(b);
    // Set on every call: each character keeps its own cluster, so a mark is not merged into its
    // base.
    hb_buffer_set_cluster_level(b, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    // The whole text is added with no pre- or post-context, so only these characters affect the
    // shaping.
    hb_buffer_add_utf32(b, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()), 0,
                        static_cast<int>(text.size()));
    // Direction, script and language are set rather than guessed, so even a lone digit is shaped
    // as right-to-left Arabic.
    hb_buffer_set_direction(b, HB_DIRECTION_RTL);
    hb_buffer_set_script(b, HB_SCRIPT_ARABIC);
    hb_buffer_set_language(b, language);
    hb_shape(font_.get(), b, features.data(), static_cast<unsigned>(features.size()));
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &n);
    std::vector<Glyph> out(n);
    // Right-to-left output is in visual order; the table reasons in typing order.
    for (unsigned i = 0; i < n; ++i)
      out[n - 1 - i] = {info[i].codepoint, info[i].cluster, pos[i].x_offset, pos[i].y_offset, pos[i].x_advance};
    return out;
  }

  std::uint32_t nominal(char32_t c) const {
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(font_.get(), c, &g) ? g : 0;
  }
  std::int32_t advance(std::uint32_t glyph) const { return hb_font_get_glyph_h_advance(font_.get(), glyph); }

 private:
  HbPtr<hb_font_t> font_;
  HbPtr<hb_buffer_t> buffer_;
};

// The cluster holding input character `index`: the greatest cluster value not past it.
std::uint32_t cluster_of(const std::vector<Glyph>& glyphs, std::uint32_t index) {
  // E.g. clusters {0, 1, 3} and index 2 give 1; if no cluster is at or below the index, 0 is
  // returned.
  std::uint32_t best = 0;
  for (const Glyph& g : glyphs)
    if (g.cluster <= index && g.cluster >= best) best = g.cluster;
  return best;
}

// The first glyph, in typing order, of the cluster holding character `index`.
const Glyph* glyph_of(const std::vector<Glyph>& glyphs, std::uint32_t index) {
  const std::uint32_t c = cluster_of(glyphs, index);
  // Null only when no glyph has that cluster, e.g. an empty shaping result.
  for (const Glyph& g : glyphs)
    if (g.cluster == c) return &g;
  return nullptr;
}

// The text forcing `form` on `c`, and the index of `c` in it (`joiner` on the joining sides).
std::pair<std::u32string, std::uint32_t> in_context(char32_t c, Form form, char32_t joiner) {
  // E.g. Final on c with tatweel as joiner gives {tatweel, c} and index 1; Medial puts the joiner
  // on both sides.
  switch (form) {
    case Form::Isolated: return {{c}, 0};
    case Form::Final: return {{joiner, c}, 1};
    case Form::Medial: return {{joiner, c, joiner}, 1};
    case Form::Initial: return {{c, joiner}, 0};
  }
  return {{c}, 0};
}

bool has_feature(hb_face_t* face, hb_tag_t table, hb_tag_t feature) {
  // Tags are read in pages of 64; `count` goes in as the page size and comes back as the number
  // actually written.
  std::array<hb_tag_t, 64> tags{};
  unsigned start = 0;
  for (;;) {
    unsigned count = tags.size();
    const unsigned total = hb_ot_layout_table_get_feature_tags(face, table, start, &count, tags.data());
    for (unsigned i = 0; i < count; ++i)
      if (tags[i] == feature) return true;
    start += count;
    // FeatureList counts are 16-bit, so this ends.
    if (count == 0 || start >= total) return false;
  }
}

// ---- letters -----------------------------------------------------------------------------------

Letter letter_row(Shaper& s, char32_t c, hb_language_t language, char32_t joiner) {
  // The form loop keeps the isolated glyph so later forms can be compared with it; glyph 0 is
  // .notdef and stays Missing.
  Letter letter{c, joining_of(c), {}};
  std::uint32_t isolated = 0;
  for (Form form : forms_of(letter.joining)) {
    const auto [text, index] = in_context(c, form, joiner);
    const auto glyphs = s.shape(text, language);
    const Glyph* g = glyph_of(glyphs, index);
    FormCell cell{form, FormState::Missing, g ? g->id : 0};
    if (form == Form::Isolated) isolated = cell.glyph;
    // A joining form whose glyph equals the isolated one is Reused, e.g. a face that draws beh's
    // isolated glyph in final position.
    if (cell.glyph != 0) cell.state = (form != Form::Isolated && cell.glyph == isolated) ? FormState::Reused
                                                                                         : FormState::Present;
    letter.forms.push_back(cell);
  }
  return letter;
}

// ---- marks -------------------------------------------------------------------------------------

Mark mark_row(Shaper& s, char32_t mark, hb_language_t language, char32_t joiner, bool gpos) {
  struct Base {
    char32_t c;
    Form form;
  };
  // Beh in its four forms and dal, which joins only on the right, in its two forms.
  static constexpr Base kBases[] = {{kBeh, Form::Isolated}, {kBeh, Form::Final}, {kBeh, Form::Medial},
                                    {kBeh, Form::Initial},  {kDal, Form::Isolated}, {kDal, Form::Final}};
  // The row starts Attached and is only ever lowered by what the bases show.
  Mark row{mark, MarkState::Attached, {}};
  bool missing = false;
  for (const Base& b : kBases) {
    // A base the face lacks tells nothing of the mark.
    if (s.nominal(b.c) == 0) continue;
    auto [text, index] = in_context(b.c, b.form, joiner);
    // The mark goes right after its base, at `index + 1`: for Medial that is {joiner, beh, mark,
    // joiner}.
    text.insert(text.begin() + index + 1, mark);
    const auto glyphs = s.shape(text, language);
    const Glyph* g = glyph_of(glyphs, index + 1);
    MarkPlacement p{b.c, b.form, MarkState::Missing, g ? g->id : 0, g ? g->x_offset : 0, g ? g->y_offset : 0};
    if (p.glyph != 0) {
      // Without GPOS the shaper's own fallback moves marks; that is not the face positioning them.
      p.state = gpos && (p.x_offset != 0 || p.y_offset != 0) ? MarkState::Attached : MarkState::NotPositioned;
    }
    if (p.state == MarkState::Missing) missing = true;
    else if (p.state == MarkState::NotPositioned && row.state == MarkState::Attached) row.state = MarkState::NotPositioned;
    row.placements.push_back(p);
  }
  // Missing wins over NotPositioned; a face with neither beh nor dal has no placements, so its
  // marks are Missing too.
  if (missing || row.placements.empty()) row.state = MarkState::Missing;
  return row;
}

// ---- ligatures, tatweel, digits ----------------------------------------------------------------

// Whether characters `first` and `last` of `text` end in one cluster.
Ligature ligature(Shaper& s, std::u32string text, std::uint32_t first, std::uint32_t last, Form context,
                  char32_t joiner) {
  std::u32string shaped = text;
  // In final context a joiner is put in front, and both indices shift by one to keep pointing at
  // the same letters.
  if (context == Form::Final) {
    shaped.insert(shaped.begin(), joiner);
    ++first;
    ++last;
  }
  Ligature l{std::move(text), context};
  const auto joined = [&](const std::vector<Glyph>& glyphs) {
    // Any .notdef in the result means the characters did not join into a real ligature, whatever
    // the clusters say.
    const bool notdef = std::ranges::any_of(glyphs, [](const Glyph& g) { return g.id == 0; });
    return !notdef && cluster_of(glyphs, first) == cluster_of(glyphs, last);
  };
  // HB_LANGUAGE_INVALID shapes under the default language system, so ligatures are judged apart
  // from any language.
  const auto glyphs = s.shape(shaped, HB_LANGUAGE_INVALID);
  l.ligates = joined(glyphs);
  if (const Glyph* g = glyph_of(glyphs, first)) l.glyph = g->id;
  if (l.ligates) {
    // rlig is switched off over the whole buffer; if the pair then no longer joins, rlig is what
    // made it.
    const hb_feature_t no_rlig{HB_TAG('r', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    l.by_rlig = !joined(s.shape(shaped, HB_LANGUAGE_INVALID, std::span(&no_rlig, 1)));
  } else if (l.glyph != 0) {
    // Some faces draw the pair with forms of its own instead of one glyph: the first letter
    // then differs from what it is before beh.
    std::u32string other = shaped;
    // The last character becomes beh and the rest is dropped: for Allah (first 1, last 3) this
    // shapes {alef, lam, lam, beh} and compares the first lam's glyph.
    other[last] = kBeh;
    other.resize(last + 1);
    const auto before_beh = s.shape(other, HB_LANGUAGE_INVALID);
    const Glyph* g = glyph_of(before_beh, first);
    l.contextual = g && g->id != l.glyph;
  }
  return l;
}

std::vector<Digit> digits(Shaper& s, char32_t zero, hb_language_t language) {
  std::vector<Digit> out;
  // Ten digits from `zero`, e.g. U+0660 to U+0669; each is shaped under the default system and
  // under the language's own.
  for (char32_t c = zero; c < zero + 10; ++c) {
    const std::u32string text{c};
    const Glyph* g0 = nullptr;
    const auto plain = s.shape(text, HB_LANGUAGE_INVALID);
    g0 = glyph_of(plain, 0);
    const auto local = s.shape(text, language);
    const Glyph* g1 = glyph_of(local, 0);
    out.push_back({c, g0 ? g0->id : 0, g1 ? g1->id : 0});
  }
  return out;
}

Summary summarise(const LanguageTable& t) {
  Summary s;
  s.letters = static_cast<std::uint32_t>(t.letters.size());
  for (const Letter& l : t.letters) {
    if (l.complete()) ++s.complete_letters;
    for (const FormCell& f : l.forms) {
      ++s.forms;
      ++(f.state == FormState::Present ? s.present_forms : f.state == FormState::Reused ? s.reused_forms
                                                                                         : s.missing_forms);
    }
  }
  s.marks = static_cast<std::uint32_t>(t.marks.size());
  for (const Mark& m : t.marks)
    ++(m.state == MarkState::Attached ? s.attached_marks : m.state == MarkState::NotPositioned ? s.unpositioned_marks
                                                                                               : s.missing_marks);
  // Only the set the language writes is judged: Arabic-Indic for "ar", extended for every other
  // language.
  const auto& own = t.uses_extended_digits ? t.extended : t.arabic_indic;
  // Drawn means every one of the ten has a real glyph under the language's own system.
  s.digits = std::ranges::all_of(own, [](const Digit& d) { return d.local_glyph != 0; });
  // True when the language system swaps at least one digit for another glyph, e.g. Persian or Urdu
  // forms in the extended set.
  s.local_digits = std::ranges::any_of(own, [](const Digit& d) { return d.local_glyph != d.glyph; });
  return s;
}

LanguageTable language_table(Shaper& s, const langs::Exemplar& ex, char32_t joiner, bool gpos) {
  LanguageTable t;
  t.code = std::string(ex.code);
  const std::string tag(ex.code);
  // The catalogue code is used as the HarfBuzz language tag, which picks the language system.
  const hb_language_t language = hb_language_from_string(tag.c_str(), static_cast<int>(tag.size()));
  // The nine harakat come first and the exemplar's own marks are appended without duplicates; the
  // cap of 64 includes those nine.
  std::vector<char32_t> marks(std::begin(kHarakat), std::end(kHarakat));
  for (char32_t c : ex.chars) {
    const auto type = u_charType(static_cast<UChar32>(c));
    // Letters past 256 are skipped without notice, as are marks past the cap.
    if (type == U_OTHER_LETTER && t.letters.size() < kMaxLetters) {
      t.letters.push_back(letter_row(s, c, language, joiner));
    } else if (type == U_NON_SPACING_MARK && marks.size() < kMaxMarks &&
               std::ranges::find(marks, c) == marks.end()) {
      marks.push_back(c);
    }
  }
  for (char32_t m : marks) t.marks.push_back(mark_row(s, m, language, joiner, gpos));
  t.arabic_indic = digits(s, 0x0660, language);
  t.extended = digits(s, 0x06F0, language);
  // Arabic is written with the Arabic-Indic digits; the other languages with the extended set.
  t.uses_extended_digits = ex.code != "ar";
  t.summary = summarise(t);
  return t;
}

struct OpenFace {
  HbPtr<hb_blob_t> blob;
  HbPtr<hb_face_t> face;
};

// The blob is read-only with no destroy callback, so the caller's bytes must outlive the OpenFace;
// lengths above UINT32_MAX are clamped.
std::expected<OpenFace, Error> open_face(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  // HarfBuzz reads the caller's bytes in place and never past their length.
  OpenFace f{HbPtr<hb_blob_t>(hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<unsigned>(std::min<std::size_t>(bytes.size(), UINT32_MAX)),
                                             HB_MEMORY_MODE_READONLY, nullptr, nullptr)),
             nullptr};
  // A face count of 0 means the bytes are not a font at all; otherwise the index is merely out of
  // range.
  if (index >= hb_face_count(f.blob.get())) {
    if (hb_face_count(f.blob.get()) == 0) return std::unexpected(Error::not_a_font());
    return std::unexpected(Error::no_such_face(index));
  }
  f.face.reset(hb_face_create(f.blob.get(), index));
  // For a face HarfBuzz cannot read, the result has no glyphs, so a zero glyph count is reported
  // as not a font.
  if (hb_face_get_glyph_count(f.face.get()) == 0) return std::unexpected(Error::not_a_font());
  return f;
}

}  // namespace

// ---- the table ---------------------------------------------------------------------------------

std::expected<FaceTable, Error> build_table(std::span<const std::uint8_t> bytes, std::uint32_t face_index,
                                            std::span<const std::string_view> languages) {
  std::vector<const langs::Exemplar*> wanted;
  const auto all = arabic_script_languages();
  // An empty list means every Arabic-script language; one unknown or non-Arabic code fails the
  // whole call before the font is opened.
  for (std::string_view code : languages.empty() ? std::span<const std::string_view>(all) : languages) {
    const langs::Exemplar* ex = langs::get_exemplar(code);
    if (!ex || ex->script != "Arab") return std::unexpected(Error::unknown_language(std::string(code)));
    wanted.push_back(ex);
  }
  auto opened = open_face(bytes, face_index);
  if (!opened) return std::unexpected(opened.error());
  hb_face_t* face = opened->face.get();
  // The shaper uses the face held by `opened`, which lives until the function returns.
  Shaper s(face);

  FaceTable t;
  t.face_index = face_index;
  t.units_per_em = hb_face_get_upem(face);
  t.mark_positioning = hb_ot_layout_has_positioning(face);
  t.tatweel.present = s.nominal(kTatweel) != 0;
  if (t.tatweel.present) {
    // Its advance between two joined letters, where justification puts it.
    const auto glyphs = s.shape(std::u32string{kBeh, kTatweel, kBeh}, HB_LANGUAGE_INVALID);
    const Glyph* g = glyph_of(glyphs, 1);
    t.tatweel.advance = g && g->cluster == 1 ? g->x_advance : s.advance(s.nominal(kTatweel));
  }
  t.tatweel.jalt = has_feature(face, HB_OT_TAG_GSUB, HB_TAG('j', 'a', 'l', 't'));
  t.tatweel.curs = has_feature(face, HB_OT_TAG_GPOS, HB_TAG('c', 'u', 'r', 's'));
  t.joins_with_tatweel = t.tatweel.present;
  // With no tatweel glyph, ZWJ forces the joining forms instead.
  const char32_t joiner = t.joins_with_tatweel ? kTatweel : kZwj;

  for (const langs::Exemplar* ex : wanted) t.languages.push_back(language_table(s, *ex, joiner, t.mark_positioning));
  // Eight entries: the four alefs alone, then the four after a joining letter.
  for (Form context : {Form::Isolated, Form::Final})
    for (char32_t alef : kAlefs) t.lam_alef.push_back(ligature(s, {kLam, alef}, 0, 1, context, joiner));
  t.allah_claimed = s.nominal(0xFDF2) != 0;
  // First 1 and last 3 ask whether lam, lam and heh end in one cluster.
  t.allah = ligature(s, {kAlef, kLam, kLam, kHeh}, 1, 3, Form::Isolated, joiner);
  // Shadda with fatha, damma and kasra, each typed in both orders.
  for (char32_t haraka : {0x064E, 0x064F, 0x0650}) {
    const auto a = s.shape(std::u32string{kBeh, kShadda, haraka}, HB_LANGUAGE_INVALID);
    const auto b = s.shape(std::u32string{kBeh, haraka, kShadda}, HB_LANGUAGE_INVALID);
    const auto same = [](const Glyph& x, const Glyph& y) {
      return x.id == y.id && x.x_offset == y.x_offset && x.y_offset == y.y_offset && x.x_advance == y.x_advance;
    };
    // Only the shadda-first result is checked for .notdef; `ranges::equal` also fails when the
    // glyph counts differ.
    const bool notdef = std::ranges::any_of(a, [](const Glyph& g) { return g.id == 0; });
    t.mark_orders.push_back(
        {kShadda, haraka, !notdef && std::ranges::equal(a, b, same)});
  }
  return t;
}

// Stops at the first Arabic-script letter the face maps; a face that fails to open covers nothing.
bool covers_arabic(std::span<const std::uint8_t> bytes, std::uint32_t face_index) {
  auto opened = open_face(bytes, face_index);
  if (!opened) return false;
  HbPtr<hb_font_t> font(hb_font_create(opened->face.get()));
  for (std::string_view code : arabic_script_languages()) {
    const langs::Exemplar* ex = langs::get_exemplar(code);
    if (!ex) continue;
    for (char32_t c : ex->chars) {
      hb_codepoint_t g = 0;
      if (u_charType(static_cast<UChar32>(c)) == U_OTHER_LETTER && hb_font_get_nominal_glyph(font.get(), c, &g) &&
          g != 0)
        return true;
    }
  }
  return false;
}

// ---- summary -----------------------------------------------------------------------------------

bool something_missing(const Summary& s) { return s.missing_forms != 0 || s.missing_marks != 0 || !s.digits; }

// E.g. 26 of 28 complete with 2 forms reused gives "Arabic: 26 of 28 letters in all their forms; 2
// forms reused; Arabic digits: yes".
std::string summary_text(std::string_view name, const Summary& s) {
  std::string out(name);
  out += ": " + std::to_string(s.complete_letters) + " of " + std::to_string(s.letters) +
         " letters in all their forms";
  const auto part = [&](std::uint32_t n, std::string_view one, std::string_view many) {
    // Zero counts are left out, and the count picks the singular or plural wording.
    if (n == 0) return;
    out += "; " + std::to_string(n) + " ";
    out += n == 1 ? one : many;
  };
  part(s.reused_forms, "form reused", "forms reused");
  part(s.missing_forms, "form missing", "forms missing");
  part(s.unpositioned_marks, "mark not positioned", "marks not positioned");
  part(s.missing_marks, "mark missing", "marks missing");
  out += "; ";
  out += name;
  out += s.digits ? (s.local_digits ? " digits: yes (own forms)" : " digits: yes") : " digits: no";
  return out;
}

}  // namespace vo::arabic
