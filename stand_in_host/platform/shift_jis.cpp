/*
 * Turns Shift-JIS into UTF-8 piece by piece: ShiftJisToUtf8 cuts the text into characters of one
 * or two bytes, and ConvertCharacter converts each with the Windows calls or with iconv. A bad
 * sequence thus costs only its own replacement character, not the rest of the text.
 */
#include "stand_in_host/platform/shift_jis.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

constexpr std::string_view kReplacement = "\xef\xbf\xbd";

constexpr bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

// One character: its one or two Shift-JIS bytes, or nothing when they are not valid.
std::string ConvertCharacter(std::string_view character);

}  // namespace

std::string ShiftJisToUtf8(std::string_view text) {
  std::string utf8;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      utf8 += static_cast<char>(byte);
      ++at;
      continue;
    }
    // A lead byte takes the next byte along, whatever it is, so an invalid pair gives one U+FFFD
    // and both bytes are passed over. A lead byte that ends the text goes alone.
    const std::size_t length = IsLeadByte(byte) && at + 1 < text.size() ? 2 : 1;
    const std::string converted = ConvertCharacter(text.substr(at, length));
    utf8 += converted.empty() ? std::string(kReplacement) : converted;
    at += length;
  }
  return utf8;
}

namespace {

#ifdef _WIN32
std::string ConvertCharacter(std::string_view character) {
  wchar_t wide[2];
  const int wideLength = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, character.data(),
                                             static_cast<int>(character.size()), wide, 2);
  if (wideLength <= 0) return {};
  char utf8[8];
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide, wideLength, utf8, sizeof utf8, nullptr, nullptr);
  return length > 0 ? std::string(utf8, static_cast<std::size_t>(length)) : std::string();
}
#else
std::string ConvertCharacter(std::string_view character) {
  static const iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return {};
  char input[2];
  character.copy(input, sizeof input);
  char output[8];
  char* in = input;
  char* out = output;
  std::size_t inLeft = character.size();
  std::size_t outLeft = sizeof output;
  // The converter is shared by all calls; this puts it back into its initial state, whatever the
  // previous character left behind.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
      inLeft != 0) {
    return {};
  }
  return std::string(output, static_cast<std::size_t>(out - output));
}
#endif

}  // namespace
