#pragma once
// The language library's one error type: four kinds, each carrying one text. The display
// text is a fixed prefix followed by that text; callers show it as it is.
#include <cstdint>
#include <expected>
#include <string>

namespace vo::langs {

class Error {
 public:
  enum class Kind : std::uint8_t {
    UnknownLanguage,  // "unknown catalogue language: " + the text given
    NotInProfile,     // "language not in profile: " + the text given
    Json,             // "profile JSON error: " + the reader's or writer's description
    Io,               // "profile I/O error: " + the system's description
  };

  static Error unknown_language(std::string text) { return {Kind::UnknownLanguage, std::move(text)}; }
  static Error not_in_profile(std::string text) { return {Kind::NotInProfile, std::move(text)}; }
  static Error json(std::string description) { return {Kind::Json, std::move(description)}; }
  static Error io(std::string description) { return {Kind::Io, std::move(description)}; }

  Kind kind() const { return kind_; }
  // The carried text, without the prefix.
  const std::string& text() const { return text_; }
  // Prefix + carried text.
  std::string message() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  Error(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

template <typename T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

}  // namespace vo::langs
