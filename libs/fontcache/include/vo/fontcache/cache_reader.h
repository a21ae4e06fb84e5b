#pragma once
// One-pass reader of the font-index cache in the layout save_cache writes.
#include <optional>
#include <string>
#include <string_view>

#include "vo/fontcache/cache_types.h"

namespace vo::fontcache {

// The files of a cache text laid out as the writer lays it out (its key order, no unknown keys,
// an optional member written or left out, the given schema-2 policy, names within the load's
// budget), read straight into records with no intermediate document, by the same record
// decoder as the general load. Nothing for any other text, valid or not: the general
// load then finds and reports the problem, so the outcome never depends on which reader ran.
// Every entry's `nodes` is set; the checks that follow decoding are left to the caller.
// A large text is read in parts on up to `threads` threads (0: as many as pay off), with the
// same outcome as one. Nodes are counted as count_json_nodes counts them: a text with more than
// `node_limit` is declined as soon as the count passes it. With CopyFaces::Later an entry
// read as a copy of another is left unmade, its name bytes set.
std::optional<CacheFiles> read_written_cache(std::string_view text, const std::string& policy,
                                             unsigned threads = 0,
                                             std::uint64_t node_limit = kCacheNodeLimit,
                                             CopyFaces copies = CopyFaces::Made);

}  // namespace vo::fontcache
