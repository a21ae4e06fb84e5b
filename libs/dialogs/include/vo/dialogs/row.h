#pragma once
// A horizontal strip of the full available width and the interaction height whose content
// runs right to left under a right-to-left interface and left to right otherwise.
#include <cstdint>
#include <utility>

#include "vo/gui/scoped.h"
#include "vo/gui/widgets.h"

namespace vo::dialogs {

// Vertical placement of the row's items.
enum class Cross : std::uint8_t { Top = 0, Center = 1, Bottom = 2 };

template <class F>
void row(vo::gui::Context& ctx, bool rtl, Cross cross, F&& content) {
  vo::gui::ScopedRow strip(ctx, rtl, static_cast<std::uint8_t>(cross));
  std::forward<F>(content)();
}

}  // namespace vo::dialogs
