// The face-record JSON reader and the readers of the four compact field forms, fed arbitrary
// text. Whatever one of them accepts is written again and must read back unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "vo/fontcache/names_wire.h"
#include "vo/fontcache/record_wire.h"

using namespace vo::fontindex;
using namespace vo::fontcache;
using nlohmann::ordered_json;

namespace {

// Reads `j` with `read`; when it is accepted, writes it with `write` and reads that again.
template <typename Read, typename Write>
void round_trip(const ordered_json& j, Read read, Write write, const char* what) {
  auto value = read(j);
  if (!value) {
    vo::fuzz::check_index_error(value.error());
    return;
  }
  auto again = read(write(*value));
  if (!again) vo::fuzz::fail(what, again.error().message());
  vo::fuzz::check(*again == *value, what, "changed in a round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto record = read_record(text);
  if (record) {
    auto written = write_record(*record);
    if (!written) {
      // Only a path that is not UTF-8 cannot be written, and JSON text cannot hold one.
      vo::fuzz::fail("an accepted record can be written", written.error().message());
    }
    auto back = read_record(*written);
    if (!back) vo::fuzz::fail("a written record reads back", back.error().message());
    vo::fuzz::check(*back == *record, "a record reads back unchanged");
    auto rewritten = write_record(*back);
    vo::fuzz::check(rewritten.has_value() && *rewritten == *written, "writing is stable");
  } else {
    vo::fuzz::check_index_error(record.error());
  }

  auto j = parse_json_strict(text);
  if (!j) {
    vo::fuzz::check_index_error(j.error());
    vo::fuzz::check(!record.has_value(), "text the strict parser refuses is no record");
    return 0;
  }
  round_trip(*j, names_from_json, names_to_json, "compact names");
  round_trip(*j, tables_from_json, tables_to_json, "compact tables");
  round_trip(*j, scripts_from_json, scripts_to_json, "compact scripts");
  round_trip(*j, languages_from_json, languages_to_json, "compact languages");
  // Each element of an array tried as a record of its own, as the cache holds them.
  if (j->is_array()) {
    for (const auto& e : *j) {
      auto r = record_from_json(e);
      if (!r) {
        vo::fuzz::check_index_error(r.error());
        continue;
      }
      auto w = record_to_json(*r);
      vo::fuzz::check(w.has_value(), "an accepted record can be written");
      auto b = record_from_json(*w);
      vo::fuzz::check(b.has_value() && *b == *r, "a record reads back unchanged");
    }
  }
  return 0;
}
