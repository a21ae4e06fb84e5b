#pragma once
// The local time in a strftime format, for the trash's deletion dates and the names of files
// set aside.
#include <ctime>
#include <string>

namespace vo::manage {

inline std::string local_time(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

}  // namespace vo::manage
