/*
 * Builds the user-facing text of an Error by prefixing its stored text with a phrase chosen by its
 * kind.
 */
#include "vo/langs/error.h"

namespace vo::langs {

std::string Error::message() const {
  switch (kind_) {
    case Kind::UnknownLanguage: return "unknown catalogue language: " + text_;
    case Kind::NotInProfile: return "language not in profile: " + text_;
    case Kind::Json: return "profile JSON error: " + text_;
    case Kind::Io: return "profile I/O error: " + text_;
  }
  // Reached only for a kind value outside the listed cases; the bare text is returned.
  return text_;
}

}  // namespace vo::langs
