#pragma once
// The one reader of a cache entry (a CachedFile), over the same value cursors as the record
// decoder: {"stamp": {...}, "faces": [...], "partial_missing": [...], "encoded_size": n}.
// Node counts are the caller's: each route counts its own way.
#include <string>
#include <utility>

#include "record_decode.h"
#include "vo/fontcache/cache_types.h"

namespace vo::fontcache::decode {

// The entry's stamp, its first member.
template <typename Object>
Stamp stamp(Object& o) {
  auto s = o.req("stamp").object("a stamp");
  Stamp out;
  out.size = s.req("size").template integer<std::uint64_t>();
  out.modified_secs = s.req("modified_secs").template integer<std::uint64_t>();
  out.modified_nanos = s.req("modified_nanos").template integer<std::uint32_t>();
  s.end();
  return out;
}

// The members after the stamp, to the entry's end.
template <typename V, typename Object>
void rest_of_file(Object& o, CachedFile& f) {
  f.faces = o.req("faces").template list<FaceRecord>([](V& x) { return face(x); });
  f.partial_missing = o.req("partial_missing").template list<PartialMissing>([](V& element) {
    return element.template list<std::pair<std::string, std::string>>([](V& pair) {
      auto t = pair.tuple(2, 2, "a partial_missing pair of two strings");
      std::string code = t.next().string();
      std::string chars = t.next().string();
      t.end();
      return std::pair(std::move(code), std::move(chars));
    });
  });
  f.encoded_size = o.req("encoded_size").template integer<std::uint64_t>();
  o.end();
}

template <typename V>
CachedFile cached_file(V v) {
  auto o = v.object("a cached file");
  CachedFile f;
  f.stamp = stamp(o);
  rest_of_file<V>(o, f);
  return f;
}

}  // namespace vo::fontcache::decode
