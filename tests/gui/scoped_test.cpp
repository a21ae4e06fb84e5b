#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

#include "vo/gui/scoped.h"
#include "vo/gui/widgets.h"

namespace vo::gui {
namespace {

// The depth of every stack the guards touch.
struct Stacks {
  int colors, vars, ids, disabled, windows, fonts, item_widths, wrap, clip, draw_clip, textures, groups, popups;
  bool operator==(const Stacks&) const = default;
};

Stacks stacks() {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* w = g.CurrentWindow;
  return {g.ColorStack.Size,
          g.StyleVarStack.Size,
          w->IDStack.Size,
          g.DisabledStackSize,
          g.CurrentWindowStack.Size,
          g.FontStack.Size,
          w->DC.ItemWidthStack.Size,
          w->DC.TextWrapPosStack.Size,
          w->DrawList->_ClipRectStack.Size,
          ImGui::GetForegroundDrawList()->_ClipRectStack.Size,
          ImGui::GetForegroundDrawList()->_TextureIdStack.Size,
          g.GroupStack.Size,
          g.BeginPopupStack.Size};
}

template <class F>
void in_window(Context& ctx, F&& ui) {
  ctx.run_frame([&](Context& c) {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 300});
    ScopedWindow window("scoped-test", nullptr, ImGuiWindowFlags_NoDecoration);
    ui(c);
  });
}

// Each guard, opened in a scope in which `flip` changes the state a hand-written pair would
// read twice: after the scope every stack is as before.
TEST(ScopedTest, EveryGuardUndoesExactlyWhatItDid) {
  struct Case {
    const char* name;
    std::function<void(Context&, bool& flip)> body;
  };
  const ImVec4 red{1, 0, 0, 1};
  const Case cases[] = {
      {"colour", [&](Context&, bool& flip) { ScopedStyleColor c(ImGuiCol_Text, red); flip = !flip; }},
      {"two colours",
       [&](Context&, bool& flip) {
         ScopedStyleColor c(ImGuiCol_Text, red);
         c.push(ImGuiCol_Button, IM_COL32(1, 2, 3, 255));
         flip = !flip;
       }},
      // The faulty pattern: pushed when `flip` was true, and `flip` changes before the pop.
      {"conditional colour, condition changes",
       [&](Context&, bool& flip) {
         ScopedStyleColor c(flip, ImGuiCol_Text, red);
         flip = !flip;
       }},
      {"variables",
       [&](Context&, bool& flip) {
         ScopedStyleVar v(ImGuiStyleVar_Alpha, 0.5f);
         v.push(ImGuiStyleVar_FramePadding, ImVec2{1, 2});
         flip = !flip;
       }},
      {"id", [&](Context&, bool& flip) { ScopedId id(std::string_view("x")); ScopedId n(7); flip = !flip; }},
      {"disabled block", [&](Context&, bool& flip) { ScopedDisabled d(flip); flip = !flip; }},
      {"font", [&](Context&, bool& flip) { ScopedFont f(ImGui::GetFont()); flip = !flip; }},
      {"clip", [&](Context&, bool& flip) { ScopedClipRect c({0, 0}, {10, 10}, true); flip = !flip; }},
      {"draw-list clip",
       [&](Context&, bool& flip) {
         ScopedDrawClip c(ImGui::GetForegroundDrawList(), {0, 0}, {10, 10}, false);
         flip = !flip;
       }},
      {"texture rebound",
       [&](Context&, bool& flip) {
         ScopedDrawTexture t(ImGui::GetForegroundDrawList());
         t.bind(reinterpret_cast<ImTextureID>(1));
         t.bind(reinterpret_cast<ImTextureID>(2));
         t.bind(reinterpret_cast<ImTextureID>(2));
         flip = !flip;
       }},
      {"texture never bound", [&](Context&, bool& flip) { ScopedDrawTexture t(ImGui::GetForegroundDrawList()); flip = !flip; }},
      {"item width", [&](Context&, bool& flip) { ScopedItemWidth w(50); flip = !flip; }},
      {"wrap", [&](Context&, bool& flip) { ScopedTextWrapPos w(50); flip = !flip; }},
      {"group", [&](Context&, bool& flip) { ScopedGroup g; ImGui::Dummy({1, 1}); flip = !flip; }},
      {"child", [&](Context&, bool& flip) { ScopedChild c("child", {50, 50}); flip = !flip; }},
      {"window", [&](Context&, bool& flip) { ScopedWindow w("inner"); flip = !flip; }},
      {"tooltip", [&](Context&, bool& flip) { ScopedTooltip t; flip = !flip; }},
      {"closed popup", [&](Context&, bool& flip) { ScopedPopup p("never-opened"); EXPECT_FALSE(p); flip = !flip; }},
      {"open popup",
       [&](Context&, bool& flip) {
         ImGui::OpenPopup("opened");
         ScopedPopup p("opened");
         EXPECT_TRUE(p);
         flip = !flip;
       }},
      {"closed modal", [&](Context&, bool& flip) { ScopedPopupModal p("never-opened-modal"); EXPECT_FALSE(p); flip = !flip; }},
      {"closed combo", [&](Context&, bool& flip) { ScopedCombo c("combo", "preview"); EXPECT_FALSE(c); flip = !flip; }},
      {"row", [&](Context& ctx, bool& flip) { ScopedRow r(ctx, flip); allocate(ctx, {10, 10}); flip = !flip; }},
  };
  Context ctx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool start : {false, true}) {
      bool flip = start;
      Stacks before{}, after{};
      in_window(ctx, [&](Context& cx) {
        before = stacks();
        c.body(cx, flip);
        after = stacks();
      });
      EXPECT_NE(flip, start);
      EXPECT_EQ(after, before);
    }
  }
}

// The stacks inside a guard's scope: each guard pushes where it says.
TEST(ScopedTest, GuardsPushWhileOpen) {
  Context ctx;
  in_window(ctx, [&](Context&) {
    const Stacks base = stacks();
    {
      ScopedStyleColor off(false, ImGuiCol_Text, ImVec4{1, 0, 0, 1});
      ScopedStyleColor on(true, ImGuiCol_Text, ImVec4{1, 0, 0, 1});
      EXPECT_EQ(off.count(), 0);
      EXPECT_EQ(on.count(), 1);
      EXPECT_EQ(stacks().colors, base.colors + 1);
      EXPECT_EQ(ImGui::GetStyleColorVec4(ImGuiCol_Text).x, 1.0f);
    }
    {
      ScopedStyleVar v(ImGuiStyleVar_Alpha, 0.25f);
      EXPECT_EQ(stacks().vars, base.vars + 1);
      EXPECT_FLOAT_EQ(ImGui::GetStyle().Alpha, 0.25f);
    }
    EXPECT_FLOAT_EQ(ImGui::GetStyle().Alpha, 1.0f);
    {
      ScopedDisabled d(true);
      EXPECT_TRUE(GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled);
    }
    EXPECT_FALSE(GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled);
    {
      ScopedId id(3);
      EXPECT_EQ(stacks().ids, base.ids + 1);
    }
    {
      ScopedChild child("c", {40, 40});
      EXPECT_EQ(stacks().windows, base.windows + 1);
    }
    EXPECT_EQ(stacks(), base);
  });
}

// The side outside rows comes back to what it was, nested or not.
TEST(ScopedTest, ColumnSideIsRestored) {
  Context ctx;
  in_window(ctx, [&](Context& c) {
    set_column_rtl(c, true);
    {
      ScopedColumnRtl outer(c, false);
      EXPECT_FALSE(column_rtl(c));
      {
        ScopedColumnRtl inner(c, true);
        EXPECT_TRUE(column_rtl(c));
      }
      EXPECT_FALSE(column_rtl(c));
    }
    EXPECT_TRUE(column_rtl(c));
    set_column_rtl(c, false);
  });
}

// A row ends when its guard leaves scope: the next widget goes below it, at the column's side.
TEST(ScopedTest, RowEndsAtScopeExit) {
  Context ctx;
  Rect in_row, below;
  in_window(ctx, [&](Context& c) {
    {
      ScopedRow row(c, true);
      in_row = allocate(c, {20, 10}).rect;
    }
    below = allocate(c, {20, 10}).rect;
  });
  EXPECT_GT(in_row.min.x, 300.0f);  // placed from the right inside the row
  EXPECT_GE(below.min.y, in_row.max.y);
  EXPECT_LT(below.min.x, 100.0f);  // outside it, at the left again
}

}  // namespace
}  // namespace vo::gui

namespace vo::gui {
namespace {

// A broken pair stops the program where it happened, in every build type: ImGui's checks in
// the header code compiled here (NDEBUG or not) and those inside the library.
TEST(ImGuiChecksDeathTest, StayOnInEveryBuildType) {
  EXPECT_DEATH(
      {
        ImVector<int> empty;
        (void)empty.back();
      },
      "ImGui check failed");
  EXPECT_DEATH(
      {
        Context ctx;
        ctx.run_frame([](Context&) { ImGui::PopStyleColor(); });
      },
      "");
}

}  // namespace
}  // namespace vo::gui
