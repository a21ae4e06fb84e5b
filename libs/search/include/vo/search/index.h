#pragma once
// Scoring of searchable entries. Knows nothing about what the entries describe.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vo::search {

struct Entry {
  std::string id;        // unique within an index
  std::string name;
  std::string alt_name;  // a second name (for fonts: the Arabic family name)
  std::string detail;    // descriptive texts, weighted lower
  std::string alt_detail;
  std::vector<std::string> keywords;
  bool enabled = true;
  std::uint32_t category = 0;
};

namespace detail {
class TextPool;
}

// An entry made ready for scoring: everything that does not depend on the query.
// Texts live in a pool shared by every entry of an index, so repeated keywords
// (language names, feature tags) are stored and scored once.
class Prepared {
 public:
  explicit Prepared(const Entry& entry);

  // Score against an already normalized query, or none.
  std::optional<std::int32_t> score(std::string_view query) const;

  std::string_view name() const;
  std::string_view alt_name() const;
  std::string_view detail() const;
  std::string_view alt_detail() const;
  std::vector<std::string_view> keywords() const;    // unique, in no particular order
  std::vector<std::string_view> expansions() const;  // sorted, unique

 private:
  friend class Index;
  Prepared(const Entry& entry, std::shared_ptr<detail::TextPool> pool);

  std::shared_ptr<const detail::TextPool> pool_;
  std::uint32_t name_ = 0, alt_name_ = 0, detail_ = 0, alt_detail_ = 0;
  std::vector<std::uint32_t> keywords_;
  std::vector<std::uint32_t> expansions_;
};

struct Hit {
  std::size_t entry = 0;  // position in the index
  std::int32_t score = 0;
};

struct Group {
  std::uint32_t category = 0;
  std::vector<Hit> hits;
};

// Longest normalized query that is searched at all.
inline constexpr std::size_t kMaxQueryChars = 512;

class Index {
 public:
  Index();
  explicit Index(const std::vector<Entry>& entries);

  // Groups of hits for a raw query, at most `limit` hits per group.
  std::vector<Group> search(std::string_view query, std::size_t limit) const;

  std::size_t size() const { return prepared_.size(); }
  const Prepared& prepared(std::size_t position) const { return prepared_[position]; }
  std::string_view id(std::size_t position) const { return ids_[position]; }
  bool enabled(std::size_t position) const { return enabled_[position]; }
  std::uint32_t category(std::size_t position) const { return categories_[position]; }
  // Position of the first entry with this id.
  std::optional<std::size_t> find(std::string_view id) const;

 private:
  std::shared_ptr<detail::TextPool> pool_;
  std::vector<Prepared> prepared_;
  // Keywords that many entries share (language names, feature tags) are scored once per
  // distinct set: each entry has one shared set plus its own keywords.
  std::vector<std::uint32_t> shared_set_;                // per entry
  std::vector<std::vector<std::uint32_t>> shared_sets_;  // text ids of each set
  std::vector<std::vector<std::uint32_t>> own_keywords_;  // per entry
  std::vector<std::string> ids_;
  std::vector<bool> enabled_;
  std::vector<std::uint32_t> categories_;
  std::unordered_map<std::string, std::size_t> by_id_;
};

}  // namespace vo::search
