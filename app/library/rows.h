#pragma once
// The row model the family grid draws: which families are visible (filter and search), in
// which order (A-Z or by language), cut into rows of cards with running bottoms, and the
// keyboard focus restored from the focused face after every rebuild. No window needed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/model.h"
#include "vo/manage/duplicates.h"
#include "vo/fonts/styles.h"
#include "vo/search/index.h"

namespace vofont {

struct Filter {
  enum class Kind : std::uint8_t {
    All, YourLanguages, ByLanguage, International, Symbols, ArabicStyle, Installed, Disabled, Duplicates
  };
  Kind kind = Kind::All;
  std::optional<vo::fonts::ArabicStyle> style;  // ArabicStyle only; none means any Arabic style

  static Filter arabic_style(std::optional<vo::fonts::ArabicStyle> s) { return {Kind::ArabicStyle, s}; }
  friend bool operator==(const Filter&, const Filter&) = default;
};

// Key of the section of families that support no catalogue language.
inline constexpr std::string_view kClosingSectionKey = "symbols";
inline constexpr float kHeaderRowHeight = 44.0f;
inline constexpr float kRowGap = 12.0f;

struct Row {
  enum class Kind : std::uint8_t { Header, Cards };
  Kind kind = Kind::Cards;
  // Header: the section key; cards: the key of their section, none in the A-Z view.
  std::optional<std::string> section;
  const LanguageEntry* language = nullptr;  // header: the section's language, none when closing
  std::size_t count = 0;                    // header: the number of families in the section
  std::vector<std::size_t> families;        // cards: family indices, at most `columns`
  friend bool operator==(const Row&, const Row&) = default;
};

struct Focus {
  std::size_t row = 0;
  std::size_t position = 0;  // in the row
  friend bool operator==(const Focus&, const Focus&) = default;
};

struct ColumnLayout {
  std::size_t columns = 1;
  float card_width = 60.0f;
};
// Columns and card width for the grid's available width.
ColumnLayout column_layout(float available_width);

// The library derived from the scan's faces.
struct Library {
  std::vector<FaceRecord> faces;  // in sort_faces order
  std::vector<Family> families;
  vo::search::Index search_index;
  std::vector<std::uint32_t> name_ranks;  // name_ranks(families), kept with the families
  // Faces found in more than one file (vo::manage::find_duplicates over `faces`).
  std::vector<vo::manage::Duplicate> duplicates;
  // Per face: kMarkOwn, kMarkDisabled, kMarkDuplicate (library/marks.h); set by the window,
  // which knows the user's folders and rules. Empty: nothing marked.
  std::vector<std::uint8_t> marks;
  bool families_stale = false;  // set when `faces` changed without rebuilding `families`
  std::uint64_t generation = 0;  // changes whenever the families or the search index do

  // Takes a new face list: sorts it, builds the search index and the families.
  void replace_faces(std::vector<FaceRecord> new_faces);
  // Takes a library built elsewhere (build_library) and gives back the one it replaces, so
  // that the caller decides where the old one is freed.
  Library replace_with(Library built);
};

// A library built from a face list (sorted, searchable, in families): the whole work of
// replace_faces, on any thread.
Library build_library(std::vector<FaceRecord> faces);

// The families (and the search index, when asked) of a list left as it is, so that it may be
// shared: the faces are ordered through pointers. Positions are those the list has once sorted
// as a library sorts it.
struct Grouping {
  std::size_t faces = 0;
  std::vector<Family> families;
  vo::search::Index search_index;
};
Grouping group_faces(std::span<const FaceRecord> faces, bool with_search);

struct RowModel {
  std::vector<Row> rows;
  std::vector<float> row_bottoms;  // running sums of the row heights
  std::size_t columns = 1;
  float card_width = 0.0f;
  bool rows_dirty = true;
  std::optional<Focus> focus;
  std::optional<FaceId> focused_face;
  // The families the last text query found: a rebuild for another filter or sort, or after a
  // resize, takes them again instead of searching the whole library.
  struct QueryHits {
    std::string query;
    std::uint64_t generation = 0;
    std::vector<std::size_t> families;
  };
  std::optional<QueryHits> hits;
};

// The view choices a rebuild reads.
struct RowView {
  std::string_view query;
  Filter filter;
  bool sort_az = false;
  const std::set<std::string>* collapsed_sections = nullptr;  // none: nothing collapsed
  std::span<const std::string> profile_codes;
};

// Planned card height of a family (the grid plans the card while answering).
using CardHeight = std::function<float(std::size_t family)>;

// Stores the layout for the available width; true when the rows must be rebuilt (the
// column count changed, the card width moved by more than 0.5, or the rows are dirty).
bool update_columns(RowModel& model, float available_width);

// Rebuilds the families when stale, then rows, row bottoms and focus; clears rows_dirty.
void rebuild_rows(RowModel& model, Library& library, const RowView& view, const CardHeight& card_height);

// The families that pass the filter, from the candidates, in their order. `marks` are the
// library's face marks, which the Installed, Disabled and Duplicates filters read.
std::vector<std::size_t> apply_filter(const Filter& filter, std::span<const std::size_t> candidates,
                                      std::span<const Family> families, std::span<const FaceRecord> faces,
                                      std::span<const std::string> profile_codes,
                                      std::span<const std::uint8_t> marks = {});

// After a new face list: the representative face of the family now holding the face, or
// none when the face is gone.
std::optional<FaceId> refocus(const Library& library, const std::optional<FaceId>& focused_face);

}  // namespace vofont
