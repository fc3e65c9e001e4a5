/*
 * Turns encoded text back into bytes, each decoder building a new string. Base64 ignores line
 * structure and gathers sextets through a lookup table; quoted-printable goes line by line,
 * because the end of a line decides whether its break is kept. Neither refuses its input: what
 * does not fit is skipped or kept as written.
 */
#include "digest/mail/transfer_decoding.h"

#include <array>
#include <cstdint>

#include "digest/mail/text_lines.h"

namespace {

constexpr std::int8_t kNotInAlphabet = -1;

constexpr std::array<std::int8_t, 256> MakeBase64Values() {
  std::array<std::int8_t, 256> values{};
  values.fill(kNotInAlphabet);
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return values;
}

constexpr std::array<std::int8_t, 256> kBase64Values = MakeBase64Values();

constexpr bool IsPadding(char byte) { return byte == ' ' || byte == '\t'; }

// Appends the decoded content of one line; true when it ends in a soft line break.
bool DecodeQuotedLine(std::string_view line, std::string& decoded) {
  while (!line.empty() && IsPadding(line.back())) line.remove_suffix(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '=') {
      decoded += line[i];
      continue;
    }
    // Trailing blanks are already gone here, so "abc=" followed by spaces is a soft break too.
    if (i + 1 == line.size()) return true;
    const int high = HexDigitValue(line[i + 1]);
    const int low = i + 2 < line.size() ? HexDigitValue(line[i + 2]) : -1;
    if (high >= 0 && low >= 0) {
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      // Only the "=" is written and the loop reads on from the next byte, so "=4G" stays as it is
      // and "==41" becomes "=A".
      decoded += '=';
    }
  }
  return false;
}

}  // namespace

int HexDigitValue(char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

std::string DecodeBase64(std::string_view encoded) {
  std::string decoded;
  decoded.reserve(encoded.size() / 4 * 3);
  std::uint32_t group = 0;
  int sextets = 0;
  // The whole bytes a group of 2 or 3 sextets holds, when padding or the end cuts it short.
  auto flushPartialGroup = [&] {
    // Two sextets are 12 bits, whose top 8 make one byte (shift 4); three are 18 bits and make two
    // (shifts 10 and 2), so "TWE=" gives "Ma". A lone sextet holds no whole byte and is dropped.
    if (sextets >= 2) decoded += static_cast<char>(group >> (6 * sextets - 8));
    if (sextets == 3) decoded += static_cast<char>(group >> 2);
    group = 0;
    sextets = 0;
  };
  for (char byte : encoded) {
    if (byte == '=') {
      flushPartialGroup();
      continue;
    }
    const std::int8_t value = kBase64Values[static_cast<unsigned char>(byte)];
    if (value == kNotInAlphabet) continue;
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (++sextets == 4) {
      // The casts keep the low 8 bits of each shift, which cuts the 24 bits into three bytes.
      decoded += static_cast<char>(group >> 16);
      decoded += static_cast<char>(group >> 8);
      decoded += static_cast<char>(group);
      group = 0;
      sextets = 0;
    }
  }
  flushPartialGroup();
  return decoded;
}

std::string DecodeQuotedPrintable(std::string_view encoded) {
  std::string decoded;
  decoded.reserve(encoded.size());
  for (std::size_t at = 0; at < encoded.size();) {
    const TextLine line = LineAt(encoded, at);
    const bool softBreak = DecodeQuotedLine(line.content, decoded);
    if (!softBreak) {
      // Copies just the line end, measured on the undecoded line; it is empty for a last line that
      // has none.
      decoded += encoded.substr(line.start + line.content.size(),
                                line.next - line.start - line.content.size());
    }
    at = line.next;
  }
  return decoded;
}

std::string WithCrLfLineEnds(std::string_view text) {
  std::string converted;
  converted.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The byte before is looked up in the source, so an existing CR LF passes unchanged.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
    converted += text[i];
  }
  return converted;
}
