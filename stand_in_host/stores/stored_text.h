// How the text of a message is written into a folder file.
#pragma once

#include <string>
#include <string_view>

// Whether `line` begins with any number of ">" (none included) and then "From ": the lines
// mboxrd quotes when writing, with one ">" more, and unquotes when reading, with one less.
bool IsMboxrdFromLine(std::string_view line);

// Appends `text` to `out` line by line. With `toLineFeeds` each CR LF becomes LF. With
// `quoteFromLines` (mboxrd) each line that begins with any number of ">" and then "From "
// gets one more ">" in front, so a reader can undo the quoting exactly.
void AppendStoredText(std::string& out, std::string_view text, bool toLineFeeds,
                      bool quoteFromLines);
