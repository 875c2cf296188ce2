// Members of a compositor's JSON reply (sway's tree, Hyprland's clients),
// read as the type we expect or not at all: the reply is outside bytes, so
// a member that is missing or of another type reads as the fallback.
#pragma once

#include <cstdint>
#include <string>

#define JSON_NOEXCEPTION
#include <nlohmann/json.hpp>

namespace wayland {
namespace json {

using Json = nlohmann::json;

inline int64_t Integer(const Json& node, const char* key, int64_t fallback = 0) {
  auto it = node.find(key);
  return it != node.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}
inline bool Flag(const Json& node, const char* key) {
  auto it = node.find(key);
  return it != node.end() && it->is_boolean() && it->get<bool>();
}
inline std::string Text(const Json& node, const char* key) {
  auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}
inline int32_t Clamp(int64_t value) {
  return static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}
// A reply parsed without exceptions; discarded when it is no JSON.
inline Json Parse(const char* bytes, size_t size) {
  return Json::parse(bytes, bytes + size, nullptr, false);
}

}  // namespace json
}  // namespace wayland
