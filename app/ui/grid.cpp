// The family grid.
//
// Sections: geometry · section headers · grid · vertical scroll areas
#include "ui/grid.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/app.h"
#include "ui/cards.h"
#include "ui/kit.h"
#include "vo/gui/bidi.h"
#include "vo/gui/widgets.h"

namespace vofont {

using vo::gui::Align;
using vo::gui::BidiLayout;
using vo::gui::Color;
using vo::gui::Context;
using vo::gui::FontId;
using vo::gui::Rect;
using vo::gui::Vec2;

// ---- geometry -----------------------------------------------------------------------------------
// Row search, columns, sticky header, scroll bar arithmetic.

float row_top(std::span<const float> bottoms, std::size_t row) {
  // bottoms[i] is the bottom of row i, so row i starts at bottoms[i - 1]. Row 0, and any row past
  // the end, start at 0. Example: bottoms {44, 200, 356} gives row_top(2) = 200.
  return row == 0 || row > bottoms.size() ? 0.0f : bottoms[row - 1];
}

RowRange visible_rows(std::span<const float> bottoms, float top, float bottom) {
  // First row whose bottom is below the view's top; then the first whose top is at or past
  // the view's bottom.
  const auto first = std::upper_bound(bottoms.begin(), bottoms.end(), top);
  // The first row whose bottom lies strictly below the view's top. When the view starts past every
  // row, f equals the size and the range is empty.
  const std::size_t f = static_cast<std::size_t>(first - bottoms.begin());
  std::size_t l = f;
  if (f < bottoms.size()) {
    // Row i starts at bottoms[i - 1]: rows starting before `bottom` are visible.
    const auto past = std::lower_bound(bottoms.begin() + static_cast<std::ptrdiff_t>(f), bottoms.end(), bottom);
    // The +1 keeps the row whose bottom reaches `bottom`, since it starts above it. Example:
    // bottoms {44, 200, 356}, top 100, bottom 250. Then f = 1, lower_bound finds index 2, and l =
    // 3, giving rows 1 and 2. With bottom = 200, l = 2, because row 2 starts at 200 and is not
    // shown.
    l = std::min<std::size_t>(static_cast<std::size_t>(past - bottoms.begin()) + 1, bottoms.size());
  }
  return {f, l};
}

std::size_t card_column(std::size_t position, std::size_t columns, Lang lang) {
  if (columns == 0) return 0;
  // Under Arabic, position 0 of 4 columns goes to column 3. A position past the last column maps
  // to column 0 there; left to right, it passes through unchanged.
  return rtl(lang) ? columns - 1 - std::min(position, columns - 1) : position;
}

float column_x(std::size_t column, float card_width, Lang lang) {
  // Example: column 2 starts at 2 * (card_width + kRowGap), plus kScrollGutter under Arabic.
  return (rtl(lang) ? kScrollGutter : 0.0f) + (card_width + kRowGap) * static_cast<float>(column);
}

std::optional<StickyHeader> sticky_header(std::span<const Row> rows, std::span<const float> bottoms, float view_top) {
  const std::size_t n = std::min(rows.size(), bottoms.size());
  // The section that holds the view's top: the last header that starts above it.
  std::optional<std::size_t> header;
  std::size_t r = 0;
  // A row counts only when its top lies strictly above view_top. At offset 0, and in a view with
  // no header rows, the result is none.
  for (; r < n && row_top(bottoms, r) < view_top; ++r)
    if (rows[r].kind == Row::Kind::Header) header = r;
  if (!header) return std::nullopt;
  float y = view_top;
  for (std::size_t next = *header + 1; next < n; ++next) {
    if (rows[next].kind == Row::Kind::Header) {
      // The next section's header pushes this one up as it nears. Example: view_top 500 and the
      // next header at 520 give y = 480, so the sticky header is drawn 20 points above the view's
      // top and is partly hidden.
      y = std::min(view_top, row_top(bottoms, next) - kHeaderHeight40);
      break;
    }
  }
  return StickyHeader{*header, y};
}

// The track is 8 wide, so both sides leave 2 points between it and the view's edge.
float scroll_track_x(float view_width, Lang lang) { return rtl(lang) ? 2.0f : view_width - 10.0f; }

Thumb scroll_thumb(float view_top, float view_height, float content_height, float offset) {
  Thumb t;
  const float range = content_height - view_height;
  // The thumb's share of the track matches the view's share of the content, never less than
  // kMinThumb. Example: view 400 and content 1600 give 400 * 400 / 1600 = 100. max(content, 1)
  // guards against dividing by zero.
  t.length = std::clamp(view_height * view_height / std::max(content_height, 1.0f), kMinThumb,
                        std::max(view_height, kMinThumb));
  const float travel = std::max(view_height - t.length, 1.0f);
  // With no scroll range (content not taller than the view), the thumb stays at the top.
  const float fraction = range > 0.0f ? std::clamp(offset / range, 0.0f, 1.0f) : 0.0f;
  // Example, continued: travel 300 and offset 600 of a range of 1200 give fraction 0.5, so the
  // thumb's top is view_top + 150.
  t.top = view_top + fraction * travel;
  return t;
}

float scroll_for_pointer(float pointer_y, float view_top, float view_height, float content_height) {
  // Only the thumb's length is needed, and it does not depend on the offset, so 0 is passed.
  const Thumb t = scroll_thumb(view_top, view_height, content_height, 0.0f);
  const float travel = std::max(view_height - t.length, 1.0f);
  // Centres the thumb on the pointer. Example: view 400, content 1600, length 100, travel 300 and
  // the pointer 200 below view_top give (200 - 50) / 300 = 0.5, which is offset 600.
  const float fraction = std::clamp((pointer_y - view_top - t.length / 2.0f) / travel, 0.0f, 1.0f);
  return fraction * std::max(content_height - view_height, 0.0f);
}

float scroll_into_view(float top, float bottom, float offset, float view_height) {
  if (top < offset) return top;
  // A row taller than the view shows its top.
  if (bottom > offset + view_height) return std::min(top, bottom - view_height);
  return offset;
}

// ---- section headers ----------------------------------------------------------------------------
// Title, triangle, collapse on click.

std::string section_title(Lang lang, const LanguageEntry* language) {
  if (language == nullptr) return std::string(get(Text::SymbolsLegacy, lang));
  std::string s(language->english_name);
  s += " \u00B7 ";
  // When the native name is the English one, the Arabic name is shown after the dot.
  s += language->native_name == language->english_name ? language->arabic_name : language->native_name;
  return s;
}

std::array<Vec2, 3> section_arrow(bool collapsed, bool rtl) {
  // ImGui's y grows downward, so this triangle points down.
  if (!collapsed) return {{{-5, -3}, {5, -3}, {0, 3}}};
  // Collapsed, it points along the reading direction: the Arabic one is the English one mirrored.
  if (!rtl) return {{{-3, -5}, {3, 0}, {-3, 5}}};
  return {{{3, -5}, {-3, 0}, {3, 5}}};
}

void section_header(FontApp& app, Context& ctx, const Rect& rect, const LanguageEntry* language, std::size_t n,
                    std::size_t row, bool sticky) {
  const Lang lang = app.lang;
  const bool ar = rtl(lang);
  // Collapse state is keyed by language code, or by kClosingSectionKey for the section without a
  // language. It lives in app.collapsed_sections, so it outlasts the frame.
  const std::string key = language != nullptr ? std::string(language->code) : std::string(kClosingSectionKey);
  const bool collapsed = app.collapsed_sections.contains(key);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Only the top 40 points are painted and clickable, whatever the height of `rect`.
  const Rect r{rect.min, {rect.max.x, rect.min.y + kHeaderHeight40}};

  ImGui::SetCursorScreenPos(r.min);
  bool clicked = false;
  {
    // The sticky copy and the in-flow copy of the same header can both be submitted in one frame.
    // The kind and row scopes give them distinct IDs.
    const vo::gui::ScopedId kind(sticky ? "sticky-section" : "section");
    const vo::gui::ScopedId index(static_cast<int>(row));
    clicked = vo::gui::hit_area(key.c_str(), r.size());
  }

  dl->AddRectFilled(r.min, r.max, palette::kRaised.to_u32(), 4.0f);
  // U+2068 and U+2069 isolate the title and the count, so mixed Arabic and Latin text in one does
  // not reorder the other.
  const std::string title = "\u2068" + section_title(lang, language) + "\u2069 \u2014 \u2068" +
                            count(lang, n, Noun::Family) + "\u2069";
  // About 40 points are kept for the arrow and padding: the text area below leaves 29 on the
  // arrow's side and 10 on the other.
  const std::string shown = elide(ctx, title, 14.0f, std::max(r.width() - 40.0f, 1.0f));
  const auto layout = BidiLayout::with_format(ctx, shown, ar, {FontId::proportional(14.0f), Color::placeholder()});
  const Rect text_area{{r.min.x + (ar ? 10.0f : 29.0f), r.min.y + 3.0f},
                       {r.max.x - (ar ? 29.0f : 10.0f), r.max.y - 3.0f}};
  const float top = text_area.center().y - layout.height / 2;
  layout.paint(ctx, dl, Rect{{text_area.min.x, top}, {text_area.max.x, top + layout.height}},
               ar ? Align::Right : Align::Left, palette::kText);

  // The arrow sits 15 points in from the edge where reading starts.
  const Vec2 c{ar ? r.max.x - 15.0f : r.min.x + 15.0f, r.center().y};
  const auto corners = section_arrow(collapsed, ar);
  dl->AddTriangleFilled({c.x + corners[0].x, c.y + corners[0].y}, {c.x + corners[1].x, c.y + corners[1].y},
                        {c.x + corners[2].x, c.y + corners[2].y}, palette::kWeak.to_u32());

  if (clicked) {
    if (collapsed) app.collapsed_sections.erase(key);
    else app.collapsed_sections.insert(key);
    // Only the collapse set changes here; the rows drawn this frame stay as they are.
    app.rows.rows_dirty = true;
  }
}

// ---- grid ---------------------------------------------------------------------------------------
// Empty states, the scroll area, visible rows, cards, the mirrored bar.

namespace {

// Scroll state of the grid that ImGui does not keep for us.
struct GridState {
  // Kept in context memory across frames. It keeps the thumb highlighted while a drag is in
  // progress.
  bool dragging = false;
};

void empty_state(FontApp& app, Context& ctx) {
  const Lang lang = app.lang;
  vo::gui::label(ctx, get(app.rescanning ? Text::IndexingFonts : Text::NoMatches, lang), rtl(lang),
                 FontId::proportional(13.0f), vo::gui::Tone::Normal, rtl(lang) ? Align::Right : Align::Left);
}

bool representative_matches(const FontApp& app, std::size_t family) {
  const auto& fams = app.library.families;
  // False for an out-of-range family, and when no face is focused.
  if (family >= fams.size() || !app.rows.focused_face) return false;
  const std::size_t rep = fams[family].representative;
  return rep < app.library.faces.size() && app.library.faces[rep].id == *app.rows.focused_face;
}

void card_row(FontApp& app, Context& ctx, std::size_t r, const Rect& view, float y_top, float y_bottom) {
  const Row& row = app.rows.rows[r];
  const Lang lang = app.lang;
  const float cw = app.rows.card_width;
  for (std::size_t i = 0; i < row.families.size(); ++i) {
    const std::size_t family = row.families[i];
    // A row may hold a family index past the library's families; such cards are skipped.
    if (family >= app.library.families.size()) continue;
    const float x = view.min.x + column_x(card_column(i, app.rows.columns, lang), cw, lang);
    const Rect rect{{x, y_top}, {x + cw, y_bottom - kRowGap}};
    // Cards clipped out of the child window get no hit area and are not counted in visible_cards.
    if (!ImGui::IsRectVisible(rect.min, rect.max)) continue;
    ++app.visible_cards;

    ImGui::SetCursorScreenPos(rect.min);
    bool clicked = false, double_clicked = false, menu = false;
    {
      // IDs are scoped by family index, so the same "card" label stays unique per card.
      const vo::gui::ScopedId id(static_cast<int>(family));
      clicked = vo::gui::hit_area("card", rect.size());
      const bool hovered = ImGui::IsItemHovered();
      double_clicked = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
      menu = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    }
    // Tests find a card by its family name, as they find buttons by their text.
    ctx.note_clickable("card:" + app.library.families[family].name, rect);
    const CardPlan& plan = app.card_plan(ctx, family);
    if (clicked) {
      // The "N copies" chip leads to the duplicates view.
      const Vec2 at = ImGui::GetIO().MousePos;
      // The click point is tested against each chip's rect, shifted from card-relative to screen
      // coordinates, with half-open bounds.
      for (const CardChip& chip : plan.chips) {
        const Rect r = chip.rect.translated(rect.min);
        if (chip.opens_duplicates && at.x >= r.min.x && at.x < r.max.x && at.y >= r.min.y && at.y < r.max.y)
          show_duplicates(app, family);
      }
    }
    // A right-click first focuses the card's representative face, so the menu acts on that card.
    if (menu) {
      const std::size_t rep = app.library.families[family].representative;
      app.rows.focused_face = app.library.faces[rep].id;
      app.rows.focus = Focus{r, i};
      open_card_menu(app, family);
    }
    if (clicked || double_clicked) {
      const std::size_t rep = app.library.families[family].representative;
      app.rows.focused_face = app.library.faces[rep].id;
      app.rows.focus = Focus{r, i};
    }
    // The focused row is brought into view on the next frame, through scroll_to_focus.
    if (double_clicked) {
      app.open_preview(family);
      app.scroll_to_focus = true;
    }
    paint_card(app, ctx, family, plan, rect, representative_matches(app, family));
  }
}

}  // namespace

void grid(FontApp& app, Context& ctx) {
  // Reset each frame, then counted up by card_row.
  app.visible_cards = 0;
  RowModel& model = app.rows;
  if (model.rows.empty()) {
    empty_state(app, ctx);
    return;
  }
  const Lang lang = app.lang;
  const Vec2 avail = ImGui::GetContentRegionAvail();
  const float view_h = std::max(avail.y, 1.0f);
  const float content_h = model.row_bottoms.empty() ? 0.0f : model.row_bottoms.back();
  GridState& state = ctx.memory().get_or_default<GridState>("family-grid-state");

  std::optional<float> target;
  if (app.scroll_to_focus && model.focus && model.focus->row < model.rows.size()) {
    // The offset stored at the end of the previous frame, since the child window is not open yet.
    const float current = ctx.memory().get_or_default<float>("family-grid-offset");
    target = scroll_into_view(row_top(model.row_bottoms, model.focus->row), model.row_bottoms[model.focus->row],
                              current, view_h);
  }
  // Scrolling to the top wins over scrolling to the focus. Both flags are used up, even when no
  // target results.
  if (app.scroll_to_top) target = 0.0f;
  app.scroll_to_focus = false;
  app.scroll_to_top = false;
  // The scroll applies to the next window begun, the grid's child below.
  if (target) vo::gui::scroll_next_window_y(*target);

  // Only visible rows are submitted, so the content height is set by hand to give ImGui the full
  // scroll range.
  ImGui::SetNextWindowContentSize({0.0f, content_h});
  std::optional<vo::gui::ScopedStyleVar> no_padding(std::in_place, ImGuiStyleVar_WindowPadding, Vec2{0.0f, 0.0f});
  // ImGui's own bar is turned off; the grid draws its own bar on the side of the reading
  // direction.
  const vo::gui::ScopedChild child("family-grid", {avail.x, view_h}, false, ImGuiWindowFlags_NoScrollbar);
  // The zero padding is needed only while the child begins. It is popped at once so it does not
  // reach the content.
  no_padding.reset();
  if (child) {
    const Vec2 pos = ImGui::GetWindowPos();
    const Rect view = Rect::from_min_size(pos, {avail.x, view_h});
    float scroll = ImGui::GetScrollY();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The bar and the sticky header lie over the cards: submitted first so that they take
    // the pointer, painted last.
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);

    if (content_h > view_h) {
      const float track_x = view.min.x + scroll_track_x(avail.x, lang);
      const Rect track{{track_x, view.min.y}, {track_x + kScrollTrackWidth, view.max.y}};
      ImGui::SetCursorScreenPos(track.min);
      vo::gui::hit_area("mirrored-bar", track.size());
      const bool active = ImGui::IsItemActive();
      const bool hovered = ImGui::IsItemHovered();
      // A press or drag sets the offset at once, so the rows below are placed with the new offset
      // in this same frame.
      if (active && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        state.dragging = true;
        scroll = scroll_for_pointer(ImGui::GetIO().MousePos.y, view.min.y, view_h, content_h);
        vo::gui::scroll_y_now(scroll);
        ctx.request_repaint();
      } else {
        state.dragging = false;
      }
      const Thumb thumb = scroll_thumb(view.min.y, view_h, content_h, scroll);
      dl->AddRectFilled(track.min, track.max, palette::kRaised.to_u32(), 4.0f);
      dl->AddRectFilled({track.min.x, thumb.top}, {track.max.x, thumb.top + thumb.length},
                        (hovered || state.dragging ? palette::kAccent : palette::kBorder).to_u32(), 4.0f);
    }
    // Read back on the next frame when computing scroll_into_view.
    ctx.memory().insert<float>("family-grid-offset", scroll);

    const float header_x = view.min.x + (rtl(lang) ? kScrollGutter : 0.0f);
    // The header spans the cards' width and leaves the gutter for the bar, on the left under
    // Arabic.
    const float header_w = std::max(avail.x - kScrollGutter, 1.0f);
    if (const auto sticky = sticky_header(model.rows, model.row_bottoms, scroll)) {
      const Row& h = model.rows[sticky->row];
      // sticky->y is in content coordinates. Subtracting the offset places it on screen.
      const float y = view.min.y + sticky->y - scroll;
      section_header(app, ctx, Rect{{header_x, y}, {header_x + header_w, y + kHeaderRowHeight}}, h.language, h.count,
                     sticky->row, true);
    }

    // Rows go into the lower channel, so the bar and the sticky header painted in channel 1 stay
    // on top.
    dl->ChannelsSetCurrent(0);
    const RowRange range = visible_rows(model.row_bottoms, scroll, scroll + view_h);
    for (std::size_t r = range.first; r < range.last && r < model.rows.size(); ++r) {
      const float top = view.min.y + row_top(model.row_bottoms, r) - scroll;
      const float bottom = view.min.y + model.row_bottoms[r] - scroll;
      const Row& row = model.rows[r];
      if (row.kind == Row::Kind::Header) {
        section_header(app, ctx, Rect{{header_x, top}, {header_x + header_w, bottom}}, row.language, row.count, r,
                       false);
      } else {
        card_row(app, ctx, r, view, top, bottom);
      }
    }
    // Merging paints channel 0 first, then channel 1. The card menu is drawn after both.
    dl->ChannelsMerge();
    card_menu(app, ctx);
  }
}

// ---- vertical scroll areas ----------------------------------------------------------------------

namespace {

std::string scroll_key(const char* id) { return std::string("vertical-scroll-height/") + id; }

}  // namespace

float vertical_scroll_height(Context& ctx, const char* id, float max_height) {
  // Sized by last frame's content: the area is as tall as what it holds, up to the maximum.
  const float last = ctx.memory().get_or_default<float>(scroll_key(id));
  // Before any height is stored, the full maximum is used. After that, last frame's content height
  // is used, clamped to [1, max_height]. Example: content 120 with maximum 300 gives 120, one
  // frame behind any change.
  return std::clamp(last > 0.0f ? last : max_height, 1.0f, max_height);
}

void begin_vertical_scroll(Lang lang) {
  if (rtl(lang)) {
    // Under Arabic the bar is on the left, so the content is indented past it. Otherwise room is
    // kept on the right.
    ImGui::Indent(kScrollGutter);
  } else {
    vo::gui::reserve_right(kScrollGutter);
  }
}

void end_vertical_scroll(Context& ctx, Lang lang, const char* id) {
  // The cursor's y, less the spacing ImGui adds after the last item, is the content's height.
  const float content_h = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y;
  ctx.memory().insert<float>(scroll_key(id), std::max(content_h, 1.0f));
  if (rtl(lang)) ImGui::Unindent(kScrollGutter);
  const Vec2 window_pos = ImGui::GetWindowPos();
  const Vec2 window_size = ImGui::GetWindowSize();
  const float view_h = window_size.y;
  // The half-point margin keeps rounding from showing a bar for content that just fits.
  if (content_h > view_h + 0.5f) {
    // The hit area below moves the cursor. The saved position is restored afterwards, so layout
    // after the area continues from where its content ended.
    const Vec2 cursor = ImGui::GetCursorScreenPos();
    const float x = window_pos.x + scroll_track_x(window_size.x, lang);
    const Rect track{{x, window_pos.y}, {x + kScrollTrackWidth, window_pos.y + view_h}};
    ImGui::SetCursorScreenPos(track.min);
    vo::gui::hit_area("mirrored-bar", track.size());
    const bool active = ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
    float scroll = ImGui::GetScrollY();
    if (active) {
      scroll = scroll_for_pointer(ImGui::GetIO().MousePos.y, track.min.y, view_h, content_h);
      ImGui::SetScrollY(scroll);
      ctx.request_repaint();
    }
    const Thumb thumb = scroll_thumb(track.min.y, view_h, content_h, scroll);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(track.min, track.max, palette::kRaised.to_u32(), 4.0f);
    dl->AddRectFilled({track.min.x, thumb.top}, {track.max.x, thumb.top + thumb.length},
                      (active || ImGui::IsItemHovered() ? palette::kAccent : palette::kBorder).to_u32(), 4.0f);
    ImGui::SetCursorScreenPos(cursor);
  }
}

}  // namespace vofont
