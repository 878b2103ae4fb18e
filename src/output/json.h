#pragma once
// Just enough JSON for the records, the catalogue and the gallery's data:
// objects of strings and numbers, written in the order the keys are added.

#include <cstdint>
#include <string>
#include <string_view>

namespace ifs {

class JsonObject {
 public:
  JsonObject& Add(std::string_view key, std::string_view value);
  JsonObject& Add(std::string_view key, const char* value) { return Add(key, std::string_view(value)); }
  JsonObject& Add(std::string_view key, double value);
  JsonObject& Add(std::string_view key, std::uint64_t value);
  JsonObject& Add(std::string_view key, unsigned value) { return Add(key, std::uint64_t(value)); }
  JsonObject& Add(std::string_view key, bool value);
  JsonObject& Add(std::string_view key, const JsonObject& value);
  // A value already written as JSON (an array, say), as it is.
  JsonObject& AddRaw(std::string_view key, std::string_view json);
  std::string str() const { return "{" + body_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string body_;
};

// A JSON string literal, quotes included.
std::string JsonString(std::string_view text);

// The shortest form that reads back as the same double; null when it is
// not finite.
std::string JsonNumber(double value);

}  // namespace ifs
