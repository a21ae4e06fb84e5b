// Preferences: list actions and their refusals, the add list's search, saving after every
// change (and what a failed save leaves behind), and the re-detection thread.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "base/temp_folder.h"
#include "library/storage.h"
#include "ui/harness.h"
#include "ui/preferences.h"
#include "ui/secondary_windows.h"
#include "vo/search/text.h"

namespace vofont {
namespace {

namespace fs = std::filesystem;
using vo::langs::Profile;

Profile profile_of(std::vector<std::string> codes) {
  Profile p;
  for (auto& c : codes) p.entries.push_back({c, vo::langs::EntrySource::detected(vo::langs::DetectSource::Os)});
  return p;
}

std::vector<std::string> codes(const Profile& p) { return p.codes(); }

TEST(PreferencesTest, ListActionsMoveAndRemove) {
  using K = ListAction::Kind;
  const struct {
    ListAction action;
    std::vector<std::string> after;
    bool changed;
  } cases[] = {
      {{"en", K::MoveUp}, {"en", "ar", "fr"}, true},
      {{"en", K::MoveDown}, {"ar", "fr", "en"}, true},
      {{"ar", K::Remove}, {"en", "fr"}, true},
      {{"fr", K::Remove}, {"ar", "en"}, true},
      {{"de", K::Remove}, {"ar", "en", "fr"}, false},  // not in the profile: its error is the notice
  };
  for (const auto& c : cases) {
    Profile p = profile_of({"ar", "en", "fr"});
    std::optional<std::string> notice;
    EXPECT_EQ(apply_list_action(p, c.action, Lang::English, notice), c.changed) << c.action.code;
    EXPECT_EQ(codes(p), c.after) << c.action.code;
    EXPECT_EQ(notice.has_value(), !c.changed) << c.action.code;
  }
}

TEST(PreferencesTest, TheLastLanguageIsNeverRemoved) {
  for (const Lang lang : {Lang::English, Lang::Arabic}) {
    Profile p = profile_of({"ar"});
    std::optional<std::string> notice;
    EXPECT_FALSE(apply_list_action(p, {"ar", ListAction::Kind::Remove}, lang, notice));
    EXPECT_EQ(codes(p), std::vector<std::string>{"ar"});
    ASSERT_TRUE(notice);
    EXPECT_EQ(*notice, get(Text::KeepOneLanguage, lang));
  }
}

TEST(PreferencesTest, AddingTakesCatalogueLanguagesOnly) {
  Profile p = profile_of({"ar"});
  std::optional<std::string> notice;
  EXPECT_TRUE(add_language(p, "fr", notice));
  EXPECT_EQ(codes(p), (std::vector<std::string>{"ar", "fr"}));
  EXPECT_TRUE(p.entries[1].source.is_added());
  EXPECT_FALSE(notice);
  EXPECT_FALSE(add_language(p, "tlh", notice));
  EXPECT_TRUE(notice);
  EXPECT_EQ(p.entries.size(), 2u);
}

TEST(PreferencesTest, TheAddListSearchesEveryNameAndLeavesOutTheProfile) {
  auto listed = [](const Profile& p, std::string_view q) {
    std::vector<std::string> out;
    for (const auto* e : addable_languages(p, q)) out.emplace_back(e->code);
    return out;
  };
  const Profile empty;
  const auto all = listed(empty, "");
  EXPECT_EQ(all.size(), vo::langs::kLanguageCount);
  EXPECT_EQ(all.front(), vo::langs::kCatalogue[0].code);  // catalogue order

  const auto ara = listed(empty, "ara");
  EXPECT_NE(std::find(ara.begin(), ara.end(), "ar"), ara.end());
  for (const auto& c : ara) {
    const auto* e = vo::langs::get(c);
    const std::string names = vo::search::normalize(std::string(e->code) + " " + std::string(e->english_name) + " " +
                                                    std::string(e->arabic_name) + " " + std::string(e->native_name));
    EXPECT_NE(names.find("ara"), std::string::npos) << c;
  }
  // Typed in Arabic, with a different alef and case of nothing: the Arabic names match.
  EXPECT_EQ(listed(empty, "\u0627\u0644\u0641\u0631\u0646\u0633\u064A\u0629"), std::vector<std::string>{"fr"});
  EXPECT_EQ(listed(empty, "FRAN"), std::vector<std::string>{"fr"});  // native "français"
  // Languages already chosen never appear.
  const Profile mine = profile_of({"ar", "en"});
  const auto rest = listed(mine, "");
  EXPECT_EQ(rest.size(), vo::langs::kLanguageCount - 2);
  EXPECT_EQ(std::find(rest.begin(), rest.end(), "ar"), rest.end());
  // Arabic itself is chosen; what "arabic" still finds are languages written in its letters.
  const auto arabic = listed(mine, "arabic");
  EXPECT_EQ(std::find(arabic.begin(), arabic.end(), "ar"), arabic.end());
  for (const char* code : {"apc", "az-Arab", "sd-Arab"})
    EXPECT_NE(std::find(arabic.begin(), arabic.end(), code), arabic.end()) << code;
  // Every language of the catalogue is found by its code, its names in both interface
  // languages and its own name.
  for (const char* q : {"ckb", "Sorani", "الكردية السورانية",
                        "کوردیی"}) {
    const auto hits = listed(empty, q);
    EXPECT_NE(std::find(hits.begin(), hits.end(), "ckb"), hits.end()) << q;
  }
}

// ---- saving ---------------------------------------------------------------------------------

using vo::test::TempDir;

std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PreferencesSaveTest, EveryChangeIsSavedIntoTheDataFolder) {
  Harness h;
  h.app->handle_event(profile_event({"ar", "en"}, "/data/vofont"));
  h.app->rows.rows_dirty = false;
  h.app->profile.move_down("ar");
  h.app->profile_edited();
  EXPECT_TRUE(h.app->rows.rows_dirty);
  ASSERT_EQ(h.saved.size(), 1u);
  EXPECT_EQ(h.saved[0].first, fs::path("/data/vofont"));
  EXPECT_EQ(codes(h.saved[0].second), (std::vector<std::string>{"en", "ar"}));
  EXPECT_FALSE(h.app->notice);

  // Without a data folder the change still counts, but nothing is written.
  h.app->handle_event(profile_event({"ar"}, std::nullopt));
  h.app->profile_edited();
  EXPECT_EQ(h.saved.size(), 1u);
}

TEST(PreferencesSaveTest, AFolderThatCannotBeMadeIsANotice) {
  TempDir tmp;
  std::ofstream(tmp.path() / "file") << "x";
  Harness h;
  h.app->save_profile = storage::save_profile;
  h.app->handle_event(profile_event({"ar"}, (tmp.path() / "file" / "sub").string()));
  h.app->profile_edited();
  ASSERT_TRUE(h.app->notice);
  EXPECT_EQ(h.app->notice->rfind("Cannot create your data directory: ", 0), 0u) << *h.app->notice;
}

TEST(PreferencesSaveTest, AFailedWriteKeepsTheSavedProfile) {
  TempDir tmp;
  Harness h;
  h.app->save_profile = storage::save_profile;
  h.app->handle_event(profile_event({"ar", "en"}, tmp.path().string()));
  h.app->profile_edited();
  ASSERT_FALSE(h.app->notice);
  const std::string before = read(tmp.path() / storage::kProfileFile);
  ASSERT_NE(before.find("\"ar\""), std::string::npos);

  // Files may grow to 8 bytes only: the next save cannot write its temporary copy.
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  h.app->profile.move_down("ar");
  h.app->profile_edited();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_TRUE(h.app->notice);
  EXPECT_EQ(h.app->notice->rfind("Cannot save your languages: ", 0), 0u) << *h.app->notice;
  EXPECT_EQ(read(tmp.path() / storage::kProfileFile), before);
  // No temporary copy is left behind.
  for (const auto& e : fs::directory_iterator(tmp.path()))
    EXPECT_EQ(e.path().filename(), storage::kProfileFile) << e.path();
  // The profile in memory keeps the change, and the notice shows the generic text.
  EXPECT_EQ(codes(h.app->profile), (std::vector<std::string>{"en", "ar"}));
  EXPECT_EQ(notice_body(*h.app->notice), Text::NoticeBody);
}

// ---- re-detection ---------------------------------------------------------------------------

TEST(RedetectTest, OneThreadAtATimeAndItsResultIsMergedAndSaved) {
  Harness h;
  h.app->handle_event(profile_event({"ar"}, "/data/vofont"));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> calls = 0;
  std::promise<std::string> name;
  auto detect = [&, released]() {
    char buf[32] = {};
    ::pthread_getname_np(::pthread_self(), buf, sizeof buf);
    if (calls++ == 0) name.set_value(buf);
    released.wait();
    return std::vector<vo::langs::Detected>{{"ar", vo::langs::DetectSource::Input},
                                            {"fa", vo::langs::DetectSource::Os}};
  };
  EXPECT_TRUE(start_redetection(*h.app, h.ctx, detect));
  EXPECT_FALSE(start_redetection(*h.app, h.ctx, detect));  // the second click does nothing
  // Linux keeps 15 bytes of a thread's name.
  EXPECT_EQ(name.get_future().get(), std::string("vofont-languages").substr(0, 15));
  h.frame();
  EXPECT_TRUE(h.app->detection) << "still running";
  EXPECT_TRUE(h.saved.empty());

  release.set_value();
  for (int i = 0; i < 200 && h.app->detection; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    h.frame();
  }
  EXPECT_FALSE(h.app->detection);
  EXPECT_EQ(calls.load(), 1);
  // Merged: existing entries keep their place, new ones are appended; detected is replaced.
  EXPECT_EQ(codes(h.app->profile), (std::vector<std::string>{"ar", "fa"}));
  ASSERT_EQ(h.app->detected.size(), 2u);
  EXPECT_EQ(h.app->detected[1].code, "fa");
  ASSERT_EQ(h.saved.size(), 1u);
  EXPECT_EQ(codes(h.saved[0].second), (std::vector<std::string>{"ar", "fa"}));
  // A new detection may start now.
  EXPECT_TRUE(start_redetection(*h.app, h.ctx, [] { return std::vector<vo::langs::Detected>{}; }));
}

}  // namespace
}  // namespace vofont
