// The line that starts each message of an mbox: "From ADDRESS DATE".
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// Appends the address in the message's From: field to `into`, or MAILER-DAEMON when it has
// none that fits the line (no field, no address, or one with white space or bytes outside
// ASCII). Nothing is allocated once `into` has room for the field.
void AppendEnvelopeSender(std::string_view message, std::string& into);

// The time in asctime form, in local time: "Tue Dec  1 08:05:09 2026" (the day padded with a
// space).
std::string AsctimeDate(std::time_t time);
