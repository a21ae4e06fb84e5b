// The language profile reader fed arbitrary text. A profile it accepts is written and read
// back unchanged; a refusal is the JSON or unknown-language kind with its fixed prefix.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "vo/langs/profile.h"

using vo::langs::Profile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto profile = Profile::from_json(text);
  if (!profile) {
    const auto& e = profile.error();
    const std::string msg = e.message();
    using K = vo::langs::Error::Kind;
    // A JSON refusal's message must be the fixed prefix plus its detail text, and that detail must
    // not be empty.
    if (e.kind() == K::Json) {
      vo::fuzz::check(msg == "profile JSON error: " + e.text() && !e.text().empty(),
                      "profile JSON error form", msg);
    } else {
      // Any other refusal must be an unknown language. Its message is the prefix plus the text,
      // which this check allows to be empty.
      vo::fuzz::check(e.kind() == K::UnknownLanguage, "profile read fails with JSON or language",
                      msg);
      vo::fuzz::check(msg == "unknown catalogue language: " + e.text(),
                      "unknown-language error form", msg);
    }
    return 0;
  }
  // An accepted profile never keeps a sample-line count of zero.
  vo::fuzz::check(profile->max_sample_lines != 0, "zero sample lines become the default");
  std::set<std::string> codes;
  // insert returns false on a repeated code, so a duplicate fails with that code named.
  for (const auto& entry : profile->entries)
    vo::fuzz::check(codes.insert(entry.code).second, "codes are unique", entry.code);

  // Writing an accepted profile and reading it back must succeed and give an equal profile.
  auto json = profile->to_json();
  if (!json) vo::fuzz::fail("an accepted profile can be written", json.error().message());
  auto back = Profile::from_json(*json);
  if (!back) vo::fuzz::fail("a written profile reads back", back.error().message());
  vo::fuzz::check(*back == *profile, "a profile reads back unchanged");
  return 0;
}
