#pragma once
// Small hand-made face records for the library model, search and row tests.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "vo/fontindex/model.h"
#include "vo/langs/catalogue.h"

namespace fixtures {

using vo::fontindex::FaceRecord;
using vo::fontindex::Grade;

struct Lang {
  const char* code;
  Grade grade = Grade::Full;
  std::size_t missing = 0;
};

// A Unicode face; the digest's first byte tells files apart.
inline FaceRecord face(const std::string& family, const std::string& style, std::uint8_t digest,
                       std::uint32_t index = 0) {
  FaceRecord r;
  r.names.family = family;
  r.names.subfamily = style;
  r.id.sha256[0] = digest;
  r.id.index = index;
  r.path = "/fonts/" + family + "-" + style + "-" + std::to_string(digest) + ".ttf";
  return r;
}

// Coverage as the index writes it: one entry per catalogue language, in catalogue order.
inline FaceRecord& languages(FaceRecord& r, std::initializer_list<Lang> supported) {
  r.languages.clear();
  for (const auto& row : vo::langs::kCatalogue) {
    vo::fontindex::LanguageSupport s{std::string(row.code), Grade::None, {}};
    for (const Lang& l : supported) {
      if (row.code != l.code) continue;
      s.grade = l.grade;
      for (std::size_t i = 0; i < l.missing; ++i) s.missing.push_back(U'a' + static_cast<char32_t>(i));
    }
    r.languages.push_back(std::move(s));
  }
  return r;
}

inline FaceRecord with(FaceRecord r, std::initializer_list<Lang> supported) {
  languages(r, supported);
  return r;
}

}  // namespace fixtures
