/*
 * Builds and queries a search index over entries. Every text of every entry is normalized and
 * interned once in a pool that all Prepared entries of an Index share, so a query scores each
 * distinct text a single time and then combines those scores per entry. Prepared holds pool ids
 * for an entry's names, details, keywords and the synonym expansions found through its names.
 * Index adds ids, enabled flags, categories and groups of often repeated keywords. Index::search
 * normalizes the query, runs a scoring pass, retries with the query re-typed on the other keyboard
 * layout when nothing scored strongly, and returns hits grouped by category.
 */
#include "vo/search/index.h"

#include <algorithm>
#include <map>

#include "text_pool.h"
#include "vo/search/synonyms.h"
#include "vo/search/text.h"

namespace vo::search {
namespace detail {

// Id 0 is always the empty text, so id 0 serves as "no text" and score() gives it no score.
TextPool::TextPool() { intern_normalized(""); }

// Returns the existing id for a text already pooled. Otherwise it stores a copy and records its
// character count and mask once, so scoring never recomputes them. Ids are dense and follow
// insertion order, which lets search index a plain vector by id.
std::uint32_t TextPool::intern_normalized(std::string_view normalized) {
  if (auto it = by_text_.find(normalized); it != by_text_.end()) return it->second;
  const std::string& stored = storage_.emplace_back(normalized);
  const auto id = static_cast<std::uint32_t>(texts_.size());
  texts_.push_back(ScoreText{stored, char_count(stored), char_mask(stored)});
  by_text_.emplace(stored, id);
  return id;
}

// Memoizes raw strings so repeated raw keywords skip normalize(). Distinct raw texts that
// normalize alike still share one id.
std::uint32_t TextPool::intern_raw(std::string_view raw) {
  if (auto it = by_raw_.find(raw); it != by_raw_.end()) return it->second;
  const std::uint32_t id = intern_normalized(normalize(raw));
  by_raw_.emplace(std::string(raw), id);
  return id;
}

// Drops only the raw-text memo; interned texts and ids stay. A later intern_raw still works, it
// just normalizes again.
void TextPool::release_memo() { by_raw_ = {}; }

}  // namespace detail

namespace {

using detail::kNoScore;

// Normalized synonym term -> positions in synonyms().
const std::unordered_map<std::string, std::vector<std::size_t>>& synonym_terms() {
  // Built once on first use. A term listed by several synonym lines maps to all of their
  // positions.
  static const auto table = [] {
    std::unordered_map<std::string, std::vector<std::size_t>> t;
    const auto& all = synonyms();
    for (std::size_t i = 0; i < all.size(); ++i)
      for (const std::string& term : all[i].terms) t[term].push_back(i);
    return t;
  }();
  return table;
}

// Combines the scores of an entry's texts (none = kNoScore) as the scoring rules weight them.
template <typename ScoreOf>
std::int32_t combine(std::uint32_t name, std::uint32_t alt_name, std::uint32_t det,
                     std::uint32_t alt_detail, const std::vector<std::uint32_t>& keywords,
                     const std::vector<std::uint32_t>& expansions, ScoreOf&& score_of,
                     std::int32_t keyword_score = kNoScore) {
  // Names count at full weight. An exact name match (10000) skips every later step.
  std::int32_t best = std::max(score_of(name), score_of(alt_name));
  // Keyword and synonym scores are capped at 9600 and 9300; skip them when they cannot win.
  if (best < 10000 - 400) {
    // Starts from the precomputed score of the entry's shared keyword set when search passes one,
    // so only the entry's own keywords are scored here.
    std::int32_t k = keyword_score;
    for (std::uint32_t id : keywords) k = std::max(k, score_of(id));
    // A keyword prefix match at 8000 yields 7600, which beats a name substring match near 4000.
    if (k != kNoScore) best = std::max(best, k - 400);
  }
  if (best < 10000 - 700) {
    std::int32_t e = kNoScore;
    for (std::uint32_t id : expansions) e = std::max(e, score_of(id));
    if (e != kNoScore) best = std::max(best, e - 700);
  }
  // Details are divided by 3, so a detail can only win when nothing above reached 3333 (10000 /
  // 3). For example, a detail substring match at 3990 gives 1330.
  if (best < 10000 / 3) {
    const std::int32_t d = score_of(det);
    const std::int32_t ad = score_of(alt_detail);
    if (d != kNoScore) best = std::max(best, d / 3);
    if (ad != kNoScore) best = std::max(best, ad / 3);
  }
  return best;
}

}  // namespace

// A standalone Prepared owns a private pool, so its ids mean nothing in any other pool.
Prepared::Prepared(const Entry& entry) : Prepared(entry, std::make_shared<detail::TextPool>()) {}

Prepared::Prepared(const Entry& entry, std::shared_ptr<detail::TextPool> pool) {
  // Empty texts intern to id 0.
  name_ = pool->intern_raw(entry.name);
  alt_name_ = pool->intern_raw(entry.alt_name);
  detail_ = pool->intern_raw(entry.detail);
  alt_detail_ = pool->intern_raw(entry.alt_detail);
  keywords_.reserve(entry.keywords.size());
  for (const std::string& k : entry.keywords) {
    const std::uint32_t id = pool->intern_raw(k);
    // Keywords that normalize to nothing are dropped. Sorting and removing duplicates by id makes
    // keywords_ unique, but ordered by pool id rather than by text.
    if (id != 0) keywords_.push_back(id);
  }
  std::sort(keywords_.begin(), keywords_.end());
  keywords_.erase(std::unique(keywords_.begin(), keywords_.end()), keywords_.end());

  // Expansions come only from synonym lines whose term equals the whole normalized name or alt
  // name. An empty name (id 0) looks up nothing.
  const auto& terms = synonym_terms();
  std::vector<std::string_view> expansions;
  for (std::uint32_t own : {name_, alt_name_}) {
    if (own == 0) continue;
    auto it = terms.find(std::string(pool->text(own).text));
    if (it == terms.end()) continue;
    for (std::size_t s : it->second)
      for (const std::string& e : synonyms()[s].expansions) expansions.push_back(e);
  }
  // The expansions are deduplicated as strings before interning, so expansions_ follows sorted
  // text order, which is why expansions() returns them sorted.
  std::sort(expansions.begin(), expansions.end());
  expansions.erase(std::unique(expansions.begin(), expansions.end()), expansions.end());
  for (std::string_view e : expansions) expansions_.push_back(pool->intern_normalized(e));
  // The pool is moved only after every use above; the member keeps it alive as long as this entry.
  pool_ = std::move(pool);
}

std::optional<std::int32_t> Prepared::score(std::string_view query) const {
  // Scores each text straight from the pool on every call, without the per-text and shared-set
  // caching that Index::search uses.
  const detail::ScoreQuery q(query);
  const std::int32_t s = combine(name_, alt_name_, detail_, alt_detail_, keywords_, expansions_,
                                 [&](std::uint32_t id) { return detail::score(q, pool_->text(id)); });
  if (s == kNoScore) return std::nullopt;
  return s;
}

std::string_view Prepared::name() const { return pool_->text(name_).text; }
std::string_view Prepared::alt_name() const { return pool_->text(alt_name_).text; }
std::string_view Prepared::detail() const { return pool_->text(detail_).text; }
std::string_view Prepared::alt_detail() const { return pool_->text(alt_detail_).text; }
std::vector<std::string_view> Prepared::keywords() const {
  std::vector<std::string_view> out;
  for (std::uint32_t id : keywords_) out.push_back(pool_->text(id).text);
  return out;
}
std::vector<std::string_view> Prepared::expansions() const {
  std::vector<std::string_view> out;
  for (std::uint32_t id : expansions_) out.push_back(pool_->text(id).text);
  return out;
}

Index::Index() : pool_(std::make_shared<detail::TextPool>()) {}

// Every Prepared interns into the one shared pool, so identical texts across entries get one id.
Index::Index(const std::vector<Entry>& entries) : pool_(std::make_shared<detail::TextPool>()) {
  prepared_.reserve(entries.size());
  ids_.reserve(entries.size());
  enabled_.reserve(entries.size());
  categories_.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    prepared_.push_back(Prepared(e, pool_));
    ids_.push_back(e.id);
    enabled_.push_back(e.enabled);
    categories_.push_back(e.category);
    // When ids repeat, try_emplace keeps the first position, which is what find() returns.
    by_id_.try_emplace(e.id, i);
  }
  pool_->release_memo();

  // A keyword held by at least 8 entries is scored through a shared set. For example, if 50
  // entries each carry the same two common tags, their shared set is one vector scored once per
  // pass instead of 50 times.
  constexpr std::size_t kSharedAt = 8;  // entries holding a keyword before it is "shared"
  // Counted per pool id, so the vector must be sized after all entries are interned.
  std::vector<std::uint32_t> holders(pool_->size(), 0);
  for (const Prepared& p : prepared_)
    for (std::uint32_t id : p.keywords_) ++holders[id];
  std::map<std::vector<std::uint32_t>, std::uint32_t> set_ids;
  shared_set_.reserve(prepared_.size());
  own_keywords_.reserve(prepared_.size());
  for (const Prepared& p : prepared_) {
    std::vector<std::uint32_t> shared, own;
    // keywords_ is sorted by id, so equal shared keyword sets yield equal vectors and the map
    // merges them. Entries without shared keywords all get the empty set.
    for (std::uint32_t id : p.keywords_) (holders[id] >= kSharedAt ? shared : own).push_back(id);
    auto [it, fresh] = set_ids.try_emplace(std::move(shared), static_cast<std::uint32_t>(shared_sets_.size()));
    // Set ids are assigned in first-seen order, matching positions in shared_sets_.
    if (fresh) shared_sets_.push_back(it->first);
    shared_set_.push_back(it->second);
    own_keywords_.push_back(std::move(own));
  }
}

std::optional<std::size_t> Index::find(std::string_view id) const {
  auto it = by_id_.find(std::string(id));
  if (it == by_id_.end()) return std::nullopt;
  return it->second;
}

std::vector<Group> Index::search(std::string_view raw_query, std::size_t limit) const {
  if (limit == 0) return {};
  const std::string query = normalize(raw_query);
  // Queries that normalize to nothing, such as pure punctuation, return no groups, as do queries
  // longer than kMaxQueryChars.
  if (query.empty() || detail::char_count(query) > kMaxQueryChars) return {};

  std::vector<std::int32_t> best(prepared_.size(), kNoScore);
  // Indexed by pool id; every pass overwrites all of it.
  std::vector<std::int32_t> text_scores(pool_->size());
  // Scores every pooled text once, then every entry from those; an alternative query's
  // score counts `penalty` less and only replaces a lower one.
  std::vector<std::int32_t> set_scores(shared_sets_.size());
  auto pass = [&](const std::string& q, std::int32_t penalty) {
    const detail::ScoreQuery sq(q);
    for (std::size_t t = 0; t < text_scores.size(); ++t)
      text_scores[t] = detail::score(sq, pool_->text(static_cast<std::uint32_t>(t)));
    for (std::size_t g = 0; g < shared_sets_.size(); ++g) {
      std::int32_t b = kNoScore;
      for (std::uint32_t id : shared_sets_[g]) b = std::max(b, text_scores[id]);
      set_scores[g] = b;
    }
    // strong is set when any entry reaches 5000, which takes at least a word-prefix match on a
    // name, keyword or expansion. Substring and subsequence matches and details stay below it.
    bool strong = false;
    for (std::size_t i = 0; i < prepared_.size(); ++i) {
      const Prepared& p = prepared_[i];
      const std::int32_t shared = set_scores[shared_set_[i]];
      const std::int32_t s = combine(p.name_, p.alt_name_, p.detail_, p.alt_detail_, own_keywords_[i],
                                     p.expansions_, [&](std::uint32_t id) { return text_scores[id]; }, shared);
      if (s == kNoScore) continue;
      // An entry's first score is taken as is. A later pass only replaces it with a strictly
      // higher penalized score; for example, 7995 on an alternative becomes 7795.
      if (best[i] == kNoScore || s - penalty > best[i]) best[i] = s - penalty;
      strong = strong || s >= 5000;
    }
    return strong;
  };

  // Alternatives are tried only when the typed query found nothing strong. Both re-typings start
  // from the raw query, and any that normalize to nothing, to the query itself or to each other
  // are skipped.
  if (!pass(query, 0)) {
    std::vector<std::string> alternatives;
    for (std::string alt : {normalize(qwerty_to_arabic(raw_query)), normalize(arabic_to_qwerty(raw_query))}) {
      if (alt.empty() || alt == query) continue;
      if (std::find(alternatives.begin(), alternatives.end(), alt) != alternatives.end()) continue;
      alternatives.push_back(std::move(alt));
    }
    for (const std::string& alt : alternatives) pass(alt, 200);
  }

  // std::map yields categories in ascending order, so after the stable sort below, groups whose
  // top scores tie keep that order.
  std::map<std::uint32_t, std::vector<Hit>> by_category;
  for (std::size_t i = 0; i < best.size(); ++i) {
    if (best[i] == kNoScore) continue;
    // Disabled entries still appear, scored 600 lower.
    const std::int32_t s = enabled_[i] ? best[i] : best[i] - 600;
    by_category[categories_[i]].push_back(Hit{i, s});
  }
  std::vector<Group> groups;
  for (auto& [category, hits] : by_category) {
    // Ties on score go to the lower index position, so results are deterministic.
    auto better = [](const Hit& a, const Hit& b) {
      return a.score != b.score ? a.score > b.score : a.entry < b.entry;
    };
    // partial_sort orders only the best limit hits before the rest are dropped.
    if (hits.size() > limit) {
      std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(limit), hits.end(), better);
      hits.resize(limit);
    } else {
      std::sort(hits.begin(), hits.end(), better);
    }
    groups.push_back(Group{category, std::move(hits)});
  }
  // Every group holds at least one hit, so front() is valid; groups are ordered by their best hit.
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return a.hits.front().score > b.hits.front().score;
  });
  return groups;
}

}  // namespace vo::search
