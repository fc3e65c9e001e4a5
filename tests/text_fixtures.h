// Writing message texts in tests: literals use "\n", the mail client's text uses CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// `text` with every "\n" written as CR LF.
inline std::string Crlf(std::string_view text) {
  std::string converted;
  for (char byte : text) {
    if (byte == '\n') converted += '\r';
    converted += byte;
  }
  return converted;
}

inline std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}
