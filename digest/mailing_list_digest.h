// The digest of the Palmware-ML mailing list.
//
// Messages follow one another, each starting with its Date: line; between two messages
// stands a separator: the line end of the text before it, a line of 30 hyphens and an
// empty line.
#pragma once

#include "digest/digest_layout.h"

// Recognised when the header, from its To: line on, holds one of the mailing-list
// addresses anywhere.
extern const DigestLayout kMailingListLayout;

// Searches [text, textEnd) for the separator in front of the next message start (a
// separator followed by "Date: "). Returns where the current message's body ends: that
// separator; else the last separator found; else textEnd when there is no separator at
// all. Sets `next` to the next message's Date: line, or to null.
const char* FindMailingListMessage(const char* text, const char* textEnd, const char*& next);
