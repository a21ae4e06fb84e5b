#pragma once
// The catalogue language a face is shown in: the language of its first supported script
// (in the face's script order), else the first supported catalogue language. Faces without a
// Unicode map have none.
#include "vo/fontindex/model.h"
#include "vo/langs/catalogue.h"

namespace vo::fontindex {

const vo::langs::LanguageEntry* main_language(const FaceRecord& face);

}  // namespace vo::fontindex
