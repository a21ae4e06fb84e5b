#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "test_fonts.h"

namespace vo::gui {
namespace {

// Sum of alpha inside a page rectangle.
long alpha_sum(const Image& page, int x0, int y0, int x1, int y1) {
  long sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += page.rgba[(static_cast<std::size_t>(y) * page.width + x) * 4 + 3];
  return sum;
}

TEST(Paint, GlyphsBecomeTexturedQuadsWithTheirColour) {
  Context ctx;
  ctx.set_fonts(testing::test_fonts());
  const Color red = Color::rgb(200, 10, 10);
  ctx.run_frame([&](Context& c) {
    ImDrawList* list = ImGui::GetForegroundDrawList();
    auto galley = c.layout("Hi \u0628\u0628", FontId{24.0f, "mixed"});  // placeholder colour
    auto range = c.paint_galley(list, {10, 20}, *galley, red);
    // A quad per glyph with ink; the space has none.
    int inked = 0;
    for (const Glyph& g : galley->glyphs) inked += g.ink.is_finite() ? 1 : 0;
    ASSERT_EQ(range.end - range.begin, 4 * inked);
    for (int i = range.begin; i < range.end; ++i) EXPECT_EQ(list->VtxBuffer[i].col, red.to_u32());
    // Quads sit where the glyphs' ink is (within a pixel of rounding).
    const Rect ink = galley->ink.translated({10, 20});
    for (int i = range.begin; i < range.end; ++i) {
      EXPECT_GE(list->VtxBuffer[i].pos.x, ink.min.x - 2);
      EXPECT_LE(list->VtxBuffer[i].pos.x, ink.max.x + 2);
      EXPECT_GE(list->VtxBuffer[i].pos.y, ink.min.y - 2);
      EXPECT_LE(list->VtxBuffer[i].pos.y, ink.max.y + 2);
    }
    // The quads sample the glyph atlas, not ImGui's font texture.
    bool atlas_cmd = false;
    for (const ImDrawCmd& cmd : list->CmdBuffer)
      atlas_cmd |= cmd.ElemCount > 0 && cmd.TextureId != ImGui::GetIO().Fonts->TexID;
    EXPECT_TRUE(atlas_cmd);

    // A galley with its own colour keeps it; fading scales every vertex.
    auto blue = c.layout("H", FontId{24.0f, "latin"}, Color::rgb(0, 0, 255));
    auto r2 = c.paint_galley(list, {0, 0}, *blue, red);
    ASSERT_EQ(r2.end - r2.begin, 4);
    EXPECT_EQ(list->VtxBuffer[r2.begin].col, Color::rgb(0, 0, 255).to_u32());
    Context::scale_vertex_colors(r2, [](float, float) { return 0.5f; });
    EXPECT_EQ(Color::from_u32(list->VtxBuffer[r2.begin].col), Color::rgba(0, 0, 128, 128));
  });
  // The rasterised glyphs are in the atlas, with coverage.
  ASSERT_GE(ctx.atlas_page_count(), 1);
  const Image page = ctx.atlas_page(0);
  EXPECT_GT(alpha_sum(page, 0, 0, page.width, 64), 1000);
}

TEST(Paint, ColourGlyphsKeepTheirColoursAndScale) {
  const char* path = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";  // bitmap strikes only
  if (!std::ifstream(path)) GTEST_SKIP() << "fonts-noto-color-emoji is not installed";
  Context ctx;
  FontDefinitions defs;
  defs.font_data["emoji"] = testing::font_file(path);
  defs.families["emoji"] = {"emoji"};
  ASSERT_TRUE(ctx.set_fonts(defs).empty());
  auto g = ctx.layout("\U0001F600", FontId{32.0f, "emoji"}, Color::rgba(10, 20, 30, 128));
  ASSERT_EQ(g->glyphs.size(), 1u);
  EXPECT_NE(g->glyphs[0].id, 0u);
  auto big = ctx.layout("\U0001F600", FontId{64.0f, "emoji"}, Color::white());
  EXPECT_NEAR(big->glyphs[0].advance, 2.0f * g->glyphs[0].advance, 0.01f);
  ctx.run_frame([&](Context& c) {
    auto r = c.paint_galley(ImGui::GetForegroundDrawList(), {0, 0}, *g, Color::white());
    ASSERT_EQ(r.end - r.begin, 4);
    // The texels carry the colours; the vertices only the text's alpha.
    EXPECT_EQ(r.list->VtxBuffer[r.begin].col, Color::rgba(255, 255, 255, 128).to_u32());
    const float w = r.list->VtxBuffer[r.begin + 2].pos.x - r.list->VtxBuffer[r.begin].pos.x;
    auto r2 = c.paint_galley(r.list, {0, 100}, *big, Color::white());
    const float w2 = r2.list->VtxBuffer[r2.begin + 2].pos.x - r2.list->VtxBuffer[r2.begin].pos.x;
    // The strike is resampled to the requested size.
    EXPECT_NEAR(w2, 2.0f * w, 2.0f);
    EXPECT_NEAR(w, g->glyphs[0].advance, g->glyphs[0].advance * 0.25f);
  });
  const Image page = ctx.atlas_page(0);
  int coloured = 0;
  for (std::size_t i = 0; i < page.rgba.size(); i += 4)
    coloured += page.rgba[i + 3] > 200 && (page.rgba[i] != page.rgba[i + 1] || page.rgba[i + 1] != page.rgba[i + 2]);
  EXPECT_GT(coloured, 200);
}

TEST(Paint, PixelsPerPointSharpensGlyphs) {
  Context ctx;
  ctx.set_fonts(testing::test_fonts());
  auto quad_width = [&](float ppp) {
    float w = 0;
    RawInput in;
    in.pixels_per_point = ppp;
    ctx.run_frame(
        [&](Context& c) {
          ImDrawList* list = ImGui::GetForegroundDrawList();
          auto r = c.paint_galley(list, {0, 0}, *c.layout("H", FontId{20.0f, "latin"}), Color::white());
          w = list->VtxBuffer[r.begin + 2].pos.x - list->VtxBuffer[r.begin].pos.x;
          // UV span in texels equals the quad's size in pixels.
          const float uv_w = list->VtxBuffer[r.begin + 2].uv.x - list->VtxBuffer[r.begin].uv.x;
          EXPECT_NEAR(uv_w * 1024.0f, w * ppp, 0.01f);
        },
        in);
    return w;
  };
  const float one = quad_width(1.0f), two = quad_width(2.0f);
  EXPECT_NEAR(one, two, 1.0f);  // the same size in points
  EXPECT_GT(one, 5.0f);
}

TEST(Paint, FullAtlasIsEmptiedAtTheNextFrame) {
  Context ctx;
  ctx.set_fonts(testing::test_fonts());
  // Glyphs this large take about a glyph page each: twenty letters overflow the pages.
  const std::string letters = "ABCDEFGHKLNOPRSTUVXYZ";
  auto quads = [&](std::string_view text, float size = 1100.0f) {
    int n = 0;
    ctx.run_frame([&](Context& c) {
      auto r = c.paint_galley(ImGui::GetForegroundDrawList(), {0, 0}, *c.layout(text, FontId{size, "latin"}),
                              Color::white());
      n = (r.end - r.begin) / 4;
    });
    return n;
  };
  const int first = quads(letters);
  EXPECT_GE(first, 8);  // at least one per page
  EXPECT_LT(first, static_cast<int>(letters.size()));
  EXPECT_LE(ctx.atlas_page_count(), 8);
  // The letters left out are drawn once the atlas has been emptied.
  EXPECT_EQ(quads(letters.substr(first, 4)), 4);
  // A glyph larger than a whole page is skipped, never drawn wrongly.
  EXPECT_EQ(quads("W", 3000.0f), 0);
  EXPECT_EQ(quads("W", 100.0f), 1);
}

// The pixels of the atlas page under each quad of a painted range.
std::vector<std::vector<std::uint8_t>> quad_pixels(const Context::VertexRange& r, const Image& page) {
  std::vector<std::vector<std::uint8_t>> out;
  for (int i = r.begin; i + 3 < r.end; i += 4) {
    const ImVec2 a = r.list->VtxBuffer[i].uv, b = r.list->VtxBuffer[i + 2].uv;
    const int x0 = static_cast<int>(std::lround(a.x * page.width)), y0 = static_cast<int>(std::lround(a.y * page.height));
    const int x1 = static_cast<int>(std::lround(b.x * page.width)), y1 = static_cast<int>(std::lround(b.y * page.height));
    std::vector<std::uint8_t> px;
    for (int y = y0; y < y1; ++y)
      px.insert(px.end(), page.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * page.width + x0) * 4,
                page.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * page.width + x1) * 4);
    out.push_back(std::move(px));
  }
  return out;
}

TEST(Paint, TrimmedAtlasKeepsWhatTheLastFrameDrew) {
  const std::string small = "Hig \u0628\u0628\u0629";
  auto paint = [](Context& ctx, std::string_view text, float size, std::vector<std::vector<std::uint8_t>>* pixels) {
    int quads = 0;
    ctx.run_frame([&](Context& c) {
      auto r = c.paint_galley(ImGui::GetForegroundDrawList(), {0, 0}, *c.layout(text, FontId{size, "mixed"}),
                              Color::white());
      quads = (r.end - r.begin) / 4;
      if (pixels) *pixels = quad_pixels(r, c.atlas_page(c.atlas_page_count() - 1));
    });
    return quads;
  };
  // The small text alone, in a fresh atlas: its glyphs' pixels.
  Context fresh;
  fresh.set_fonts(testing::test_fonts());
  std::vector<std::vector<std::uint8_t>> expected;
  const int n = paint(fresh, small, 24.0f, &expected);
  ASSERT_GE(n, 5);

  Context ctx;
  ctx.set_fonts(testing::test_fonts());
  // Large letters fill several pages; then a frame draws only the small text.
  const std::string letters = "ABCDEFGHKLNOPRSTUVXYZ";
  ASSERT_EQ(paint(ctx, letters, 500.0f, nullptr), static_cast<int>(letters.size()));
  const int filled = ctx.atlas_page_count();
  ASSERT_GE(filled, 3);
  ASSERT_EQ(paint(ctx, small, 24.0f, nullptr), n);
  // Trimmed while the large letters are still drawn: every page is needed, nothing changes.
  ASSERT_EQ(paint(ctx, letters + small, 500.0f, nullptr), static_cast<int>(letters.size()) + n);
  ctx.trim_glyph_atlas();
  EXPECT_EQ(ctx.atlas_page_count(), filled);
  ASSERT_EQ(paint(ctx, small, 24.0f, nullptr), n);
  ctx.trim_glyph_atlas();
  EXPECT_EQ(ctx.atlas_page_count(), 1);
  // Drawn again from the packed page: the same pixels under every quad.
  std::vector<std::vector<std::uint8_t>> got;
  ASSERT_EQ(paint(ctx, small, 24.0f, &got), n);
  EXPECT_EQ(got, expected);
  // The letters let go of are rasterised again when asked for.
  EXPECT_EQ(paint(ctx, "AB", 500.0f, nullptr), 2);
  EXPECT_EQ(ctx.atlas_page_count(), 1);
}

TEST(Textures, LoadReplaceAndReject) {
  Context ctx;
  std::vector<std::uint8_t> px(4 * 3 * 4, 255);
  auto t = ctx.load_texture("page", px, 4, 3);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->width, 4);
  EXPECT_EQ(t->height, 3);
  EXPECT_NE(t->id, nullptr);
  auto again = ctx.load_texture("page", px, 3, 4);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(ctx.texture("page")->width, 3);
  EXPECT_FALSE(ctx.load_texture("bad", px, 5, 3).has_value());  // pixel count mismatch
  EXPECT_FALSE(ctx.load_texture("huge", px, ctx.max_texture_side() + 1, 1).has_value());
  EXPECT_FALSE(ctx.load_texture("none", {}, 0, 0).has_value());
  ctx.free_texture("page");
  EXPECT_FALSE(ctx.texture("page").has_value());
}

TEST(Memory, TypedValuesUnderTextIds) {
  Context ctx;
  auto& m = ctx.memory();
  m.get_or_default<int>("count") += 2;
  m.get_or_default<int>("count") += 3;
  EXPECT_EQ(*m.get<int>("count"), 5);
  EXPECT_EQ(m.get<std::string>("count"), nullptr);  // another type is not the value
  m.insert<std::string>("name", "x");
  EXPECT_EQ(*m.get<std::string>("name"), "x");
  // A value of another type under the same id replaces it.
  EXPECT_EQ(m.get_or_default<std::string>("count"), "");
  EXPECT_EQ(m.get<int>("count"), nullptr);
  m.remove("name");
  EXPECT_FALSE(m.contains("name"));
  ctx.run_frame([](Context& c) { EXPECT_TRUE(c.memory().contains("count")); });
}

TEST(Frame, InputKeysAreConsumedOnce) {
  Context ctx;
  RawInput in;
  in.keys = {{Key::F, {.ctrl = true}}, {Key::Down, {}}, {Key::Down, {}}};
  in.screen_size = {800, 600};
  ctx.run_frame(
      [](Context& c) {
        EXPECT_EQ(c.input().screen_size.x, 800.0f);
        EXPECT_FALSE(c.key_pressed(Key::F));  // without Control
        EXPECT_TRUE(c.consume_key(Key::F, {.ctrl = true}));
        EXPECT_FALSE(c.consume_key(Key::F, {.ctrl = true}));
        EXPECT_TRUE(c.consume_key(Key::Down));
        EXPECT_TRUE(c.consume_key(Key::Down));
        EXPECT_FALSE(c.key_pressed(Key::Down));
      },
      in);
  ctx.run_frame([](Context& c) {
    EXPECT_TRUE(c.input().keys.empty());
    EXPECT_FALSE(c.input().any_key);
    EXPECT_FALSE(c.input().any_click);
  });
  RawInput other;
  other.any_key = true;
  ctx.run_frame([](Context& c) { EXPECT_TRUE(c.input().any_key); }, other);
}

TEST(Frame, WholeImGuiFrameRunsWithoutAWindow) {
  Context ctx;
  bool drawn = false;
  for (int i = 0; i < 3; ++i)
    ctx.run_frame([&](Context& c) {
      ImGui::Begin("probe");
      ImGui::Button("press");
      static char buf[16] = "";
      ImGui::InputText("##field", buf, sizeof buf);
      ImGui::End();
      drawn = c.frame_number() > 0;
    });
  EXPECT_TRUE(drawn);
  EXPECT_EQ(ctx.frame_number(), 3u);
  ASSERT_NE(ImGui::GetDrawData(), nullptr);
  EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
  EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
  EXPECT_TRUE(ctx.input().screenshots.empty());
}

TEST(Commands, WindowlessContextKeepsClipboardAndIgnoresRepaints) {
  Context ctx;
  ctx.copy_text("نص");
  EXPECT_EQ(ctx.clipboard_text(), "نص");
  Repainter r = ctx.repainter();
  std::thread worker([r] {
    r.request_repaint();
    r.request_repaint_after(std::chrono::milliseconds(5));
  });
  worker.join();
  EXPECT_FALSE(ctx.close_requested());
  ctx.send_close_command();
  EXPECT_TRUE(ctx.close_requested());
  // A handle outlives its context.
  Repainter kept;
  {
    Context short_lived;
    kept = short_lived.repainter();
  }
  kept.request_repaint();
}

TEST(Contexts, SeveralLiveSideBySide) {
  Context a, b;
  a.set_fonts(testing::test_fonts());
  a.run_frame([&](Context&) {
    // Another context's work in the middle of a frame does not disturb this one.
    b.layout("x", FontId::proportional(12.0f));
    ImGui::Begin("a");
    ImGui::End();
  });
  b.run_frame([](Context&) {});
  EXPECT_EQ(a.frame_number(), 1u);
  EXPECT_EQ(b.frame_number(), 1u);
}

}  // namespace
}  // namespace vo::gui
