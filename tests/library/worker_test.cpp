/*
 * Integration tests for the background font scan. start_scan runs the worker on its own thread and
 * sends ScanEvents over a channel; the helpers read the channel until it ends and count one
 * repaint callback per event. Real installed fonts are copied into a temporary fonts folder. The
 * tests check the order of events, which faces come from the font-index.json cache and which are
 * parsed again, when and how the cache is rewritten, and the walk's limits. They also cover a
 * missing or unusable data folder, a bad cache, a receiver that goes away, how roots are
 * normalised, and that the number of parse threads changes nothing.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "vo/base/utf8.h"
#include "vo/fontindex/parser.h"
#include "library/worker.h"
#include "vo/langs/detect.h"

namespace fs = std::filesystem;
using vofont::Faces;
using vofont::Progress;
using vofont::ScanEvent;
using vofont::SkippedFiles;

namespace {

// Real font files on the system. Each Worker test is skipped when any of them is missing.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const fs::path kLycian = "/usr/share/fonts/truetype/noto/NotoSansLycian-Regular.ttf";
const fs::path kHatran = "/usr/share/fonts/truetype/noto/NotoSansHatran-Regular.ttf";

class Worker : public testing::Test {
 protected:
  // The root joins the process id and the test name so concurrent runs do not share folders. It is
  // removed first to clear anything a crashed run left.
  void SetUp() override {
    for (const auto& f : {kDejaVu, kLycian, kHatran})
      if (!fs::exists(f)) GTEST_SKIP() << f << " is not installed";
    root_ = fs::temp_directory_path() /
            ("worker-" + std::to_string(getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fonts_ = root_ / "fonts";
    data_ = root_ / "data";
    fs::create_directories(fonts_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Scans only the test's fonts folder. extra becomes font_dirs, a colon-separated list, as
  // WithoutDataFolder uses it.
  vofont::ScanConfig config(std::optional<std::string> extra = std::nullopt) const {
    vofont::ScanConfig c;
    c.default_roots = {fonts_};
    c.font_dirs = std::move(extra);
    return c;
  }
  // recv returns events until it gives an empty value when the run is over, so the returned list
  // is the whole run. repaints_ counts the callback's calls.
  std::vector<ScanEvent> scan(const vofont::DataDir& dir, const vofont::ScanConfig& c) {
    auto rx = vofont::start_scan([this] { ++repaints_; }, dir, c);
    std::vector<ScanEvent> out;
    while (auto e = rx.recv()) out.push_back(std::move(*e));
    return out;
  }
  std::vector<ScanEvent> scan() { return scan(data_, config()); }

  static std::vector<std::string> names(const std::vector<ScanEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.emplace_back(vofont::event_name(e));
    return out;
  }
  static std::vector<std::string> families(const Faces& f) {
    std::vector<std::string> out;
    for (const auto& face : f.faces) out.push_back(face.names.family.value_or("?"));
    return out;
  }
  // The run's overall shape: the profile, cached faces (when any), the start progress, the
  // walk's progress (each early Faces directly before a Progress), the end progress, the
  // skipped files and the final faces. After cached faces no early Faces may follow: it would
  // shrink the library until the final list. A missing event fails with the list it saw.
  static void expect_order(const std::vector<ScanEvent>& ev, bool cached_faces, std::uint64_t total,
                           std::uint64_t rejected) {
    // seen holds every event name in order and is attached to each failure message.
    const auto n = names(ev);
    std::string seen;
    for (const auto& name : n) seen += name + " ";
    // Past the end, at() gives "(none)", so a run that is too short fails with a message instead
    // of reading out of range.
    auto at = [&](std::size_t i) { return i < n.size() ? n[i] : std::string("(none)"); };
    std::size_t i = 0;
    EXPECT_EQ(at(i++), "ProfileReady") << seen;
    EXPECT_EQ(at(i++), "SkippedFiles") << seen;
    if (cached_faces) {
      EXPECT_EQ(at(i++), "Faces") << seen;
    }
    ASSERT_EQ(at(i), "Progress") << seen;
    // The first Progress carries only the number of rejected roots; nothing has been walked yet.
    EXPECT_EQ(std::get<Progress>(ev[i++]), (Progress{0, 0, rejected}));
    int early_faces = 0;
    // The loop stops three events before the end, leaving the final Progress, SkippedFiles and
    // Faces for the checks below.
    for (; i + 3 < n.size(); ++i) {
      if (n[i] == "Faces") {
        ++early_faces;
        EXPECT_EQ(n[i + 1], "Progress") << seen;
      } else {
        EXPECT_EQ(n[i], "Progress") << seen;
      }
    }
    // A cold scan may show one early list. After cached faces none may come, since a partial list
    // would shrink the library shown.
    EXPECT_LE(early_faces, cached_faces ? 0 : 1) << seen;
    ASSERT_EQ(i + 3, n.size()) << "the run ends with Progress, SkippedFiles, Faces: " << seen;
    ASSERT_EQ(n[i], "Progress") << seen;
    const auto& end = std::get<Progress>(ev[i]);
    // The final progress counts every font file walked, so done and total are equal.
    EXPECT_EQ(end.done, total);
    EXPECT_EQ(end.total, total);
    EXPECT_EQ(n[i + 1], "SkippedFiles") << seen;
    EXPECT_EQ(n[i + 2], "Faces") << seen;
  }

  fs::path root_, fonts_, data_;
  int repaints_ = 0;
};

}  // namespace

TEST_F(Worker, ChangedFilesReparsedUnchangedFromCache) {
  fs::copy_file(kLycian, fonts_ / "a-lycian.ttf");
  fs::copy_file(kHatran, fonts_ / "b-hatran.ttf");
  // A broken file with a font extension counts in the total of 3 and is skipped as InvalidFont.
  // notes.txt is not a font file and is not counted.
  std::ofstream(fonts_ / "c-broken.ttf") << "not a font at all";
  std::ofstream(fonts_ / "notes.txt") << "ignored";

  const auto first = scan();
  expect_order(first, false, 3, 0);
  EXPECT_EQ(repaints_, static_cast<int>(first.size())) << "one repaint per event";
  const auto& ready = std::get<vofont::ProfileReady>(first[0]);
  EXPECT_EQ(ready.data_dir, data_.string());
  EXPECT_EQ(ready.warning, std::nullopt);
  EXPECT_TRUE(fs::exists(data_ / "profile.json"));
  const auto& final1 = std::get<Faces>(first.back());
  ASSERT_EQ(final1.faces.size(), 2u);
  EXPECT_EQ(final1.faces[0].path, fonts_ / "a-lycian.ttf");
  EXPECT_EQ(final1.skipped, 1u);
  EXPECT_EQ(final1.warning, std::nullopt);
  const auto& skipped = std::get<SkippedFiles>(first[first.size() - 2]);
  ASSERT_EQ(skipped.files.size(), 1u);
  EXPECT_EQ(skipped.files[0].path, fonts_ / "c-broken.ttf");
  EXPECT_EQ(vofont::to_string(skipped.files[0].reason), "InvalidFont");
  // 17 is the length of the text written into c-broken.ttf.
  EXPECT_EQ(skipped.files[0].bytes, 17u);

  // Mark both cached records so a face taken from the cache can be told from a parsed one.
  const fs::path cache_file = data_ / "font-index.json";
  // Adds the string FROM CACHE to each cached face's string table and points field 0 at it. The
  // family checks below rely on field 0 being the family name.
  nlohmann::ordered_json doc;
  std::ifstream(cache_file) >> doc;
  for (auto& [path, entry] : doc["files"].items()) {
    if (!entry["faces"].empty()) {
      auto& names = entry["faces"][0]["names"];
      names["strings"].push_back("FROM CACHE");
      names["fields"][0] = names["strings"].size() - 1;
    }
  }
  std::ofstream(cache_file) << doc.dump();
  // Change one file's modification time only.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (fonts_ / "b-hatran.ttf").c_str(), times, 0), 0);

  const auto second = scan();
  expect_order(second, true, 3, 0);
  // Index 2 follows ProfileReady and SkippedFiles: it is the list sent from the cache.
  const auto& cached = std::get<Faces>(second[2]);
  EXPECT_EQ(families(cached), std::vector<std::string>{"FROM CACHE"}) << "only the unchanged file";
  const auto& final2 = std::get<Faces>(second.back());
  ASSERT_EQ(final2.faces.size(), 2u);
  EXPECT_EQ(final2.faces[0].names.family, "FROM CACHE");
  EXPECT_NE(final2.faces[1].names.family, "FROM CACHE") << "the touched file was parsed again";
  // The parsed face keeps the id it had on the first scan, because its bytes did not change.
  EXPECT_EQ(final2.faces[1].id, final1.faces[1].id);
  EXPECT_EQ(std::get<SkippedFiles>(second[1]).files, skipped.files) << "cached skipped files at once";
  // same_as checks whether the two events share the same list, not whether the contents are equal.
  EXPECT_FALSE(final2.faces.same_as(cached.faces)) << "a file changed: a list of its own";

  // Nothing changed since: the cache file is not written again.
  struct stat before{};
  ASSERT_EQ(::stat(cache_file.c_str(), &before), 0);
  const auto third = scan();
  expect_order(third, true, 3, 0);
  struct stat after{};
  ASSERT_EQ(::stat(cache_file.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(families(std::get<Faces>(third.back())), families(final2));
  EXPECT_TRUE(std::get<Faces>(third.back()).faces.same_as(std::get<Faces>(third[2]).faces))
      << "nothing changed: the cached list is the final one";
}

TEST_F(Worker, TheCacheWrittenAfterAnUnchangedListKeepsWholeRecords) {
  // A removed file: the faces left are those sent from the cache, and the cache is written
  // again without it, from records that were lent to the event.
  fs::copy_file(kLycian, fonts_ / "a.ttf");
  fs::copy_file(kHatran, fonts_ / "b.ttf");
  fs::copy_file(kDejaVu, fonts_ / "c.ttf");
  const auto first = scan();
  // The records are copied out because the events that hold them go out of scope.
  const std::vector<vo::fontindex::FaceRecord> all(std::get<Faces>(first.back()).faces.begin(),
                                                   std::get<Faces>(first.back()).faces.end());
  ASSERT_EQ(all.size(), 3u);
  fs::remove(fonts_ / "b.ttf");

  const auto second = scan();
  expect_order(second, true, 2, 0);
  const auto& final2 = std::get<Faces>(second.back());
  EXPECT_TRUE(final2.faces.same_as(std::get<Faces>(second[2]).faces));
  // Removing b.ttf leaves the first and third records, in their original order.
  const std::vector<vo::fontindex::FaceRecord> kept{all[0], all[2]};
  EXPECT_TRUE(std::equal(final2.faces.begin(), final2.faces.end(), kept.begin(), kept.end()));

  const auto loaded = vo::fontcache::load_cache(data_);
  EXPECT_EQ(loaded.warning, std::nullopt);
  ASSERT_EQ(loaded.files.size(), 2u) << "written again without the removed file";
  std::vector<vo::fontindex::FaceRecord> cached;
  for (const auto& [path, entry] : loaded.files) cached.insert(cached.end(), entry.faces.begin(), entry.faces.end());
  EXPECT_EQ(cached, kept) << "every record whole";
}

TEST_F(Worker, CopiesOfAFileStayWholeWhateverChanges) {
  // The same bytes under three paths: the library shows the first; the cache keeps every copy
  // whole when it is written again, and the next copy takes the first one's place when it goes.
  for (const char* name : {"a.ttf", "c.ttf", "d.ttf"}) fs::copy_file(kLycian, fonts_ / name);
  fs::copy_file(kHatran, fonts_ / "b.ttf");
  const auto first = scan();
  const auto& final1 = std::get<Faces>(first.back());
  // The three copies have the same bytes, so the library shows only a.ttf's face and the Hatran
  // face, but the cache keeps all four files.
  ASSERT_EQ(final1.faces.size(), 2u);
  EXPECT_EQ(final1.faces[0].path, fonts_ / "a.ttf");
  const vo::fontindex::FaceRecord lycian = final1.faces[0];
  const auto cache1 = vo::fontcache::load_cache(data_);
  ASSERT_EQ(cache1.files.size(), 4u);
  // The expected cache entry for a copy is the shown record with only its path changed.
  auto lycian_at = [&](const char* name) {
    vo::fontindex::FaceRecord r = lycian;
    r.path = fonts_ / name;
    return std::vector<vo::fontindex::FaceRecord>{r};
  };
  for (const char* name : {"a.ttf", "c.ttf", "d.ttf"}) EXPECT_EQ(cache1.files.at(fonts_ / name).faces, lycian_at(name));

  const auto warm = scan();
  expect_order(warm, true, 4, 0);
  const auto& final2 = std::get<Faces>(warm.back());
  EXPECT_TRUE(final2.faces.same_as(std::get<Faces>(warm[2]).faces));
  EXPECT_TRUE(std::equal(final2.faces.begin(), final2.faces.end(), final1.faces.begin(), final1.faces.end()));

  // A new file: the cache is written again, every copy in it whole.
  fs::copy_file(kDejaVu, fonts_ / "e.ttf");
  const auto added = scan();
  expect_order(added, true, 5, 0);
  EXPECT_EQ(std::get<Faces>(added.back()).warning, std::nullopt);
  EXPECT_EQ(std::get<Faces>(added.back()).faces.size(), 3u);
  const auto cache2 = vo::fontcache::load_cache(data_);
  EXPECT_EQ(cache2.warning, std::nullopt);
  ASSERT_EQ(cache2.files.size(), 5u);
  for (const char* name : {"a.ttf", "b.ttf", "c.ttf", "d.ttf"})
    EXPECT_EQ(cache2.files.at(fonts_ / name), cache1.files.at(fonts_ / name)) << name;

  // The first path goes: the next copy shows at once, and the cache keeps the others whole.
  fs::remove(fonts_ / "a.ttf");
  const auto removed = scan();
  expect_order(removed, true, 4, 0);
  // After a.ttf goes, c.ttf's copy fills position 1 both in the cached list and in the final list.
  for (const auto* faces : {&std::get<Faces>(removed[2]), &std::get<Faces>(removed.back())}) {
    ASSERT_EQ(faces->faces.size(), 3u);
    EXPECT_EQ(faces->faces[1], lycian_at("c.ttf")[0]);
    EXPECT_EQ(faces->warning, std::nullopt);
  }
  const auto cache3 = vo::fontcache::load_cache(data_);
  ASSERT_EQ(cache3.files.size(), 4u);
  for (const char* name : {"c.ttf", "d.ttf"}) EXPECT_EQ(cache3.files.at(fonts_ / name), cache1.files.at(fonts_ / name)) << name;
}

TEST_F(Worker, CachedFacesAreNeverFollowedByAShorterList) {
  // Sixteen cached faces, then one changed file: its parse reaches the early-progress point
  // (more than 15 faces in the new cache), where a cold scan shows its first faces.
  // Copies padded at the end: the same face in bytes of its own, so every FaceId differs.
  for (int i = 0; i < 17; ++i) {
    const fs::path copy = fonts_ / ("f" + std::to_string(100 + i) + ".ttf");
    fs::copy_file(kLycian, copy);
    // i+1 trailing zero bytes give each copy different bytes, so each gets its own FaceId and none
    // is dropped as a duplicate.
    std::ofstream(copy, std::ios::binary | std::ios::app) << std::string(static_cast<std::size_t>(i + 1), '\0');
  }
  const auto cold = scan();
  expect_order(cold, false, 17, 0);
  // The two Faces events are one early list and one final list.
  EXPECT_EQ(std::count_if(cold.begin(), cold.end(), [](const ScanEvent& e) { return std::holds_alternative<Faces>(e); }),
            2) << "a cold scan shows its first faces early";

  struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
  // Touching f116.ttf, the seventeenth file, leaves 16 faces cached and one to parse again.
  ASSERT_EQ(::utimensat(AT_FDCWD, (fonts_ / "f116.ttf").c_str(), times, 0), 0);
  const auto warm = scan();
  expect_order(warm, true, 17, 0);
  std::vector<std::size_t> sizes;
  for (const auto& e : warm)
    if (const auto* f = std::get_if<Faces>(&e)) sizes.push_back(f->faces.size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{16, 17})) << "the cached list, then the final one";
}

TEST_F(Worker, EntriesOfASmallerCatalogueAreIndexedAgain) {
  const fs::path naskh = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
  if (!fs::exists(naskh)) GTEST_SKIP() << naskh << " is not installed";
  fs::copy_file(naskh, fonts_ / "naskh.ttf");
  auto writes = [](const vo::fontindex::FaceRecord& f, std::string_view code) {
    return std::any_of(f.languages.begin(), f.languages.end(), [&](const auto& l) { return l.code == code; });
  };
  const auto first = scan();
  ASSERT_EQ(std::get<Faces>(first.back()).faces.size(), 1u);
  ASSERT_TRUE(writes(std::get<Faces>(first.back()).faces[0], "ps"));

  // As a build that knew fewer languages wrote it: a row for each, None included.
  nlohmann::json doc;
  std::ifstream(data_ / "font-index.json") >> doc;
  auto& face = doc["files"][(fonts_ / "naskh.ttf").string()]["faces"][0];
  // Three language rows stand in for a smaller catalogue. Because the row count differs from the
  // current catalogue, the entry is indexed again.
  face["languages"] = nlohmann::json::array({{"ar", "Full"}, {"en", "None"}, {"fa", "Full"}});
  std::ofstream(data_ / "font-index.json") << doc.dump();

  const auto second = scan();
  // The old entry is shown first, as it was, and the file is indexed again.
  const auto& shown = std::get<Faces>(second[2]).faces;
  ASSERT_EQ(shown.size(), 1u);
  // The cached list shows the old rows unchanged. Only the final list has the languages found by
  // indexing again.
  EXPECT_FALSE(writes(shown[0], "ps"));
  EXPECT_TRUE(writes(std::get<Faces>(second.back()).faces[0], "ps"));
  const auto third = scan();
  expect_order(third, true, 1, 0);
  EXPECT_TRUE(writes(std::get<Faces>(third.back()).faces[0], "ps")) << "written back to the cache";
}

TEST_F(Worker, CappedMissingListsAreCompleted) {
  // Noto Sans Lisu lacks 33 Ukrainian letters: one more than a record's capped list holds.
  const fs::path lisu = "/usr/share/fonts/truetype/noto/NotoSansLisu-Regular.ttf";
  if (!fs::exists(lisu)) GTEST_SKIP() << lisu << " is not installed";
  fs::copy_file(lisu, fonts_ / "lisu.ttf");
  auto uk_missing = [](const vo::fontindex::FaceRecord& f) -> std::size_t {
    for (const auto& l : f.languages)
      if (l.code == "uk") return l.grade == vo::fontindex::Grade::Partial ? l.missing.size() : 0;
    return 0;
  };
  const auto first = scan();
  ASSERT_EQ(std::get<Faces>(first.back()).faces.size(), 1u);
  EXPECT_EQ(uk_missing(std::get<Faces>(first.back()).faces[0]), 33u);

  nlohmann::json doc;
  std::ifstream(data_ / "font-index.json") >> doc;
  const auto& entry = doc["files"][(fonts_ / "lisu.ttf").string()];
  // One row for the file's single face, holding the cut missing lists of several languages.
  ASSERT_EQ(entry["partial_missing"].size(), 1u);
  // Other Cyrillic languages are cut too; Ukrainian's list is among them.
  std::string uk_list;
  for (const auto& pair : entry["partial_missing"][0])
    if (pair[0] == "uk") uk_list = pair[1].get<std::string>();
  // count_chars counts characters, not bytes. The stored list holds all 33 even though the
  // record's own list is capped one short of that.
  EXPECT_EQ(vo::base::count_chars(uk_list), 33u);

  const auto second = scan();
  expect_order(second, true, 1, 0);
  EXPECT_EQ(uk_missing(std::get<Faces>(second[2]).faces[0]), 33u) << "restored from the cache";
}

TEST_F(Worker, EntriesPastTheNodeBudgetStayInTheLibrary) {
  fs::copy_file(kLycian, fonts_ / "a.ttf");
  fs::copy_file(kHatran, fonts_ / "b.ttf");
  std::ofstream(fonts_ / "c.ttf") << "broken";
  auto c = config();
  // Room for the frame and the first file only.
  vofont::CachedFile probe;
  probe.faces = vo::fontindex::parse_font_file(fonts_ / "a.ttf").value();
  probe.partial_missing.resize(probe.faces.size());
  ASSERT_TRUE(vo::fontcache::measure_entry(probe));
  // The budget holds the cache frame, a.ttf's measured nodes and one file's overhead. b.ttf
  // therefore stays out of the cache but is still in the library.
  c.cache_node_budget = vo::fontcache::kCacheFrameNodes + probe.nodes + vo::fontcache::kCacheNodesPerFile;

  ino_t first_inode = 0;
  for (int run = 0; run < 2; ++run) {
    const auto ev = scan(data_, c);
    const auto& final = std::get<Faces>(ev.back());
    ASSERT_EQ(final.faces.size(), 2u) << "run " << run;
    EXPECT_EQ(final.faces[1].path, fonts_ / "b.ttf");
    // Leaving an entry out of the cache because of the budget is not reported as a skip.
    EXPECT_EQ(final.warning, std::nullopt) << "nothing was skipped";
    EXPECT_EQ(final.skipped, 1u);
    const auto& skipped = std::get<SkippedFiles>(ev[ev.size() - 2]).files;
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].path, fonts_ / "c.ttf");
    nlohmann::json doc;
    std::ifstream(data_ / "font-index.json") >> doc;
    EXPECT_EQ(doc["files"].size(), 1u);
    EXPECT_TRUE(doc["files"].contains((fonts_ / "a.ttf").string()));
    const auto& loaded = vo::fontcache::load_cache(data_);
    EXPECT_EQ(loaded.warning, std::nullopt) << "what was written loads";
    struct stat sb{};
    ASSERT_EQ(::stat((data_ / "font-index.json").c_str(), &sb), 0);
    // On the second run b.ttf is parsed again because it is not cached. The unchanged inode shows
    // the cache was not rewritten for it.
    if (run == 0) first_inode = sb.st_ino;
    else EXPECT_EQ(sb.st_ino, first_inode) << "parsing the uncached files again changes nothing";
  }
}

TEST_F(Worker, SkipsLinksTooLargeAndDuplicates) {
  fs::copy_file(kLycian, fonts_ / "lycian.ttf");
  fs::create_directories(fonts_ / "sub");
  fs::copy_file(kLycian, fonts_ / "sub" / "same-bytes.TTF");  // same FaceId: first path wins
  fs::create_symlink(kHatran, fonts_ / "linked.ttf");
  // The link points back at the test root. Following it would walk the fonts folder again.
  fs::create_symlink(root_, fonts_ / "loop");  // a link back up is never followed
  {
    std::ofstream(fonts_ / "huge.ttf");
  }
  // resize_file makes a sparse 40 MiB file, over the 32 MiB (33,554,432-byte) limit, without
  // writing 40 MiB. The total of 3 counts lycian.ttf, same-bytes.TTF and huge.ttf; the linked file
  // is not counted.
  fs::resize_file(fonts_ / "huge.ttf", 40u << 20);  // sparse 40 MiB

  const auto ev = scan();
  expect_order(ev, false, 3, 0);
  const auto& faces = std::get<Faces>(ev.back());
  ASSERT_EQ(faces.faces.size(), 1u);
  EXPECT_EQ(faces.faces[0].path, fonts_ / "lycian.ttf");
  const auto& skipped = std::get<SkippedFiles>(ev[ev.size() - 2]).files;
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].path, fonts_ / "huge.ttf");
  EXPECT_EQ(skipped[0].bytes, 40u << 20);
  EXPECT_EQ(vofont::to_string(skipped[0].reason), "TooLarge { limit_bytes: 33554432 }");

  // Warm, the cached faces choose the same path.
  const auto warm = scan();
  // The first Faces event in the warm run is the list sent from the cache.
  const auto cached = std::find_if(warm.begin(), warm.end(), [](const auto& e) { return std::holds_alternative<Faces>(e); });
  ASSERT_NE(cached, warm.end());
  ASSERT_EQ(std::get<Faces>(*cached).faces.size(), 1u);
  EXPECT_EQ(std::get<Faces>(*cached).faces[0].path, fonts_ / "lycian.ttf");
}

TEST_F(Worker, WalkLimitsWarnAndKeepWhatFits) {
  // A font 33 folders below the root lies beyond the depth limit.
  fs::path deep = fonts_;
  // shallow.ttf is one folder down and is found; deep.ttf is 33 folders down and is not.
  for (int i = 0; i < 33; ++i) deep /= "d";
  fs::create_directories(deep);
  fs::copy_file(kLycian, deep / "deep.ttf");
  fs::copy_file(kLycian, fonts_ / "d" / "shallow.ttf");
  const auto ev = scan();
  const auto& final = std::get<Faces>(ev.back());
  ASSERT_EQ(final.faces.size(), 1u);
  EXPECT_EQ(final.faces[0].path, fonts_ / "d" / "shallow.ttf");
  EXPECT_EQ(final.warning, vofont::kLimitWarning);
  EXPECT_EQ(final.skipped, 1u) << "the folder not entered";

  // 20,001 font files: the walk stops at 20,000.
  fs::remove_all(fonts_);
  fs::create_directories(fonts_);
  // All 20,001 files are empty, so each of the 20,000 walked is skipped and none becomes a face.
  for (int i = 0; i <= 20'000; ++i) std::ofstream(fonts_ / ("f" + std::to_string(i) + ".otf"));
  const auto many = scan();
  const auto& end = std::get<Faces>(many.back());
  EXPECT_EQ(end.warning, vofont::kLimitWarning);
  EXPECT_EQ(std::get<SkippedFiles>(many[many.size() - 2]).files.size(), 20'000u);
  EXPECT_EQ(end.skipped, 20'000u);
}

TEST_F(Worker, WithoutDataFolder) {
  fs::copy_file(kLycian, fonts_ / "lycian.ttf");
  // An error instead of a data folder. In font_dirs the missing folder is rejected, while the
  // empty part after the colon is not counted, so rejected is 1.
  const auto ev = scan(std::unexpected("VOFONT_DATA_DIR is empty"), config("/no/such/folder:"));
  expect_order(ev, false, 1, 1);
  const auto& ready = std::get<vofont::ProfileReady>(ev[0]);
  EXPECT_EQ(ready.warning, "VOFONT_DATA_DIR is empty");
  EXPECT_EQ(ready.data_dir, std::nullopt);
  // With no folder to read from, the profile is built from detection with English as the fallback,
  // and nothing is written.
  EXPECT_EQ(ready.profile, vo::langs::Profile::from_detected_with_fallback(vo::langs::detect(), "en"));
  EXPECT_FALSE(ready.profile.entries.empty());
  EXPECT_EQ(std::get<Faces>(ev.back()).skipped, 1u) << "the rejected root";
  EXPECT_FALSE(fs::exists(data_));
}

TEST_F(Worker, DataFolderThatCannotBeCreated) {
  fs::copy_file(kLycian, fonts_ / "lycian.ttf");
  std::ofstream(root_ / "plain-file") << "x";
  const fs::path blocked = root_ / "plain-file" / "data";
  const auto ev = scan(blocked, config());
  const auto& ready = std::get<vofont::ProfileReady>(ev[0]);
  EXPECT_EQ(ready.warning,
            "Your saved language profile could not be read and has been preserved: Not a directory");
  EXPECT_FALSE(ready.profile.entries.empty()) << "the detected fallback is used";
  const auto& final = std::get<Faces>(ev.back());
  EXPECT_EQ(final.faces.size(), 1u) << "the scan itself goes on";
  // Both cache failures are reported in one warning, one per line.
  EXPECT_EQ(final.warning,
            "The font cache could not be read; rebuilding it: Not a directory\n"
            "Cannot create the font-cache directory: Not a directory");
}

TEST_F(Worker, BadCacheWarnsAndIsRebuilt) {
  fs::copy_file(kLycian, fonts_ / "lycian.ttf");
  fs::create_directories(data_);
  // The JSON stops partway through, so the cache fails to parse and is built again from the fonts.
  std::ofstream(data_ / "font-index.json") << "{\"schema\": 2, \"files\": [";
  const auto ev = scan();
  const auto& final = std::get<Faces>(ev.back());
  ASSERT_TRUE(final.warning);
  EXPECT_TRUE(final.warning->starts_with("The font cache is invalid; rebuilding it: ")) << *final.warning;
  EXPECT_EQ(final.faces.size(), 1u);
  const auto again = scan();
  EXPECT_EQ(std::get<Faces>(again.back()).warning, std::nullopt) << "the rewritten cache loads";
  expect_order(again, true, 1, 0);
}

TEST_F(Worker, DroppedReceiverStopsTheWorker) {
  // Enough files for far more than 1 + 8 events before the cache would be written, so the
  // worker must be blocked on the full channel when the receiver goes.
  for (int i = 0; i < 400; ++i) fs::copy_file(kLycian, fonts_ / ("f" + std::to_string(i) + ".ttf"));
  auto rx = vofont::start_scan([] {}, data_, config());
  auto first = rx.recv();
  ASSERT_TRUE(first);
  EXPECT_STREQ(vofont::event_name(*first), "ProfileReady");
  // The worker is alive (working or waiting on the full channel) and named.
  const auto worker_threads = [] {
    int n = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
      std::string comm;
      std::getline(std::ifstream(task.path() / "comm"), comm);
      n += comm == "vofont-index";
    }
    return n;
  };
  EXPECT_GT(worker_threads(), 0);
  // Dropping the receiver is the only thing that tells the worker to stop.
  rx.reset();
  // The thread is detached: wait until it has ended. Had it gone on it would have written the
  // cache before ending.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Polls every 5 ms for up to 120 seconds until no worker thread is left.
  while (worker_threads() > 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the worker did not stop";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // No cache file means the worker ended before it reached the write.
  EXPECT_FALSE(fs::exists(data_ / "font-index.json"));

  // Run on this thread against a receiver that is already gone: it returns at once.
  auto [tx, gone] = vo::base::channel<ScanEvent>(vofont::kScanEventCapacity);
  gone.reset();
  vofont::run_scan(std::move(tx), {}, data_, config());
  EXPECT_FALSE(fs::exists(data_ / "font-index.json"));
}

TEST(WorkerRoots, Normalisation) {
  const fs::path t = fs::temp_directory_path() / ("roots-" + std::to_string(getpid()));
  fs::remove_all(t);
  fs::create_directories(t / "a" / "b");
  fs::create_directories(t / "c");
  fs::create_directories(t / "real");
  fs::create_symlink(t / "real", t / "link");
  std::ofstream(t / "file.ttf") << "x";

  // Missing paths, links and files are dropped. a/b is covered by a, c/../c is the same folder as
  // c, and a trailing slash makes no difference. The result is the two folders left, in sorted
  // order.
  EXPECT_EQ(vofont::normalise_roots({t / "c", t / "a" / "b", t / "a", t / "c" / ".." / "c", t / "missing",
                                     t / "link", t / "file.ttf", t / "a/"}),
            (std::vector<fs::path>{t / "a", t / "c"}));
  EXPECT_EQ(vofont::normalise_roots({t / "link" / "."}), std::vector<fs::path>{t / "real"})
      << "only the root itself must not be a link";

  vofont::ScanConfig c;
  c.default_roots = {t / "a" / "b", "/no/such/default"};
  // A colon-separated list. The empty part is ignored, and the a/b default is covered by a from
  // the list.
  c.font_dirs = "/no/such/folder::" + (t / "link").string() + ":" + (t / "a").string() + ":" +
                (t / "file.ttf").string();
  const auto roots = vofont::scan_roots(c);
  EXPECT_EQ(roots.rejected, 3u) << "missing, link and file; a missing default is not counted";
  EXPECT_EQ(roots.folders, std::vector<fs::path>{t / "a"});
  fs::remove_all(t);
}

TEST(WorkerRoots, DefaultsIncludeLinuxFolders) {
  const auto roots = vofont::default_font_roots();
  ASSERT_GE(roots.size(), 4u);
  // The list begins with the two system font folders of macOS and also includes the usual Linux
  // ones.
  EXPECT_EQ(roots[0], "/System/Library/Fonts");
  EXPECT_EQ(roots[1], "/Library/Fonts");
  EXPECT_NE(std::find(roots.begin(), roots.end(), fs::path("/usr/share/fonts")), roots.end());
  EXPECT_NE(std::find(roots.begin(), roots.end(), fs::path("/usr/local/share/fonts")), roots.end());
}

TEST(WorkerText, SkipReasonSpelling) {
  EXPECT_EQ(vofont::to_string(vofont::SkipReason::invalid_font()), "InvalidFont");
  EXPECT_EQ(vofont::to_string(vofont::SkipReason::too_large(7)), "TooLarge { limit_bytes: 7 }");
}

TEST_F(Worker, ParsingOnManyThreadsChangesNothing) {
  // Padded copies (every FaceId its own), broken files between them, and one duplicate.
  const fs::path sources[] = {kLycian, kHatran, kDejaVu};
  // 24 copies of the three fonts, each padded with its own number of zero bytes. A broken file is
  // added at i = 0, 5, 10, 15 and 20.
  for (int i = 0; i < 24; ++i) {
    const fs::path copy = fonts_ / ("f" + std::to_string(100 + i) + ".ttf");
    fs::copy_file(sources[i % 3], copy);
    std::ofstream(copy, std::ios::binary | std::ios::app) << std::string(static_cast<std::size_t>(i / 3 + 1), '\0');
    if (i % 5 == 0) std::ofstream(fonts_ / ("g" + std::to_string(i) + ".otf")) << "broken " << i;
  }
  // Two unpadded copies with the same bytes: only one of them is shown. 24 + 5 + 2 = 31 files give
  // 25 faces and 5 skipped files.
  fs::copy_file(kLycian, fonts_ / "z-same.ttf");
  fs::copy_file(kLycian, fonts_ / "a-same.ttf");
  struct Run {
    std::vector<std::string> ids;
    std::vector<vofont::SkippedFile> skipped;
    std::string cache;
  };
  auto run = [&](unsigned threads) {
    // The data folder is removed before each run so every run is cold and builds the cache from
    // nothing.
    fs::remove_all(data_);
    auto c = config();
    c.parse_threads = threads;
    const auto ev = scan(data_, c);
    expect_order(ev, false, 31, 0);
    Run r;
    for (const auto& face : std::get<Faces>(ev.back()).faces) r.ids.push_back(face.path.string());
    r.skipped = std::get<SkippedFiles>(ev[ev.size() - 2]).files;
    std::ifstream in(data_ / "font-index.json", std::ios::binary);
    r.cache.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
  };
  const Run one = run(1);
  ASSERT_EQ(one.ids.size(), 25u);
  EXPECT_EQ(one.skipped.size(), 5u);
  for (const unsigned threads : {2u, 7u}) {
    const Run many = run(threads);
    EXPECT_EQ(many.ids, one.ids) << threads << " threads";
    EXPECT_EQ(many.skipped, one.skipped) << threads << " threads";
    // The cache is compared byte for byte, so the order of parsing must not leak into the file.
    EXPECT_EQ(many.cache, one.cache) << threads << " threads";
  }
}
