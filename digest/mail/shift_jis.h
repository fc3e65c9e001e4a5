// Shift-JIS, the code page of the mail client's text: a lead byte and the byte after it
// make one character, and that second byte may be any of "@", "[", "]", "\" and the other
// bytes from 0x40 on, so a text is searched for them a character at a time.
#pragma once

constexpr bool IsShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

constexpr bool IsShiftJisTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}
