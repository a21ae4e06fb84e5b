#include "vo/gui/add_arabic_font.h"

#include <algorithm>

namespace vo::gui {

bool add_arabic_font(Context& ctx, const std::string& name, FontData data) {
  FontDefinitions defs = ctx.fonts();
  data.index = 0;
  data.tweak = FontTweak{};
  defs.font_data.insert_or_assign(name, std::move(data));
  auto& family = defs.families[kProportional];
  // Registering twice must not leave the font earlier in the list than a later fallback.
  std::erase(family, name);
  family.push_back(name);
  const std::vector<std::string> failed = ctx.set_fonts(std::move(defs));
  return std::find(failed.begin(), failed.end(), name) == failed.end();
}

}  // namespace vo::gui
