#include <gtest/gtest.h>

#include "test_fonts.h"
#include <imgui_internal.h>

#include "vo/gui/widgets.h"

namespace vo::gui {
namespace {

// Runs `ui` inside a fixed 400-point-wide ImGui window at (0, 0) without padding.
template <class F>
void in_window(Context& ctx, F&& ui, RawInput input = {}) {
  ctx.run_frame([&](Context& c) {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 300});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
    ui(c);
    ImGui::End();
    ImGui::PopStyleVar();
  }, std::move(input));
}

class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.set_fonts(testing::test_fonts());
    ctx.style().body = FontId{13.0f, "mixed"};
    ctx.style().button = FontId{13.0f, "mixed"};
    ctx.style().heading = FontId{18.0f, "mixed"};
  }
  Context ctx;
};

TEST_F(WidgetsTest, RowPlacesItemsFromTheRightUnderRightToLeft) {
  for (bool rtl : {false, true}) {
    Rect a, b;
    float row_h = 0;
    in_window(ctx, [&](Context& c) {
      row_h = ImGui::GetFrameHeight();
      begin_row(c, rtl, 1);
      a = allocate(c, {50, 10}).rect;
      b = allocate(c, {30, 10}).rect;
      end_row(c);
      // After the row, the cursor is below it.
      EXPECT_NEAR(ImGui::GetCursorScreenPos().y, row_h + ImGui::GetStyle().ItemSpacing.y, 0.01f);
    });
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    if (rtl) {
      EXPECT_FLOAT_EQ(a.max.x, 400.0f);
      EXPECT_FLOAT_EQ(b.max.x, a.min.x - gap);
    } else {
      EXPECT_FLOAT_EQ(a.min.x, 0.0f);
      EXPECT_FLOAT_EQ(b.min.x, a.max.x + gap);
    }
    // Centred across the strip.
    EXPECT_FLOAT_EQ(a.min.y, (row_h - 10) / 2);
  }
}

// A window shrunk to nothing gives empty areas; ImGui would abort on an empty button.
TEST_F(WidgetsTest, EmptyHitAreasCountAsOnePoint) {
  for (const Vec2 size : {Vec2{0, 0}, Vec2{-5, 20}, Vec2{20, 0}}) {
    Rect item;
    in_window(ctx, [&](Context&) {
      EXPECT_FALSE(hit_area("empty", size));
      item = Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    });
    EXPECT_FLOAT_EQ(item.size().x, std::max(size.x, 1.0f));
    EXPECT_FLOAT_EQ(item.size().y, std::max(size.y, 1.0f));
  }
}

TEST_F(WidgetsTest, ColumnAlignmentFollowsTheDirection) {
  Rect left, right;
  in_window(ctx, [&](Context& c) {
    set_column_rtl(c, false);
    left = allocate(c, {100, 20}).rect;
    set_column_rtl(c, true);
    right = allocate(c, {100, 20}).rect;
    set_column_rtl(c, false);
  });
  EXPECT_FLOAT_EQ(left.min.x, 0.0f);
  EXPECT_FLOAT_EQ(right.max.x, 400.0f);
  EXPECT_GT(right.min.y, left.min.y);
}

// A bar dragged this frame: what the rest of the frame draws already sees the new offset, and
// the next frame keeps it. An offset asked for the next window applies as it begins.
TEST_F(WidgetsTest, ScrollNowMovesTheWindowWithinTheFrame) {
  auto scrolled = [&](std::optional<float> to, std::optional<float> next = std::nullopt) {
    float seen = -1.0f;
    in_window(ctx, [&](Context&) {
      ImGui::SetNextWindowContentSize({0.0f, 1000.0f});
      if (next) scroll_next_window_y(*next);
      ImGui::BeginChild("scrolled", {200.0f, 100.0f});
      if (to) scroll_y_now(*to);
      seen = ImGui::GetScrollY();
      ImGui::EndChild();
    });
    return seen;
  };
  ASSERT_EQ(scrolled(std::nullopt), 0.0f);
  EXPECT_EQ(scrolled(120.0f), 120.0f);
  EXPECT_EQ(scrolled(std::nullopt), 120.0f);
  EXPECT_EQ(scrolled(30.0f), 30.0f);
  EXPECT_EQ(scrolled(std::nullopt), 30.0f);
  // Asked before the window begins: its first frame already shows the offset.
  EXPECT_EQ(scrolled(std::nullopt, 200.0f), 200.0f);
  EXPECT_EQ(scrolled(std::nullopt), 200.0f);
}

// Room for a bar at the right: the available width and a full-width item both end before it.
TEST_F(WidgetsTest, ReservedRightGutterNarrowsWhatFollows) {
  float avail[2] = {}, item_right[2] = {};
  for (int reserve = 0; reserve < 2; ++reserve) {
    in_window(ctx, [&](Context&) {
      if (reserve) reserve_right(12.0f);
      avail[reserve] = ImGui::GetContentRegionAvail().x;
      ImGui::Selectable("row");
      item_right[reserve] = ImGui::GetItemRectMax().x;
    });
  }
  EXPECT_FLOAT_EQ(avail[0], 400.0f);
  EXPECT_FLOAT_EQ(avail[1], 388.0f);
  EXPECT_FLOAT_EQ(item_right[0] - item_right[1], 12.0f);
}

TEST_F(WidgetsTest, LabelWrapsAtTheAvailableWidthAndSizesToItsText) {
  Response short_label, long_label, centred;
  const std::string long_text = "many words that will never fit on one line of four hundred points at all, surely";
  in_window(ctx, [&](Context& c) {
    short_label = label(c, "short", false, c.style().body);
    long_label = label(c, long_text, false, c.style().body);
    centred = label(c, "short", false, c.style().body, Tone::Weak, Align::Center);
  });
  const BidiLayout one = BidiLayout::with_format(ctx, "short", false, {ctx.style().body});
  EXPECT_FLOAT_EQ(short_label.rect.width(), one.width);
  EXPECT_FLOAT_EQ(short_label.rect.height(), one.height);
  EXPECT_LE(long_label.rect.width(), 400.0f);
  EXPECT_GT(long_label.rect.height(), one.height * 1.5f);  // wrapped onto several lines
  EXPECT_FLOAT_EQ(centred.rect.width(), 400.0f);
  EXPECT_TRUE(short_label.visible);
  EXPECT_FALSE(short_label.clicked);
}

TEST_F(WidgetsTest, ButtonSizeHasPaddingAndMinimum) {
  Response plain, sized;
  in_window(ctx, [&](Context& c) {
    plain = button(c, "OK", false, ButtonKind::normal());
    sized = button(c, "\u0645\u0648\u0627\u0641\u0642", true, ButtonKind::primary(), {120, 40});
    button(c, "Toggle", false, ButtonKind::toggle(true));
  });
  const BidiLayout text = BidiLayout::with_format(ctx, "OK", false, {ctx.style().button});
  const ImGuiStyle& st = ImGui::GetStyle();
  EXPECT_FLOAT_EQ(plain.rect.width(), text.width + 2 * st.FramePadding.x);
  EXPECT_GE(plain.rect.height(), text.height + 2 * st.FramePadding.y);
  EXPECT_FLOAT_EQ(sized.rect.width(), 120.0f);
  EXPECT_FLOAT_EQ(sized.rect.height(), 40.0f);
  EXPECT_FALSE(plain.clicked);
}

TEST_F(WidgetsTest, PaintAtAnchorsTheTextRectangle) {
  struct Case {
    std::uint8_t h, v;
    float left_factor, top_factor;  // of the width and height, subtracted from the point
  };
  const Case cases[] = {{0, 0, 0, 0}, {1, 1, 0.5f, 0.5f}, {2, 2, 1, 1}, {2, 0, 1, 0}};
  for (const auto& c : cases) {
    Rect r;
    ctx.run_frame([&](Context& cx) {
      r = paint_at(cx, ImGui::GetForegroundDrawList(), c.h, c.v, {200, 100}, "anchor", false, cx.style().body,
                   Color::white());
    });
    EXPECT_FLOAT_EQ(r.min.x, 200 - c.left_factor * r.width());
    EXPECT_FLOAT_EQ(r.min.y, 100 - c.top_factor * r.height());
    EXPECT_GT(r.width(), 10.0f);
  }
}

TEST_F(WidgetsTest, GalleyHelpersUseTheirStyles) {
  auto title = widget_ctx(ctx, "Title", false);
  EXPECT_EQ(title->job.font, ctx.style().heading);
  auto weak = hint(ctx, "search", false);
  ASSERT_FALSE(weak->glyphs.empty());
  EXPECT_EQ(weak->job.color, ctx.style().weak_text);
  auto empty = rich(ctx, RichText{}, false);
  EXPECT_EQ(empty->job.font, FontId::proportional(14.0f));
  EXPECT_EQ(empty->job.color, Color::rgb(160, 160, 160));
  auto wrapped = widget_with_font(ctx, "one two three four", false, FontId{13.0f, "mixed"}, 40.0f);
  EXPECT_GT(wrapped->rows.size(), 1u);
  EXPECT_EQ(tone_color(ctx, Tone::Strong), ctx.style().strong_text);
}

TEST_F(WidgetsTest, TypedArabicGoesThroughTheTextField) {
  std::string text;
  TextFieldResponse resp;
  bool focus = true;
  auto field = [&](Context& c) { resp = text_field(c, "font-search", text, "Search", true, 300, focus); };
  in_window(ctx, field);  // asks for focus
  focus = false;
  in_window(ctx, field);  // takes it
  EXPECT_TRUE(resp.active);
  EXPECT_FALSE(resp.changed);
  RawInput typed;
  typed.text = "\u0633\u0644\u0627\u0645 12";
  ctx.run_frame(
      [&](Context& c) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({400, 300});
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
        field(c);
        ImGui::End();
      },
      typed);
  EXPECT_TRUE(resp.active);
  EXPECT_TRUE(resp.changed);
  EXPECT_EQ(text, "\u0633\u0644\u0627\u0645 12");
  EXPECT_FLOAT_EQ(resp.rect.width(), 300.0f);
}

TEST_F(WidgetsTest, MultiLineFieldTakesLineBreaksAndGrowsToItsLimit) {
  // Typed line feeds are Enter in a multi-line field; a one-line field refuses them.
  struct Case {
    std::size_t max_lines;
    const char* typed;
    const char* kept;
    std::size_t rows;  // lines of text the field is as tall as
  };
  const Case cases[] = {
      {1, "ab\ncd", "abcd", 1},
      {5, "\u0633\u0644\u0627\u0645\n\u0646\u0635", "\u0633\u0644\u0627\u0645\n\u0646\u0635", 2},
      {5, "a\nb\nc", "a\nb\nc", 3},
      {3, "1\n2\n3\n4\n5\n6", "1\n2\n3\n4\n5\n6", 3},  // taller text scrolls
  };
  for (const Case& c : cases) {
    Context local;
    local.set_fonts(testing::test_fonts());
    local.style().body = FontId{13.0f, "mixed"};
    std::string text;
    TextFieldOptions options;
    options.rtl = true;
    options.align = Align::Right;
    options.max_lines = c.max_lines;
    TextFieldResponse resp;
    auto field = [&](Context& ctx) { resp = text_field(ctx, "custom", text, "Type", options, 300); };
    options.request_focus = true;
    in_window(local, field);
    options.request_focus = false;
    in_window(local, field);
    ASSERT_TRUE(resp.active);
    const float empty_h = resp.rect.height();
    RawInput typed;
    typed.text = c.typed;
    local.run_frame(
        [&](Context& ctx) {
          ImGui::SetNextWindowPos({0, 0});
          ImGui::SetNextWindowSize({400, 300});
          ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
          field(ctx);
          ImGui::End();
        },
        typed);
    EXPECT_EQ(text, c.kept) << c.typed;
    in_window(local, field);  // sized from the text it now holds
    const float line = BidiLayout::with_format(local, "\u0633", true, {local.style().body}).height;
    if (c.rows == 1) {
      EXPECT_FLOAT_EQ(resp.rect.height(), empty_h) << c.typed;
    } else {
      EXPECT_NEAR(resp.rect.height() - empty_h, line * static_cast<float>(c.rows - 1), line * 0.5f) << c.typed;
    }
    // The caret ends on the last line, scrolled into view.
    ASSERT_TRUE(resp.caret) << c.typed;
    EXPECT_EQ(resp.cursor, text.size()) << c.typed;
    if (c.rows > 1) {
      EXPECT_GE(resp.caret->min.y, resp.rect.min.y);
      EXPECT_LE(resp.caret->max.y, resp.rect.max.y);
      EXPECT_GT(resp.caret->min.y, resp.rect.max.y - line * 1.5f) << c.typed;
    }
  }
}

// Mouse input as the window shell gives it to ImGui: where the pointer is and whether the
// left button is down when the frame starts.
void pointer(Vec2 at, bool down) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = at;
  io.MouseDown[0] = down;
}

TEST_F(WidgetsTest, ClickAndDragPlaceCaretAndSelectionWhereTheTextIsDrawn) {
  // Right-to-left text with a Latin word inside: ImGui's own glyph positions know neither the
  // shaping nor the order, so the caret and selection come from the laid-out text.
  std::string text = "\u0633\u0644\u0627\u0645 abc \u0646\u0635";
  TextFieldOptions options;
  options.rtl = true;
  options.align = Align::Right;
  options.max_lines = 3;
  TextFieldResponse resp;
  auto field = [&](Context& c) { resp = text_field(c, "custom", text, "", options, 300); };
  in_window(ctx, field);
  const BidiLayout layout = BidiLayout::with_format(ctx, text, true, {ctx.style().body});
  const ImGuiStyle& st = ImGui::GetStyle();
  const float left = resp.rect.max.x - st.FramePadding.x - layout.width;  // the line keeps to the right
  const float y = resp.rect.min.y + st.FramePadding.y + layout.lines[0].height * 0.5f;
  struct Case {
    std::uint32_t at;    // caret position clicked
    std::uint32_t drag;  // and dragged to
  };
  // Positions inside runs: at their edges two positions share one place.
  const Case cases[] = {{2, 2}, {10, 10}, {15, 15}, {2, 11}, {15, 6}};
  for (const Case& c : cases) {
    const float x0 = left + layout.caret(c.at, true).x, x1 = left + layout.caret(c.drag, true).x;
    pointer({x0, y}, true);
    in_window(ctx, field);
    pointer({x1, y}, true);
    in_window(ctx, field);
    ASSERT_TRUE(resp.active);
    EXPECT_EQ(resp.cursor, c.drag) << c.at;
    EXPECT_EQ(resp.selection, std::make_pair(std::min(c.at, c.drag), std::max(c.at, c.drag))) << c.at;
    ASSERT_TRUE(resp.caret);
    EXPECT_NEAR(resp.caret->min.x, std::round(x1), 0.6f) << c.at;
    // The highlight covers exactly the laid-out pieces of the selection.
    const ImU32 highlight = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
    std::vector<std::pair<float, float>> drawn;
    const ImDrawList* list = ImGui::FindWindowByName("test")->DrawList;
    for (int i = 0; i + 3 < list->VtxBuffer.Size; i += 4)
      if (list->VtxBuffer[i].col == highlight && list->VtxBuffer[i + 2].col == highlight)
        drawn.emplace_back(list->VtxBuffer[i].pos.x - left, list->VtxBuffer[i + 2].pos.x - left);
    const auto expected = layout.spans(0, resp.selection.first, resp.selection.second, true);
    ASSERT_EQ(drawn.size(), expected.size()) << c.at;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_NEAR(drawn[i].first, expected[i].first, 0.5f);
      EXPECT_NEAR(drawn[i].second, expected[i].second, 0.5f);
    }
    pointer({x1, y}, false);
    in_window(ctx, field);
  }
  // A second click at once on the same place selects the word under it: "نص". (A second
  // passes first, so that the last case's click does not count.)
  RawInput later;
  later.delta_seconds = 1.0;
  in_window(ctx, field, later);
  const float x = left + layout.caret(15, true).x;
  for (bool down : {true, false, true, false}) {
    pointer({x, y}, down);
    in_window(ctx, field);
  }
  EXPECT_EQ(resp.selection, std::make_pair(13u, 17u));
}

TEST_F(WidgetsTest, CaretMovedIntoTheTextIsDrawnWhereThatPositionIs) {
  // A one-line field as the search field sets it up: direction from its text, kept to the
  // interface's side. The Left key moves the caret back one character (ImGui's logical order);
  // the caret is drawn at that position of the laid-out text.
  struct Case {
    const char* text;
    bool rtl;
    Align align;
    int lefts;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"naskh", false, Align::Left, 2, 3},
      {"naskh", false, Align::Right, 5, 0},
      {"\u0633\u0644\u0627\u0645", true, Align::Right, 2, 4},
      {"\u0633\u0644\u0627\u0645", true, Align::Left, 1, 6},
      {"\u0646\u0633\u062E naskh 12", true, Align::Right, 4, 11},
      {"naskh \u0646\u0633\u062E", false, Align::Left, 2, 8},
  };
  for (const Case& c : cases) {
    Context local;
    local.set_fonts(testing::test_fonts());
    local.style().body = FontId{13.0f, "mixed"};
    std::string text = c.text;
    TextFieldOptions options;
    options.rtl = c.rtl;
    options.align = c.align;
    options.request_focus = true;
    TextFieldResponse resp;
    auto field = [&](Context& ctx) { resp = text_field(ctx, "font-search", text, "Search", options, 300); };
    in_window(local, field);
    options.request_focus = false;
    in_window(local, field);
    ASSERT_TRUE(resp.active) << c.text;
    // Keys as the window shell reports them to ImGui: down for a frame, then up. Focus selects
    // the whole text; End goes to its end first.
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_LeftArrow] = 1;
    io.KeyMap[ImGuiKey_End] = 2;
    const auto press = [&](int key) {
      io.KeysDown[key] = true;
      in_window(local, field);
      io.KeysDown[key] = false;
      in_window(local, field);
    };
    press(2);
    EXPECT_EQ(resp.cursor, text.size());
    for (int i = 0; i < c.lefts; ++i) press(1);
    EXPECT_EQ(resp.cursor, c.expected) << c.text << " " << c.lefts;
    ASSERT_TRUE(resp.caret) << c.text;
    const BidiLayout layout = BidiLayout::with_format(local, text, c.rtl, {local.style().body});
    const float pad = ImGui::GetStyle().FramePadding.x;
    const Rect inner{{resp.rect.min.x + pad, resp.rect.min.y}, {resp.rect.max.x - pad, resp.rect.max.y}};
    const float x = layout.line_left(0, inner, c.align) + layout.caret(c.expected, c.rtl).x;
    EXPECT_NEAR(resp.caret->min.x, std::round(x), 0.6f) << c.text << " " << c.lefts;
  }
}

TEST_F(WidgetsTest, WindowTitleIsDrawnInItsTitleBarOnItsSide) {
  for (bool rtl : {false, true}) {
    bool open = true;
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    Rect bar;
    ctx.run_frame([&](Context& c) {
      ImGui::SetNextWindowPos({50, 50});
      EXPECT_TRUE(begin_window(c, rtl ? "w-rtl" : "w-ltr", rtl ? "\u0639\u0646" : "About", rtl, &open, {300, 200}));
      ImGuiWindow* w = ImGui::GetCurrentWindow();
      bar = Rect{w->TitleBarRect().Min, w->TitleBarRect().Max};
      // The title's quads use the glyph atlas, not ImGui's font texture.
      for (const ImDrawCmd& cmd : w->DrawList->CmdBuffer) {
        if (cmd.TextureId == ImGui::GetIO().Fonts->TexID) continue;
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
          const ImDrawVert& v = w->DrawList->VtxBuffer[w->DrawList->IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset];
          min_x = std::min(min_x, v.pos.x);
          max_x = std::max(max_x, v.pos.x);
          min_y = std::min(min_y, v.pos.y);
          max_y = std::max(max_y, v.pos.y);
        }
      }
      end_window();
    });
    EXPECT_EQ(bar.width(), 300.0f);
    ASSERT_LT(min_x, max_x) << "no title drawn";
    EXPECT_GE(min_y, bar.min.y - 4);
    EXPECT_LE(max_y, bar.max.y + 4);
    if (rtl)
      EXPECT_GT(min_x, bar.center().x);  // right side, clear of the close button
    else
      EXPECT_LT(max_x, bar.center().x);
    EXPECT_LT(max_x, bar.max.x - bar.height() + 1);
    EXPECT_TRUE(open);
  }
}

TEST_F(WidgetsTest, CaretSitsBeforeTheCharacterInItsDirection) {
  const FontId font = ctx.style().body;
  auto ltr = BidiLayout::with_format(ctx, "abc", false, {font});
  EXPECT_FLOAT_EQ(ltr.caret_x(0, false), 0.0f);
  EXPECT_FLOAT_EQ(ltr.caret_x(3, false), ltr.width);
  EXPECT_GT(ltr.caret_x(1, false), 0.0f);
  EXPECT_LT(ltr.caret_x(1, false), ltr.caret_x(2, false));
  // Arabic: the first character is at the right, the end of the text at the left.
  auto rtl = BidiLayout::with_format(ctx, "\u0628\u0628\u0628", true, {font});
  EXPECT_NEAR(rtl.caret_x(0, true), rtl.width, 0.01f);
  EXPECT_NEAR(rtl.caret_x(6, true), 0.0f, 0.01f);
  EXPECT_GT(rtl.caret_x(2, true), rtl.caret_x(4, true));
  // Digits inside a right-to-left paragraph run left to right.
  auto digits = BidiLayout::with_format(ctx, "\u0628 12", true, {font});
  EXPECT_LT(digits.caret_x(3, true), digits.caret_x(4, true));
  EXPECT_EQ(BidiLayout::with_format(ctx, "", true, {font}).caret_x(0, true), 0.0f);
}

}  // namespace
}  // namespace vo::gui
