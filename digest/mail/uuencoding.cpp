#include "digest/mail/uuencoding.h"

#include "digest/mail/text_lines.h"

namespace {

constexpr std::string_view kBeginLineStart = "begin ";
constexpr std::string_view kEndLine = "end";

// uuencoding writes each six bits as the character 0x20 + value, and the value 0 as "`"
// (0x60) or a space.
constexpr char kLowestCharacter = 0x20;
constexpr char kHighestCharacter = 0x60;
constexpr std::size_t kBytesPerGroup = 3;
constexpr std::size_t kCharactersPerGroup = 4;

bool IsOctalDigit(char byte) { return byte >= '0' && byte <= '7'; }

bool IsBeginLine(std::string_view line) {
  if (!line.starts_with(kBeginLineStart)) return false;
  const std::string_view rest = line.substr(kBeginLineStart.size());
  const std::size_t space = rest.find(' ');
  if (space != 3 && space != 4) return false;
  for (std::size_t at = 0; at < space; ++at) {
    if (!IsOctalDigit(rest[at])) return false;
  }
  return space + 1 < rest.size();
}

bool IsEncodingCharacter(char character) {
  return character >= kLowestCharacter && character <= kHighestCharacter;
}

unsigned SixBits(char character) {
  return static_cast<unsigned>(character - kLowestCharacter) & 0x3F;
}

// Appends the bytes of one encoded line to `file`; false when the line is not one.
bool DecodeLine(std::string_view line, std::string& file) {
  const std::size_t byteCount = SixBits(line[0]);
  const std::size_t groups = (byteCount + kBytesPerGroup - 1) / kBytesPerGroup;
  if (line.size() != 1 + groups * kCharactersPerGroup) return false;
  for (const char character : line) {
    if (!IsEncodingCharacter(character)) return false;
  }
  std::size_t written = 0;
  for (std::size_t group = 0; group < groups; ++group) {
    const std::string_view encoded = line.substr(1 + group * kCharactersPerGroup);
    const unsigned bits = SixBits(encoded[0]) << 18 | SixBits(encoded[1]) << 12 |
                          SixBits(encoded[2]) << 6 | SixBits(encoded[3]);
    for (int shift = 16; shift >= 0 && written < byteCount; shift -= 8, ++written) {
      file += static_cast<char>((bits >> shift) & 0xFF);
    }
  }
  return true;
}

// The line of no bytes after the data, its trailing space perhaps lost on the way.
bool IsLastDataLine(std::string_view line) { return line.empty() || line == "`" || line == " "; }

// Where the first begin line starts, or the text's size. The word is searched for rather
// than each line read, as most texts tried hold none.
std::size_t FirstBeginLine(std::string_view text) {
  for (std::size_t at = text.find(kBeginLineStart); at != std::string_view::npos;
       at = text.find(kBeginLineStart, at + 1)) {
    if ((at == 0 || text[at - 1] == '\n') && IsBeginLine(LineAt(text, at).content)) return at;
  }
  return text.size();
}

}  // namespace

namespace {

// The file of the first block; without `endLineRequired`, a block whose data ends with the
// text, its line "end" lost, is whole too.
std::optional<std::string> DecodeBlock(std::string_view text, bool endLineRequired) {
  std::size_t at = FirstBeginLine(text);
  if (at == text.size()) return std::nullopt;
  at = LineAt(text, at).next;
  std::string file;
  // Four characters carry three bytes: the file is never larger than this.
  file.reserve((text.size() - at) / kCharactersPerGroup * kBytesPerGroup);
  while (at < text.size()) {
    const TextLine line = LineAt(text, at);
    at = line.next;
    if (IsLastDataLine(line.content)) {
      if (at < text.size() && LineAt(text, at).content == kEndLine) return file;
      if (!endLineRequired && text.substr(at).find_first_not_of("\r\n") == std::string_view::npos) {
        return file;
      }
      return std::nullopt;
    }
    if (!DecodeLine(line.content, file)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> DecodeUuencodedFile(std::string_view text) {
  return DecodeBlock(text, true);
}

std::optional<std::string> DecodeUuencodedFileWithoutEndLine(std::string_view text) {
  return DecodeBlock(text, false);
}
