// Entry into the splitting: recognises a digest from its header, runs the split loop over
// its body with its layout's row, and reports the outcome to the output.
#pragma once

#include <cstddef>
#include <string_view>

#include "digest/detection_settings.h"
#include "digest/digest_layout.h"
#include "digest/split_output.h"

// The bracketed list tag of the last detected list-service digest and one space, put in
// front of every Subject of its messages; empty for other digests. Process-wide: it keeps
// its value from one split to the next, and every detected digest rewrites or empties it.
inline constexpr std::size_t kSubjectPrefixSize = 256;
extern char SubjectPrefix[kSubjectPrefixSize];

// Splits one message into `output`. `text` is the plug-in's own writable, NUL-terminated
// copy (the header is cut off in place); `size` is its length plus one. A text whose NUL is
// not at size - 1 is not split.
void SplitDigestMessage(char* text, std::size_t size, const DetectionSettings& settings,
                        SplitOutput& output);

// Tells the layout from the header (up to and including its last line's CR LF) and the
// body: the first row of the layout table that recognises them. Without the body only the
// layouts told by their header can be. Fills or empties SubjectPrefix for a digest; leaves
// it as it was for any other message.
Detection DetectDigestKind(std::string_view header, const DetectionSettings& settings,
                           std::string_view body = {});

// Takes the list tag from the header's Subject line into SubjectPrefix, or empties it.
void ExtractSubjectTag(std::string_view header);
