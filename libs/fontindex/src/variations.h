#pragma once
// Variation axes and named instances from fvar.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vo/fontindex/error.h"
#include "vo/fontindex/limits.h"
#include "vo/fontindex/model.h"
#include "vo/fontindex/sfnt.h"

namespace vo::fontindex {

struct Variations {
  std::vector<Axis> axes;
  std::vector<Instance> instances;
  friend bool operator==(const Variations&, const Variations&) = default;
};

// Axes and instances of the face's fvar; both empty without fvar. Inconsistent tables fail
// with "fvar", "fvar arrays", "fvar record size", "fvar axis range", "fvar axis count",
// "fvar instance coordinates", "fvar instance count" or "table bounds".
Result<Variations> variations(const Font& font, Budget& budget);

// The text of the name record picked for `name_id` (an English one when there is one,
// otherwise the first); nothing without one. Costs one work unit per character and the
// text's UTF-8 length in metadata bytes.
Result<std::optional<std::string>> variation_label(const Font& font, std::uint16_t name_id,
                                                   Budget& budget);

}  // namespace vo::fontindex
