/*
 * Turns the library's faces into what the family grid draws. build_library sorts the faces and
 * derives families, name ranks, search index and duplicates, and replace_with swaps the result in
 * under a new generation. rebuild_rows takes the search hits (cached per query and generation) and
 * filters them with apply_filter. It then orders them A-Z by name rank or into language sections,
 * cuts them into rows of `columns` cards, sums the row heights, and finally restores focus from
 * focused_face. update_columns tells the caller when a resize calls for a rebuild.
 */
#include "library/rows.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "library/marks.h"
#include "library/search_glue.h"

namespace vofont {

// Columns are floor((w + 12) / 315), at least one, and the card width shares out what remains
// after 14 and the gaps between columns, never below 60. Example: w = 1000 gives floor(1012 / 315)
// = 3 columns and (1000 - 14 - 24) / 3 ≈ 320.7.
ColumnLayout column_layout(float w) {
  const double fit = std::floor((static_cast<double>(w) + 12.0) / 315.0);
  const std::size_t columns = fit >= 1.0 ? static_cast<std::size_t>(fit) : 1;
  const float width = (w - 14.0f - static_cast<float>(columns - 1) * 12.0f) / static_cast<float>(columns);
  return {columns, std::max(60.0f, width)};
}

void Library::replace_faces(std::vector<FaceRecord> new_faces) { replace_with(build_library(std::move(new_faces))); }

Library Library::replace_with(Library built) {
  // Read before the move, because assigning `built` overwrites generation. Old + 1 keeps it rising
  // across swaps, so query hits cached under the old library are searched again.
  const std::uint64_t next = generation + 1;
  Library old = std::move(*this);
  *this = std::move(built);
  generation = next;
  return old;
}

Library build_library(std::vector<FaceRecord> faces) {
  Library lib;
  // Sorting comes first so that the face positions held by families and the search index are
  // positions in the stored order.
  sort_faces(faces);
  lib.faces = std::move(faces);
  lib.families = families(lib.faces);
  lib.name_ranks = name_ranks(lib.families);
  lib.search_index = build_search(lib.faces);
  lib.duplicates = vo::manage::find_duplicates(lib.faces);
  return lib;
}

Grouping group_faces(std::span<const FaceRecord> faces, bool with_search) {
  std::vector<const FaceRecord*> sorted;
  sorted.reserve(faces.size());
  // The caller's list is not reordered. The pointers follow face_order, so the positions in the
  // families are positions in that sorted order, not in `faces`.
  for (std::size_t i : face_order(faces)) sorted.push_back(&faces[i]);
  Grouping g;
  g.faces = faces.size();
  g.families = families(sorted);
  if (with_search) g.search_index = build_search(sorted);
  return g;
}

bool update_columns(RowModel& model, float available_width) {
  const ColumnLayout layout = column_layout(available_width);
  // A change of half a pixel or less in card width alone does not force a rebuild. Otherwise only
  // a pending rows_dirty does.
  if (layout.columns != model.columns || std::fabs(layout.card_width - model.card_width) > 0.5f) {
    model.columns = layout.columns;
    model.card_width = layout.card_width;
    return true;
  }
  return model.rows_dirty;
}

std::vector<std::size_t> apply_filter(const Filter& filter, std::span<const std::size_t> candidates,
                                      std::span<const Family> families, std::span<const FaceRecord> faces,
                                      std::span<const std::string> profile_codes,
                                      std::span<const std::uint8_t> marks) {
  // Face positions beyond `faces` count as not matching rather than being read.
  auto any_face = [&](const Family& f, auto&& pred) {
    return std::any_of(f.faces.begin(), f.faces.end(),
                       [&](std::size_t r) { return r < faces.size() && pred(faces[r]); });
  };
  // For catalogue codes a family's language set answers family_support directly.
  LanguageSet profile_set;
  // A single code the catalogue does not know makes the whole profile go through family_support
  // code by code instead of the set test.
  bool catalogue_profile = true;
  for (const std::string& c : profile_codes) {
    if (!profile_set.insert(c)) catalogue_profile = false;
  }
  auto keep = [&](const Family& f) {
    switch (filter.kind) {
      case Filter::Kind::All:
      case Filter::Kind::ByLanguage:
        return true;
      case Filter::Kind::YourLanguages:
        if (catalogue_profile) return f.languages.common(profile_set) != 0;
        return std::any_of(profile_codes.begin(), profile_codes.end(),
                           [&](const std::string& c) { return family_support(f, faces, c) != nullptr; });
      case Filter::Kind::International:
        if (catalogue_profile) return f.languages.common(profile_set) >= 2;
        return family_international(f, faces, profile_codes);
      case Filter::Kind::Symbols:
        return any_face(f, [](const FaceRecord& r) { return !r.cmap_kind.is_unicode(); });
      case Filter::Kind::ArabicStyle:
        return any_face(f, [&](const FaceRecord& r) {
          return r.arabic_style.has_value() && (!filter.style || *r.arabic_style == *filter.style);
        });
      case Filter::Kind::Installed:
        return (family_marks(f, marks) & kMarkOwn) != 0;
      case Filter::Kind::Disabled:
        return (family_marks(f, marks) & kMarkDisabled) != 0;
      case Filter::Kind::Duplicates:
        return (family_marks(f, marks) & kMarkDuplicate) != 0;
    }
    // Reached only for a kind value outside the listed enumerators, which is kept.
    return true;
  };
  std::vector<std::size_t> out;
  for (std::size_t i : candidates)
    if (i < families.size() && keep(families[i])) out.push_back(i);
  return out;
}

namespace {

void add_card_rows(std::vector<Row>& rows, std::span<const std::size_t> families, std::size_t columns,
                   const std::optional<std::string>& section) {
  // The last row holds the remainder. Example: 7 families in 3 columns give rows of 3, 3 and 1.
  for (std::size_t start = 0; start < families.size(); start += columns) {
    Row row;
    row.kind = Row::Kind::Cards;
    row.section = section;
    const std::size_t end = std::min(families.size(), start + columns);
    row.families.assign(families.begin() + static_cast<std::ptrdiff_t>(start),
                        families.begin() + static_cast<std::ptrdiff_t>(end));
    rows.push_back(std::move(row));
  }
}

}  // namespace

void rebuild_rows(RowModel& model, Library& library, const RowView& view, const CardHeight& card_height) {
  // Clearing name_ranks makes the size check below recompute them. Bumping generation invalidates
  // the cached hits, whose family indices refer to the old families.
  if (library.families_stale) {
    library.families = families(library.faces);
    library.families_stale = false;
    library.name_ranks.clear();
    ++library.generation;
  }
  if (library.name_ranks.size() != library.families.size()) library.name_ranks = name_ranks(library.families);
  const std::span<const std::uint32_t> ranks = library.name_ranks;
  const std::span<const Family> fams = library.families;
  const std::span<const FaceRecord> faces = library.faces;
  const std::size_t columns = std::max<std::size_t>(model.columns, 1);

  std::optional<std::string> focused_section;
  // Taken before the rows are cleared. A face shown in several language sections then keeps its
  // focus in the section it was in.
  if (model.focus && model.focus->row < model.rows.size()) focused_section = model.rows[model.focus->row].section;
  model.rows.clear();
  model.row_bottoms.clear();

  // The search runs again only when the query or the library generation changed. A new filter,
  // sort or column count reuses the hits.
  if (!model.hits || model.hits->query != view.query || model.hits->generation != library.generation)
    model.hits = RowModel::QueryHits{std::string(view.query), library.generation,
                                     family_search(library.search_index, view.query, faces.size(), fams)};
  const std::vector<std::size_t>& candidates = model.hits->families;
  std::vector<std::size_t> kept = apply_filter(view.filter, candidates, fams, faces, view.profile_codes, library.marks);

  // The language view always groups into sections, even with A-Z sorting chosen.
  if (view.sort_az && view.filter.kind != Filter::Kind::ByLanguage) {
    std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });
    add_card_rows(model.rows, kept, columns, std::nullopt);
  } else {
    for (const LanguageSection& s : language_sections(fams, faces, view.profile_codes, kept, ranks)) {
      const std::string key = s.language ? std::string(s.language->code) : std::string(kClosingSectionKey);
      Row header;
      header.kind = Row::Kind::Header;
      header.section = key;
      header.language = s.language;
      header.count = s.families.size();
      model.rows.push_back(std::move(header));
      // A collapsed section keeps its header, with the full count, but gets no card rows.
      if (view.collapsed_sections && view.collapsed_sections->contains(key)) continue;
      add_card_rows(model.rows, s.families, columns, key);
    }
  }

  float bottom = 0.0f;
  model.row_bottoms.reserve(model.rows.size());
  // Example: a header, then a card row whose tallest card is 200, give bottoms 44 and 256.
  for (const Row& row : model.rows) {
    float height = kHeaderRowHeight;
    if (row.kind == Row::Kind::Cards) {
      float tallest = 0.0f;
      // Without a card_height callback, a card row is only the gap tall.
      for (std::size_t f : row.families) tallest = std::max(tallest, card_height ? card_height(f) : 0.0f);
      height = tallest + kRowGap;
    }
    bottom += height;
    model.row_bottoms.push_back(bottom);
  }

  model.focus.reset();
  if (model.focused_face) {
    std::optional<Focus> first;
    for (std::size_t r = 0; r < model.rows.size() && !model.focus; ++r) {
      const Row& row = model.rows[r];
      if (row.kind != Row::Kind::Cards) continue;
      for (std::size_t p = 0; p < row.families.size(); ++p) {
        const std::size_t rep = fams[row.families[p]].representative;
        if (rep >= faces.size() || faces[rep].id != *model.focused_face) continue;
        // The first row holding the face is the fallback. A row in the previously focused section
        // wins and ends the search.
        if (!first) first = Focus{r, p};
        if (focused_section && row.section == focused_section) {
          model.focus = Focus{r, p};
          break;
        }
      }
    }
    if (!model.focus) model.focus = first;
  }
  model.rows_dirty = false;
}

// The face is looked up in the rebuilt families. Focus moves to that family's representative,
// which may be a different face of the same family.
std::optional<FaceId> refocus(const Library& library, const std::optional<FaceId>& focused_face) {
  if (!focused_face) return std::nullopt;
  const auto where = locate_face(library.families, library.faces, *focused_face);
  if (!where) return std::nullopt;
  return library.faces[library.families[where->family].representative].id;
}

}  // namespace vofont
