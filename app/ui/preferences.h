#pragma once
// The preferences window: the user's languages in order (move up, move down, remove), the
// number of sample lines per card, re-detection of the system's languages on a thread of
// its own, and a searchable list of catalogue languages to add.
//
// Sections: list actions (pure, tested without a window) · re-detection · window.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text_table.h"
#include "vo/gui/context.h"
#include "vo/langs/catalogue.h"
#include "vo/langs/profile.h"

namespace vofont {

class FontApp;

// ---- list actions ----------------------------------------------------------------------------

struct ListAction {
  enum class Kind : std::uint8_t { MoveUp = 0, MoveDown = 1, Remove = 2 };
  std::string code;
  Kind kind = Kind::MoveUp;
};

// Applies one action to the profile; true when it changed. The last language is never
// removed (the notice then asks to keep one); a failed operation leaves its text in `notice`.
bool apply_list_action(vo::langs::Profile& profile, const ListAction& action, Lang lang,
                       std::optional<std::string>& notice);

// Adds a catalogue language; true when the profile changed, else the error in `notice`.
bool add_language(vo::langs::Profile& profile, std::string_view code, std::optional<std::string>& notice);

// Catalogue languages not in the profile whose code or names contain the query (both in
// their search forms), in catalogue order; all of them for an empty query.
std::vector<const vo::langs::LanguageEntry*> addable_languages(const vo::langs::Profile& profile,
                                                               std::string_view query);

// ---- re-detection ----------------------------------------------------------------------------

using Detector = std::function<std::vector<vo::langs::Detected>()>;
// Starts the detection on the thread "vofont-languages" unless one is running; its result
// is taken in by the frame. False when nothing was started.
bool start_redetection(FontApp& app, vo::gui::Context& ctx, Detector detect = {});

// ---- window ----------------------------------------------------------------------------------

// The window while `*open`; true when the profile was edited this frame.
bool draw_preferences(FontApp& app, vo::gui::Context& ctx, bool* open);

}  // namespace vofont
