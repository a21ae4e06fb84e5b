#pragma once
// Searching the library: one search entry per face record, and face hits turned into families.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/model.h"
#include "vo/search/index.h"

namespace vofont {

// The search entry of one face (id = its position).
vo::search::Entry search_entry(const FaceRecord& face, std::size_t position);
vo::search::Index build_search(std::span<const FaceRecord> records);
vo::search::Index build_search(std::span<const FaceRecord* const> records);

// Face positions matching the query, best first; every face (up to count) for an empty query.
std::vector<std::size_t> search_faces(const vo::search::Index& index, std::string_view query,
                                      std::size_t count);

// Family positions for a query, which may hold "lang:<code or name>" filters.
std::vector<std::size_t> family_search(const vo::search::Index& index, std::string_view query,
                                       std::size_t count, std::span<const Family> families);

}  // namespace vofont
