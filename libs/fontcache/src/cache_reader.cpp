// Sections: declines · tokens · typed values · the cursor · copies · entries and parts · the read
#include "vo/fontcache/cache_reader.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>  // call_once
#include <span>
#include <string>
#include <thread>

#include "file_decode.h"
#include "record_decode.h"
#include "vo/base/utf8.h"
#include "vo/base/parts.h"
#include "vo/base/trace.h"
#include "vo/fontindex/coverage.h"
#include "vo/fonts/styles.h"

namespace vo::fontcache {
namespace {

using namespace vo::fontindex;

// ---- declines -----------------------------------------------------------------------------------

// Thrown at the first byte that strays from the written layout; the caller then falls back.
struct Decline {
  std::string expected;
  const char* at = nullptr;  // where, when known; else where the reader stands
};
// Out of line and cold, so that the readers' hot paths stay small.
[[noreturn, gnu::cold, gnu::noinline]] void decline(const char* expected, const char* at = nullptr) {
  throw Decline{expected, at};
}
[[noreturn, gnu::cold, gnu::noinline]] void decline_text(const std::string& expected) { throw Decline{expected}; }
[[noreturn, gnu::cold, gnu::noinline]] void decline_char(char c, const char* at) {
  throw Decline{std::string("'") + c + "'", at};
}
[[noreturn, gnu::cold, gnu::noinline]] void decline_key(std::string_view name, const char* at) {
  throw Decline{"the key \"" + std::string(name) + "\"", at};
}
[[noreturn, gnu::cold, gnu::noinline]] void decline_schema() {
  throw Decline{"schema " + std::to_string(kCacheSchema)};
}
[[noreturn, gnu::cold, gnu::noinline]] void decline_over(std::uint64_t limit, const char* what) {
  throw Decline{"at most " + std::to_string(limit) + " " + what};
}

// ---- tokens -------------------------------------------------------------------------------------

// A number token, typed as the general JSON reader types it.
struct Number {
  enum class Kind { Unsigned, Negative, Float } kind = Kind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0;
};

// Tokens of the text, counting nodes as count_json_nodes does: every "[", "{" and ",", and
// every string.
class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::uint64_t nodes() const { return nodes_; }
  const char* position() const { return p_; }
  bool at_end() {
    ws();
    return p_ == end_;
  }

  char peek() {
    ws();
    return p_ < end_ ? *p_ : '\0';
  }
  void punct(char c) {
    ws();
    if (p_ == end_ || *p_ != c) decline_char(c, p_);
    ++p_;
    if (c == '[' || c == '{' || c == ',') ++nodes_;
  }
  bool maybe(char c) {
    if (peek() != c) return false;
    punct(c);
    return true;
  }
  void finish() {
    ws();
    if (p_ != end_) decline("the end of the text", p_);
  }

  // `"name":`, the key written plainly; false (nothing read) for any other key.
  bool key_if(std::string_view name) {
    ws();
    if (static_cast<std::size_t>(end_ - p_) < name.size() + 2 || p_[0] != '"' ||
        std::memcmp(p_ + 1, name.data(), name.size()) != 0 || p_[name.size() + 1] != '"')
      return false;
    p_ += name.size() + 2;
    ++nodes_;
    punct(':');
    return true;
  }
  void key(std::string_view name) {
    if (!key_if(name)) decline_key(name, p_);
  }
  // The next member of an object: `,"name":`.
  void next(std::string_view name) {
    punct(',');
    key(name);
  }

  // The next string in place when it holds no escape (most do), else decoded into `scratch`.
  std::string_view view(std::string& scratch) {
    ws();
    if (p_ == end_ || *p_ != '"') decline("a string", p_);
    const char* const start = p_ + 1;
    const char* q = start;
    unsigned char high = 0;
    while (q < end_) {
      const auto c = static_cast<unsigned char>(*q);
      if (c < 0x20 || c == '"' || c == '\\') break;
      high |= c;
      ++q;
    }
    if (q == end_ || *q != '"') {
      scratch = string();
      return scratch;
    }
    const std::string_view v(start, static_cast<std::size_t>(q - start));
    if ((high & 0x80) != 0 && !vo::base::is_valid_utf8(v)) decline("valid UTF-8", start);
    p_ = q + 1;
    ++nodes_;
    return v;
  }

  std::string string() {
    ws();
    if (p_ == end_ || *p_ != '"') decline("a string", p_);
    ++p_;
    std::string out;
    for (;;) {
      const char* run = p_;
      unsigned char high = 0;  // most names are ASCII: validate only runs that are not
      while (p_ < end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c < 0x20 || c == '"' || c == '\\') break;
        high |= c;
        ++p_;
      }
      if ((high & 0x80) != 0 && !vo::base::is_valid_utf8(std::string_view(run, static_cast<std::size_t>(p_ - run))))
        decline("valid UTF-8", run);
      out.append(run, p_);
      if (p_ == end_) decline("a closing quote", p_);
      const char c = *p_++;
      if (c == '"') break;
      if (c != '\\' || p_ == end_) decline("an escape, not a control character", p_ - 1);  // a raw control character, or a cut escape
      switch (*p_++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': vo::base::append_utf8(out, escaped()); break;
        default: decline("a JSON escape", p_ - 1);
      }
    }
    ++nodes_;
    return out;
  }

  Number number() {
    if (const auto v = short_unsigned()) {
      Number n;
      n.u = *v;
      return n;
    }
    const char* start = p_;
    const bool negative = p_ < end_ && *p_ == '-';
    if (negative) ++p_;
    if (!digits()) decline("a number", start);
    if (start[negative ? 1 : 0] == '0' && p_ - start > (negative ? 2 : 1)) decline("a number without a leading zero", start);  // leading zero
    bool fraction = false;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (!digits()) decline("digits after the point", p_);
      fraction = true;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) decline("digits of the exponent", p_);
      fraction = true;
    }
    Number n;
    std::from_chars_result r{};
    if (fraction) {
      n.kind = Number::Kind::Float;
      r = std::from_chars(start, p_, n.d);
    } else if (negative) {
      n.kind = Number::Kind::Negative;
      r = std::from_chars(start, p_, n.i);
    } else {
      r = std::from_chars(start, p_, n.u);
    }
    if (r.ec != std::errc{} || r.ptr != p_) decline("a number in range", start);  // out of range: leave it to the general reader
    return n;
  }

  // The next number when it is a short unsigned integer written plainly (most numbers of a
  // cache: digest bytes, table rows), read in one pass of its digits; nothing read otherwise.
  std::optional<std::uint64_t> short_unsigned() {
    ws();
    const char* q = p_;
    std::uint64_t v = 0;
    while (q < end_ && q - p_ < 19 && *q >= '0' && *q <= '9') v = v * 10 + static_cast<std::uint64_t>(*q++ - '0');
    const auto digits = q - p_;
    if (digits == 0 || digits == 19 || (digits > 1 && *p_ == '0')) return std::nullopt;
    if (q < end_ && (*q == '.' || *q == 'e' || *q == 'E')) return std::nullopt;
    p_ = q;
    return v;
  }

  // The text ahead when it is `model` (text read before, holding `model_nodes`) but for the
  // strings at `values` (pairs of offsets into it: from a value's opening quote to past its
  // closing one): reads it and puts the text's own strings there in `strings`. Nothing is read
  // otherwise.
  bool copy_of(std::string_view model, std::span<const std::size_t> values, std::uint64_t model_nodes,
               std::vector<std::string>& strings) {
    const char* const start = p_;
    const std::uint64_t counted = nodes_;
    strings.clear();
    auto same = [&](std::size_t from, std::size_t to) {
      if (static_cast<std::size_t>(end_ - p_) < to - from || std::memcmp(p_, model.data() + from, to - from) != 0)
        return false;
      p_ += to - from;
      return true;
    };
    try {
      std::size_t a = 0;
      bool matched = true;
      for (std::size_t k = 0; matched && k + 1 < values.size(); k += 2) {
        matched = same(a, values[k]) && p_ < end_ && *p_ == '"';
        if (matched) strings.push_back(string());
        a = values[k + 1];
      }
      if (matched && same(a, model.size())) {
        nodes_ = counted + model_nodes;
        return true;
      }
    } catch (const Decline&) {
      // The ordinary read meets the same bytes and decides.
    }
    nodes_ = counted;
    p_ = start;
    return false;
  }
  std::string_view ahead() const { return {p_, static_cast<std::size_t>(end_ - p_)}; }

  bool null() {
    if (peek() != 'n') return false;
    literal("null");
    return true;
  }
  bool boolean() {
    if (peek() == 't') {
      literal("true");
      return true;
    }
    literal("false");
    return false;
  }

 private:
  void ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  bool digits() {
    const char* start = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ != start;
  }
  void literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
      decline(word.data(), p_);  // one of the literals above
    p_ += word.size();
  }
  char32_t hex4() {
    if (end_ - p_ < 4) decline("four hex digits", p_);
    char32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = *p_++;
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<char32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<char32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<char32_t>(c - 'A' + 10);
      else decline("a hex digit", p_ - 1);
    }
    return v;
  }
  // After "\u": one code point, a surrogate pair joined; a lone surrogate or NUL declines.
  char32_t escaped() {
    const char32_t hi = hex4();
    if (hi == 0 || (hi >= 0xDC00 && hi <= 0xDFFF)) decline("a code point other than NUL or a low surrogate", p_ - 6);
    if (hi < 0xD800 || hi > 0xDBFF) return hi;
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') decline("a low surrogate after a high one", p_);
    p_ += 2;
    const char32_t lo = hex4();
    if (lo < 0xDC00 || lo > 0xDFFF) decline("a low surrogate", p_ - 6);
    return 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00);
  }

  const char* p_;
  const char* end_;
  std::uint64_t nodes_ = 0;
};

// ---- typed values -------------------------------------------------------------------------------
// Each accepts exactly what the record reader accepts.

template <typename T>
T integer(const Number& n) {
  if (n.kind == Number::Kind::Unsigned && n.u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
    return static_cast<T>(n.u);
  if (n.kind == Number::Kind::Negative && n.i >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
      n.i <= 0)
    return static_cast<T>(n.i);
  decline("an integer in the field's range");
}
template <typename T>
T integer(Reader& r) {
  return integer<T>(r.number());
}

// The cache file's own numbers: unsigned integers only.
std::uint64_t plain_unsigned(Reader& r, std::uint64_t max) {
  const Number n = r.number();
  if (n.kind != Number::Kind::Unsigned || n.u > max) decline("an unsigned integer");
  return n.u;
}

float real(Reader& r) {
  const Number n = r.number();
  double d = n.d;
  if (n.kind == Number::Kind::Unsigned) d = static_cast<double>(n.u);
  if (n.kind == Number::Kind::Negative) d = static_cast<double>(n.i);
  const float f = static_cast<float>(d);
  if (!std::isfinite(f)) decline("a finite number");
  return f;
}

template <typename E>
E spelling(Reader& r, std::optional<E> (*parse)(std::string_view)) {
  std::string scratch;
  auto v = parse(r.view(scratch));
  if (!v) decline("a known spelling");
  return *v;
}

// `[a,b,...]`, each element read by `each`.
template <typename F>
void list(Reader& r, F&& each) {
  r.punct('[');
  if (r.maybe(']')) return;
  do each();
  while (r.maybe(','));
  r.punct(']');
}

// A list read into a buffer that keeps its room from list to list, then moved into a vector of
// exactly its length: one allocation per list rather than one per doubling, and no room left
// unused in records that live as long as the library.
template <typename T, typename F>
std::vector<T> exact_list(Reader& r, F&& read_one) {
  thread_local std::vector<T> spare;
  std::vector<T> buffer = std::move(spare);  // a list nested in one of the same type starts empty
  buffer.clear();
  list(r, [&] { buffer.push_back(read_one()); });
  std::vector<T> out(std::make_move_iterator(buffer.begin()), std::make_move_iterator(buffer.end()));
  buffer.clear();
  spare = std::move(buffer);
  return out;
}

// ---- the cursor ---------------------------------------------------------------------------------

// Decoded name bytes of the whole file so far, bounded as the load's name pre-check bounds them.
// Shared by the threads that read parts of one file; the total only grows, so a budget passed
// at the end was never exceeded on the way, whatever the order the parts were read in.
struct NameBudget {
  std::atomic<std::uint64_t> total{0};
};

// The record decoder's cursor over the cache text in the writer's layout: members in order,
// the cache's name limits counted as names are read, and any stray byte or failed check a
// decline (the general route then reads the text and names the problem).
class TokenValue {
 public:
  TokenValue(Reader& r, NameBudget& budget) : r_(&r), budget_(&budget) {}

  [[noreturn]] void fail(const std::string& message) const { decline_text(message); }

  template <typename T>
  T integer() const {
    return vo::fontcache::integer<T>(*r_);
  }
  float real() const { return vo::fontcache::real(*r_); }
  bool boolean() const { return r_->boolean(); }
  std::string string() const { return r_->string(); }
  std::string_view text(std::string& scratch) const { return r_->view(scratch); }
  bool null() const { return r_->null(); }
  bool is_array() const { return r_->peek() == '['; }
  bool is_string() const { return r_->peek() == '"'; }
  template <typename E>
  E spelling(std::optional<E> (*parse)(std::string_view), std::string_view) const {
    return vo::fontcache::spelling(*r_, parse);
  }

  template <typename F>
  void each(F&& read) const {
    vo::fontcache::list(*r_, [&] {
      TokenValue v(*this);
      read(v);
    });
  }
  template <typename T, typename F>
  std::vector<T> list(F&& read) const {
    return exact_list<T>(*r_, [&] {
      TokenValue v(*this);
      return read(v);
    });
  }
  std::size_t known_size() const { return 0; }  // known once read

  class Tuple {
   public:
    Tuple(Reader* r, NameBudget* b, std::size_t min, std::size_t max) : r_(r), b_(b), min_(min), max_(max) {}
    TokenValue next() {
      if (read_ == max_) decline("no more elements");
      if (read_++ > 0) r_->punct(',');
      return TokenValue(*r_, *b_);
    }
    bool more() const { return read_ < max_ && r_->peek() == ','; }
    void end() const {
      if (read_ < min_) decline("more elements");
      r_->punct(']');
    }

   private:
    Reader* r_;
    NameBudget* b_;
    std::size_t min_, max_, read_ = 0;
  };
  Tuple tuple(std::size_t min, std::size_t max, std::string_view) const {
    r_->punct('[');
    return Tuple(r_, budget_, min, max);
  }

  class Object {
   public:
    Object(Reader* r, NameBudget* b) : r_(r), b_(b) {}
    TokenValue req(std::string_view key) {
      lead();
      r_->key(key);
      started_ = true;
      return TokenValue(*r_, *b_);
    }
    // A member the writer may leave out is looked for after the comma before it.
    std::optional<TokenValue> maybe(std::string_view key) {
      lead();
      comma_taken_ = started_;
      if (!r_->key_if(key)) return std::nullopt;
      comma_taken_ = false;
      started_ = true;
      return TokenValue(*r_, *b_);
    }
    std::optional<TokenValue> opt(std::string_view key) {
      auto v = maybe(key);
      if (v && v->null()) return std::nullopt;
      return v;
    }
    void end() const {
      if (comma_taken_) decline("a member after the comma");
      r_->punct('}');
    }

   private:
    void lead() {
      if (started_ && !comma_taken_) r_->punct(',');
      comma_taken_ = false;
    }
    Reader* r_;
    NameBudget* b_;
    bool started_ = false;
    bool comma_taken_ = false;
  };
  Object object(std::string_view) const {
    r_->punct('{');
    return Object(r_, budget_);
  }

  class Member {
   public:
    Member(Reader* r, NameBudget* b) : r_(r), b_(b) {
      key_ = r_->view(scratch_);
      r_->punct(':');
    }
    Member(const Member&) = delete;
    std::string_view key() const { return key_; }
    TokenValue value() const { return TokenValue(*r_, *b_); }
    void end() const { r_->punct('}'); }

   private:
    Reader* r_;
    NameBudget* b_;
    std::string scratch_;
    std::string_view key_;
  };
  Member single_member(std::string_view) const {
    r_->punct('{');
    return Member(r_, budget_);
  }

  template <typename F>
  void failing_as(std::string_view, F&& read) const {
    read();
  }

  // The cache's own limits on names, checked at every reference before anything is copied.
  void name_rows(std::size_t rows) const {
    if (rows > kCacheNameRecordLimit) decline_over(kCacheNameRecordLimit, "name records");
  }
  void name_bytes(std::uint64_t face_total) const {
    if (face_total > kCacheFaceNameBytes ||
        budget_->total.load(std::memory_order_relaxed) + face_total > kCacheTotalNameBytes)
      decline("names within the decoded-name budget");
  }
  void names_read(std::uint64_t face_total) const {
    budget_->total.fetch_add(face_total, std::memory_order_relaxed);
  }

 private:
  Reader* r_;
  NameBudget* budget_;
};

// ---- copies -------------------------------------------------------------------------------------

// Entries already read whose faces serve later copies of the same file (the same contents
// under another path: the text of their faces differs only in the paths). Copying a read
// entry costs a fraction of reading it again. Shared by the parts without a lock: an entry
// claims a free slot of a fixed table by its key, fills it, and publishes it; whichever entry
// of a file was read first serves, so the outcome does not depend on the order the parts run in.
class Copies {
  struct Slot {
    std::atomic<std::uint64_t> hash{0};  // 0: free
    std::string_view key;
    std::string_view rest;  // the entry's text after its stamp, up to its size
    std::uint64_t nodes = 0;
    std::atomic<const CachedFile*> entry{nullptr};  // set once the above are
    std::once_flag measured;                        // what follows, when a copy first needs it
    bool usable = false;
    std::vector<std::size_t> paths;  // where the path values are in `rest`
    std::uint64_t name_bytes = 0;
  };

 public:
  // A slot for every 2 KB of text (real entries take about 4 KB); an entry that finds no slot
  // near its key's is simply read.
  Copies(std::size_t text_bytes, CopyFaces faces)
      : slots_(std::bit_ceil(std::max<std::size_t>(64, text_bytes / 2048))), faces_(faces) {}

  struct Found {
    bool copied = false;
    Slot* place = nullptr;  // claimed for this entry: offer it there
  };

  // The rest of the entry when it copies one offered before but for its paths and size;
  // nothing read otherwise.
  Found read(Reader& r, NameBudget& budget, CachedFile& entry) {
    Found found;
    const auto key = key_of(r.ahead());
    if (!key) return found;
    // The digest's last bytes and the index, at the key's end, tell keys apart.
    const std::string_view tail = key->substr(key->size() - std::min<std::size_t>(key->size(), 48));
    const std::uint64_t hash = std::hash<std::string_view>{}(tail) | 1;
    // Slots are never freed, so the slot of an entry with this key comes before any free one.
    Slot* model = nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask, probes = 0; model == nullptr && probes < 32; i = (i + 1) & mask, ++probes) {
      Slot& slot = slots_[i];
      std::uint64_t seen = slot.hash.load(std::memory_order_relaxed);
      if (seen == 0 && slot.hash.compare_exchange_strong(seen, hash, std::memory_order_relaxed)) {
        slot.key = *key;
        found.place = &slot;
        return found;
      }
      // Another key, or one not offered (yet): look further.
      if (seen == hash && slot.entry.load(std::memory_order_acquire) != nullptr && slot.key == *key) model = &slot;
    }
    if (model == nullptr) return found;
    std::call_once(model->measured, [model] { measure(*model); });
    thread_local std::vector<std::string> paths;
    if (!model->usable || !r.copy_of(model->rest, model->paths, model->nodes, paths)) return found;
    // The names count against the budget as if read again.
    if (budget.total.load(std::memory_order_relaxed) + model->name_bytes > kCacheTotalNameBytes) decline("names within the decoded-name budget");
    budget.total.fetch_add(model->name_bytes, std::memory_order_relaxed);
    const CachedFile& source = *model->entry.load(std::memory_order_relaxed);
    UnmadeFaces& unmade = entry.unmade.emplace();
    unmade.model = source.faces.data();
    unmade.paths.assign(std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
    entry.name_bytes = model->name_bytes;
    if (faces_ == CopyFaces::Made) make_faces(entry);
    entry.partial_missing = source.partial_missing;
    // Its own size, which counts its own paths.
    entry.encoded_size = integer<std::uint64_t>(r);
    r.punct('}');
    found.copied = true;
    return found;
  }

  // After read() claimed a slot for it: `rest` is the entry's text after its stamp, to its
  // end, holding `nodes`; `entry` stays in place until the read ends.
  void offer(const Found& found, std::string_view rest, std::uint64_t nodes, const CachedFile& entry) {
    // Up to its size, the last member.
    const std::size_t size_at = rest.rfind(kSizeKey);
    if (entry.faces.empty() || size_at == std::string_view::npos) return;
    Slot& slot = *found.place;
    slot.rest = rest.substr(0, size_at + kSizeKey.size());
    slot.nodes = nodes;
    slot.entry.store(&entry, std::memory_order_release);
  }

 private:
  static constexpr std::string_view kPathKey = "\"path\":";
  static constexpr std::string_view kSizeKey = ",\"encoded_size\":";
  // The text from the faces to the first face's path, its digest included: what copies share.
  static std::optional<std::string_view> key_of(std::string_view rest) {
    static constexpr std::string_view kFaces = ",\"faces\":[{";
    if (!rest.starts_with(kFaces)) return std::nullopt;
    const std::size_t at = rest.substr(0, 512).find(kPathKey);
    if (at == std::string_view::npos) return std::nullopt;
    return rest.substr(0, at);
  }
  // The faces' paths: a text read strictly has the key "path" nowhere else, and a string
  // holds no bare quote.
  static void measure(Slot& m) {
    const CachedFile& entry = *m.entry.load(std::memory_order_relaxed);
    for (std::size_t at = m.rest.find(kPathKey); at != std::string_view::npos; at = m.rest.find(kPathKey, at)) {
      at += kPathKey.size();
      if (at == m.rest.size() || m.rest[at] != '"') return;
      std::size_t end = at + 1;
      while (end < m.rest.size() && m.rest[end] != '"') end += m.rest[end] == '\\' ? 2 : 1;
      if (end >= m.rest.size()) return;
      m.paths.push_back(at);
      m.paths.push_back(++end);
      at = end;
    }
    if (m.paths.size() != 2 * entry.faces.size()) return;
    for (const auto& face : entry.faces) m.name_bytes += decoded_name_bytes(face);
    m.usable = true;
  }

  std::vector<Slot> slots_;
  CopyFaces faces_;
};

// ---- entries and parts --------------------------------------------------------------------------

// The entries of one part in blocks that never move: entries offered as models stay in place
// while the other parts read them. Blocks are large enough to be mapped on their own; blocks
// of a few entries (a deque's), carved from the heap between the records, made the parts
// markedly slower.
class Entries {
 public:
  using Entry = std::pair<std::filesystem::path, CachedFile>;
  // Room for the entries `text_bytes` of text may hold at first: a small part asks for no more.
  explicit Entries(std::size_t text_bytes) : first_(std::min(kBlock, text_bytes / 1024 + 16)) {}
  Entry& add(std::filesystem::path path, CachedFile entry) {
    if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
      const std::size_t room = blocks_.empty() ? first_ : kBlock;
      blocks_.emplace_back().reserve(room);
    }
    return blocks_.back().emplace_back(std::move(path), std::move(entry));
  }
  auto& blocks() { return blocks_; }

 private:
  static constexpr std::size_t kBlock = 4096;
  std::size_t first_;
  std::vector<std::vector<Entry>> blocks_;
};

// Nodes of the whole text so far, across the parts, against the limit; counted as the reader
// goes, so the read declines past it without counting the text beforehand.
struct NodeBudget {
  std::atomic<std::uint64_t> total{0};
  std::uint64_t limit = 0;
  void add(std::uint64_t n) {
    if (total.fetch_add(n, std::memory_order_relaxed) + n > limit) decline_over(limit, "JSON nodes");
  }
};

// `"path":{entry}` pairs separated by commas, to the end of the reader's range; the last part
// of a file also reads the closing braces. Declines at the first stray byte.
void read_entries(Reader& r, NameBudget& budget, NodeBudget& nodes, Copies& copies, bool last, Entries& out) {
  std::uint64_t counted = r.nodes();
  if (!(last && r.peek() == '}')) {
    do {
      std::filesystem::path path = r.string();
      r.punct(':');
      const std::uint64_t start = r.nodes();
      CachedFile entry;
      TokenValue v(r, budget);
      auto o = v.object("a cached file");
      entry.stamp = decode::stamp(o);
      const char* const rest = r.position();
      const std::uint64_t rest_start = r.nodes();
      const Copies::Found copy = copies.read(r, budget, entry);
      if (!copy.copied) decode::rest_of_file<TokenValue>(o, entry);
      entry.nodes = r.nodes() - start;
      const CachedFile& kept = out.add(std::move(path), std::move(entry)).second;
      if (copy.place != nullptr) {
        const std::string_view text(rest, static_cast<std::size_t>(r.position() - rest));
        copies.offer(copy, text, r.nodes() - rest_start, kept);
      }
      nodes.add(r.nodes() - counted);
      counted = r.nodes();
    } while (r.maybe(','));
  }
  if (last) {
    r.punct('}');
    r.punct('}');
  }
  r.finish();
  nodes.add(r.nodes() - counted);
}

// Offsets of the commas between entries of "files", one after each of `parts - 1` evenly
// spaced points, found by the writer's compact layout (`},"PATH":{"stamp":`) without reading
// the text in between. Only a guess: each part is then read strictly and the parts together
// are exactly the text, so a comma that is not between two entries (inside a string, between
// two faces) makes a part end mid-value and the read decline; it never changes what is read.
std::vector<std::size_t> split_points(std::string_view text, std::size_t from, unsigned parts) {
  static constexpr std::string_view kEntryStart = "\":{\"stamp\":{";
  static constexpr std::string_view kEntryEnd = "},\"";
  std::vector<std::size_t> out;
  std::size_t last = from;
  for (unsigned k = 1; k < parts; ++k) {
    const std::size_t target = from + (text.size() - from) * k / parts;
    const std::size_t start = text.find(kEntryStart, std::max(target, last));
    if (start == std::string_view::npos) break;
    // A string holds no bare quote, so going back from the path's closing quote the first
    // `},"` is where the path began.
    const std::size_t end = text.rfind(kEntryEnd, start);
    if (end == std::string_view::npos || end + 1 <= last) continue;
    out.push_back(end + 1);
    last = end + 2;
  }
  return out;
}

}  // namespace

// ---- the read -----------------------------------------------------------------------------------

std::optional<CacheFiles> read_written_cache(std::string_view text, const std::string& policy, unsigned threads,
                                             std::uint64_t node_limit, CopyFaces copy_faces) {
  if (threads == 0) {
    // Threads pay for themselves on large files only.
    threads = text.size() < 512 * 1024 ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  }
  Reader r(text);
  try {
    r.punct('{');
    r.key("schema");
    if (plain_unsigned(r, UINT64_MAX) != kCacheSchema) decline_schema();
    r.next("policy");
    if (r.string() != policy) decline("this build's parser policy");
    r.next("files");
    r.punct('{');
    const std::size_t from = static_cast<std::size_t>(r.position() - text.data());

    // The entries in parts, read side by side, each thread taking the next part in order; part k
    // runs from the comma after part k - 1 to the comma before part k + 1. Parts are many and
    // small rather than one per thread: the threads then read neighbouring entries, so a copy of
    // a file elsewhere in the library finds its model read already instead of both being read
    // at once, and a thread that falls behind holds up no more than one small part.
    constexpr std::size_t kPartBytes = 256 * 1024;
    const std::vector<std::size_t> splits =
        threads > 1 ? split_points(text, from, static_cast<unsigned>(std::clamp<std::size_t>(
                                                   text.size() / kPartBytes, threads, 64 * threads)))
                    : std::vector<std::size_t>{};
    const std::size_t parts = splits.size() + 1;
    auto begin_of = [&](std::size_t k) { return k == 0 ? from : splits[k - 1] + 1; };
    auto end_of = [&](std::size_t k) { return k + 1 == parts ? text.size() : splits[k]; };
    std::vector<Entries> read;
    read.reserve(parts);
    for (std::size_t k = 0; k < parts; ++k) read.emplace_back(end_of(k) - begin_of(k));
    std::vector<char> ok(parts, 0);
    std::vector<std::optional<Decline>> why(parts);  // each part's decline, where it stood
    std::atomic<bool> failed{false};
    NameBudget budget;
    Copies copies(text.size(), copy_faces);
    NodeBudget nodes;
    nodes.limit = node_limit;
    nodes.add(r.nodes() + splits.size());  // the frame, and the commas the parts are split at
    auto part = [&](std::size_t k) {
      const std::size_t begin = begin_of(k);
      const std::size_t end = end_of(k);
      Reader pr(text.substr(begin, end - begin));
      try {
        read_entries(pr, budget, nodes, copies, k + 1 == parts, read[k]);
        ok[k] = 1;
      } catch (Decline& d) {
        if (!d.at) d.at = pr.position();
        why[k] = std::move(d);
        failed = true;
      }
    };
    std::atomic<std::size_t> next{0};
    vo::base::in_parts(
        threads,
        [&](std::size_t, std::size_t) {
          for (std::size_t k = next++; k < parts; k = next++) part(k);
        },
        1, threads);
    // The first part's reason: a later part may have declined only where a split point fell
    // inside a value.
    for (auto& d : why)
      if (d) throw std::move(*d);
    if (failed || std::find(ok.begin(), ok.end(), 0) != ok.end()) decline("every part read", text.data() + from);
    if (budget.total.load() > kCacheTotalNameBytes)
      decline("names within the decoded-name budget", text.data() + text.size());

    CacheFiles files;
    for (auto& entries : read) {
      for (auto& block : entries.blocks()) {
        for (auto& [path, entry] : block) {
          const std::size_t before = files.size();
          files.emplace_hint(files.end(), std::move(path), std::move(entry));
          if (files.size() == before)  // the same path twice
            decline("each path once", text.data() + text.size());
        }
      }
    }
    return files;
  } catch (const Decline& d) {
    vo::base::trace::emit(vo::base::trace::Component::Cache, [&] {
      const char* at = d.at ? d.at : r.position();
      return "the one-pass reader declined at byte " + std::to_string(at - text.data()) + " of " +
             std::to_string(text.size()) + ", expecting " + d.expected + "; the general load reads the text";
    });
    return std::nullopt;
  }
}

}  // namespace vo::fontcache
