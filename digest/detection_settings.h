// The texts that identify each digest layout in a header. Their defaults are build
// settings and a settings file may replace them; the splitting logic is handed them as a
// value.
#pragma once

#include <string>
#include <vector>

struct DetectionSettings {
  // List-service digests: each is "@" and a domain, matched followed by CR LF, so that the
  // domain must end its line.
  std::vector<std::string> listServiceDomains;
  // Mailing-list digests: addresses matched as plain substrings.
  std::vector<std::string> mailingListAddresses;
};
