#pragma once
// The URLs both HTTP clients accept: http and https only, and nothing in the URL that could end a
// request line.
#include <cctype>
#include <string>
#include <string_view>

namespace rp::http {

inline bool UsableUrl(const std::string& url) {
  auto startsWith = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  if (!startsWith("http://") && !startsWith("https://")) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace rp::http
