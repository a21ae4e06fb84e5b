#include "library/search_glue.h"

#include <algorithm>

#include "vo/base/unicode.h"
#include "vo/base/utf8.h"
#include "vo/fonts/styles.h"
#include "vo/langs/catalogue.h"
#include "vo/search/text.h"

namespace vofont {
namespace {

using vo::fontindex::Grade;
using vo::fontindex::Names;

std::string arabic_family_name(const FaceRecord& face) {
  for (const auto& l : face.names.localized) {
    const bool arabic_tag = l.language == "ar" || l.language.starts_with("ar-");
    if (arabic_tag && (l.name_id == 1 || l.name_id == 16 || l.name_id == 21)) return l.value;
  }
  return {};
}

// The names searched, by name ID: family, subfamily, typographic and WWS family and
// subfamily, full name, PostScript name, designer and manufacturer.
bool is_searched_name(std::uint16_t id) {
  switch (id) {
    case 1: case 2: case 4: case 6: case 8: case 9: case 16: case 17: case 21: case 22:
      return true;
    default:
      return false;
  }
}

}  // namespace

vo::search::Entry search_entry(const FaceRecord& face, std::size_t position) {
  vo::search::Entry e;
  e.id = std::to_string(position);
  e.name = family(face);
  e.alt_name = arabic_family_name(face);
  const auto& n = face.names;
  const auto fields = n.fields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (*fields[i] && is_searched_name(Names::field_name_ids()[i])) e.keywords.push_back(**fields[i]);
  // The same names in every language. Copyright, licence, description, version and URL
  // records are prose: nearly any query's letters occur in them in order, so as keywords
  // they would let every face match every query.
  for (const auto& l : n.localized)
    if (is_searched_name(l.name_id)) e.keywords.push_back(l.value);
  if (face.cmap_kind.is_unicode()) {
    for (const auto& l : face.languages) {
      if (l.grade == Grade::None) continue;
      const auto index = vo::langs::index_of(l.code);
      if (!index) continue;
      const vo::langs::LanguageEntry* row = &vo::langs::kCatalogue[*index];
      // One Latin or Cyrillic font writes scores of the later languages: their names as
      // keywords would swell every entry, so those are found through "lang:" alone.
      const bool later = *index >= vo::langs::kCoreLanguageCount;
      if (later && (row->script == "Latn" || row->script == "Cyrl")) continue;
      // Their English names stay out too: matched letter by letter, hundreds more Latin words
      // would let short queries ("sans") find fonts by a language name ("Sorani Kurdish");
      // "lang:Pashto" still finds them by it.
      for (std::string_view k : {row->code, later ? std::string_view() : row->english_name, row->arabic_name,
                                 row->native_name, row->script})
        if (!k.empty()) e.keywords.emplace_back(k);
      e.keywords.push_back("lang:" + std::string(row->code));
    }
  }
  if (face.arabic_style) {
    e.keywords.emplace_back(vo::fonts::english_name(*face.arabic_style));
    e.keywords.emplace_back(vo::fonts::arabic_name(*face.arabic_style));
  }
  for (const auto& t : face.features.gsub) e.keywords.push_back(t);
  for (const auto& t : face.features.gpos) e.keywords.push_back(t);
  std::sort(e.keywords.begin(), e.keywords.end());
  e.keywords.erase(std::unique(e.keywords.begin(), e.keywords.end()), e.keywords.end());
  e.enabled = true;
  e.category = 1;
  return e;
}

namespace {

template <typename At>
vo::search::Index index_of(std::size_t count, At at) {
  std::vector<vo::search::Entry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) entries.push_back(search_entry(at(i), i));
  return vo::search::Index(entries);
}

}  // namespace

vo::search::Index build_search(std::span<const FaceRecord> records) {
  return index_of(records.size(), [&](std::size_t i) -> const FaceRecord& { return records[i]; });
}

vo::search::Index build_search(std::span<const FaceRecord* const> records) {
  return index_of(records.size(), [&](std::size_t i) -> const FaceRecord& { return *records[i]; });
}

std::vector<std::size_t> search_faces(const vo::search::Index& index, std::string_view query,
                                      std::size_t count) {
  std::vector<std::size_t> out;
  if (vo::search::normalize(query).empty()) {
    const std::size_t n = std::min(count, index.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(i);
    return out;
  }
  for (const auto& group : index.search(query, count))
    for (const auto& hit : group.hits)
      if (hit.entry < count) out.push_back(hit.entry);
  return out;
}

std::vector<std::size_t> family_search(const vo::search::Index& index, std::string_view query,
                                       std::size_t count, std::span<const Family> families) {
  std::vector<const vo::langs::LanguageEntry*> filters;
  std::string text;
  for (std::size_t pos = 0; pos < query.size();) {
    const auto d = vo::base::decode_utf8(query.substr(pos));
    if (vo::base::is_white_space(d.cp)) {
      pos += d.len;
      continue;
    }
    std::size_t end = pos;
    while (end < query.size()) {
      const auto e = vo::base::decode_utf8(query.substr(end));
      if (vo::base::is_white_space(e.cp)) break;
      end += e.len;
    }
    const std::string_view part = query.substr(pos, end - pos);
    pos = end;
    // "lang:" in any case: the colon is the fifth character and the first colon.
    const bool is_filter = part.size() >= 5 && part[4] == ':' &&
                           part.substr(0, 4).find(':') == std::string_view::npos &&
                           vo::base::ascii_lower(part.substr(0, 4)) == "lang";
    if (is_filter) {
      const vo::langs::LanguageEntry* lang = vo::langs::find(part.substr(5));
      if (!lang) return {};
      filters.push_back(lang);
      continue;
    }
    if (!text.empty()) text += ' ';
    text.append(part);
  }

  std::vector<std::size_t> out;
  if (vo::search::normalize(text).empty()) {
    out.reserve(families.size());
    for (std::size_t i = 0; i < families.size(); ++i) out.push_back(i);
  } else {
    std::vector<std::size_t> family_of(index.size(), SIZE_MAX);
    for (std::size_t f = 0; f < families.size(); ++f)
      for (std::size_t r : families[f].records)
        if (r < family_of.size() && family_of[r] == SIZE_MAX) family_of[r] = f;
    std::vector<bool> taken(families.size(), false);
    for (std::size_t face : search_faces(index, text, count)) {
      const std::size_t f = face < family_of.size() ? family_of[face] : SIZE_MAX;
      if (f == SIZE_MAX || taken[f]) continue;
      taken[f] = true;
      out.push_back(f);
    }
  }
  if (!filters.empty()) {
    std::erase_if(out, [&](std::size_t f) {
      return !std::all_of(filters.begin(), filters.end(), [&](const vo::langs::LanguageEntry* l) {
        return families[f].languages.contains(l->code);
      });
    });
  }
  return out;
}

}  // namespace vofont
