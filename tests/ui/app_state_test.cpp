// The application object without a window: scan events on its state, the rescan, the start-up
// lines, the grid keys, and the small text helpers of the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "ui/app.h"
#include "ui/splash_screen.h"
#include "library/model_fixtures.h"
#include "ui/glyph_map.h"
#include "ui/harness.h"
#include "ui/main_window.h"
#include "ui/secondary_windows.h"

namespace vofont {
namespace {

TEST(AppStateTest, StartsEmptyWithTheScanRunning) {
  // Building a Harness starts exactly one scan worker, recorded in started_with, before any frame
  // runs.
  Harness h;
  const FontApp& a = *h.app;
  ASSERT_EQ(h.started_with.size(), 1u);
  EXPECT_TRUE(a.rescanning);
  EXPECT_FALSE(a.profile_ready);
  EXPECT_TRUE(a.rows.rows_dirty);
  EXPECT_EQ(a.filter, Filter{});
  EXPECT_FALSE(a.sort_az);
  EXPECT_EQ(a.lang, Lang::English);
  EXPECT_EQ(a.sample_size, 16.0f);
  EXPECT_FALSE(a.preview || a.rows.focus || a.notice || a.progress);
  EXPECT_TRUE(a.library.faces.empty());
  // The Arabic interface font is the proportional family's last fallback.
  EXPECT_TRUE(h.ctx.family_maps(vo::gui::kProportional, 0xFDFA));
}

TEST(AppStateTest, OnlyTheFirstProfileIsTakenButEveryEventUpdatesTheRest) {
  Harness h;
  FontApp& a = *h.app;
  // Cleared first so the assertion below shows the profile event itself marks the rows for
  // rebuilding.
  a.rows.rows_dirty = false;
  a.handle_event(profile_event({"ar", "en"}, "/data/one"));
  EXPECT_TRUE(a.profile_ready);
  ASSERT_EQ(a.profile.entries.size(), 2u);
  EXPECT_EQ(a.data_dir, "/data/one");
  EXPECT_TRUE(a.rows.rows_dirty);
  EXPECT_FALSE(a.notice);

  // A later profile event: its entries are ignored because a profile is already held, while
  // detected languages, data folder and notice are replaced.
  auto second = profile_event({"fr"}, std::nullopt, "Cannot read profile: damaged");
  second.detected = {{"fr", vo::langs::DetectSource::Locale}};
  a.handle_event(std::move(second));
  ASSERT_EQ(a.profile.entries.size(), 2u);  // kept
  EXPECT_EQ(a.profile.entries[0].code, "ar");
  ASSERT_EQ(a.detected.size(), 1u);  // replaced
  EXPECT_EQ(a.detected[0].code, "fr");
  EXPECT_FALSE(a.data_dir);  // replaced by its absence
  EXPECT_EQ(a.notice, "Cannot read profile: damaged");
}

TEST(AppStateTest, FacesAreSortedAndGroupedIntoFamilies) {
  Harness h;
  FontApp& a = *h.app;
  a.rows.rows_dirty = false;
  // Same family name in two cases: adjacent, ordered by digest.
  a.handle_event(faces_event({fixtures::face("zeta", "Regular", 9), fixtures::face("Alpha", "Bold", 7),
                              fixtures::face("alpha", "Regular", 3)},
                             2, "The font scan reached its limit"));
  // Digests 3 and 7 put "alpha" before "Alpha"; the two names form one family, so three faces make
  // two families. The 2 becomes skipped_count and the text becomes the notice.
  ASSERT_EQ(a.library.faces.size(), 3u);
  EXPECT_EQ(a.library.faces[0].names.family, "alpha");
  EXPECT_EQ(a.library.faces[1].names.family, "Alpha");
  EXPECT_EQ(a.library.faces[2].names.family, "zeta");
  EXPECT_EQ(a.library.families.size(), 2u);
  EXPECT_EQ(a.skipped_count, 2u);
  EXPECT_TRUE(a.rows.rows_dirty);
  EXPECT_EQ(a.notice, "The font scan reached its limit");
}

TEST(AppStateTest, TheListTheLibraryWasBuiltFromIsNotBuiltAgain) {
  // A warm scan where nothing changed sends its cached list again as the final one: small
  // lists are built in the frame, large ones aside.
  for (const std::size_t count : {std::size_t{3}, FontApp::kBuildHereUpTo + 1}) {
    Harness h;
    FontApp& a = *h.app;
    std::vector<FaceRecord> records;
    for (std::size_t i = 0; i < count; ++i)
      records.push_back(fixtures::face("Font " + std::to_string(i % 7), "Regular", 1, static_cast<std::uint32_t>(i)));
    // Runs frames 2 ms apart, at most 500, until the library version has moved past the given one
    // and the builder is idle; large lists are built aside, so they need this wait.
    auto settle = [&](std::uint64_t version) {
      for (int i = 0; i < 500 && (a.library_version == version || a.library_builder.pending()); ++i) {
        h.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    };
    // The last argument i differs per record, so all records are distinct while sharing at most
    // seven family names.
    const FaceList list(records);
    h.send(Faces{list, std::nullopt, 1});
    settle(0);
    ASSERT_EQ(a.library.faces.size(), count);
    const std::uint64_t built = a.library_version;

    // The same FaceList object again: no rebuild starts and the version stays, yet skipped count
    // and notice still come from this event.
    h.send(Faces{list, "The font scan reached its limit", 2});
    h.frame();
    EXPECT_FALSE(a.library_builder.pending()) << count;
    EXPECT_EQ(a.library_version, built) << count;
    EXPECT_EQ(a.skipped_count, 2u);
    EXPECT_EQ(a.notice, "The font scan reached its limit");

    // Equal records in a list of their own are a new list.
    h.send(Faces{FaceList(records), std::nullopt, 2});
    // A separately built list with equal records is rebuilt, raising the version by exactly one.
    settle(built);
    EXPECT_EQ(a.library_version, built + 1) << count;
    EXPECT_EQ(a.library.faces.size(), count);
  }
}

TEST(AppStateTest, FocusAndPreviewFollowTheirFaceAcrossScans) {
  Harness h;
  FontApp& a = *h.app;
  const FaceRecord kept = fixtures::face("Noto", "Regular", 5);
  const FaceRecord gone = fixtures::face("Gone", "Regular", 6);
  a.handle_event(faces_event({kept, gone}));
  ASSERT_EQ(a.library.families.size(), 2u);
  // Family order is not asserted here, so the index of "Noto" is looked up.
  const std::size_t noto = a.library.families[0].name == "Noto" ? 0 : 1;
  // Opening by family index selects the kept face at size 32, focuses that face and asks the grid
  // to scroll to it.
  a.open_preview(noto);
  ASSERT_TRUE(a.preview);
  EXPECT_EQ(a.library.faces[a.preview->face].id, kept.id);
  EXPECT_EQ(a.preview->size, 32.0f);
  EXPECT_EQ(a.rows.focused_face, kept.id);
  EXPECT_TRUE(a.scroll_to_focus);

  // A new list where the previewed face moved behind two new families: still open on it.
  a.handle_event(faces_event({fixtures::face("Aaa", "Regular", 1), fixtures::face("Abb", "Regular", 2), kept}));
  ASSERT_TRUE(a.preview);
  // The preview holds indices, so after the new list they must point to where the same face id now
  // lies.
  EXPECT_EQ(a.library.families[a.preview->family].name, "Noto");
  EXPECT_EQ(a.library.faces[a.preview->face].id, kept.id);
  EXPECT_EQ(a.rows.focused_face, kept.id);

  // The face disappears: the preview closes and the focus goes.
  a.handle_event(faces_event({fixtures::face("Aaa", "Regular", 1)}));
  EXPECT_FALSE(a.preview);
  EXPECT_FALSE(a.rows.focused_face);
}

TEST(AppStateTest, FocusMovesToTheRepresentativeOfItsFamily) {
  Harness h;
  FontApp& a = *h.app;
  const FaceRecord bold = fixtures::face("Noto", "Bold", 4);
  a.handle_event(faces_event({bold}));
  // Focus set by id on the Bold face while it is the family's only face.
  a.rows.focused_face = bold.id;
  FaceRecord regular = fixtures::face("Noto", "Regular", 8);
  a.handle_event(faces_event({bold, regular}));
  ASSERT_EQ(a.library.families.size(), 1u);
  const FaceId rep = a.library.faces[a.library.families[0].representative].id;
  // Once Regular joins the family it becomes the representative, and the focus moves from Bold to
  // it.
  EXPECT_EQ(a.rows.focused_face, rep);
  EXPECT_EQ(rep, regular.id);
}

TEST(AppStateTest, SkippedFilesProgressAndStartFailure) {
  Harness h;
  FontApp& a = *h.app;
  // The progress event is stored as it came.
  a.handle_event(Progress{3, 10, 1});
  ASSERT_TRUE(a.progress);
  EXPECT_EQ(*a.progress, (Progress{3, 10, 1}));

  a.handle_event(SkippedFiles{{{SkipReason::invalid_font(), "/f/bad.ttf", 10},
                               {SkipReason::too_large(33554432), "/f/huge.otf", 41943040}}});
  ASSERT_EQ(a.skipped_files.size(), 2u);
  // With tracing on, one VOFONT_SKIPPED line per file, in the order given.
  EXPECT_EQ(h.trace.str(),
            "VOFONT_SKIPPED file=/f/bad.ttf bytes=10 reason=InvalidFont\n"
            "VOFONT_SKIPPED file=/f/huge.otf bytes=41943040 reason=TooLarge { limit_bytes: 33554432 }\n");

  // Without tracing nothing is written, and the list is still replaced.
  a.trace = false;
  a.handle_event(SkippedFiles{});
  EXPECT_TRUE(a.skipped_files.empty());
  // The markers already written start at byte 0 and 59, so a search from 100 only finds one
  // written later.
  EXPECT_EQ(h.trace.str().find("VOFONT_SKIPPED", 100), std::string::npos);

  // A failed start ends the scan: the message becomes the notice, the profile counts as ready and
  // rescanning stops.
  a.handle_event(StartFailed{"Cannot start the font scan: out of threads"});
  EXPECT_EQ(a.notice, "Cannot start the font scan: out of threads");
  EXPECT_TRUE(a.profile_ready);
  EXPECT_FALSE(a.rescanning);
}

TEST(AppStateTest, AFrameTakesAtMostSixteenEventsAndNoticesTheWorkerEnding) {
  Harness h;
  FontApp& a = *h.app;
  // Twenty events queued before one frame; that frame takes sixteen, so done reads 16.
  for (std::uint64_t i = 1; i <= 20; ++i) h.send(Progress{i, 20, 0});
  h.frame();
  EXPECT_EQ(a.progress->done, 16u);
  EXPECT_TRUE(a.rescanning);
  h.senders.clear();  // the worker ends; four events still wait
  h.frame();
  // The four are taken, then the empty channel shows that the worker is gone.
  EXPECT_EQ(a.progress->done, 20u);
  EXPECT_FALSE(a.rescanning);
}

TEST(AppStateTest, RescanStartsANewWorkerAndDropsTheOld) {
  Harness h;
  FontApp& a = *h.app;
  a.handle_event(profile_event({"en"}, "/data/vofont"));
  a.rescanning = false;
  // rescan starts a second worker with the data folder from the profile event and drops the first
  // one's receiver.
  a.rescan(h.ctx);
  ASSERT_EQ(h.started_with.size(), 2u);
  ASSERT_TRUE(h.started_with[1].has_value());
  EXPECT_EQ(*h.started_with[1], std::filesystem::path("/data/vofont"));
  EXPECT_TRUE(a.rescanning);
  // The first worker's next send fails: its receiver is gone.
  EXPECT_TRUE(h.senders[0].send(Progress{}).has_value());
  h.send(Progress{7, 9, 0});
  h.frame();
  EXPECT_EQ(a.progress->done, 7u);

  // Without a known data folder the worker gets the message instead.
  a.handle_event(profile_event({"en"}, std::nullopt));
  a.rescan(h.ctx);
  ASSERT_EQ(h.started_with.size(), 3u);
  ASSERT_FALSE(h.started_with[2].has_value());
  EXPECT_EQ(h.started_with[2].error(), "Data directory unavailable");
}

TEST(AppStateTest, StartupLinesAreWrittenOnceEachWhenDue) {
  Harness h;
  FontApp& a = *h.app;
  // The first frame writes only the first-frame line, at the very start of the trace.
  h.frame();
  EXPECT_TRUE(a.first_frame_ms);
  std::string t = h.trace.str();
  EXPECT_EQ(t.rfind("VOFONT_STARTUP first_frame_ms=", 0), 0u) << t;
  EXPECT_EQ(t.find("interactive_ms"), std::string::npos);
  EXPECT_EQ(t.find("VOFONT_LIBRARY"), std::string::npos);

  h.send(profile_event({"en"}));
  h.send(faces_event({fixtures::face("Noto", "Regular", 1), fixtures::face("Noto", "Bold", 2),
                      fixtures::face("Amiri", "Regular", 3)},
                     4));
  // Three faces in two families (Noto, Amiri), 4 skipped by the scan, then one rejected file.
  h.send(SkippedFiles{{{SkipReason::invalid_font(), "/f/bad.ttf", 10}}});
  h.frame();
  t = h.trace.str();
  EXPECT_EQ(t.find("VOFONT_LIBRARY"), std::string::npos) << "still scanning";
  // Ending the worker lets the next two frames finish the scan and write the interactive and
  // library lines.
  h.senders.clear();
  h.frame();
  h.frame();
  t = h.trace.str();
  EXPECT_NE(t.find("VOFONT_STARTUP interactive_ms="), std::string::npos) << t;
  // The cards ask for previews of files that do not exist: how many have failed by now
  // depends on the loader's thread.
  EXPECT_NE(t.find("VOFONT_LIBRARY faces=3 families=2 loaded_fonts=0 visible_cards=2 scan_skipped=4 "
                   "preview_failed="),
            std::string::npos)
      << t;
  EXPECT_NE(t.find(" rejected_files=1\n"), std::string::npos) << t;
  // Once only.
  EXPECT_EQ(t.find("VOFONT_LIBRARY", t.find("VOFONT_LIBRARY") + 1), std::string::npos);
  EXPECT_EQ(t.find("first_frame_ms", t.find("first_frame_ms") + 1), std::string::npos);
}

TEST(AppStateTest, TraceOffWritesNothingButRecordsTheTimes) {
  Harness h;
  h.app->trace = false;
  h.send(profile_event({"en"}));
  h.senders.clear();
  h.frame();
  h.frame();
  // The times are recorded even though no line is written.
  EXPECT_TRUE(h.app->first_frame_ms);
  EXPECT_TRUE(h.app->interactive_ms);
  EXPECT_EQ(h.trace.str(), "");
}

TEST(AppStateTest, TheCentralPanelLaysTheRowsOutForItsWidth) {
  // Central width = window - sidebar (220) - margins (2 x 18).
  const struct {
    float window;
    std::size_t columns;
  } cases[] = {{1280, 3}, {1646, 4}, {760, 1}};
  for (const auto& c : cases) {
    Harness h;
    std::vector<FaceRecord> faces;
    // Seven single-face families, named by a letter from A to G followed by "font".
    for (std::uint8_t i = 0; i < 7; ++i)
      faces.push_back(fixtures::with(fixtures::face(std::string(1, char('A' + i)) + "font", "Regular", i + 1),
                                     {{"en"}}));
    h.send(profile_event({"en"}));
    h.send(faces_event(faces));
    vo::gui::RawInput in;
    in.screen_size = {c.window, 840};
    h.frame(in);
    const RowModel& rows = h.app->rows;
    EXPECT_FALSE(rows.rows_dirty);
    EXPECT_EQ(rows.columns, c.columns) << c.window;
    const float w = c.window - 220 - 36;
    EXPECT_NEAR(rows.card_width, (w - 14 - (c.columns - 1) * 12.0f) / c.columns, 0.01f) << c.window;
    // One language section: its header, then the seven families cut into rows.
    ASSERT_FALSE(rows.rows.empty());
    EXPECT_EQ(rows.rows[0].kind, Row::Kind::Header);
    // The header plus the families in rows of `columns`, rounded up: (7 + columns - 1) / columns.
    EXPECT_EQ(rows.rows.size(), 1 + (7 + c.columns - 1) / c.columns) << c.window;

    // A filter change is picked up by the next frame.
    h.app->filter = Filter{Filter::Kind::Symbols, {}};
    // Marking the rows dirty by hand makes the next frame rebuild them under the new filter; no
    // card row may then hold a family.
    h.app->rows.rows_dirty = true;
    h.frame(in);
    EXPECT_TRUE(std::none_of(rows.rows.begin(), rows.rows.end(),
                             [](const Row& r) { return r.kind == Row::Kind::Cards && !r.families.empty(); }));
  }
}

// ---- grid keys ----------------------------------------------------------------------------

vo::gui::RawInput keys(std::initializer_list<vo::gui::Key> ks) {
  // Each key is pressed without modifiers.
  vo::gui::RawInput in;
  for (auto k : ks) in.keys.push_back({k, {}});
  return in;
}

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Five families in rows of two: [0 1] [2 3] [4], after a header.
    std::vector<FaceRecord> faces;
    for (std::uint8_t i = 0; i < 5; ++i) faces.push_back(fixtures::face(std::string(1, char('A' + i)) + "font", "Regular", i + 1));
    // Faces go straight to handle_event while the profile goes through the channel; clearing the
    // senders ends the worker so the frame below settles the scan.
    h.app->handle_event(faces_event(faces));
    h.send(profile_event({"en"}));
    h.senders.clear();
    h.frame();
    auto& rows = h.app->rows;
    // The built rows are replaced by a fixed layout, with rows_dirty cleared so frames do not
    // rebuild over it, and focus starts empty.
    rows.rows.clear();
    rows.rows.push_back(Row{Row::Kind::Header, std::string("en"), nullptr, 5, {}});
    rows.rows.push_back(Row{Row::Kind::Cards, std::string("en"), nullptr, 0, {0, 1}});
    rows.rows.push_back(Row{Row::Kind::Cards, std::string("en"), nullptr, 0, {2, 3}});
    rows.rows.push_back(Row{Row::Kind::Cards, std::string("en"), nullptr, 0, {4}});
    rows.rows_dirty = false;
    rows.focus.reset();
  }
  void press(vo::gui::Key k) {
    // Runs only keyboard for one frame with the one key pressed, without the rest of the window.
    h.ctx.run_frame([&](vo::gui::Context& c) { keyboard(*h.app, c); }, keys({k}));
  }
  std::optional<Focus> focus() const { return h.app->rows.focus; }
  Harness h;
};

TEST_F(KeyboardTest, ArrowsWalkTheCardsAndStopAtTheEnds) {
  using vo::gui::Key;
  const struct {
    Key key;
    Focus expect;
  } steps[] = {
      {Key::Right, {1, 1}},  // from the first card
      {Key::Right, {2, 0}},  // end of a row: first card of the next
      {Key::Down, {3, 0}},
      {Key::Down, {3, 0}},   // stays on the last row
      {Key::Right, {3, 0}},  // the very end
      {Key::Up, {2, 0}},
      {Key::Left, {1, 1}},   // start of a row: last card of the previous
      {Key::Up, {1, 1}},
      {Key::Left, {1, 0}},
      {Key::Left, {1, 0}},   // the very start
  };
  for (const auto& s : steps) {
    // Focus is (row, column) into the rows set up above; row 0 is the header, so cards start at
    // row 1.
    press(s.key);
    ASSERT_TRUE(focus());
    EXPECT_EQ(*focus(), s.expect) << static_cast<int>(s.key);
    EXPECT_TRUE(h.app->scroll_to_focus);
  }
  // The walk ends on row 1, column 0, and the focused face is that family's representative.
  const std::size_t fam = h.app->rows.rows[1].families[0];
  EXPECT_EQ(h.app->rows.focused_face, h.app->library.faces[h.app->library.families[fam].representative].id);
}

TEST_F(KeyboardTest, UnderArabicTheRightArrowGoesBack) {
  h.app->lang = Lang::Arabic;
  // Row 2 holds families 2 and 3; under Arabic the arrows swap direction, so Right moves to column
  // 0.
  h.app->rows.focus = Focus{2, 1};
  press(vo::gui::Key::Right);
  EXPECT_EQ(*focus(), (Focus{2, 0}));
  press(vo::gui::Key::Left);
  EXPECT_EQ(*focus(), (Focus{2, 1}));
}

TEST_F(KeyboardTest, EnterOpensThePreviewOfTheFocusedFamily) {
  h.app->rows.focus = Focus{2, 1};
  press(vo::gui::Key::Enter);
  ASSERT_TRUE(h.app->preview);
  // Focus (2, 1) is the second card of row 2, which holds family 3.
  EXPECT_EQ(h.app->preview->family, 3u);
  EXPECT_EQ(h.app->preview->size, 32.0f);
  // With a preview open the grid keys do nothing.
  press(vo::gui::Key::Left);
  EXPECT_EQ(*focus(), (Focus{2, 1}));
}

TEST_F(KeyboardTest, KeysAreLeftAloneWhileAWindowOrTheSearchFieldHasThem) {
  for (int which = 0; which < 3; ++which) {
    h.app->about_open = which == 0;
    h.app->licences_open = which == 1;
    h.app->search_has_focus = which == 2;
    h.app->rows.focus.reset();
    bool consumed = true;
    h.ctx.run_frame(
        [&](vo::gui::Context& c) {
          keyboard(*h.app, c);
          // Had keyboard taken the key, key_pressed would be false afterwards; it must still be
          // true for the window or field that owns it.
          consumed = !c.key_pressed(vo::gui::Key::Right);
        },
        keys({vo::gui::Key::Right}));
    EXPECT_FALSE(focus()) << which;
    EXPECT_FALSE(consumed) << which;
  }
}

TEST_F(KeyboardTest, EscapeClosesThePreviewAndControlFFocusesTheSearch) {
  h.app->open_preview(0);
  vo::gui::RawInput in;
  in.keys = {{vo::gui::Key::F, {.ctrl = true}}, {vo::gui::Key::Escape, {}}};
  // Both keys arrive in one frame handled by shortcuts alone.
  h.ctx.run_frame([&](vo::gui::Context& c) { shortcuts(*h.app, c); }, in);
  EXPECT_FALSE(h.app->preview);
  EXPECT_TRUE(h.app->focus_search);
}

TEST_F(KeyboardTest, TheCharacterMapStaysWhenItsTabIsLeftAndGoesWithThePanel) {
  h.app->open_preview(0);
  ASSERT_TRUE(h.app->preview);
  h.app->preview->tab = kTabGlyphs;
  h.frame();
  // The map exists once the glyph tab is drawn; this copy keeps it alive for the use-count check
  // at the end.
  const std::shared_ptr<GlyphMap> map = h.app->preview->glyph_map;
  ASSERT_TRUE(map);
  h.app->preview->tab = kTabDetails;
  h.frame();
  EXPECT_EQ(h.app->preview->glyph_map, map);
  // Leaving the tab keeps the same map object but with no pages; returning does not ask its
  // sources again, so sources_asked stays 1.
  EXPECT_TRUE(map->pages.empty());
  h.app->preview->tab = kTabGlyphs;
  h.frame();
  EXPECT_EQ(h.app->preview->glyph_map, map);
  EXPECT_EQ(map->sources_asked, 1u);
  h.app->preview.reset();
  EXPECT_EQ(map.use_count(), 1) << "closing the panel lets go of its map";
}

TEST_F(KeyboardTest, EscapeDismissesTheNoticeBeforeItClosesThePreview) {
  h.app->open_preview(0);
  h.app->notice = "Cannot save profile: Permission denied";
  // Drawn once so the notice is on screen; a frame alone does not clear it.
  h.frame();
  EXPECT_TRUE(h.app->notice);  // shows until dismissed
  h.frame(keys({vo::gui::Key::Escape}));
  EXPECT_FALSE(h.app->notice);
  EXPECT_TRUE(h.app->preview);
  h.frame(keys({vo::gui::Key::Escape}));
  EXPECT_FALSE(h.app->preview);
}

TEST_F(KeyboardTest, EscapeClosesTheWindowOnTopBeforeThePreview) {
  // Windows opened in this order over an open preview; Escape closes them last first, then
  // the preview.
  enum W { Prefs, About, Licences };
  const std::vector<std::vector<W>> cases = {{Prefs}, {About}, {Licences}, {Prefs, About}, {About, Prefs},
                                             {About, Licences}};
  for (const auto& opened : cases) {
    FontApp& a = *h.app;
    a.prefs_open = a.about_open = a.licences_open = false;
    h.frame();
    a.open_preview(0);
    // Indexed by W, so each case names its windows in the order they are opened.
    bool* flags[] = {&a.prefs_open, &a.about_open, &a.licences_open};
    for (const W w : opened) {
      *flags[w] = true;
      // A frame after each opening so the windows appear in that order.
      h.frame();
    }
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
      // Each Escape closes only the most recent open window; those opened before it and the
      // preview stay.
      h.frame(keys({vo::gui::Key::Escape}));
      EXPECT_FALSE(*flags[*it]) << *it << " of " << opened.size();
      for (auto below = it + 1; below != opened.rend(); ++below) EXPECT_TRUE(*flags[*below]) << *below;
      EXPECT_TRUE(a.preview) << *it;
    }
    h.frame(keys({vo::gui::Key::Escape}));
    EXPECT_FALSE(a.preview);
  }
}

TEST_F(KeyboardTest, TheKeyThatEndsTheSplashGoesNoFurther) {
  ::unsetenv("VO_NO_SPLASH");
  for (const vo::gui::Key key : {vo::gui::Key::Enter, vo::gui::Key::Space}) {
    FontApp& a = *h.app;
    a.preview.reset();
    FontApp::Clock::time_point now = FontApp::Clock::now();
    // The splash reads time from this clock, so the test moves `now` by hand instead of waiting.
    a.splash_clock = [&now] { return now; };
    a.splash.emplace(make_splash());
    // The first frame shows the splash; the key arrives in the next.
    h.frame();
    ASSERT_TRUE(a.splash);
    // The key ends the splash and opens nothing behind it, nor does one during the fade.
    h.frame(keys({key}));
    ASSERT_TRUE(a.splash);
    EXPECT_EQ(a.splash->dismiss_at(), now);
    EXPECT_FALSE(a.preview) << static_cast<int>(key);
    // Half the fade: the splash still shows, and the key must still not reach the grid.
    now += vo::splash::kFadeTime / 2;
    h.frame(keys({key}));
    EXPECT_FALSE(a.preview) << static_cast<int>(key);
    // Once the splash has gone the same key reaches the grid.
    now += vo::splash::kFadeTime;
    h.frame();
    ASSERT_FALSE(a.splash);
    h.frame(keys({key}));
    EXPECT_TRUE(a.preview) << static_cast<int>(key);
  }
}

TEST_F(KeyboardTest, SearchFieldKeepsTextOfAnyLength) {
  // Longer than the 511 bytes a fixed buffer held, in Arabic, Latin and both.
  const std::string pieces[] = {"\u0633\u0644\u0627\u0645 ", "naskh ", "\u0646\u0633\u062E naskh 12 "};
  for (const std::string& piece : pieces) {
    std::string typed;
    while (typed.size() < 700) typed += piece;
    Harness fresh;
    fresh.app->focus_search = true;
    fresh.frame();
    fresh.frame();
    ASSERT_TRUE(fresh.app->search_has_focus);
    vo::gui::RawInput in;
    in.text = typed;
    // The whole text arrives as input in one frame; the next frame checks that drawing the field
    // again does not cut it.
    fresh.frame(in);
    EXPECT_TRUE(fresh.app->search_text == typed) << fresh.app->search_text.size() << " of " << typed.size();
    fresh.frame();
    EXPECT_TRUE(fresh.app->search_text == typed) << "drawn again: " << fresh.app->search_text.size();
  }
}

// ---- texts ----------------------------------------------------------------------------------

TEST(MainWindowTextTest, NoticeShowsOnlyFixedTexts) {
  const struct {
    const char* message;
    Text body;
  } cases[] = {
      {"Keep at least one language.", Text::KeepOneLanguage},
      {"\u0623\u0628\u0642\u0650 \u0644\u063A\u0629 \u0648\u0627\u062D\u062F\u0629 \u0639\u0644\u0649 "
       "\u0627\u0644\u0623\u0642\u0644.",
       Text::KeepOneLanguage},
      {"Keep at least one language", Text::NoticeBody},  // not exactly the text
      {"Cannot save profile: Permission denied (os error 13)", Text::NoticeBody},
      {"", Text::NoticeBody},
  };
  // Only messages equal to a known fixed text, in either language, map to that text; any other,
  // empty included, gets the generic body.
  for (const auto& c : cases) EXPECT_EQ(notice_body(c.message), c.body) << c.message;
}

// The generic body says where to look; the real message is shown beneath it, so that a benign
// warning is not mistaken for a permissions fault.
TEST(MainWindowTextTest, NoticeShowsTheRealMessageUnderTheGenericBody) {
  const std::string rebuilding = "The font cache was written under an older parser policy; rebuilding it";
  EXPECT_EQ(notice_detail(rebuilding), rebuilding);
  EXPECT_EQ(notice_detail("Keep at least one language."), "");  // the body already is the message
  EXPECT_EQ(copyright_line(Lang::Arabic), "حقوق النشر © 2026 Volmek. جميع الحقوق محفوظة.");
  EXPECT_EQ(copyright_line(Lang::English), "Copyright \u00A9 2026 Volmek. All rights reserved.");
}

TEST(MainWindowTextTest, StatusLineAndTooltip) {
  // The last two numbers are added into the skipped count: 1 + 2 = 3 and 0 + 0 = 0.
  EXPECT_EQ(status_counts(Lang::English, 3, 1, 2), "3 families \u00B7 3 skipped");
  EXPECT_EQ(status_counts(Lang::English, 1, 0, 0), "1 family \u00B7 0 skipped");
  EXPECT_EQ(status_counts(Lang::Arabic, 3, 1, 0),
            count(Lang::Arabic, 3, Noun::Family) + " \u00B7 1 " + std::string(get(Text::SkippedSuffix, Lang::Arabic)));
  // The tooltip reports the two counts separately.
  EXPECT_EQ(status_tooltip(Lang::English, 4, 1), "Scan omissions: 4 \u00B7 Preview failures: 1");
  EXPECT_EQ(status_tooltip(Lang::Arabic, 4, 1),
            "\u0645\u0644\u0641\u0627\u062A \u0645\u0633\u062A\u0628\u0639\u062F\u0629 \u0645\u0646 "
            "\u0627\u0644\u0641\u062D\u0635: 4 \u00B7 \u062A\u0639\u0630\u0651\u0631 "
            "\u0627\u0644\u0645\u0639\u0627\u064A\u0646\u0629: 1");
}

TEST(MainWindowTextTest, SkippedFileLines) {
  const SkippedFile bad{SkipReason::invalid_font(), "/fonts/dir/bad.ttf", 10};
  // Only the file name is shown, not its folder.
  EXPECT_EQ(skipped_line(Lang::English, bad), "bad.ttf: cannot preview: unsupported or invalid font");
  const SkippedFile huge{SkipReason::too_large(33554432), "/fonts/huge.otf", 41943040};
  // 41943040 bytes is 40.0 MiB and the limit 33554432 is 32 MiB; the sizes sit inside
  // left-to-right isolate marks so they keep their order within Arabic text.
  EXPECT_EQ(skipped_line(Lang::English, huge),
            "huge.otf: too large to preview (\u206640.0 MiB > 32 MiB\u2069 limit)");
  EXPECT_EQ(skipped_line(Lang::Arabic, huge),
            "huge.otf: \u0623\u0643\u0628\u0631 \u0645\u0646 \u062D\u062F \u0627\u0644\u0645\u0639\u0627\u064A\u0646\u0629"
            " (\u206640.0 MiB > 32 MiB\u2069 \u0627\u0644\u062D\u062F)");
}

TEST(MainWindowTextTest, ElideKeepsWhatFitsAndCutsTheRest) {
  vo::gui::Context ctx;
  auto width = [&](std::string_view t) {
    // Width of the text laid out at proportional size 13, the size elide is called with.
    return vo::gui::BidiLayout::with_format(ctx, t, false, {vo::gui::FontId::proportional(13), {}}).width;
  };
  const std::string text = "Noto Sans Display Condensed";
  // A width exactly equal to the text's own keeps it whole.
  EXPECT_EQ(elide(ctx, text, 13, width(text)), text);  // exactly fits
  EXPECT_EQ(elide(ctx, text, 13, 1e6f), text);
  const std::string cut = elide(ctx, text, 13, width(text) / 2);
  ASSERT_GT(cut.size(), 3u);
  // The ellipsis U+2026 is three bytes in UTF-8, hence the 3-byte suffix checks.
  EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026");
  EXPECT_EQ(text.rfind(cut.substr(0, cut.size() - 3), 0), 0u);  // a prefix of the text
  EXPECT_LE(width(cut), width(text) / 2);
  // One more character would not fit.
  const std::string longer = text.substr(0, cut.size() - 3 + 1) + "\u2026";
  EXPECT_GT(width(longer), width(text) / 2);
  // When nothing fits, only the ellipsis remains.
  EXPECT_EQ(elide(ctx, text, 13, 1.0f), "\u2026");

  // Arabic is cut at whole characters and measured right to left.
  const std::string arabic = "\u0627\u0644\u062E\u0637 \u0627\u0644\u0639\u0631\u0628\u064A \u0627\u0644\u062C\u0645\u064A\u0644";
  const std::string ar_cut = elide(ctx, arabic, 13, 40.0f);
  ASSERT_NE(ar_cut, arabic);
  EXPECT_EQ(arabic.rfind(ar_cut.substr(0, ar_cut.size() - 3), 0), 0u);
  EXPECT_EQ(ar_cut.size() % 2, 1u);  // two-byte letters plus the three-byte ellipsis
}

}  // namespace
}  // namespace vofont
