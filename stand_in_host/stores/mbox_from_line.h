// The line that starts each message of an mbox: "From ADDRESS DATE".
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The address in the message's From: field, or MAILER-DAEMON when it has none that fits
// the line (no field, no address, or one with white space or bytes outside ASCII).
std::string EnvelopeSender(std::string_view message);

// The time in asctime form, in local time: "Tue Dec  1 08:05:09 2026" (the day padded with a
// space).
std::string AsctimeDate(std::time_t time);
