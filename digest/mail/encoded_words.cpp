#include "digest/mail/encoded_words.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "digest/mail/message_header.h"
#include "digest/mail/shift_jis.h"
#include "digest/mail/text_lines.h"

namespace {

constexpr char kEscape = '\x1b';
constexpr std::string_view kIso2022Jp = "ISO-2022-JP";
constexpr std::string_view kAsciiDesignation = "\x1b(B";
// The longest encoded word RFC 2047 allows.
constexpr std::size_t kMaxEncodedWordLength = 75;

constexpr std::array<std::string_view, 4> kEncodedFields = {"Subject", "From", "To", "Cc"};

// The ISO-2022-JP designations, and how many bytes a character takes after each.
struct Designation {
  std::string_view escape;
  std::size_t characterBytes;
};
constexpr std::array<Designation, 6> kIso2022JpDesignations = {{
    {kAsciiDesignation, 1},
    {"\x1b(J", 1},   // JIS X 0201 Roman
    {"\x1b(I", 1},   // JIS X 0201 katakana
    {"\x1b$@", 2},   // JIS C 6226-1978
    {"\x1b$B", 2},   // JIS X 0208
    {"\x1b$(D", 2},  // JIS X 0212
}};

// One character of a value: its bytes, and for ISO-2022-JP the designation it is read in
// (empty for ASCII, which needs none).
struct Character {
  std::string_view bytes;
  std::string_view designation;
  bool IsAscii() const {
    return designation.empty() && bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80;
  }
  bool Is(char byte) const { return IsAscii() && bytes[0] == byte; }
};

bool IsCharset(std::string_view charset, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (EqualsIgnoringCase(charset, name)) return true;
  }
  return false;
}

// How many bytes the character that starts with `lead` takes in `charset`: the multi-byte
// charsets a digest is written in, by their lead bytes; one for every other charset.
std::size_t CharacterLength(std::string_view charset, unsigned char lead) {
  if (lead < 0x80) return 1;
  if (IsCharset(charset, {"utf-8", "utf8"})) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return lead >= 0xC0 ? 2 : 1;
  }
  if (IsCharset(charset, {"shift_jis", "shift-jis", "sjis", "x-sjis", "cp932", "windows-31j"})) {
    return IsShiftJisLeadByte(lead) ? 2 : 1;
  }
  if (IsCharset(charset, {"euc-jp", "x-euc-jp"})) {
    if (lead == 0x8F) return 3;
    return lead == 0x8E || lead >= 0xA1 ? 2 : 1;
  }
  if (IsCharset(charset, {"gb2312", "gbk", "euc-cn", "cp936", "big5", "euc-kr", "cp949",
                          "ks_c_5601-1987"})) {
    return lead >= 0x81 ? 2 : 1;
  }
  return 1;
}

// The characters of a value in a charset of single or multiple bytes; a character cut
// short by the value's end keeps what there is.
std::vector<Character> CharactersIn(std::string_view value, std::string_view charset) {
  std::vector<Character> characters;
  for (std::size_t at = 0; at < value.size();) {
    const std::size_t length = std::min(
        CharacterLength(charset, static_cast<unsigned char>(value[at])), value.size() - at);
    characters.push_back({value.substr(at, length), {}});
    at += length;
  }
  return characters;
}

// The characters of an ISO-2022-JP value; none when it holds an escape that is no
// designation of ISO-2022-JP, or a byte that no 7-bit text has.
std::optional<std::vector<Character>> Iso2022JpCharacters(std::string_view value) {
  std::vector<Character> characters;
  Designation current = kIso2022JpDesignations[0];
  for (std::size_t at = 0; at < value.size();) {
    if (value[at] == kEscape) {
      const auto* found = std::find_if(
          kIso2022JpDesignations.begin(), kIso2022JpDesignations.end(),
          [&](const Designation& d) { return value.substr(at).starts_with(d.escape); });
      if (found == kIso2022JpDesignations.end()) return std::nullopt;
      current = *found;
      at += found->escape.size();
      continue;
    }
    if (static_cast<unsigned char>(value[at]) >= 0x80) return std::nullopt;
    const bool ascii = current.escape == kAsciiDesignation;
    // Line ends and spaces are read as ASCII in every designation.
    const bool control = value[at] == ' ' || value[at] == '\t';
    const std::size_t length =
        ascii || control ? 1 : std::min(current.characterBytes, value.size() - at);
    characters.push_back({value.substr(at, length), ascii || control ? "" : current.escape});
    at += length;
  }
  return characters;
}

bool HoldsNonAscii(const std::vector<Character>& characters) {
  return std::any_of(characters.begin(), characters.end(),
                     [](const Character& c) { return !c.IsAscii(); });
}

// The bytes that an encoded word holds for `characters`: for ISO-2022-JP each designation
// where it changes, and back to ASCII at the end, so that every word reads on its own.
std::string WordText(const std::vector<Character>& characters, bool iso2022Jp) {
  std::string text;
  std::string_view designation;
  for (const Character& c : characters) {
    if (iso2022Jp && c.designation != designation) {
      text += c.designation.empty() ? kAsciiDesignation : c.designation;
      designation = c.designation;
    }
    text += c.bytes;
  }
  if (iso2022Jp && !designation.empty()) text += kAsciiDesignation;
  return text;
}

std::string Base64(std::string_view bytes) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
    unsigned group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      group = (group << 8) | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
    }
    for (std::size_t i = 0; i < 4; ++i) {
      encoded += i <= count ? kAlphabet[(group >> (18 - 6 * i)) & 0x3F] : '=';
    }
  }
  return encoded;
}

std::string EncodedWord(std::string_view charset, std::string_view text) {
  return "=?" + std::string(charset) + "?B?" + Base64(text) + "?=";
}

// The characters written as encoded words of at most `maxLength` bytes each, separated by
// spaces; every word holds at least one character.
std::string EncodedWords(const std::vector<Character>& characters, std::string_view charset,
                         bool iso2022Jp, std::size_t maxLength) {
  std::string words;
  std::vector<Character> word;
  for (const Character& c : characters) {
    word.push_back(c);
    if (word.size() > 1 && EncodedWord(charset, WordText(word, iso2022Jp)).size() > maxLength) {
      word.pop_back();
      if (!words.empty()) words += ' ';
      words += EncodedWord(charset, WordText(word, iso2022Jp));
      word = {c};
    }
  }
  if (!word.empty()) {
    if (!words.empty()) words += ' ';
    words += EncodedWord(charset, WordText(word, iso2022Jp));
  }
  return words;
}

// A piece of a value as it is encoded: a space run, a word, or for an address field a
// special character, an address in angle brackets or a quoted string.
struct Token {
  std::vector<Character> characters;
  bool isSpace = false;
  bool encodable = false;  // a word (or quoted string) that may become encoded words
  bool quoted = false;
};

bool IsSpace(const Character& c) { return c.Is(' ') || c.Is('\t'); }

// Reads the value into tokens. In an unstructured value (Subject) every word may be
// encoded; in an address list only the words of phrases and comments may, and none that
// holds an "@", which is an address written without angle brackets.
std::vector<Token> Tokens(const std::vector<Character>& characters, bool addressList) {
  std::vector<Token> tokens;
  const auto add = [&tokens](Token token) {
    if (!token.characters.empty()) tokens.push_back(std::move(token));
  };
  Token word;
  word.encodable = true;
  for (std::size_t at = 0; at < characters.size(); ++at) {
    const Character& c = characters[at];
    const bool startsOwnToken =
        IsSpace(c) || (addressList && (c.Is('"') || c.Is('<') || c.Is(',') || c.Is('(') ||
                                       c.Is(')') || c.Is(':') || c.Is(';')));
    if (!startsOwnToken) {
      word.characters.push_back(c);
      continue;
    }
    add(std::move(word));
    word = Token();
    word.encodable = true;
    Token own;
    own.characters.push_back(c);
    if (IsSpace(c)) {
      own.isSpace = true;
      while (at + 1 < characters.size() && IsSpace(characters[at + 1])) {
        own.characters.push_back(characters[++at]);
      }
    } else if (c.Is('"')) {
      own.encodable = own.quoted = true;
      while (at + 1 < characters.size()) {
        const Character& inside = characters[++at];
        own.characters.push_back(inside);
        if (inside.Is('\\') && at + 1 < characters.size()) {
          own.characters.push_back(characters[++at]);
        } else if (inside.Is('"')) {
          break;
        }
      }
    } else if (c.Is('<')) {
      while (at + 1 < characters.size() && !own.characters.back().Is('>')) {
        own.characters.push_back(characters[++at]);
      }
    }
    add(std::move(own));
  }
  add(std::move(word));
  if (addressList) {
    for (Token& token : tokens) {
      if (!token.quoted && std::any_of(token.characters.begin(), token.characters.end(),
                                       [](const Character& c) { return c.Is('@'); })) {
        token.encodable = false;
      }
    }
  }
  return tokens;
}

// A quoted string's text: without its quotes and the backslashes that quote a character.
std::vector<Character> Unquoted(const std::vector<Character>& quoted) {
  std::vector<Character> text;
  for (std::size_t at = 1; at < quoted.size(); ++at) {
    if (quoted[at].Is('\\') && at + 1 < quoted.size()) {
      text.push_back(quoted[++at]);
    } else if (!(quoted[at].Is('"') && at + 1 == quoted.size())) {
      text.push_back(quoted[at]);
    }
  }
  return text;
}

std::string Bytes(const std::vector<Character>& characters, bool iso2022Jp) {
  return iso2022Jp ? WordText(characters, true) : [&characters] {
    std::string bytes;
    for (const Character& c : characters) bytes += c.bytes;
    return bytes;
  }();
}

// The pieces of the value as stored: encoded words and the tokens kept, with whether a
// space stands in front of each (where the value may be folded).
struct Piece {
  std::string text;
  bool isSpace;
};

std::vector<Piece> EncodedPieces(const std::vector<Token>& tokens, std::string_view charset,
                                 bool iso2022Jp, std::size_t maxWordLength) {
  std::vector<Piece> pieces;
  for (std::size_t at = 0; at < tokens.size();) {
    const Token& token = tokens[at];
    if (!token.encodable || !HoldsNonAscii(token.characters)) {
      pieces.push_back({Bytes(token.characters, iso2022Jp), token.isSpace});
      ++at;
      continue;
    }
    // A run of words that hold such bytes, with the spaces between them, is encoded as one
    // text, so that the spaces survive where encoded words meet.
    std::vector<Character> run;
    std::size_t end = at;
    for (std::size_t next = at; next < tokens.size();) {
      const Token& word = tokens[next];
      if (!word.encodable || !HoldsNonAscii(word.characters)) break;
      if (next > at)
        run.insert(run.end(), tokens[next - 1].characters.begin(),
                   tokens[next - 1].characters.end());
      const std::vector<Character> text = word.quoted ? Unquoted(word.characters) : word.characters;
      run.insert(run.end(), text.begin(), text.end());
      end = next + 1;
      if (next + 2 < tokens.size() && tokens[next + 1].isSpace) {
        next += 2;
      } else {
        break;
      }
    }
    const std::string words = EncodedWords(run, charset, iso2022Jp, maxWordLength);
    for (std::size_t from = 0; from < words.size();) {
      const std::size_t space = std::min(words.find(' ', from), words.size());
      if (from > 0) pieces.push_back({" ", true});
      pieces.push_back({words.substr(from, space - from), false});
      from = space + 1;
    }
    at = end;
  }
  return pieces;
}

// The pieces joined, folded before a space where the line would grow past the limit.
std::string Folded(const std::vector<Piece>& pieces, std::size_t column) {
  std::string value;
  for (std::size_t at = 0; at < pieces.size(); ++at) {
    const Piece& piece = pieces[at];
    if (piece.isSpace && at + 1 < pieces.size() && value.size() > 0 &&
        column + piece.text.size() + pieces[at + 1].text.size() > kFoldedLineLength) {
      value += "\r\n";
      column = 0;
    }
    value += piece.text;
    column += piece.text.size();
  }
  return value;
}

bool IsEncodedField(std::string_view name) {
  return std::any_of(kEncodedFields.begin(), kEncodedFields.end(),
                     [name](std::string_view field) { return EqualsIgnoringCase(field, name); });
}

// A charset an encoded word can name: RFC 2047's token, no space, "?" or other special.
bool IsCharsetToken(std::string_view charset) {
  constexpr std::string_view kSpecials = "()<>@,;:\\\"/[]?.=";
  return !charset.empty() && std::all_of(charset.begin(), charset.end(), [&](char byte) {
    return byte > ' ' && byte < 0x7F && kSpecials.find(byte) == std::string_view::npos;
  });
}

bool HoldsEscapeOr8Bit(std::string_view value, bool& escape) {
  escape = value.find(kEscape) != std::string_view::npos;
  return escape || std::any_of(value.begin(), value.end(),
                               [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
}

}  // namespace

std::optional<std::string> EncodedFieldValue(std::string_view name, std::string_view value,
                                             std::string_view digestCharset) {
  bool escape = false;
  if (!IsEncodedField(name) || !HoldsEscapeOr8Bit(value, escape)) return std::nullopt;
  std::string_view charset = digestCharset;
  std::optional<std::vector<Character>> characters;
  if (escape) {
    if (!IsCharset(digestCharset, {kIso2022Jp})) charset = kIso2022Jp;
    characters = Iso2022JpCharacters(value);
  } else if (IsCharsetToken(digestCharset) && !IsCharset(digestCharset, {"us-ascii", kIso2022Jp})) {
    characters = CharactersIn(value, digestCharset);
  }
  if (!characters) return std::nullopt;
  const bool addressList = !EqualsIgnoringCase(name, "Subject");
  const std::size_t nameColumns = name.size() + 2;  // "name: "
  const std::size_t maxWordLength =
      std::min(kMaxEncodedWordLength, kFoldedLineLength - nameColumns);
  return Folded(EncodedPieces(Tokens(*characters, addressList), charset, escape, maxWordLength),
                nameColumns);
}

std::string WithEncodedHeaderValues(std::string_view post, std::string_view digestCharset) {
  const HeaderAndBody pieces = SplitAtEmptyLine(post);
  const std::string_view header = pieces.header;
  bool escape = false;
  if (!HoldsEscapeOr8Bit(header, escape)) return std::string(post);
  std::string rebuilt;
  rebuilt.reserve(post.size() + 64);
  for (std::size_t at = 0; at < header.size();) {
    const TextLine first = LineAt(header, at);
    std::size_t next = first.next;
    while (next < header.size() && IsContinuationLine(LineAt(header, next).content)) {
      next = LineAt(header, next).next;
    }
    const std::string_view field = header.substr(at, next - at);
    std::optional<std::string> encoded;
    if (IsFieldLine(first.content) && IsEncodedField(FieldName(first.content))) {
      const std::string_view name = FieldName(first.content);
      if (const std::optional<std::string> value = FieldValue(field, name)) {
        encoded = EncodedFieldValue(name, *value, digestCharset);
      }
      if (encoded) {
        rebuilt += std::string(name) + ": " + *encoded + "\r\n";
      }
    }
    if (!encoded) rebuilt += field;
    at = next;
  }
  rebuilt += post.substr(header.size());
  return rebuilt;
}
