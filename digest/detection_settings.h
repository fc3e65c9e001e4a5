// The texts that identify each digest layout in a header. Their defaults are build
// settings and a settings file may replace them; the splitting logic is handed them as a
// value.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

struct DetectionSettings {
  // List-service digests: each is "@" and a domain, matched followed by CR LF, so that the
  // domain must end its line.
  std::vector<std::string> listServiceDomains;
  // Mailing-list digests: addresses matched as plain substrings.
  std::vector<std::string> mailingListAddresses;
  // The entries above that are the build's own, matched byte for byte. In every other entry,
  // one that a settings file adds, the domain is matched without regard to the case of its
  // letters, as mail domains are (see FindEntry).
  std::vector<std::string> exactEntries = {};
};

// Where `entry` of `settings` first occurs in `text` at `from` or later, or npos. In an entry
// that is not exact, what comes before its "@" is matched byte for byte and the domain after
// it in either case (the domain is ASCII: its "@" is the entry's last).
inline std::size_t FindEntry(const DetectionSettings& settings, std::string_view text,
                             std::string_view entry, std::size_t from = 0) {
  const auto& exact = settings.exactEntries;
  const std::size_t domainAt = entry.rfind('@');
  if (std::find(exact.begin(), exact.end(), entry) != exact.end() ||
      domainAt == std::string_view::npos) {
    return text.find(entry, from);
  }
  const std::string_view local = entry.substr(0, domainAt + 1);
  const std::string_view domain = entry.substr(domainAt + 1);
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t at = text.find(local, from); at != std::string_view::npos;
       at = text.find(local, at + 1)) {
    const std::string_view candidate = text.substr(at + local.size(), domain.size());
    if (std::equal(candidate.begin(), candidate.end(), domain.begin(), domain.end(),
                   [&](char a, char b) { return lower(a) == lower(b); })) {
      return at;
    }
  }
  return std::string_view::npos;
}
