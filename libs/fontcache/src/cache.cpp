// Sections: texts · generic document · decoding · checks · policy and stamps · loading · writing
#include "vo/fontcache/cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "file_decode.h"
#include "json_value.h"
#include "json_writer.h"
#include "record_encode.h"
#include "vo/fontcache/cache_reader.h"
#include "vo/base/json.h"
#include "vo/base/parts.h"
#include "vo/base/path.h"
#include "vo/base/trace.h"
#include "vo/base/utf8.h"
#include "vo/fontindex/limits.h"
#include "vo/fontcache/record_wire.h"
#include "vo/langs/catalogue.h"

namespace vo::fontcache {
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Doc = nlohmann::ordered_json;
using vo::fontindex::FaceRecord;

namespace {

// ---- texts --------------------------------------------------------------------------------------

// Bumped whenever the app changes what it stores per face.
constexpr const char* kCacheGeneration = "vofont-app-6-preview-metrics";
// This and the generation string both go into cache_policy, so changing either makes every cache
// written before stale.
constexpr const char* kFontIndexVersion = "vo-fontindex-0.1.0";

// A duration as "5s", "1.5s", "250ms", "10µs" or "7ns".
std::string duration_text(std::chrono::nanoseconds d) {
  // A negative duration prints as 0ns. The fraction is padded to the unit's digits and its
  // trailing zeros dropped: 1,500,000,000 ns gives whole 1 and fraction "500000000", so "1.5s";
  // 1,000,050 ns gives 1 ms and fraction 50, padded to "000050" and trimmed to "00005", so
  // "1.00005ms".
  const auto ns = static_cast<std::uint64_t>(d.count() < 0 ? 0 : d.count());
  auto fmt = [](std::uint64_t whole, std::uint64_t frac, int digits, const char* unit) {
    std::string s = std::to_string(whole);
    if (frac != 0) {
      std::string f = std::to_string(frac);
      f.insert(0, static_cast<std::size_t>(digits) - f.size(), '0');
      while (f.back() == '0') f.pop_back();
      s += "." + f;
    }
    return s + unit;
  };
  // The largest unit the value reaches is chosen; below a microsecond the count is printed whole,
  // so 7 ns gives "7ns".
  if (ns >= 1'000'000'000) return fmt(ns / 1'000'000'000, ns % 1'000'000'000, 9, "s");
  if (ns >= 1'000'000) return fmt(ns / 1'000'000, ns % 1'000'000, 6, "ms");
  if (ns >= 1'000) return fmt(ns / 1'000, ns % 1'000, 3, "µs");
  return fmt(ns, 0, 0, "ns");
}

// This text is part of the policy string, so a change of any default limit, or of how it is spelt
// here, invalidates caches written before.
std::string limits_text(const vo::fontindex::Limits& l) {
  return "Limits { max_file_bytes: " + std::to_string(l.max_file_bytes) +
         ", max_tables: " + std::to_string(l.max_tables) +
         ", max_glyphs: " + std::to_string(l.max_glyphs) +
         ", max_lookup_nesting: " + std::to_string(l.max_lookup_nesting) +
         ", wall_clock_budget: " + duration_text(l.wall_clock_budget) +
         ", max_faces: " + std::to_string(l.max_faces) +
         ", max_name_records: " + std::to_string(l.max_name_records) +
         ", max_work_items: " + std::to_string(l.max_work_items) +
         ", max_metadata_bytes: " + std::to_string(l.max_metadata_bytes) + " }";
}

// The warnings a load can return with an empty cache; a load gives at most one.
const char* kNodeWarning = "The font cache exceeds its metadata-node limit; rebuilding it";
const char* kNameRecordWarning = "The font cache exceeds its name-record limit; rebuilding it";
const char* kNameBytesWarning = "The font cache exceeds its decoded-name limit; rebuilding it";
const char* kPolicyWarning = "The font cache uses an older parser policy; rebuilding it";
const char* kFileCountWarning = "The font cache exceeds its file-count limit; rebuilding it";
const char* kFaceCountWarning = "The font cache exceeds its face-count limit; rebuilding it";
const char* kInconsistentWarning = "The font cache is inconsistent; rebuilding it";

// A failed load keeps no files at all, however many of its entries were sound.
CacheLoad fail(std::string warning) { return CacheLoad{{}, std::move(warning)}; }
CacheLoad invalid(const std::string& message) {
  return fail("The font cache is invalid; rebuilding it: " + message);
}

// ---- generic document ---------------------------------------------------------------------------

std::expected<Doc, std::string> parse_document(std::string_view text) {
  // Repeated keys and excessive nesting are refused here, so the document below holds each key
  // once.
  auto doc = vo::base::parse_json_strict(text);
  if (!doc) return std::unexpected(std::move(doc.error().message));
  return std::move(*doc);
}

// Length of strings[index] when `index` is an in-range integer pointing at a string.
std::uint64_t referenced_length(const Doc& strings, const Doc& index) {
  // A negative or non-integer index, an index past the strings, or one at a non-string counts
  // nothing: with strings ["Regular", "Bold"], index 1 gives 4 and index 5 gives 0. Such
  // references are left for the decoder to report.
  if (!index.is_number_integer() || !index.is_number_unsigned()) return 0;
  const auto i = index.get<std::uint64_t>();
  if (i >= strings.size()) return 0;
  const Doc& s = strings[static_cast<std::size_t>(i)];
  return s.is_string() ? s.get_ref<const std::string&>().size() : 0;
}

// Runs on the raw document before typed decoding and skips any part of the wrong shape, so a cache
// whose names would decode into too much memory is refused before any record is built. A string
// referenced several times is counted each time.
std::optional<const char*> check_name_budget(const Doc& doc) {
  if (!doc.is_object()) return std::nullopt;
  auto files = doc.find("files");
  if (files == doc.end() || !files->is_object()) return std::nullopt;
  std::uint64_t total = 0;
  for (const auto& [key, file] : files->items()) {
    if (!file.is_object()) continue;
    auto faces = file.find("faces");
    if (faces == file.end() || !faces->is_array()) continue;
    for (const Doc& face : *faces) {
      if (!face.is_object()) continue;
      auto names = face.find("names");
      if (names == face.end() || !names->is_object()) continue;
      auto strings = names->find("strings");
      if (strings == names->end() || !strings->is_array()) continue;
      std::uint64_t sum = 0;
      if (auto fields = names->find("fields"); fields != names->end() && fields->is_array())
        for (const Doc& f : *fields) sum += referenced_length(*strings, f);
      if (auto loc = names->find("localized"); loc != names->end() && loc->is_array()) {
        // The record count is checked before that face's bytes are summed, so this warning comes
        // first for such a face.
        if (loc->size() > kCacheNameRecordLimit) return kNameRecordWarning;
        for (const Doc& row : *loc) {
          if (!row.is_array() || row.empty()) continue;
          sum += referenced_length(*strings, row[0]);
          if (row.size() >= 3) sum += referenced_length(*strings, row[2]);
        }
      }
      total += sum;
      // The total runs across all files, so a face small on its own can still pass the limit late
      // in the file; the first problem met ends the check.
      if (sum > kCacheFaceNameBytes || total > kCacheTotalNameBytes) return kNameBytesWarning;
    }
  }
  return std::nullopt;
}

// ---- decoding -----------------------------------------------------------------------------------

struct DecodeError {
  std::string message;
};

// These helpers throw DecodeError rather than return a result, and load_general turns its message
// into the invalid-cache warning.
const Doc& field(const Doc& obj, const char* key, const char* what) {
  auto it = obj.find(key);
  if (it == obj.end()) throw DecodeError{std::string("the key `") + key + "` is missing in the " + what};
  return *it;
}

const Doc& object(const Doc& v, const char* what) {
  if (!v.is_object()) throw DecodeError{std::string(what) + " expected, found " + v.type_name()};
  return v;
}

std::uint64_t unsigned_value(const Doc& v, const char* what, std::uint64_t max) {
  // A negative number or a float fails as not unsigned; a value above `max` fails with its number.
  if (!v.is_number_unsigned())
    throw DecodeError{std::string("an unsigned integer expected for ") + what + ", found " + v.dump()};
  const auto n = v.get<std::uint64_t>();
  if (n > max) throw DecodeError{std::string(what) + " out of range: " + std::to_string(n)};
  return n;
}

const std::string& string_value(const Doc& v, const char* what) {
  if (!v.is_string()) throw DecodeError{std::string("a string expected for ") + what + ", found " + v.type_name()};
  return v.get_ref<const std::string&>();
}

// The same count as count_json_nodes over the value's compact text.
std::uint64_t dom_nodes(const Doc& v) {
  // Example: {"a":[1,"x"]} gives 2 for the object (its brace and the key "a"), 2 for the array
  // (its bracket and one comma) and 1 for "x", so 5, as count_json_nodes gives over its text;
  // numbers, booleans and null count nothing.
  if (v.is_string()) return 1;
  if (v.is_object()) {
    // An object of n members has n-1 commas and n key strings besides its brace.
    std::uint64_t n = 1 + (v.empty() ? 0 : v.size() - 1) + v.size();
    for (const auto& [k, item] : v.items()) n += dom_nodes(item);
    return n;
  }
  if (v.is_array()) {
    std::uint64_t n = 1 + (v.empty() ? 0 : v.size() - 1);
    for (const auto& item : v) n += dom_nodes(item);
    return n;
  }
  return 0;
}

CachedFile decode_file(const Doc& v) {
  // The general route has no text per entry, so the entry's nodes are counted over its document
  // instead.
  CachedFile f = decode::cached_file(wire::JsonValue(v));
  f.nodes = dom_nodes(v);
  return f;
}

struct Decoded {
  std::uint64_t schema = 0;
  std::string policy;
  CacheFiles files;
};

Decoded decode_cache(const Doc& doc) {
  object(doc, "a cache object");
  Decoded d;
  // The schema is read with no upper bound; a value other than kCacheSchema is reported after
  // decoding, as a policy mismatch.
  d.schema = unsigned_value(field(doc, "schema", "cache"), "schema", UINT64_MAX);
  d.policy = string_value(field(doc, "policy", "cache"), "policy");
  const Doc& files = object(field(doc, "files", "cache"), "a map of files");
  for (const auto& [key, value] : files.items()) {
    // The document holds each key once, so this refuses only distinct keys that are equal as paths
    // under the map's ordering.
    if (!d.files.emplace(fs::path(key), decode_file(value)).second)
      throw DecodeError{"the file `" + key + "` appears twice"};
  }
  return d;
}

// ---- checks -------------------------------------------------------------------------------------

// The checks of one entry, in the order the load reads them: the entry's own limits, then each
// face against the entry and the record limits.
struct EntryVerdict {
  bool breaks_limits = false;
  bool inconsistent = false;
};

// Any failure here gives the face-count warning in checked, not a warning of its own. A relative
// key fails at once, and the partial_missing size check is what lets inconsistent index
// partial_missing by face.
bool breaks_file_limits(const fs::path& path, const CachedFile& file) {
  if (!path.is_absolute()) return true;
  if (file.face_count() > vo::fontindex::Limits{}.max_faces) return true;
  if (file.encoded_size > kCacheEntryBytes) return true;
  if (file.partial_missing.size() != file.face_count()) return true;
  for (const auto& element : file.partial_missing) {
    if (element.size() > kCachePairLimit) return true;
    for (const auto& [code, chars] : element) {
      if (code.size() > kCacheCodeBytes) return true;
      // Both readers pass only well-formed UTF-8: counted by its bytes, not decoded.
      if (vo::base::count_valid_chars(chars) > kCacheMissingChars) return true;
    }
  }
  return false;
}

// Needs one partial_missing element per face.
bool inconsistent(const fs::path& path, const CachedFile& file) {
  // The default limits, which are also spelt into cache_policy.
  const vo::fontindex::Limits limits;
  // An unmade entry's paths are compared as text first and by compare_paths only when the text
  // differs; the model's face at the same index must record this entry's stamped size.
  if (file.unmade) {
    // The rest is its model's, checked with the model (which another thread may be restoring).
    for (std::size_t i = 0; i < file.unmade->paths.size(); ++i) {
      const std::string& own = file.unmade->paths[i];
      if ((own != path.native() && vo::base::compare_paths(fs::path(own), path) != 0) ||
          file.unmade->model[i].file_size != file.stamp.size)
        return true;
    }
    return false;
  }
  // For a made entry every face must name this entry's path and size, sit at the position its
  // id.index gives, share the first face's digest, and stay within the record limits.
  for (std::size_t i = 0; i < file.faces.size(); ++i) {
    const FaceRecord& f = file.faces[i];
    if (vo::base::compare_paths(f.path, path) != 0 || f.file_size != file.stamp.size || f.id.index != i ||
        f.id.sha256 != file.faces[0].id.sha256 || f.tables.size() > limits.max_tables ||
        f.glyph_count > limits.max_glyphs || f.names.localized.size() > kCacheNameRecordLimit ||
        f.languages.size() > kCacheLanguageLimit || f.scripts.size() > kCacheScriptLimit ||
        f.axes.size() > kCacheAxisLimit || f.instances.size() > kCacheInstanceLimit)
      return true;
    // The lists as they will be once restored from partial_missing.
    for (const auto& lang : f.languages) {
      // A Partial language's count is taken from the partial_missing pair with its code, when
      // there is one, since that is what restore_missing will put in its list.
      std::size_t missing = lang.missing.size();
      if (lang.grade == vo::fontindex::Grade::Partial)
        for (const auto& [code, chars] : file.partial_missing[i])
          if (code == lang.code) missing = vo::base::count_valid_chars(chars);
      if (missing >= kCacheMissingChars) return true;
    }
  }
  return false;
}

// Each pair replaces the missing list of the Partial language with its code, decoded to code
// points; a pair naming no such language is ignored, and languages of other grades keep their
// lists.
void restore_missing(CachedFile& file) {
  for (std::size_t i = 0; i < file.faces.size(); ++i) {
    for (const auto& [code, chars] : file.partial_missing[i]) {
      for (auto& lang : file.faces[i].languages) {
        if (lang.code != code || lang.grade != vo::fontindex::Grade::Partial) continue;
        const std::u32string cps = vo::base::to_u32(chars);
        lang.missing.assign(cps.begin(), cps.end());
      }
    }
  }
}

// Checks an entry and, when it passes, makes it ready for use: missing lists restored, name
// bytes counted. Work on one entry only, so entries are checked side by side.
EntryVerdict check_entry(const fs::path& path, CachedFile& file) {
  // Order matters: inconsistent indexes partial_missing by face, so it runs only after
  // breaks_file_limits has matched that size, and restore_missing only after both passed.
  EntryVerdict v;
  v.breaks_limits = breaks_file_limits(path, file);
  if (v.breaks_limits) return v;
  v.inconsistent = inconsistent(path, file);
  if (v.inconsistent) return v;
  if (file.unmade) return v;  // made from its model, restored; name bytes counted when read
  restore_missing(file);
  // Recounted from the restored faces, replacing whatever the reader set.
  file.name_bytes = 0;
  for (const auto& face : file.faces) file.name_bytes += decoded_name_bytes(face);
  return v;
}

CacheLoad checked(CacheFiles files) {
  // Checked before any entry, so an oversized map costs no work per entry.
  if (files.size() > kCacheFileLimit) return fail(kFileCountWarning);
  std::vector<std::pair<const fs::path*, CachedFile*>> entries;
  entries.reserve(files.size());
  // Map nodes keep their place while the map is unchanged and when it is moved out at the end, so
  // these pointers stay valid throughout.
  for (auto& [path, file] : files) entries.emplace_back(&path, &file);
  std::vector<EntryVerdict> verdicts(entries.size());
  // A large cache is checked on every core.
  vo::base::in_parts(entries.size(), [&](std::size_t begin, std::size_t end) {
    // Each part writes only its own verdict slots and touches only its own entries, so the parts
    // share nothing they write.
    for (std::size_t i = begin; i < end; ++i) verdicts[i] = check_entry(*entries[i].first, *entries[i].second);
  });
  // The warnings in the order the checks come: every entry's limits and the running face total
  // first, then the faces.
  std::uint64_t faces = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    faces += entries[i].second->face_count();
    // An entry that breaks its limits also gives the face-count warning; the first offending entry
    // in path order decides.
    if (verdicts[i].breaks_limits || faces > kCacheFaceLimit) return fail(kFaceCountWarning);
  }
  // Inconsistency is reported only when no entry broke a limit and the face total held.
  for (const auto& v : verdicts)
    if (v.inconsistent) return fail(kInconsistentWarning);
  return CacheLoad{std::move(files), std::nullopt};
}

}  // namespace

// ---- policy and stamps --------------------------------------------------------------------------

const std::string& cache_policy() {
  // Built once, on first use, as generation:version:cldr-<data version>:schema-2:<limits text>;
  // loads compare a file's policy with it as one whole string.
  static const std::string policy = std::string(kCacheGeneration) + ":" + kFontIndexVersion +
                                    ":cldr-" + std::string(vo::langs::kExemplarDataVersion) +
                                    ":schema-" + std::to_string(kCacheSchema) + ":" +
                                    limits_text(vo::fontindex::Limits{});
  return policy;
}

namespace {

std::expected<Stamp, vo::base::IoError> stamp_of(const struct stat& sb) {
  // The stat comes from lstat or fstatat without following links, so a symbolic link is refused
  // here, as are folders and devices.
  if (!S_ISREG(sb.st_mode))
    return std::unexpected(
        vo::base::IoError{vo::base::IoError::Kind::InvalidInput, 0, "Not an ordinary font file"});
  // A time before the epoch cannot be held in the unsigned stamp.
  if (sb.st_mtim.tv_sec < 0)
    return std::unexpected(vo::base::IoError{vo::base::IoError::Kind::InvalidData, 0,
                                            "modification time before 1970"});
  return Stamp{static_cast<std::uint64_t>(sb.st_size), static_cast<std::uint64_t>(sb.st_mtim.tv_sec),
               static_cast<std::uint32_t>(sb.st_mtim.tv_nsec)};
}

}  // namespace

std::expected<Stamp, vo::base::IoError> read_stamp(const fs::path& path) {
  struct stat sb{};
  // lstat, not stat: a link is stamped as itself and then refused by stamp_of.
  if (::lstat(path.c_str(), &sb) != 0) return std::unexpected(vo::base::IoError::from_errno(errno));
  return stamp_of(sb);
}

StampReader::~StampReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<Stamp, vo::base::IoError> StampReader::read(const fs::path& path) {
  const std::string& text = path.native();
  const std::size_t slash = text.rfind('/');
  // A path with no slash, or ending in one, has no name to look up within a folder, so it takes
  // the whole-path route.
  if (slash == std::string::npos || slash + 1 == text.size()) return read_stamp(path);
  // "/usr/share/fonts/a.ttf" gives the folder "/usr/share/fonts" and the name "a.ttf"; a file
  // straight under the root, such as "/a.ttf", gets the folder "/".
  const std::string_view folder(text.data(), slash == 0 ? 1 : slash);
  // The open folder is reused only for the same folder text; the first file elsewhere closes it
  // and opens its own.
  if (fd_ < 0 || folder != folder_) {
    if (fd_ >= 0) ::close(fd_);
    folder_.assign(folder);
    // Follows links on the way, as the lookup of a whole path does; the file itself is not followed.
    fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // folder_ is already set but fd_ stays negative, so the next call tries to open a folder
    // again.
    if (fd_ < 0) return read_stamp(path);  // the whole path then gives its own error
  }
  struct stat sb{};
  // AT_SYMLINK_NOFOLLOW gives the same answer lstat would give for the whole path.
  if (::fstatat(fd_, text.c_str() + slash + 1, &sb, AT_SYMLINK_NOFOLLOW) != 0)
    return std::unexpected(vo::base::IoError::from_errno(errno));
  return stamp_of(sb);
}

// ---- loading ------------------------------------------------------------------------------------

std::uint64_t count_json_nodes(std::string_view text) {
  // Runs over every byte of the file before anything else: strings are skipped in a tight loop.
  std::uint64_t n = 0;
  // Counts raw bytes whether or not the text is valid JSON, so it bounds a document's size before
  // one is built. Example: {"a":"b\"c"} counts the brace and two strings, 3, the escaped quote
  // staying inside the second string.
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char c = *p++;
    if (c == '[' || c == '{' || c == ',') {
      ++n;
    } else if (c == '"') {
      // Inside a string until its closing quote; a backslash escapes the next byte.
      while (p < end && *p != '"') p += (*p == '\\' && end - p > 1) ? 2 : 1;
      if (p >= end) break;  // never closed: not counted
      ++p;
      ++n;
    }
  }
  return n;
}

namespace {

// Any text: counts the nodes first, then builds the whole document and names the problem.
CacheLoad load_general(std::string_view text) {
  // Counted before parsing, so a text with too many nodes never becomes a document.
  if (count_json_nodes(text) > kCacheNodeLimit) return fail(kNodeWarning);

  auto parsed = parse_document(text);
  if (!parsed) return invalid(parsed.error());
  const Doc& doc = *parsed;
  // The name budget is checked before the policy, so an oversized cache is reported even when its
  // policy is stale.
  if (auto name_problem = check_name_budget(doc)) return fail(*name_problem);

  // A current-schema cache from a build with other limits is simply stale: no warning.
  if (doc.is_object()) {
    auto schema = doc.find("schema");
    auto policy = doc.find("policy");
    // Only the current schema with another policy string is dropped quietly; any other schema goes
    // through decoding and, if that passes, gives the policy warning.
    if (schema != doc.end() && policy != doc.end() && schema->is_number_unsigned() &&
        schema->get<std::uint64_t>() == kCacheSchema && policy->is_string() &&
        policy->get_ref<const std::string&>() != cache_policy()) {
      vo::base::trace::emit(vo::base::trace::Component::Cache,
                            [] { return std::string("the cache was written under another parser policy; rebuilding it"); });
      return {};
    }
  }

  Decoded decoded;
  try {
    decoded = decode_cache(doc);
  } catch (const DecodeError& e) {
    // Each kind of decoding failure becomes the invalid-cache warning with its own message.
    return invalid(e.message);
  } catch (const wire::WireFail& e) {
    return invalid(e.message);
  } catch (const nlohmann::json::exception& e) {
    return invalid(vo::base::json_problem(e));
  }
  // Checked after decoding, so for another schema a decoding problem is reported before the
  // policy.
  if (decoded.schema != kCacheSchema || decoded.policy != cache_policy()) return fail(kPolicyWarning);
  return checked(std::move(decoded.files));
}

}  // namespace

namespace {

// Every warning of a load or a save, as it is given.
std::optional<std::string> traced(std::optional<std::string> warning) {
  // Both public loads and the save pass through here, so each warning is traced exactly once.
  if (warning) vo::base::trace::emit(vo::base::trace::Component::Cache, [&] { return "warning: " + *warning; });
  return warning;
}
CacheLoad traced(CacheLoad load) {
  load.warning = traced(std::move(load.warning));
  return load;
}

CacheLoad load_text(std::string_view text, CopyFaces copies) {
  // A cache as this build writes it is read in one pass, straight into records, counting its
  // nodes as it goes; anything else takes the general route.
  if (auto files = read_written_cache(text, cache_policy(), 0, kCacheNodeLimit, copies))
    return checked(std::move(*files));
  // Text the one-pass reader declines is parsed again in full, which also finds and words the
  // problem.
  return load_general(text);
}

CacheLoad load_file(const fs::path& dir, CopyFaces copies) {
  auto unreadable = [](const std::string& why) {
    return fail("The font cache could not be read; rebuilding it: " + why);
  };
  std::string text;
  // At most kCacheFileBytes are kept; a missing file is a first start and loads empty with no
  // warning.
  if (auto read = vo::base::read_up_to(dir / kCacheFileName, kCacheFileBytes, text); !read) {
    if (read.error().io.kind == vo::base::IoError::Kind::NotFound) return {};
    return unreadable(read.error().io.message);
  }
  if (text.size() > kCacheFileBytes)  // grew while it was read
    return unreadable(vo::base::is_valid_utf8(text) ? vo::base::kTooLarge : vo::base::kNotUtf8);
  // The one-pass reader checks every string's UTF-8 and accepts nothing else outside ASCII, so
  // the whole text needs a check of its own only when that reader declines.
  if (auto files = read_written_cache(text, cache_policy(), 0, kCacheNodeLimit, copies))
    return checked(std::move(*files));
  if (!vo::base::is_valid_utf8(text)) return unreadable(vo::base::kNotUtf8);
  return load_general(text);
}

}  // namespace

// The public loads add only tracing over the internal ones.
CacheLoad load_cache_text(std::string_view text, CopyFaces copies) { return traced(load_text(text, copies)); }

CacheLoad load_cache(const fs::path& dir, CopyFaces copies) { return traced(load_file(dir, copies)); }

// ---- writing ------------------------------------------------------------------------------------

namespace {

// The entry's compact text onto `w`.
std::optional<std::string> write_entry(JsonWriter& w, const CachedFile& entry) {
  if (entry.unmade) return "an entry's faces were not made";  // its text would lose them
  // The keys go in the order read_written_cache expects; another order or an extra key would send
  // every load down the general route.
  w.begin_object();
  w.key("stamp");
  w.begin_object();
  w.member("size", entry.stamp.size);
  w.member("modified_secs", entry.stamp.modified_secs);
  w.member("modified_nanos", entry.stamp.modified_nanos);
  w.end_object();
  w.key("faces");
  w.begin_array();
  for (const auto& face : entry.faces) {
    // The path is checked here so the error names it; any other bad string is caught by the writer
    // and reported through w.ok() below.
    if (!vo::base::is_valid_utf8(face.path.native())) return "path contains invalid UTF-8 characters";
    encode::face(w, face);
  }
  w.end_array();
  w.key("partial_missing");
  w.begin_array();
  for (const auto& element : entry.partial_missing) {
    w.begin_array();
    for (const auto& [code, chars] : element) {
      w.begin_array();
      w.string(code);
      w.string(chars);
      w.end_array();
    }
    w.end_array();
  }
  w.end_array();
  w.member("encoded_size", entry.encoded_size);
  w.end_object();
  if (!w.ok()) return "a string of the cache is not valid UTF-8";
  return std::nullopt;
}

}  // namespace

std::expected<std::string, std::string> encode_entry(const CachedFile& entry) {
  std::string out;
  JsonWriter w(out);
  // On failure the partly written text is dropped.
  if (auto problem = write_entry(w, entry)) return std::unexpected(std::move(*problem));
  return out;
}

// name_bytes is set even when the entry then fails to encode.
bool measure_entry(CachedFile& entry) {
  entry.name_bytes = 0;
  for (const auto& face : entry.faces) entry.name_bytes += decoded_name_bytes(face);
  // Zeroed first so the text measured is the one entry_encoded_size describes; the number later
  // stored has at most twenty digits, well within the 64 bytes added. A text of 1,000 bytes gives
  // 1,064.
  entry.encoded_size = 0;
  std::string text;
  JsonWriter w(text);
  if (write_entry(w, entry)) return false;
  entry.encoded_size = text.size() + 64;
  // Taken from the writer as it wrote this text, so no second pass over it is needed.
  entry.nodes = w.nodes();
  return true;
}

std::optional<std::uint64_t> entry_encoded_size(const CachedFile& entry) {
  // A copy, so the caller's entry keeps its encoded_size.
  CachedFile probe_free = entry;
  probe_free.encoded_size = 0;
  auto text = encode_entry(probe_free);
  if (!text) return std::nullopt;
  return text->size() + 64;
}

std::expected<std::string, std::string> encode_cache(const CacheFiles& files) {
  std::string out;
  JsonWriter w(out);
  // Schema, policy, then files in the map's path order: the layout the one-pass reader accepts.
  w.begin_object();
  w.member("schema", kCacheSchema);
  w.member("policy", std::string_view(cache_policy()));
  w.key("files");
  w.begin_object();
  for (const auto& [path, entry] : files) {
    w.key(path.native());
    if (auto problem = write_entry(w, entry)) return std::unexpected(std::move(*problem));
  }
  w.end_object();
  w.end_object();
  // Catches a key path that is not UTF-8; bad strings inside entries were already caught by
  // write_entry.
  if (!w.ok()) return std::unexpected(std::string("a path of the cache is not valid UTF-8"));
  return out;
}

namespace {

std::optional<std::string> save(const fs::path& dir, const CacheFiles& files) {
  if (auto made = vo::base::create_dir_all(dir); !made)
    return "Cannot create the font-cache directory: " + made.error().message;
  auto text = encode_cache(files);
  if (!text) return "Cannot encode the font cache: " + text.error();
  // The same bound the load applies, so a file that the next start would refuse is never written.
  if (text->size() > kCacheFileBytes)
    return std::string("The font cache exceeds its storage limit; this scan was not cached");
  // Written atomically, so a failed save leaves the previous file as it was.
  if (auto written = vo::base::write_atomic(dir / kCacheFileName, *text); !written)
    return "Cannot save the font cache: " + written.error().message;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> save_cache(const fs::path& dir, const CacheFiles& files) {
  return traced(save(dir, files));
}

}  // namespace vo::fontcache
