#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vo/fontcache/cache_reader.h"
#include "vo/fontcache/cache.h"
#include "vo/base/trace.h"
#include "vo/base/utf8.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using vo::fontindex::FaceRecord;
using vo::fontindex::Grade;
using vo::fontcache::CachedFile;
using vo::fontcache::CacheFiles;

namespace {

// 40 missing Latin letters: more than a record carries, so the cache keeps the full list.
std::u32string forty_missing() {
  std::u32string s;
  for (char32_t c = 0xC0; s.size() < 40; ++c) s.push_back(c);
  return s;
}

FaceRecord face(const fs::path& path, std::uint32_t index, std::uint64_t size) {
  FaceRecord r;
  r.id.sha256.fill(0xAB);
  r.id.index = index;
  r.path = path;
  r.names.family = "Cache Test";
  r.names.localized = {{"en", 1, "Cache Test"}};
  r.glyph_count = 12;
  r.tables = {{"head", 1, 2, 54}};
  r.scripts = {{"Latn", 52, 145, Grade::Partial}};
  const auto missing = forty_missing();
  r.languages = {{"en", Grade::Full, {}}, {"fr", Grade::Partial, {missing.begin(), missing.end()}}};
  r.file_size = size;
  return r;
}

CachedFile entry(const fs::path& path, int faces) {
  CachedFile f;
  f.stamp = {1234, 1'700'000'000, 5};
  for (int i = 0; i < faces; ++i) {
    f.faces.push_back(face(path, static_cast<std::uint32_t>(i), 1234));
    f.partial_missing.push_back({{"fr", vo::base::to_utf8(forty_missing())}});
  }
  f.encoded_size = vo::fontcache::entry_encoded_size(f).value();
  return f;
}

CacheFiles sample_files() {
  CacheFiles files;
  files.emplace("/fonts/b.ttc", entry("/fonts/b.ttc", 2));
  files.emplace("/fonts/a.ttf", entry("/fonts/a.ttf", 1));
  files.emplace("/fonts/bad.ttf", CachedFile{{9, 1, 0}, {}, {}, 100});
  return files;
}

Json sample_doc() { return Json::parse(vo::fontcache::encode_cache(sample_files()).value()); }

class CacheDir : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("cache-" + std::to_string(getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& text) {
    std::ofstream(dir_ / "font-index.json", std::ios::binary) << text;
  }
  std::string read() {
    std::ifstream in(dir_ / "font-index.json", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir_;
};

}  // namespace

TEST(CachePolicy, ExactText) {
  EXPECT_EQ(vo::fontcache::cache_policy(),
            "vofont-app-6-preview-metrics:vo-fontindex-0.1.0:cldr-48.2:schema-2:Limits { "
            "max_file_bytes: 33554432, max_tables: 256, max_glyphs: 65535, max_lookup_nesting: 16, "
            "wall_clock_budget: 5s, max_faces: 256, max_name_records: 8192, max_work_items: "
            "1000000, max_metadata_bytes: 4194304 }");
}

TEST(CacheNodes, PreScanCountsOutsideStrings) {
  EXPECT_EQ(vo::fontcache::count_json_nodes(R"({"a":[1,2,{"b":"x,[{\"]"}]})"), 8u);
  EXPECT_EQ(vo::fontcache::count_json_nodes(R"("\\")"), 1u);
  EXPECT_EQ(vo::fontcache::count_json_nodes("1"), 0u);
}

TEST_F(CacheDir, RoundTripRestoresFullMissingLists) {
  const CacheFiles files = sample_files();
  EXPECT_EQ(vo::fontcache::save_cache(dir_, files), std::nullopt);
  const std::string text = read();
  EXPECT_TRUE(text.starts_with("{\"schema\":2,\"policy\":\"vofont-app-6"));
  const Json doc = Json::parse(text);
  EXPECT_EQ(doc.dump(), text) << "written compactly";
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"schema", "policy", "files"}));
  std::vector<std::string> paths;
  for (const auto& [k, v] : doc["files"].items()) paths.push_back(k);
  EXPECT_EQ(paths, (std::vector<std::string>{"/fonts/a.ttf", "/fonts/b.ttc", "/fonts/bad.ttf"}));
  // Records carry only 32 missing characters; the full 40 come back from partial_missing.
  EXPECT_EQ(doc["files"]["/fonts/a.ttf"]["faces"][0]["languages"][1][2].size(), 32u);

  auto loaded = vo::fontcache::load_cache(dir_);
  EXPECT_EQ(loaded.warning, std::nullopt);
  EXPECT_EQ(loaded.files, files);
  EXPECT_EQ(loaded.files.at("/fonts/b.ttc").faces[1].languages[1].missing.size(), 40u);

  // The node counts measured per entry add up to what the load's pre-scan counts.
  std::uint64_t nodes = vo::fontcache::kCacheFrameNodes;
  for (auto [path, entry] : files) {
    ASSERT_TRUE(vo::fontcache::measure_entry(entry));
    EXPECT_EQ(loaded.files.at(path).nodes, entry.nodes) << path;
    nodes += entry.nodes + vo::fontcache::kCacheNodesPerFile;
  }
  EXPECT_EQ(vo::fontcache::count_json_nodes(text), nodes - 1) << "the first entry has no separator";
}

TEST_F(CacheDir, QuietEmptyCaches) {
  auto missing = vo::fontcache::load_cache(dir_);
  EXPECT_TRUE(missing.files.empty());
  EXPECT_EQ(missing.warning, std::nullopt);

  Json empty = sample_doc();
  empty["files"] = Json::object();
  write(empty.dump());
  EXPECT_EQ(vo::fontcache::load_cache(dir_).warning, std::nullopt);

  // Same schema, another parser policy (an earlier build): discarded without a word.
  Json other = sample_doc();
  other["policy"] = "vofont-app-5:other limits";
  write(other.dump());
  auto stale = vo::fontcache::load_cache(dir_);
  EXPECT_TRUE(stale.files.empty());
  EXPECT_EQ(stale.warning, std::nullopt);
}

TEST_F(CacheDir, UnreadableFile) {
  fs::create_directories(dir_ / "font-index.json");
  EXPECT_EQ(vo::fontcache::load_cache(dir_).warning,
            "The font cache could not be read; rebuilding it: Is a directory");
  fs::remove_all(dir_ / "font-index.json");
  { std::ofstream(dir_ / "font-index.json"); }
  fs::resize_file(dir_ / "font-index.json", vo::fontcache::kCacheFileBytes + 1);  // sparse: nothing is really written
  EXPECT_EQ(vo::fontcache::load_cache(dir_).warning,
            "The font cache could not be read; rebuilding it: File exceeds its storage limit");

  // A byte that is not UTF-8, in a name or between values: the file is unreadable either way.
  const std::string text = vo::fontcache::encode_cache(sample_files()).value();
  for (const std::size_t at : {text.find("Cache Test") + 2, text.find("\"stamp\"")}) {
    std::string bad = text;
    bad.insert(at, "\xFF");
    write(bad);
    EXPECT_EQ(vo::fontcache::load_cache(dir_).warning,
              "The font cache could not be read; rebuilding it: stream did not contain valid UTF-8")
        << at;
  }
}

TEST(CacheLoad, NodeLimitBoundary) {
  // Pad a valid cache with an ignored key until it has exactly the limit's nodes.
  const std::string base = vo::fontcache::encode_cache(sample_files()).value();
  const std::uint64_t base_nodes = vo::fontcache::count_json_nodes(base);
  const std::uint64_t n = vo::fontcache::kCacheNodeLimit - base_nodes - 2;  // ",", "pad", "[" and n-1 commas
  std::string padded = base.substr(0, base.size() - 1) + ",\"pad\":[0";
  for (std::uint64_t i = 1; i < n; ++i) padded += ",0";
  padded += "]}";
  ASSERT_EQ(vo::fontcache::count_json_nodes(padded), vo::fontcache::kCacheNodeLimit);
  auto at_limit = vo::fontcache::load_cache_text(padded);
  EXPECT_EQ(at_limit.warning, std::nullopt);
  EXPECT_EQ(at_limit.files.size(), 3u);

  padded.insert(padded.size() - 2, ",0");
  auto over = vo::fontcache::load_cache_text(padded);
  EXPECT_EQ(over.warning, "The font cache exceeds its metadata-node limit; rebuilding it");
  EXPECT_TRUE(over.files.empty());
}

// The one-pass reader counts nodes as the pre-scan does and declines past the limit, read
// whole or in parts.
TEST(CacheLoad, OnePassNodeLimit) {
  const std::string text = vo::fontcache::encode_cache(sample_files()).value();
  const std::uint64_t nodes = vo::fontcache::count_json_nodes(text);
  for (const unsigned threads : {1u, 2u, 3u}) {
    EXPECT_TRUE(vo::fontcache::read_written_cache(text, vo::fontcache::cache_policy(), threads, nodes)) << threads;
    EXPECT_FALSE(vo::fontcache::read_written_cache(text, vo::fontcache::cache_policy(), threads, nodes - 1)) << threads;
  }
}

TEST(CacheLoad, EveryWarningPath) {
  const std::string kInvalid = "The font cache is invalid; rebuilding it: ";
  const std::string kNames = "The font cache exceeds its name-record limit; rebuilding it";
  const std::string kNameBytes = "The font cache exceeds its decoded-name limit; rebuilding it";
  const std::string kPolicy = "The font cache uses an older parser policy; rebuilding it";
  const std::string kFileCount = "The font cache exceeds its file-count limit; rebuilding it";
  const std::string kFaceCount = "The font cache exceeds its face-count limit; rebuilding it";
  const std::string kInconsistent = "The font cache is inconsistent; rebuilding it";
  auto a_face = [](Json& d) -> Json& { return d["files"]["/fonts/b.ttc"]["faces"][1]; };
  struct Case {
    const char* what;
    std::function<void(Json&)> edit;
    std::string warning;
    bool prefix = false;  // the warning is followed by the reader's message
  };
  const Case cases[] = {
      {"duplicate key", nullptr, kInvalid, true},
      {"missing stamp", [](Json& d) { d["files"]["/fonts/a.ttf"].erase("stamp"); }, kInvalid, true},
      {"record without names", [&](Json& d) { a_face(d).erase("names"); }, kInvalid, true},
      {"negative size", [](Json& d) { d["files"]["/fonts/a.ttf"]["stamp"]["size"] = -1; }, kInvalid, true},
      {"nanos above 32 bits", [](Json& d) { d["files"]["/fonts/a.ttf"]["stamp"]["modified_nanos"] = 1ULL << 32; },
       kInvalid, true},
      {"bad pair", [](Json& d) { d["files"]["/fonts/a.ttf"]["partial_missing"][0][0] = Json::array({"fr"}); },
       kInvalid, true},
      {"8,193 name rows",
       [&](Json& d) { a_face(d)["names"]["localized"] = Json(std::vector<Json>(8193, Json::array({0, 1, 0}))); },
       kNames},
      {"over 1 MiB of names",
       [&](Json& d) {
         a_face(d)["names"]["strings"][0] = std::string(600'000, 'n');
         a_face(d)["names"]["fields"][1] = 0;  // referenced twice
       },
       kNameBytes},
      {"schema 1", [](Json& d) { d["schema"] = 1; }, kPolicy},
      {"schema 3 other policy", [](Json& d) { d["schema"] = 3; d["policy"] = "x"; }, kPolicy},
      {"20,001 files",
       [](Json& d) {
         Json empty = d["files"]["/fonts/bad.ttf"];
         for (int i = 0; i < 20'001; ++i) d["files"]["/many/" + std::to_string(i)] = empty;
       },
       kFileCount},
      {"relative key",
       [](Json& d) {
         d["files"]["fonts/rel.ttf"] = d["files"]["/fonts/bad.ttf"];
       },
       kFaceCount},
      {"257 faces",
       [](Json& d) {
         Json& file = d["files"]["/fonts/a.ttf"];
         for (int i = 1; i < 257; ++i) {
           Json f = file["faces"][0];
           f["id"]["index"] = i;
           file["faces"].push_back(f);
           file["partial_missing"].push_back(Json::array());
         }
       },
       kFaceCount},
      {"encoded_size over 32 MiB", [](Json& d) { d["files"]["/fonts/a.ttf"]["encoded_size"] = 33'554'433; },
       kFaceCount},
      {"partial_missing too short", [](Json& d) { d["files"]["/fonts/b.ttc"]["partial_missing"].erase(1); },
       kFaceCount},
      {"32 pairs",
       [](Json& d) {
         Json& pm = d["files"]["/fonts/a.ttf"]["partial_missing"][0];
         while (pm.size() < 32) pm.push_back(Json::array({"fr", "x"}));
       },
       kFaceCount},
      {"17-byte code",
       [](Json& d) { d["files"]["/fonts/a.ttf"]["partial_missing"][0][0][0] = std::string(17, 'a'); },
       kFaceCount},
      {"15,001 characters",
       [](Json& d) { d["files"]["/fonts/a.ttf"]["partial_missing"][0][0][1] = std::string(15'001, 'a'); },
       kFaceCount},
      {"path edited", [&](Json& d) { a_face(d)["path"] = "/fonts/a.ttf"; }, kInconsistent},
      {"file_size", [&](Json& d) { a_face(d)["file_size"] = 1; }, kInconsistent},
      {"index", [&](Json& d) { a_face(d)["id"]["index"] = 0; }, kInconsistent},
      {"digest", [&](Json& d) { a_face(d)["id"]["sha256"][31] = 0; }, kInconsistent},
      {"glyph count", [&](Json& d) { a_face(d)["glyph_count"] = 65'536; }, kInconsistent},
      {"257 tables",
       [&](Json& d) { a_face(d)["tables"] = Json(std::vector<Json>(257, Json::array({"head", 1, 2, 3}))); },
       kInconsistent},
      {"65 scripts",
       [&](Json& d) { a_face(d)["scripts"] = Json(std::vector<Json>(65, Json::array({"Latn", 1, 2, "Partial"}))); },
       kInconsistent},
      {"15,000 restored characters",
       [](Json& d) { d["files"]["/fonts/a.ttf"]["partial_missing"][0][0][1] = std::string(15'000, 'a'); },
       kInconsistent},
      {"more languages than the catalogue has",
       [&](Json& d) {
         a_face(d)["languages"] = Json(std::vector<Json>(vo::langs::kLanguageCount + 1, Json::array({"en", "Full"})));
       },
       kInconsistent},
  };
  for (const auto& c : cases) {
    std::string text;
    if (c.edit) {
      Json doc = sample_doc();
      c.edit(doc);
      text = doc.dump();
    } else {
      text = vo::fontcache::encode_cache(sample_files()).value();
      text.insert(1, "\"schema\":2,");
    }
    auto loaded = vo::fontcache::load_cache_text(text);
    ASSERT_TRUE(loaded.warning) << c.what;
    if (c.prefix) {
      EXPECT_TRUE(loaded.warning->starts_with(c.warning)) << c.what << ": " << *loaded.warning;
      EXPECT_GT(loaded.warning->size(), c.warning.size()) << c.what;
    } else {
      EXPECT_EQ(*loaded.warning, c.warning) << c.what;
    }
    EXPECT_TRUE(loaded.files.empty()) << c.what;
  }
  EXPECT_EQ(vo::fontcache::load_cache_text("{").warning->rfind(kInvalid, 0), 0u);

  // A repeated path among many files, and a repeated key inside a record, are refused too.
  CacheFiles many;
  for (int i = 0; i < 40; ++i) many.emplace("/m/" + std::to_string(i), CachedFile{{1, 2, 3}, {}, {}, 70});
  std::string text = vo::fontcache::encode_cache(many).value();
  const std::string repeated = R"("/m/7":{"stamp":{"size":1,"modified_secs":2,"modified_nanos":3},)"
                               R"("faces":[],"partial_missing":[],"encoded_size":70})";
  ASSERT_EQ(vo::fontcache::load_cache_text(text).warning, std::nullopt);
  auto dup_file = vo::fontcache::load_cache_text(text.substr(0, text.size() - 2) + "," + repeated + "}}");
  EXPECT_EQ(dup_file.warning, kInvalid + "the key `/m/7` appears twice");
  std::string record_text = vo::fontcache::encode_cache(sample_files()).value();
  record_text.insert(record_text.find("\"glyph_count\"") , "\"glyph_count\":1,");
  EXPECT_EQ(vo::fontcache::load_cache_text(record_text).warning, kInvalid + "the key `glyph_count` appears twice");
}

// A large cache is checked in parts side by side; its outcome is still that of the checks in
// key order: a broken limit anywhere wins over an inconsistent face before it, and a cache that
// passes comes back whole, every entry's lists restored.
TEST(CacheLoad, ChecksOfALargeCacheKeepTheirOrder) {
  CacheFiles many;
  auto key = [](int i) { return "/many/" + std::to_string(1000 + i); };
  for (int i = 0; i < 600; ++i) many.emplace(key(i), entry(key(i), 1));
  const Json doc = Json::parse(vo::fontcache::encode_cache(many).value());
  auto load = [](const Json& d) { return vo::fontcache::load_cache_text(d.dump()); };

  const auto whole = load(doc);
  ASSERT_EQ(whole.warning, std::nullopt);
  EXPECT_EQ(whole.files, many);
  EXPECT_EQ(whole.files.at(key(599)).faces[0].languages[1].missing.size(), 40u);

  Json early_inconsistent_late_limit = doc;
  early_inconsistent_late_limit["files"][key(3)]["faces"][0]["path"] = key(4);
  early_inconsistent_late_limit["files"][key(590)]["encoded_size"] = 33'554'433;
  EXPECT_EQ(load(early_inconsistent_late_limit).warning, "The font cache exceeds its face-count limit; rebuilding it");

  Json late_inconsistent = doc;
  late_inconsistent["files"][key(597)]["faces"][0]["file_size"] = 1;
  const auto refused = load(late_inconsistent);
  EXPECT_EQ(refused.warning, "The font cache is inconsistent; rebuilding it");
  EXPECT_TRUE(refused.files.empty());
}

TEST_F(CacheDir, SaveWarningsLeaveOldFile) {
  ASSERT_EQ(vo::fontcache::save_cache(dir_, sample_files()), std::nullopt);
  const std::string before = read();

  CacheFiles bad_path;
  bad_path.emplace("/fonts/caf\xe9.ttf", CachedFile{});
  auto w = vo::fontcache::save_cache(dir_, bad_path);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->starts_with("Cannot encode the font cache: ")) << *w;

  CacheFiles huge = sample_files();
  huge.at("/fonts/a.ttf").faces[0].names.description = std::string(vo::fontcache::kCacheFileBytes, 'd');
  EXPECT_EQ(vo::fontcache::save_cache(dir_, huge),
            "The font cache exceeds its storage limit; this scan was not cached");
  EXPECT_EQ(read(), before);

  std::ofstream(dir_ / "file") << "x";
  EXPECT_EQ(vo::fontcache::save_cache(dir_ / "file" / "sub", sample_files()),
            "Cannot create the font-cache directory: Not a directory");

  const fs::path other = dir_ / "other";
  fs::create_directories(other / "font-index.json" / "x");
  EXPECT_EQ(vo::fontcache::save_cache(other, sample_files()), "Cannot save the font cache: Is a directory");
  EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1)
      << "no temporary left behind";
}

// A cache changed by one byte in the middle of an entry: the warm load's one-pass reader
// declines there and, traced, says at which byte and what it expected; the general load then
// names the problem, and that warning is traced too. The file as written loads without a line.
TEST_F(CacheDir, TracedDeclineOfTheOnePassReader) {
  std::vector<std::string> lines;
  vo::base::trace::set("cache");
  vo::base::trace::redirect([&](std::string_view l) { lines.emplace_back(l); });
  struct Restore {
    ~Restore() {
      vo::base::trace::redirect({});
      vo::base::trace::set("");
    }
  } restore;

  std::string text = vo::fontcache::encode_cache(sample_files()).value();
  write(text);
  EXPECT_EQ(vo::fontcache::load_cache(dir_).files.size(), 3u);
  EXPECT_TRUE(lines.empty()) << lines.front();

  // The first key's colon past the middle of the second entry.
  const std::size_t begin = text.find("\"/fonts/b.ttc\":");
  const std::size_t end = text.find("\"/fonts/bad.ttf\":");
  ASSERT_LT(begin, end);
  const std::size_t at = text.find("\":", (begin + end) / 2) + 1;
  ASSERT_LT(at, end);
  text[at] = ';';
  write(text);
  const auto load = vo::fontcache::load_cache(dir_, vo::fontcache::CopyFaces::Later);
  EXPECT_TRUE(load.files.empty());
  ASSERT_TRUE(load.warning);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "cache: the one-pass reader declined at byte " + std::to_string(at) + " of " +
                           std::to_string(text.size()) + ", expecting ':'; the general load reads the text",
                       "cache: warning: " + *load.warning}));
}

TEST_F(CacheDir, StampOfRegularFilesOnly) {
  std::ofstream(dir_ / "f.ttf") << "12345";
  auto s = vo::fontcache::read_stamp(dir_ / "f.ttf");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->size, 5u);
  EXPECT_GT(s->modified_secs, 1'600'000'000u);
  fs::create_symlink(dir_ / "f.ttf", dir_ / "link.ttf");
  EXPECT_EQ(vo::fontcache::read_stamp(dir_ / "link.ttf").error().message, "Not an ordinary font file");
  EXPECT_EQ(vo::fontcache::read_stamp(dir_).error().message, "Not an ordinary font file");
  EXPECT_EQ(vo::fontcache::read_stamp(dir_ / "none").error().kind, vo::base::IoError::Kind::NotFound);

  // Read in one pass with the folder kept open, every path gives what it gives alone: through a
  // linked folder, from a folder that is missing or is a file, and after such a failure.
  fs::create_directory(dir_ / "sub");
  std::ofstream(dir_ / "sub" / "g.otf") << "1234567";
  fs::create_directory_symlink(dir_ / "sub", dir_ / "linked");
  const fs::path paths[] = {dir_ / "f.ttf",          dir_ / "link.ttf",       dir_ / "none",
                            dir_ / "linked" / "g.otf", dir_ / "linked" / "none", dir_ / "gone" / "x.ttf",
                            dir_ / "f.ttf" / "x.ttf",  dir_ / "sub" / "g.otf",   dir_,
                            "/",                       "/" + dir_.filename().native()};
  vo::fontcache::StampReader reader;
  for (const auto& p : paths) {
    const auto alone = vo::fontcache::read_stamp(p);
    const auto in_pass = reader.read(p);
    ASSERT_EQ(in_pass.has_value(), alone.has_value()) << p;
    if (alone) {
      EXPECT_EQ(*in_pass, *alone) << p;
    } else {
      EXPECT_EQ(in_pass.error().kind, alone.error().kind) << p;
      EXPECT_EQ(in_pass.error().message, alone.error().message) << p;
    }
  }
}

namespace {

// The same cache through the general reader: an unknown leading key is ignored there, while
// the one-pass reader takes only the layout the writer produces.
std::string general_route(const std::string& text) { return "{\"x\":0," + text.substr(1); }

void expect_same_load(const vo::fontcache::CacheLoad& a, const vo::fontcache::CacheLoad& b, const std::string& what) {
  EXPECT_TRUE(a.files == b.files) << what;
  for (const auto& [path, entry] : a.files) {
    if (auto it = b.files.find(path); it != b.files.end()) {
      EXPECT_EQ(entry.nodes, it->second.nodes) << what;
    }
  }
  ASSERT_EQ(a.warning.has_value(), b.warning.has_value()) << what << ": " << a.warning.value_or("")
                                                           << " / " << b.warning.value_or("");
  // The JSON reader's own messages name text positions, which the added key shifts.
  if (a.warning && !a.warning->starts_with("The font cache is invalid")) {
    EXPECT_EQ(*a.warning, *b.warning) << what;
  }
}

}  // namespace

TEST(CacheLoad, OnePassReaderAgreesWithGeneralReader) {
  CacheFiles files = sample_files();
  // Names that the writer escapes or keeps as raw UTF-8, beyond the Basic Multilingual Plane too.
  auto& names = files.at("/fonts/a.ttf").faces[0].names;
  names.family = "Caf\xC3\xA9 \"Q\"\\ \x01\t \xF0\x9F\x98\x80";
  names.localized.push_back({"ar", 4, "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A"});
  files.at("/fonts/a.ttf").faces[0].axes = {{"wght", 100.5f, 400, 900, std::nullopt}};
  vo::fontindex::PreviewMetrics preview;
  preview.hhea_ascender = 800;
  preview.win_descent = 210;
  files.at("/fonts/a.ttf").faces[0].preview_metrics = preview;
  // Named stylistic sets on one face, none on the others: the member the writer may leave out.
  files.at("/fonts/a.ttf").faces[0].features = {{"ss01"}, {}, {{"ss01", 256}}};
  // The same file under another path, read first (a quote sorts before letters): a.ttf is then
  // read as its copy, and every change below to either of them must undo that.
  CachedFile copy = files.at("/fonts/a.ttf");
  const fs::path copy_path = "/fonts/\"a\" \xC3\xA9.ttf";
  for (auto& face : copy.faces) face.path = copy_path;
  copy.stamp.modified_secs += 60;
  files.emplace(copy_path, std::move(copy));
  for (auto& [path, entry] : files) entry.encoded_size = vo::fontcache::entry_encoded_size(entry).value();
  const std::string text = vo::fontcache::encode_cache(files).value();

  // The writer's own layout, compact or indented, is read in one pass to the same files.
  const std::string pretty = Json::parse(text).dump(2);
  std::string escaped = text;  // every "é" and the emoji spelled as escapes
  for (std::size_t at = escaped.find("\xC3\xA9"); at != std::string::npos; at = escaped.find("\xC3\xA9", at))
    escaped.replace(at, 2, "\\u00E9");
  escaped.replace(escaped.find("\xF0\x9F\x98\x80"), 4, "\\ud83d\\ude00");
  for (const std::string& t : std::vector<std::string>{text, pretty, escaped}) {
    ASSERT_TRUE(vo::fontcache::read_written_cache(t, vo::fontcache::cache_policy())) << t;
    for (const unsigned threads : {2u, 3u, 8u})
      EXPECT_EQ(vo::fontcache::read_written_cache(t, vo::fontcache::cache_policy(), threads),
                vo::fontcache::read_written_cache(t, vo::fontcache::cache_policy(), 1))
          << threads;
    const auto loaded = vo::fontcache::load_cache_text(t);
    EXPECT_EQ(loaded.warning, std::nullopt);
    EXPECT_EQ(loaded.files, files);
    expect_same_load(loaded, vo::fontcache::load_cache_text(general_route(t)), "layout");
  }

  // Every single-byte change or insertion decides the same way on both routes: same files, same
  // warning. (An inserted digit pushes numbers past their ranges.)
  // Read in parts (three files, so two splits when the layout allows), the outcome is that of
  // one pass: a split can only be right or make the read decline. Checked near the entries'
  // seams, where a change can mislead the split, and at every 16th byte elsewhere.
  std::vector<std::size_t> seams;
  for (std::size_t at = text.find("},\""); at != std::string::npos; at = text.find("},\"", at + 1)) seams.push_back(at);
  bool near_seam = false;
  auto same_both_ways = [&near_seam](const std::string& changed, const std::string& what) {
    const auto loaded = vo::fontcache::load_cache_text(changed);
    expect_same_load(loaded, vo::fontcache::load_cache_text(general_route(changed)), what);
    if (near_seam) {
      EXPECT_EQ(vo::fontcache::read_written_cache(changed, vo::fontcache::cache_policy(), 3),
                vo::fontcache::read_written_cache(changed, vo::fontcache::cache_policy(), 1))
          << what;
      // Copies left unmade, then made, are what a whole load gives, whatever the change did.
      auto later = vo::fontcache::load_cache_text(changed, vo::fontcache::CopyFaces::Later);
      for (auto& [path, entry] : later.files) vo::fontcache::make_faces(entry);
      expect_same_load(later, loaded, what + " (copies made later)");
    }
  };
  // Spellings of a digest byte that a one-pass read must refuse or read as the general one does.
  const std::size_t digest = text.find("\"sha256\":[") + 10;
  const std::size_t digest_end = text.find_first_of(",]", digest);
  for (const char* spelling : {"012", "0", "00", "1.0", "1e0", "255", "256", "-0", "-1", "18446744073709551615",
                               "18446744073709551616", "1234567890123456789", "99999999999999999999"})
    same_both_ways(text.substr(0, digest) + spelling + text.substr(digest_end), std::string("digest byte ") + spelling);
  for (std::size_t i = 1; i < text.size() && !HasFailure(); ++i) {
    near_seam = i % 16 == 0 || std::any_of(seams.begin(), seams.end(), [i](std::size_t at) {
                  return i + 48 >= at && i <= at + 48;
                });
    for (const char c : {'1', '-', '"', 'e', '\x80'}) {
      if (text[i] == c) continue;
      std::string changed = text;
      changed[i] = c;
      same_both_ways(changed, "byte " + std::to_string(i) + " -> " + std::string(1, c));
    }
    for (const char c : {'9', '\\'})
      same_both_ways(text.substr(0, i) + c + text.substr(i), "insert " + std::string(1, c) + " at " + std::to_string(i));
  }
}

// The decoded names of a whole file stay within their budget however its entries are read:
// an entry read as a copy of another counts its names again, whole or in parts.
TEST(CacheLoad, NameBudgetCountsCopies) {
  CachedFile one = entry("/fonts/x.ttf", 1);
  FaceRecord& face = one.faces[0];
  face.names.description = std::string(vo::fontcache::kCacheFaceNameBytes - vo::fontcache::decoded_name_bytes(face), 'd');
  ASSERT_EQ(vo::fontcache::decoded_name_bytes(face), vo::fontcache::kCacheFaceNameBytes);
  const std::uint64_t fit = vo::fontcache::kCacheTotalNameBytes / vo::fontcache::kCacheFaceNameBytes;
  for (const std::uint64_t count : {fit, fit + 1}) {
    CacheFiles files;
    for (std::uint64_t i = 0; i < count; ++i) {
      CachedFile copy = one;
      const fs::path path = "/fonts/" + std::to_string(i) + ".ttf";
      copy.faces[0].path = path;
      copy.encoded_size = vo::fontcache::entry_encoded_size(copy).value();
      files.emplace(path, std::move(copy));
    }
    const std::string text = vo::fontcache::encode_cache(files).value();
    for (const unsigned threads : {1u, 3u}) {
      const auto read = vo::fontcache::read_written_cache(text, vo::fontcache::cache_policy(), threads);
      ASSERT_EQ(read.has_value(), count == fit) << count << " files, " << threads << " threads";
      if (!read) continue;
      EXPECT_EQ(read->size(), count);
      for (const auto& [path, file] : *read) EXPECT_EQ(file.faces.at(0).path, path);
    }
  }
}

// A load that leaves copies unmade gives, once they are made, the entries a whole load gives;
// a copy that does not match its own stamp or path is refused either way.
TEST(CacheLoad, CopiesLeftUnmadeAreMadeAsAWholeLoadMakesThem) {
  using vo::fontcache::CopyFaces;
  const std::vector<fs::path> copies = {"/fonts/c.ttc", "/fonts/d/e.ttc"};
  auto with_copies = [&](std::uint64_t size, const fs::path& face_path) {
    CacheFiles files = sample_files();
    // A digest of its own: a file is told from another by its contents.
    for (auto& f : files.at("/fonts/b.ttc").faces) f.id.sha256[0] = 0x01;
    for (const fs::path& path : copies) {
      CachedFile copy = files.at("/fonts/b.ttc");  // read first (path order): the model
      for (auto& f : copy.faces) f.path = face_path.empty() ? path : face_path;
      copy.stamp.modified_secs += 60;
      copy.stamp.size = size;
      copy.encoded_size = vo::fontcache::entry_encoded_size(copy).value();
      files.emplace(path, std::move(copy));
    }
    return files;
  };
  const CacheFiles files = with_copies(1234, {});
  const std::string text = vo::fontcache::encode_cache(files).value();
  const auto whole = vo::fontcache::load_cache_text(text);
  ASSERT_EQ(whole.warning, std::nullopt);
  ASSERT_EQ(whole.files, files);
  auto later = vo::fontcache::load_cache_text(text, CopyFaces::Later);
  ASSERT_EQ(later.warning, std::nullopt);
  ASSERT_EQ(later.files.size(), files.size());
  for (auto& [path, entry] : later.files) {
    SCOPED_TRACE(path);
    const CachedFile& made = whole.files.at(path);
    const bool copy = std::find(copies.begin(), copies.end(), path) != copies.end();
    EXPECT_EQ(entry.unmade.has_value(), copy);
    EXPECT_EQ(entry.face_count(), made.faces.size());
    EXPECT_EQ(entry.name_bytes, made.name_bytes);
    EXPECT_EQ(entry.nodes, made.nodes);
    if (copy) {
      EXPECT_TRUE(entry.faces.empty());
      EXPECT_FALSE(vo::fontcache::encode_entry(entry)) << "an unmade entry is never written as it stands";
    }
    vo::fontcache::make_faces(entry);
    EXPECT_EQ(entry, made);
  }

  const std::string kInconsistent = "The font cache is inconsistent; rebuilding it";
  for (const auto& [size, face_path] : std::vector<std::pair<std::uint64_t, fs::path>>{{999, {}}, {1234, "/fonts/z.ttc"}}) {
    const std::string bad = vo::fontcache::encode_cache(with_copies(size, face_path)).value();
    for (const CopyFaces how : {CopyFaces::Made, CopyFaces::Later})
      EXPECT_EQ(vo::fontcache::load_cache_text(bad, how).warning, kInconsistent) << size << " " << face_path;
  }
}

// The limit counts characters, whatever their length in UTF-8.
TEST(CacheLoad, RestoredListsUpToTheLimit) {
  for (const std::string one : {"a", "\xC3\xA9", "\xD8\xB9", "\xE0\xA4\x95", "\xF0\x9F\x98\x80"}) {
    for (const std::size_t count : {std::size_t{14'999}, std::size_t{15'000}}) {
      CacheFiles files = sample_files();
      std::string chars;
      for (std::size_t i = 0; i < count; ++i) chars += one;
      files.at("/fonts/a.ttf").partial_missing[0][0].second = chars;
      const std::string what = std::to_string(count) + " of " + one;
      const auto loaded = vo::fontcache::load_cache_text(vo::fontcache::encode_cache(files).value());
      if (count == 15'000) {
        EXPECT_EQ(loaded.warning, "The font cache is inconsistent; rebuilding it") << what;
        continue;
      }
      ASSERT_EQ(loaded.warning, std::nullopt) << what;
      EXPECT_EQ(loaded.files.at("/fonts/a.ttf").faces[0].languages[1].missing.size(), count) << what;
    }
  }
}

// Ill-formed UTF-8 inside a string: surrogates, overlong forms, code points past U+10FFFF.
// The one-pass reader leaves such text alone and the general route names the problem.
TEST(CacheLoad, IllFormedUtf8OnBothRoutes) {
  const std::string text = vo::fontcache::encode_cache(sample_files()).value();
  const std::string kInvalid = "The font cache is invalid; rebuilding it: ";
  for (const std::string bad : {"\xED\xA0\x80", "\xC0\xAF", "\xE0\x80\x80", "\xF4\x90\x80\x80"}) {
    for (const std::string inside : {"Cache Test", "/fonts/a.ttf\":"}) {
      std::string changed = text;
      changed.insert(changed.find(inside) + 5, bad);
      const std::string what = "in \"" + inside + "\"";
      EXPECT_FALSE(vo::fontcache::read_written_cache(changed, vo::fontcache::cache_policy())) << what;
      for (const std::string& t : {changed, general_route(changed)}) {
        const auto loaded = vo::fontcache::load_cache_text(t);
        ASSERT_TRUE(loaded.warning) << what;
        EXPECT_TRUE(loaded.warning->starts_with(kInvalid)) << what << ": " << *loaded.warning;
        EXPECT_TRUE(loaded.files.empty()) << what;
      }
    }
  }
}

// The decoded-name budget of one face: exactly 1 MiB of referenced names loads on both routes,
// one byte more is refused on both.
TEST(CacheLoad, FaceNameBudgetBoundary) {
  // Bytes the referenced names of a face add up to, counted as the load counts them.
  auto referenced = [](const Json& names) {
    const Json& strings = names["strings"];
    std::uint64_t sum = 0;
    for (const Json& f : names["fields"])
      if (f.is_number_unsigned()) sum += strings[f.get<std::size_t>()].get_ref<const std::string&>().size();
    for (const Json& row : names["localized"])
      sum += strings[row[0].get<std::size_t>()].get_ref<const std::string&>().size() +
             strings[row[2].get<std::size_t>()].get_ref<const std::string&>().size();
    return sum;
  };
  CacheFiles files = sample_files();
  const std::uint64_t base =
      referenced(Json::parse(vo::fontcache::encode_cache(files).value())["files"]["/fonts/a.ttf"]["faces"][0]["names"]);
  for (const std::uint64_t over : {0, 1}) {
    files.at("/fonts/a.ttf").faces[0].names.description =
        std::string(vo::fontcache::kCacheFaceNameBytes - base + over, 'd');
    for (auto& [path, entry] : files) entry.encoded_size = vo::fontcache::entry_encoded_size(entry).value();
    const std::string text = vo::fontcache::encode_cache(files).value();
    ASSERT_EQ(referenced(Json::parse(text)["files"]["/fonts/a.ttf"]["faces"][0]["names"]),
              vo::fontcache::kCacheFaceNameBytes + over);
    // The writer counts the same bytes, so the scan can keep a new cache within the budget.
    EXPECT_EQ(vo::fontcache::decoded_name_bytes(files.at("/fonts/a.ttf").faces[0]),
              vo::fontcache::kCacheFaceNameBytes + over);
    EXPECT_EQ(vo::fontcache::read_written_cache(text, vo::fontcache::cache_policy()).has_value(), over == 0)
        << "one pass, " << over;
    for (const std::string& t : {text, general_route(text)}) {
      const auto loaded = vo::fontcache::load_cache_text(t);
      if (over == 0) {
        EXPECT_EQ(loaded.warning, std::nullopt);
        EXPECT_EQ(loaded.files, files);
      } else {
        EXPECT_EQ(loaded.warning, "The font cache exceeds its decoded-name limit; rebuilding it");
        EXPECT_TRUE(loaded.files.empty());
      }
    }
  }
}

// A cache file written by an earlier build (before the cache had a library of its own) loads
// as it is and is written back byte for byte.
TEST(CacheLoad, FileFromAnEarlierBuild) {
  std::ifstream in(fs::path(VO_SOURCE_DIR) / "tests/fontcache/data/cache-from-an-earlier-build.json",
                   std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(text.empty());
  for (const std::string& t : {text, general_route(text)}) {
    const auto loaded = vo::fontcache::load_cache_text(t);
    ASSERT_EQ(loaded.warning, std::nullopt);
    ASSERT_EQ(loaded.files.size(), 4u);
    std::size_t faces = 0;
    for (const auto& [path, entry] : loaded.files) faces += entry.faces.size();
    EXPECT_EQ(faces, 4u);
    // Noto Sans Lisu misses 33 Ukrainian letters: the full list comes back from partial_missing.
    const auto& lisu = loaded.files.begin()->second.faces.at(0);
    EXPECT_EQ(lisu.names.family, "Noto Sans Lisu");
    // Written when the catalogue had 31 languages, a row for each, None included: it loads
    // under the larger catalogue as it was.
    EXPECT_EQ(lisu.languages.size(), vo::langs::kCoreLanguageCount);
    const auto uk = std::find_if(lisu.languages.begin(), lisu.languages.end(),
                                 [](const auto& l) { return l.code == "uk"; });
    ASSERT_NE(uk, lisu.languages.end());
    EXPECT_EQ(uk->missing.size(), 33u);
    EXPECT_EQ(vo::fontcache::encode_cache(loaded.files).value(), text);
  }
}
