#pragma once
// The one writer of a face record and its compact fields, as JSON text. The document forms
// (record_to_json and the like) are this text parsed.
#include <vector>

#include "json_writer.h"
#include "vo/fontindex/model.h"

namespace vo::fontcache::encode {

void names(JsonWriter& w, const fontindex::Names& names);
void tables(JsonWriter& w, const std::vector<fontindex::Table>& tables);
void scripts(JsonWriter& w, const std::vector<fontindex::ScriptCoverage>& scripts);
void languages(JsonWriter& w, const std::vector<fontindex::LanguageSupport>& languages);
// The 25 keys in declaration order; `preview_metrics` left out when absent.
void face(JsonWriter& w, const fontindex::FaceRecord& r);

}  // namespace vo::fontcache::encode
