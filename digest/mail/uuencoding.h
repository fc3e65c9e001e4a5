// uuencoding, as mail carried files before MIME and as fml still sends its compressed
// digests:
//
//   begin 600 matome.gz
//   M'XL(``````(``^VYW7+;.!;GO?`4J$I=M.U.C@%P]X>U...
//   `
//   end
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file of the first uuencoded block in `text`: from its line "begin MODE NAME" (MODE
// three or four octal digits) to its line "end". Each line in between carries its byte
// count in its first character and exactly the characters that encode that many bytes;
// a line of no bytes ("`", a space, or empty once a trailing space is lost) ends the data.
// None when no such line begins a block, or a line in it is of any other kind or is
// missing: a block that is not whole is not taken for what it might have held.
std::optional<std::string> DecodeUuencodedFile(std::string_view text);

// The same for a block whose line "end" is lost: its data ends, with its line of no bytes,
// where the text does (but for empty lines).
std::optional<std::string> DecodeUuencodedFileWithoutEndLine(std::string_view text);
