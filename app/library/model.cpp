// Sections: helpers · language sets · names · families · language queries · face order
#include "library/model.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

#include "vo/fontindex/main_language.h"
#include "vo/base/path.h"
#include "vo/base/unicode.h"
#include "vo/base/utf8.h"
#include "vo/search/text.h"

namespace vofont {

using vo::search::folded_name;

// ---- helpers ------------------------------------------------------------------------------------

namespace {

using vo::fontindex::CmapKind;
using vo::fontindex::Grade;
using vo::fontindex::Slope;

// True when the name is absent or only whitespace.
bool blank(const std::optional<std::string>& s) { return !s || vo::base::trim(*s).empty(); }

// The Arabic collator, created on first use; null when the service cannot make one.
const UCollator* arabic_collator() {
  struct Close {
    void operator()(UCollator* c) const { ucol_close(c); }
  };
  // A function-local static is created once, even with several threads, and closed at exit. If ICU
  // fails, it stays null and Arabic names fall back to folded order.
  static const std::unique_ptr<UCollator, Close> collator = [] {
    UErrorCode err = U_ZERO_ERROR;
    UCollator* c = ucol_open("ar", &err);
    if (U_FAILURE(err)) {
      if (c) ucol_close(c);
      c = nullptr;
    }
    return std::unique_ptr<UCollator, Close>(c);
  }();
  return collator.get();
}

// What compare_family_names looks at, computed once per name.
struct NameKey {
  bool arabic = false;
  std::string folded;
  // A view into the caller's string: a NameKey must not outlive the text it was made from.
  std::string_view text;
};

NameKey name_key(std::string_view text) { return {arabic_name(text), folded_name(text), text}; }

std::strong_ordering compare_keys(const NameKey& a, const NameKey& b) {
  // Arabic names sort after all others: "Amiri" in Latin letters comes before any name whose first
  // letter is Arabic.
  if (a.arabic != b.arabic) return a.arabic ? std::strong_ordering::greater : std::strong_ordering::less;
  if (a.arabic) {
    if (const UCollator* coll = arabic_collator()) {
      UErrorCode err = U_ZERO_ERROR;
      const UCollationResult r =
          ucol_strcollUTF8(coll, a.text.data(), static_cast<int32_t>(a.text.size()), b.text.data(),
                           static_cast<int32_t>(b.text.size()), &err);
      // The collator decides only when it finds an order. Equal results or errors fall through to
      // folded text, then raw bytes, so two different strings never compare equal.
      if (U_SUCCESS(err) && r != UCOL_EQUAL)
        return r == UCOL_LESS ? std::strong_ordering::less : std::strong_ordering::greater;
    }
  }
  if (auto c = a.folded <=> b.folded; c != 0) return c;
  return a.text <=> b.text;
}

// The face's entry for a catalogue language. Coverage lists one entry per catalogue row
// in catalogue order, so the row's own position is tried first.
const LanguageSupport* face_entry(const FaceRecord& face, std::size_t row, std::string_view code) {
  // This is the fast path when the face's list follows catalogue order. Otherwise the entries are
  // searched by code.
  if (row < face.languages.size() && face.languages[row].code == code) return &face.languages[row];
  for (const LanguageSupport& l : face.languages)
    if (l.code == code) return &l;
  return nullptr;
}

bool better(const LanguageSupport& a, const LanguageSupport& b) {
  // Full beats any other grade. Between two different grades that are both not Full, neither is
  // better, so best_support keeps the one it met first.
  if (a.grade != b.grade) return a.grade == Grade::Full;
  return a.missing.size() < b.missing.size();
}

// A face list read through pointers: the families of a list shared elsewhere are built
// without moving its records.
struct Pointed {
  std::span<const FaceRecord* const> faces;
  std::size_t size() const { return faces.size(); }
  const FaceRecord& operator[](std::size_t i) const { return *faces[i]; }
};

// The best support of the code among the family's Unicode faces (row: the code's catalogue
// row, SIZE_MAX for another code).
template <typename Records>
const LanguageSupport* best_support(const Family& family, const Records& records, std::size_t row,
                                    std::string_view code) {
  const LanguageSupport* best = nullptr;
  // Only the family's distinct faces are visited, not repeated records, and faces without a
  // Unicode cmap are ignored.
  for (std::size_t r : family.faces) {
    if (r >= records.size() || !records[r].cmap_kind.is_unicode()) continue;
    const LanguageSupport* l = face_entry(records[r], row, code);
    if (!l || l->grade == Grade::None) continue;
    if (!best || better(*l, *best)) best = l;
  }
  return best;
}

// Sections list Full support first, then fewer missing characters.
std::uint32_t support_key(const LanguageSupport& s) {
  // Non-Full sets the top bit and the low 31 bits hold the capped missing count. Full with 3
  // missing gives 3, and non-Full with 0 missing gives 0x80000000, so a smaller key means better
  // support.
  const auto missing = static_cast<std::uint32_t>(std::min<std::size_t>(s.missing.size(), 0x7FFFFFFF));
  return (s.grade == Grade::Full ? 0u : 0x80000000u) | missing;
}

using FamilyKey = std::tuple<std::string, int, std::uint16_t>;

FamilyKey family_key(const FaceRecord& r) {
  // Unicode, symbol and legacy cmaps map to 0, 1 and 2, and only legacy ones keep their codepage.
  // Faces with the same name but different cmap kinds therefore form separate families.
  const int tag = r.cmap_kind.tag == CmapKind::Tag::Unicode ? 0
                  : r.cmap_kind.tag == CmapKind::Tag::Symbol ? 1
                                                              : 2;
  const std::uint16_t cp = r.cmap_kind.tag == CmapKind::Tag::LegacyCodepage ? r.cmap_kind.codepage : 0;
  return {folded_name(family(r)), tag, cp};
}


}  // namespace

// ---- language sets ------------------------------------------------------------------------------

bool LanguageSet::insert(std::string_view code) {
  // A code outside the catalogue returns false and leaves the set unchanged.
  const auto row = vo::langs::index_of(code);
  if (!row) return false;
  insert_index(*row);
  return true;
}

void LanguageSet::insert_index(std::size_t catalogue_index) {
  // Indices at or beyond kLanguageCount are ignored silently.
  if (catalogue_index < vo::langs::kLanguageCount) words_[catalogue_index / 64] |= std::uint64_t{1} << (catalogue_index % 64);
}

bool LanguageSet::empty() const {
  return std::all_of(words_.begin(), words_.end(), [](std::uint64_t w) { return w == 0; });
}

// Counts the members below catalogue_index, which is that index's position among the members.
// Example: members {1, 3, 70}; rank(70) counts two bits in word 0 and none below bit 6 in word 1,
// giving 2.
std::size_t LanguageSet::rank(std::size_t catalogue_index) const {
  std::size_t n = 0;
  const std::size_t last = std::min(catalogue_index / 64, kWords);
  for (std::size_t w = 0; w < last; ++w) n += static_cast<std::size_t>(std::popcount(words_[w]));
  if (last < kWords && catalogue_index % 64 != 0)
    n += static_cast<std::size_t>(std::popcount(words_[last] & ((std::uint64_t{1} << (catalogue_index % 64)) - 1)));
  return n;
}

std::size_t LanguageSet::common(const LanguageSet& other) const {
  std::size_t n = 0;
  for (std::size_t w = 0; w < kWords; ++w) n += static_cast<std::size_t>(std::popcount(words_[w] & other.words_[w]));
  return n;
}

void LanguageSet::insert_all(const LanguageSet& other) {
  for (std::size_t w = 0; w < kWords; ++w) words_[w] |= other.words_[w];
}

bool LanguageSet::contains(std::string_view code) const {
  const auto row = vo::langs::index_of(code);
  return row && contains_index(*row);
}

std::vector<std::string_view> LanguageSet::codes() const {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < vo::langs::kLanguageCount; ++i)
    if (contains_index(i)) out.push_back(vo::langs::kCatalogue[i].code);
  return out;
}

// Popcount of the set with itself, so the number of members.
std::size_t LanguageSet::size() const { return common(*this); }

// ---- names --------------------------------------------------------------------------------------

std::string family(const FaceRecord& face) {
  const auto& n = face.names;
  // Preference order is typographic, WWS, legacy family, full name, then PostScript name. The
  // first non-blank one is returned untrimmed.
  for (const auto* f : {&n.typographic_family, &n.wws_family, &n.family, &n.full_name, &n.postscript_name})
    if (!blank(*f)) return **f;
  return "Unnamed font";
}

std::string style(const FaceRecord& face) {
  const auto& n = face.names;
  for (const auto* f : {&n.typographic_subfamily, &n.wws_subfamily, &n.subfamily})
    if (!blank(*f)) return **f;
  // With no style name at all, the result is built from numbers, such as "700 5 Italic".
  const char* slope = face.slope == Slope::Upright ? "Upright" : face.slope == Slope::Italic ? "Italic" : "Oblique";
  return std::to_string(face.weight) + " " + std::to_string(face.width) + " " + slope;
}

RegularRank regular_rank(const FaceRecord& face) {
  const std::string folded = folded_name(style(face));
  const bool regular = folded == "regular" || folded == "normal" || folded == "roman" || folded == "book";
  // Slanted or not, distance from weight 400, distance from width 5, and whether the style name is
  // not a regular one. An upright 700-weight "Bold" at width 5 gives {false, 300, 0, true}.
  return {face.slope != Slope::Upright,
          static_cast<unsigned>(face.weight > 400 ? face.weight - 400 : 400 - face.weight),
          static_cast<unsigned>(face.width > 5 ? face.width - 5 : 5 - face.width), !regular};
}

bool arabic_name(std::string_view text) {
  // Only the first alphabetic character decides; digits and punctuation before it are skipped. `c
  // | 0x20` folds ASCII capitals to lowercase. A name without letters is not Arabic.
  for (vo::base::Utf8Iter it(text); !it.done();) {
    const char32_t c = it.next();
    const bool alpha = (c < 0x80) ? ((c | 0x20) >= U'a' && (c | 0x20) <= U'z')
                                  : (c >= 0xAA && vo::base::is_alphabetic(c));
    if (!alpha) continue;
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
           (c >= 0x08A0 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
  }
  return false;
}

std::strong_ordering compare_family_names(std::string_view a, std::string_view b) {
  return compare_keys(name_key(a), name_key(b));
}

std::vector<std::size_t> name_order(std::span<const std::string_view> names) {
  std::vector<NameKey> keys;
  keys.reserve(names.size());
  for (std::string_view n : names) keys.push_back(name_key(n));
  std::vector<std::size_t> order(names.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so names that compare equal keep their input order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return compare_keys(keys[x], keys[y]) < 0; });
  return order;
}

// ---- families -----------------------------------------------------------------------------------

namespace {

template <typename Records>
std::vector<Family> families_of(const Records& records) {
  std::map<FaceId, FamilyKey> seen;
  std::map<FamilyKey, std::size_t> by_key;
  std::vector<Family> out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const FaceRecord& r = records[i];
    // A repeated id reuses the key from its first record. It adds to the family's records and
    // paths but not to its faces.
    auto [it, fresh] = seen.try_emplace(r.id);
    if (fresh) it->second = family_key(r);
    auto [fit, new_family] = by_key.try_emplace(it->second, out.size());
    if (new_family) {
      out.emplace_back();
      // The family takes the trimmed name of its first record.
      out.back().name = std::string(vo::base::trim(family(r)));
    }
    Family& f = out[fit->second];
    if (fresh) f.faces.push_back(i);
    f.records.push_back(i);
    f.paths.push_back(r.path);
  }

  std::vector<Family> sorted;
  sorted.reserve(out.size());
  // by_key is visited in key order (folded name, cmap tag, codepage); the final name order is
  // applied at the end.
  for (auto& [key, index] : by_key) {
    Family& f = out[index];
    std::sort(f.paths.begin(), f.paths.end(), vo::base::PathLess{});
    f.paths.erase(std::unique(f.paths.begin(), f.paths.end()), f.paths.end());

    // Keys are computed once per face; the sort moves indices so the keys' views stay valid.
    struct FaceKey {
      RegularRank rank;
      std::string style_text;
      NameKey style;
    };
    std::vector<FaceKey> keys(f.faces.size());
    for (std::size_t j = 0; j < keys.size(); ++j) {
      keys[j].rank = regular_rank(records[f.faces[j]]);
      keys[j].style_text = style(records[f.faces[j]]);
    }
    // Filled only after every style_text is set: each NameKey views its style_text, and keys is
    // not resized afterwards.
    for (auto& k : keys) k.style = name_key(k.style_text);
    std::vector<std::size_t> order(keys.size());
    for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
      const FaceKey& a = keys[x];
      const FaceKey& b = keys[y];
      // Faces closest to regular come first, then by style name, then by id.
      if (a.rank != b.rank) return a.rank < b.rank;
      if (auto c = compare_keys(a.style, b.style); c != 0) return c < 0;
      return records[f.faces[x]].id < records[f.faces[y]].id;
    });
    std::map<std::string, std::set<std::array<std::uint8_t, 32>>> claims;
    std::vector<std::size_t> ordered;
    ordered.reserve(order.size());
    for (std::size_t j : order) {
      ordered.push_back(f.faces[j]);
      const FaceRecord& face = records[f.faces[j]];
      // For each folded style name, the set of distinct file digests that use it; max_claims below
      // is the largest such set, at least 1.
      claims[keys[j].style.folded].insert(face.id.sha256);
      if (!face.cmap_kind.is_unicode()) continue;
      for (std::size_t i = 0; i < face.languages.size(); ++i) {
        const LanguageSupport& l = face.languages[i];
        if (l.grade == Grade::None) continue;
        // The fast path applies when entry i is the catalogue's row i. Otherwise the code is
        // looked up, and a code outside the catalogue is ignored by insert.
        if (i < vo::langs::kLanguageCount && vo::langs::kCatalogue[i].code == l.code) f.languages.insert_index(i);
        else f.languages.insert(l.code);
      }
    }
    f.faces = std::move(ordered);
    // Never empty: a new key always comes from a record whose id is fresh, and such a record is
    // pushed to faces.
    f.representative = f.faces.front();
    // One key per member language, in ascending catalogue order as for_each visits them.
    // kNoSupport stays where no Unicode face has an entry.
    f.support_keys.assign(f.languages.size(), Family::kNoSupport);
    std::size_t member = 0;
    f.languages.for_each([&](std::size_t row) {
      if (const LanguageSupport* best = best_support(f, records, row, vo::langs::kCatalogue[row].code))
        f.support_keys[member] = support_key(*best);
      ++member;
    });
    f.style_count = claims.size();
    f.max_claims = 1;
    for (const auto& [style_key, digests] : claims) f.max_claims = std::max(f.max_claims, digests.size());
    sorted.push_back(std::move(f));
  }

  std::vector<std::string_view> names;
  names.reserve(sorted.size());
  for (const Family& f : sorted) names.push_back(f.name);
  // Families are returned in name order, the same order compare_family_names gives.
  const std::vector<std::size_t> order = name_order(names);
  std::vector<Family> result;
  result.reserve(sorted.size());
  for (std::size_t i : order) result.push_back(std::move(sorted[i]));
  return result;
}

}  // namespace

std::vector<Family> families(std::span<const FaceRecord> records) { return families_of(records); }
std::vector<Family> families(std::span<const FaceRecord* const> records) { return families_of(Pointed{records}); }

// ---- language queries ---------------------------------------------------------------------------

namespace {

// family_support with the code's catalogue row already known (SIZE_MAX: not a catalogue code).
const LanguageSupport* support_at(const Family& family, std::span<const FaceRecord> records, std::size_t row,
                                  std::string_view code) {
  // `languages` holds exactly the catalogue codes some Unicode face supports.
  if (row != SIZE_MAX && !family.languages.contains_index(row)) return nullptr;
  return best_support(family, records, row, code);
}

}  // namespace

const LanguageSupport* family_support(const Family& family, std::span<const FaceRecord> records,
                                      std::string_view code) {
  // A code outside the catalogue becomes SIZE_MAX, which skips the member check and searches the
  // faces directly.
  return support_at(family, records, vo::langs::index_of(code).value_or(SIZE_MAX), code);
}

bool family_international(const Family& family, std::span<const FaceRecord> records,
                          std::span<const std::string> codes) {
  std::vector<std::string_view> found;
  for (const std::string& code : codes) {
    // A code repeated in `codes` counts once. The answer is true as soon as two different codes
    // are supported.
    if (std::find(found.begin(), found.end(), code) != found.end()) continue;
    if (!family_support(family, records, code)) continue;
    found.push_back(code);
    if (found.size() >= 2) return true;
  }
  return false;
}

const LanguageEntry* main_language(const FaceRecord& face) { return vo::fontindex::main_language(face); }

std::vector<std::uint32_t> name_ranks(std::span<const Family> families) {
  std::vector<NameKey> keys;
  keys.reserve(families.size());
  for (const Family& f : families) keys.push_back(name_key(f.name));
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return compare_keys(keys[x], keys[y]) < 0; });
  std::vector<std::uint32_t> ranks(families.size());
  std::uint32_t rank = 0;
  for (std::size_t pos = 0; pos < order.size(); ++pos) {
    // Ties share the position of the first of them: names "a", "a", "b" get ranks 0, 0, 2.
    if (pos > 0 && compare_keys(keys[order[pos - 1]], keys[order[pos]]) != 0) rank = static_cast<std::uint32_t>(pos);
    ranks[order[pos]] = rank;
  }
  return ranks;
}

std::vector<LanguageSection> language_sections(std::span<const Family> families,
                                               std::span<const FaceRecord> records,
                                               std::span<const std::string> profile_codes,
                                               std::span<const std::size_t> visible) {
  return language_sections(families, records, profile_codes, visible, name_ranks(families));
}

std::vector<LanguageSection> language_sections(std::span<const Family> families,
                                               std::span<const FaceRecord> records,
                                               std::span<const std::string> profile_codes,
                                               std::span<const std::size_t> visible,
                                               std::span<const std::uint32_t> ranks) {
  std::vector<std::size_t> shown;
  shown.reserve(visible.size());
  // Positions beyond `families` are dropped, and repeated ones are kept once.
  for (std::size_t i : visible)
    if (i < families.size()) shown.push_back(i);
  std::sort(shown.begin(), shown.end());
  shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
  // Name order, then family index.
  auto before = [&](std::size_t a, std::size_t b) { return ranks[a] != ranks[b] ? ranks[a] < ranks[b] : a < b; };

  auto in_profile = [&](std::string_view code) -> std::optional<std::size_t> {
    for (std::size_t p = 0; p < profile_codes.size(); ++p)
      if (profile_codes[p] == code) return p;
    return std::nullopt;
  };

  // Walking the families in name order leaves only grade and missing count to sort by.
  std::vector<std::size_t> by_name = shown;
  // Families as families() lists them are already in name order.
  if (!std::is_sorted(by_name.begin(), by_name.end(), before)) std::sort(by_name.begin(), by_name.end(), before);

  struct Member {
    std::uint32_t key;  // grade is not Full, then missing characters
    std::size_t family;
  };
  // One visit per family fills every language it supports, while its faces are at hand.
  std::vector<std::vector<Member>> members(vo::langs::kLanguageCount);
  // The languages that get a section: those listed for every font, and the profile's.
  std::vector<bool> listed(vo::langs::kLanguageCount);
  for (std::size_t row = 0; row < listed.size(); ++row)
    listed[row] = vo::langs::listed_for_every_font(row) || in_profile(vo::langs::kCatalogue[row].code);
  std::vector<bool> mixed(vo::langs::kLanguageCount);
  std::vector<std::size_t> unsupported;
  for (std::size_t f : by_name) {
    const Family& family = families[f];
    bool any = false;
    // Keys built by families() line up with the languages. If they do not, support is measured
    // here from the faces.
    const bool measured = family.support_keys.size() == family.languages.size();
    std::size_t member = 0;
    family.languages.for_each([&](std::size_t row) {
      // The counter moves even for rows without a section, so `at` stays aligned with
      // support_keys.
      const std::size_t at = member++;
      if (!listed[row]) return;
      std::uint32_t key = Family::kNoSupport;
      if (measured) {
        key = family.support_keys[at];
      } else if (const LanguageSupport* s = support_at(family, records, row, vo::langs::kCatalogue[row].code)) {
        key = support_key(*s);
      }
      if (key == Family::kNoSupport) return;
      any = true;
      auto& list = members[row];
      // Families arrive in name order. Only a row where some key differs from the first needs
      // sorting below; the others are already in order.
      mixed[row] = mixed[row] || (!list.empty() && list.front().key != key);
      list.push_back({key, f});
    });
    if (!any) unsupported.push_back(f);
  }

  std::vector<LanguageSection> sections;
  for (std::size_t row = 0; row < vo::langs::kLanguageCount; ++row) {
    const LanguageEntry& lang = vo::langs::kCatalogue[row];
    auto& list = members[row];
    // A profile language gets a section even when no shown family supports it.
    if (list.empty() && !in_profile(lang.code)) continue;
    if (mixed[row])
      std::stable_sort(list.begin(), list.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
    LanguageSection section;
    section.language = &lang;
    section.families.reserve(list.size());
    for (const Member& m : list) section.families.push_back(m.family);
    sections.push_back(std::move(section));
  }

  // Profile languages come first, in profile order. The rest follow by descending family count,
  // then by code.
  std::stable_sort(sections.begin(), sections.end(), [&](const LanguageSection& a, const LanguageSection& b) {
    const auto pa = in_profile(a.language->code);
    const auto pb = in_profile(b.language->code);
    if (pa || pb) {
      if (pa && pb) return *pa < *pb;
      return pa.has_value();
    }
    if (a.families.size() != b.families.size()) return a.families.size() > b.families.size();
    return a.language->code < b.language->code;
  });

  // The last section gets no language assigned. It holds the shown families that support no
  // language that has a section.
  if (!unsupported.empty()) {
    LanguageSection closing;
    closing.families = std::move(unsupported);
    sections.push_back(std::move(closing));
  }
  return sections;
}

// ---- face order ---------------------------------------------------------------------------------

std::vector<std::size_t> face_order(std::span<const FaceRecord> faces) {
  std::vector<std::string> keys;
  keys.reserve(faces.size());
  // This order uses lowercased family names and no collator, unlike families(). Ties are broken by
  // digest, then face index.
  for (const FaceRecord& f : faces) keys.push_back(vo::base::to_lower(family(f)));
  std::vector<std::size_t> order(faces.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (keys[a] != keys[b]) return keys[a] < keys[b];
    if (faces[a].id.sha256 != faces[b].id.sha256) return faces[a].id.sha256 < faces[b].id.sha256;
    return faces[a].id.index < faces[b].id.index;
  });
  return order;
}

void sort_faces(std::vector<FaceRecord>& faces) {
  const std::vector<std::size_t> order = face_order(faces);
  std::vector<FaceRecord> sorted;
  sorted.reserve(faces.size());
  // Records are moved out in the new order, and the whole vector is replaced.
  for (std::size_t i : order) sorted.push_back(std::move(faces[i]));
  faces = std::move(sorted);
}

std::optional<FaceLocation> locate_face(std::span<const Family> families,
                                        std::span<const FaceRecord> records, const FaceId& id) {
  // A linear scan that returns the first family whose distinct faces hold the id. It finds the
  // first record of that id, not a repeated one.
  for (std::size_t f = 0; f < families.size(); ++f)
    for (std::size_t r : families[f].faces)
      if (r < records.size() && records[r].id == id) return FaceLocation{r, f};
  return std::nullopt;
}

}  // namespace vofont
