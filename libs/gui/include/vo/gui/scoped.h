#pragma once
// Scoped guards for ImGui's push/pop and begin/end pairs. Each guard remembers what it pushed or
// began and undoes exactly that when it leaves scope, so the closing call can never disagree
// with the opening one, whatever the code in between changes (a click that starts a scan, a
// language switch, an early return).
//
//   {
//     vo::gui::ScopedDisabled off(busy);
//     vo::gui::ScopedStyleColor weak(busy, ImGuiCol_Text, grey);   // pushed only when busy
//     if (button(...).clicked) start_scan();                      // busy may change here
//   }                                                             // pops what was pushed
//
// Guards are neither copied nor moved: one guard, one scope.
#include <imgui.h>

#include <cstdint>
#include <string_view>

#include "vo/gui/types.h"

namespace vo::gui {

class Context;

namespace detail {
struct NoCopy {
  NoCopy() = default;
  NoCopy(const NoCopy&) = delete;
  NoCopy& operator=(const NoCopy&) = delete;
};
}  // namespace detail

// Style colours. Pushes when `when` is true (the one-argument forms always push); more colours
// may be added with push(), all are popped together.
class ScopedStyleColor : detail::NoCopy {
 public:
  ScopedStyleColor() = default;
  ScopedStyleColor(ImGuiCol idx, const ImVec4& color) { push(idx, color); }
  ScopedStyleColor(ImGuiCol idx, ImU32 color) { push(idx, color); }
  ScopedStyleColor(bool when, ImGuiCol idx, const ImVec4& color) {
    if (when) push(idx, color);
  }
  ~ScopedStyleColor() {
    if (count_ > 0) ImGui::PopStyleColor(count_);
  }
  ScopedStyleColor& push(ImGuiCol idx, const ImVec4& color) {
    ImGui::PushStyleColor(idx, color);
    ++count_;
    return *this;
  }
  ScopedStyleColor& push(ImGuiCol idx, ImU32 color) {
    ImGui::PushStyleColor(idx, color);
    ++count_;
    return *this;
  }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

// Style variables, like ScopedStyleColor.
class ScopedStyleVar : detail::NoCopy {
 public:
  ScopedStyleVar() = default;
  ScopedStyleVar(ImGuiStyleVar idx, float value) { push(idx, value); }
  ScopedStyleVar(ImGuiStyleVar idx, const ImVec2& value) { push(idx, value); }
  ~ScopedStyleVar() {
    if (count_ > 0) ImGui::PopStyleVar(count_);
  }
  ScopedStyleVar& push(ImGuiStyleVar idx, float value) {
    ImGui::PushStyleVar(idx, value);
    ++count_;
    return *this;
  }
  ScopedStyleVar& push(ImGuiStyleVar idx, const ImVec2& value) {
    ImGui::PushStyleVar(idx, value);
    ++count_;
    return *this;
  }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

// An entry on the ID stack.
class ScopedId : detail::NoCopy {
 public:
  explicit ScopedId(int id) { ImGui::PushID(id); }
  explicit ScopedId(const void* id) { ImGui::PushID(id); }
  explicit ScopedId(std::string_view id) { ImGui::PushID(id.data(), id.data() + id.size()); }
  ~ScopedId() { ImGui::PopID(); }
};

// A disabled block (BeginDisabled/EndDisabled). ImGui keeps its own count, so a block that is
// not disabled is still begun and ended.
class ScopedDisabled : detail::NoCopy {
 public:
  explicit ScopedDisabled(bool disabled = true) { ImGui::BeginDisabled(disabled); }
  ~ScopedDisabled() { ImGui::EndDisabled(); }
};

// A font on ImGui's font stack (nullptr: the default font).
class ScopedFont : detail::NoCopy {
 public:
  explicit ScopedFont(ImFont* font) { ImGui::PushFont(font); }
  ~ScopedFont() { ImGui::PopFont(); }
};

// Clipping of the current window's items.
class ScopedClipRect : detail::NoCopy {
 public:
  ScopedClipRect(Vec2 min, Vec2 max, bool intersect_with_current) {
    ImGui::PushClipRect(min, max, intersect_with_current);
  }
  ~ScopedClipRect() { ImGui::PopClipRect(); }
};

// Clipping of one draw list.
class ScopedDrawClip : detail::NoCopy {
 public:
  ScopedDrawClip(ImDrawList* list, Vec2 min, Vec2 max, bool intersect_with_current) : list_(list) {
    list_->PushClipRect(min, max, intersect_with_current);
  }
  ~ScopedDrawClip() { list_->PopClipRect(); }

 private:
  ImDrawList* list_;
};

// The texture of one draw list's next primitives; bind() replaces the one this guard pushed.
class ScopedDrawTexture : detail::NoCopy {
 public:
  explicit ScopedDrawTexture(ImDrawList* list) : list_(list) {}
  ~ScopedDrawTexture() {
    if (pushed_) list_->PopTextureID();
  }
  void bind(ImTextureID texture) {
    if (pushed_ && texture == bound_) return;
    if (pushed_) list_->PopTextureID();
    list_->PushTextureID(texture);
    pushed_ = true;
    bound_ = texture;
  }

 private:
  ImDrawList* list_;
  ImTextureID bound_ = nullptr;
  bool pushed_ = false;
};

// Item width and text wrap position.
class ScopedItemWidth : detail::NoCopy {
 public:
  explicit ScopedItemWidth(float width) { ImGui::PushItemWidth(width); }
  ~ScopedItemWidth() { ImGui::PopItemWidth(); }
};

class ScopedTextWrapPos : detail::NoCopy {
 public:
  explicit ScopedTextWrapPos(float wrap_local_pos_x = 0.0f) { ImGui::PushTextWrapPos(wrap_local_pos_x); }
  ~ScopedTextWrapPos() { ImGui::PopTextWrapPos(); }
};

// A window: ImGui wants End() whether Begin() returned true or not. The guard converts to
// whether the content is visible.
class ScopedWindow : detail::NoCopy {
 public:
  ScopedWindow(const char* name, bool* open = nullptr, ImGuiWindowFlags flags = 0)
      : visible_(ImGui::Begin(name, open, flags)) {}
  ~ScopedWindow() { ImGui::End(); }
  explicit operator bool() const { return visible_; }

 private:
  bool visible_;
};

// A child window: EndChild() in every case, like ScopedWindow.
class ScopedChild : detail::NoCopy {
 public:
  ScopedChild(const char* id, Vec2 size = {0, 0}, bool border = false, ImGuiWindowFlags flags = 0)
      : visible_(ImGui::BeginChild(id, size, border, flags)) {}
  ~ScopedChild() { ImGui::EndChild(); }
  explicit operator bool() const { return visible_; }

 private:
  bool visible_;
};

// A tooltip window (always begun and ended).
class ScopedTooltip : detail::NoCopy {
 public:
  ScopedTooltip() { ImGui::BeginTooltip(); }
  ~ScopedTooltip() { ImGui::EndTooltip(); }
};

// Popups: EndPopup() only when the begin call returned true.
class ScopedPopupModal : detail::NoCopy {
 public:
  ScopedPopupModal(const char* name, bool* open = nullptr, ImGuiWindowFlags flags = 0)
      : open_(ImGui::BeginPopupModal(name, open, flags)) {}
  ~ScopedPopupModal() {
    if (open_) ImGui::EndPopup();
  }
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

class ScopedPopup : detail::NoCopy {
 public:
  explicit ScopedPopup(const char* id, ImGuiWindowFlags flags = 0) : open_(ImGui::BeginPopup(id, flags)) {}
  ~ScopedPopup() {
    if (open_) ImGui::EndPopup();
  }
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

// Combo boxes: EndCombo() only when the begin call returned true.
class ScopedCombo : detail::NoCopy {
 public:
  ScopedCombo(const char* label, const char* preview, ImGuiComboFlags flags = 0)
      : open_(ImGui::BeginCombo(label, preview, flags)) {}
  ~ScopedCombo() {
    if (open_) ImGui::EndCombo();
  }
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

// A group (BeginGroup/EndGroup).
class ScopedGroup : detail::NoCopy {
 public:
  ScopedGroup() { ImGui::BeginGroup(); }
  ~ScopedGroup() { ImGui::EndGroup(); }
};

// The side widgets outside rows are aligned to (set_column_rtl); restores the previous side.
class ScopedColumnRtl : detail::NoCopy {
 public:
  ScopedColumnRtl(Context& ctx, bool rtl);
  ~ScopedColumnRtl();

 private:
  Context& ctx_;
  bool previous_;
};

// A row (begin_row/end_row).
class ScopedRow : detail::NoCopy {
 public:
  ScopedRow(Context& ctx, bool rtl, std::uint8_t cross = 1, float height = 0.0f);
  ~ScopedRow();

 private:
  Context& ctx_;
};

// A window with a bidirectional title (begin_window/end_window); end_window() in every case.
class ScopedTitledWindow : detail::NoCopy {
 public:
  ScopedTitledWindow(Context& ctx, std::string_view id, std::string_view title, bool rtl, bool* open,
                     Vec2 default_size = {0, 0});
  ~ScopedTitledWindow();
  explicit operator bool() const { return visible_; }

 private:
  bool visible_;
};

}  // namespace vo::gui
