// The texts that identify each digest layout in a header, from the build settings.
#pragma once

#include <string_view>

#include "tessarune/build_settings.h"

// Matched anywhere from the To: line on, as a plain substring.
inline constexpr std::string_view kMailingListAddress = TESSARUNE_MAILING_LIST_ADDRESS;

// Matched as "@", the domain and CR LF: the domain must end its line.
inline constexpr std::string_view kListServiceLineEndA = "@" TESSARUNE_LIST_SERVICE_DOMAIN_A "\r\n";
inline constexpr std::string_view kListServiceLineEndB = "@" TESSARUNE_LIST_SERVICE_DOMAIN_B "\r\n";
