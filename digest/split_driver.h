// Entry into the splitting: recognises a digest from its header, runs the splitter for its
// layout, and tells the user the outcome.
#pragma once

#include <cstddef>
#include <string_view>

#include "win32_stand_in/win32_api.h"

enum class DigestKind : int {
  kNotADigest = -1,
  kListService = 1,  // eGroups / Yahoo!Groups
  kMailingList = 2,  // Palmware-ML
};

// The bracketed list tag of the last detected list-service digest and one space, put in
// front of every Subject of its messages; empty for other digests. Process-wide.
inline constexpr std::size_t kSubjectPrefixSize = 256;
extern char SubjectPrefix[kSubjectPrefixSize];

// The window that owns the plug-in's message boxes; set by the split command.
extern HWND OwnerWindow;

// Splits one message into the folder `folderPath`. `text` is the plug-in's own writable,
// NUL-terminated copy (the header is cut off in place); `size` is its length plus one. A
// text whose NUL is not at size - 1 is not split.
void SplitDigestMessage(const char* folderPath, char* text, std::size_t size);

// Tells the layout from the header (up to and including its last line's CR LF). Fills or
// empties SubjectPrefix for a digest.
DigestKind DetectDigestKind(std::string_view header);

// Takes the list tag from the header's Subject line into SubjectPrefix, or empties it.
void ExtractSubjectTag(std::string_view header);

// Hands one finished message to the host; `message` is NUL-terminated. Returns the host's
// result: non-zero when it stored the message.
int AppendSplitMessage(std::string_view message, const char* folderPath);
