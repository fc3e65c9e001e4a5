// The digest of the eGroups / Yahoo!Groups list services.
//
// Each message is preceded by a separator (two lines of 72 underscores) and a number line
// ("Message: 3"), then its header lines, an empty line and its body. Messages are numbered
// from 1; a message's body ends at the separator in front of the next number.
#pragma once

#include "digest/digest_layout.h"

// Recognised when the header, from its To: line on, holds one of the list-service domains
// at a line end. Its messages' Subjects get the digest's list tag.
extern const DigestLayout kListServiceLayout;

// Whether the header, from its To: line on, holds one of the list-service domains of
// `settings` at a line end.
bool NamesListService(std::string_view header, const DetectionSettings& settings);

// Searches [text, textEnd) for the separator whose number line carries n + 1. Returns where
// the text in front of that message ends: that separator; else the last separator the
// search passed; else textEnd when there is no separator at all. Sets `next` to the line
// after the number line, or to null when message n + 1 was not found.
const char* FindListServiceMessage(const char* text, const char* textEnd, int n, const char*& next);
