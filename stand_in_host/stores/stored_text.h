// How the text of a message is written into a folder file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether `line` begins with any number of ">" (none included) and then "From ": the lines
// mboxrd quotes when writing, with one ">" more, and unquotes when reading, with one less.
bool IsMboxrdFromLine(std::string_view line);

// Appends `text` to `out` line by line. With `toLineFeeds` each CR LF becomes LF. With
// `quoteFromLines` (mboxrd) each line that begins with any number of ">" and then "From "
// gets one more ">" in front, so a reader can undo the quoting exactly.
void AppendStoredText(std::string& out, std::string_view text, bool toLineFeeds,
                      bool quoteFromLines);

// Appends to `pieces` the pieces `text` is stored in with mboxrd quoting and its line ends
// as they are: the runs of the text, and a ">" in front of each line that begins with any
// number of ">" and then "From ". The pieces point into `text` and into static memory.
void AppendQuotedPieces(std::string_view text, std::vector<std::string_view>& pieces);
