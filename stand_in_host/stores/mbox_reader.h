// Reading the messages of an mbox, the inverse of what the mbox store writes. A message runs
// from the line after its "From " line to the next "From " line; the empty line before that
// belongs to the mbox. Quoted ">From " lines are unquoted as in mboxrd (one ">" less), which
// restores what the mbox store and other mbox writers quoted. The entries are read one at a
// time, so a large archive of digests never has to fit in memory whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// How each message of an mbox begins: its "From " line.
inline constexpr std::string_view kMboxFromLine = "From ";

// One entry of an mbox, from its "From " line to the next.
struct MboxEntry {
  std::string text;
  bool tooLarge = false;  // longer than the largest entry asked for: read past, not kept
};

// Takes the next entry off the front of `pending`, which begins with its "From " line.
// `readMore(pending)` appends what comes next in the file, and returns false once nothing
// more can come (the file's end, or an error); it is called until the next "From " line is
// there. An entry longer than `largest` bytes is only read past, never held whole.
MboxEntry ReadMboxMessage(std::string& pending, std::size_t largest,
                          const std::function<bool(std::string&)>& readMore);

// The message in `entry`: without its "From " line, without the empty line that ends the
// entry, unquoted. Its line ends are left as the file has them.
std::string TakeMboxEntry(std::string entry);
