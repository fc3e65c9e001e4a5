#include "stand_in_host/stores/stored_text.h"

#include <bit>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Both ways of writing the text go over it once, copying it straight into `out`, which has
// room enough made once for the longest result: the output buffers are reused from message
// to message, so no message costs an allocation once the buffer fits the largest one.
bool IsMboxrdFromLine(std::string_view line) {
  const std::size_t quotes = line.find_first_not_of('>');
  return quotes != std::string_view::npos && line.substr(quotes).starts_with("From ");
}

namespace {

constexpr std::string_view kFrom = "From ";
constexpr std::string_view kQuote = ">";
constexpr std::size_t kBlockSize = 16;

// Copies the `kBlockSize` bytes at `from` to `into`; returns where the first CR among them
// is, kBlockSize when they have none.
#ifdef __SSE2__
unsigned CopyBlockToItsFirstReturn(const char* from, char* into) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(into), block);
  const unsigned returns =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r'))));
  return returns == 0 ? kBlockSize : static_cast<unsigned>(std::countr_zero(returns));
}
#else
unsigned CopyBlockToItsFirstReturn(const char* from, char* into) {
  std::memcpy(into, from, kBlockSize);
  const void* found = std::memchr(from, '\r', kBlockSize);
  return found == nullptr ? kBlockSize
                          : static_cast<unsigned>(static_cast<const char*>(found) - from);
}
#endif

// Copies [from, end) to `into` with each CR LF as LF; returns the end of what was copied.
// A block at a time: each block is copied whole and looked at for a CR at once, and only at
// a CR does the copy stop, to start the next block after it (or at its LF). `into` must
// have room for a block past where [from, end) ends when copied as it is.
char* CopyWithLineFeeds(const char* from, const char* end, char* into) {
  while (end - from >= static_cast<std::ptrdiff_t>(kBlockSize)) {
    const unsigned at = CopyBlockToItsFirstReturn(from, into);
    if (at == kBlockSize) {
      from += kBlockSize;
      into += kBlockSize;
      continue;
    }
    from += at + 1;
    into += at;
    if (from == end || *from != '\n') ++into;  // a CR of its own stays
  }
  while (from != end) {
    const char c = *from++;
    if (c != '\r' || from == end || *from != '\n') *into++ = c;
  }
  return into;
}

// Calls `piece(bytes)` for each piece of `text` as mboxrd quoting stores it: the runs of the
// text, and kQuote in front of each line to quote. Only "From " is searched for, through
// the whole text at once; each one found is looked at from its line's start. What lies
// between the lines found is never looked at.
template <typename Piece>
void ForEachQuotedPiece(std::string_view text, Piece piece) {
  std::size_t runStart = 0;
  for (std::size_t from = text.find(kFrom); from != std::string_view::npos;
       from = text.find(kFrom, from + kFrom.size())) {
    std::size_t lineStart = from;
    while (lineStart > 0 && text[lineStart - 1] == '>') --lineStart;
    if (lineStart > 0 && text[lineStart - 1] != '\n') continue;
    if (lineStart > runStart) piece(text.substr(runStart, lineStart - runStart));
    piece(kQuote);
    runStart = lineStart;
  }
  if (runStart < text.size()) piece(text.substr(runStart));
}

}  // namespace

void AppendQuotedPieces(std::string_view text, std::vector<std::string_view>& pieces) {
  ForEachQuotedPiece(text, [&](std::string_view piece) { pieces.push_back(piece); });
}

void AppendStoredText(std::string& out, std::string_view text, bool toLineFeeds,
                      bool quoteFromLines) {
  if (!quoteFromLines && !toLineFeeds) {
    out += text;
    return;
  }
  const std::size_t start = out.size();
  // Quoting adds one byte to a line of five bytes ("From ") or more, so the text grows by a
  // fifth at most; LF line ends only make it shorter. The copy may write a block past it.
  out.resize(start + text.size() + (quoteFromLines ? text.size() / 5 + 1 : 0) + kBlockSize);
  char* into = out.data() + start;
  const auto copy = [&](std::string_view piece) {
    into = toLineFeeds
               ? CopyWithLineFeeds(piece.data(), piece.data() + piece.size(), into)
               : static_cast<char*>(std::memcpy(into, piece.data(), piece.size())) + piece.size();
  };
  if (quoteFromLines) {
    ForEachQuotedPiece(text, copy);
  } else {
    copy(text);
  }
  out.resize(static_cast<std::size_t>(into - out.data()));
}
