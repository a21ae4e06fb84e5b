// The Arabic script table of an arbitrary font: built or refused with a fixed error, and when
// built, its states agree with its glyphs and its counts with its cells.
#include <cstddef>
#include <cstdint>
#include <span>

#include "arabic_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto table = vo::arabic::build_table(bytes, 0);
  if (!table) {
    const auto k = table.error().kind();
    vo::fuzz::check(k == vo::arabic::Error::Kind::NotAFont || k == vo::arabic::Error::Kind::NoSuchFace,
                    "a font's own fault", table.error().message());
    return 0;
  }
  vo::fuzz::check(!table->languages.empty(), "every Arabic-script language");
  vo::fuzz::check_arabic_table(*table);
  (void)vo::arabic::covers_arabic(bytes, 0);
  return 0;
}
