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

constexpr std::array<std::string_view, 5> kEncodedFields = {"Subject", "From", "To", "Cc",
                                                            "Keywords"};

// The ISO-2022-JP designations, and how many bytes a character takes after each.
struct Designation {
  std::string_view escape;
  std::size_t characterBytes;
};
constexpr std::string_view kKatakanaDesignation = "\x1b(I";
constexpr std::string_view kJisX0208Designation = "\x1b$B";
constexpr std::array<Designation, 6> kIso2022JpDesignations = {{
    {kAsciiDesignation, 1},
    {"\x1b(J", 1},              // JIS X 0201 Roman
    {kKatakanaDesignation, 1},  // JIS X 0201 katakana
    {"\x1b$@", 2},              // JIS C 6226-1978
    {kJisX0208Designation, 2},  // JIS X 0208
    {"\x1b$(D", 2},             // JIS X 0212
}};

// JIS X 0201 katakana (bytes 0x21 to 0x5F) is no part of ISO-2022-JP, and readers decode
// it in no encoded word labelled so: each is written as its JIS X 0208 katakana, a kana
// followed by a sound mark (0x5E, 0x5F) as the one voiced kana it stands for.
constexpr unsigned char kFirstKatakana = 0x21;
constexpr unsigned char kLastKatakana = 0x5F;
constexpr unsigned char kVoicedMark = 0x5E;
constexpr unsigned char kSemiVoicedMark = 0x5F;
constexpr std::array<std::string_view, kLastKatakana - kFirstKatakana + 1> kFullWidthKatakana = {
    "!#", "!V", "!W", "!\"", "!&", "%r", "%!", "%#", "%%", "%'", "%)", "%c", "%e",
    "%g", "%C", "!<", "%\"", "%$", "%&", "%(", "%*", "%+", "%-", "%/", "%1", "%3",
    "%5", "%7", "%9", "%;",  "%=", "%?", "%A", "%D", "%F", "%H", "%J", "%K", "%L",
    "%M", "%N", "%O", "%R",  "%U", "%X", "%[", "%^", "%_", "%`", "%a", "%b", "%d",
    "%f", "%h", "%i", "%j",  "%k", "%l", "%m", "%o", "%s", "!+", "!,"};
constexpr std::array<std::string_view, kLastKatakana - kFirstKatakana + 1> kVoicedKatakana = {
    "",   "",   "",   "",   "", "",   "",   "",   "",   "",   "",   "",   "",   "",    "",   "",
    "",   "",   "%t", "",   "", "%,", "%.", "%0", "%2", "%4", "%6", "%8", "%:", "%<",  "%>", "%@",
    "%B", "%E", "%G", "%I", "", "",   "",   "",   "",   "%P", "%S", "%V", "%Y", "%\\", "",   "",
    "",   "",   "",   "",   "", "",   "",   "",   "",   "",   "",   "",   "",   "",    ""};
constexpr std::array<std::string_view, kLastKatakana - kFirstKatakana + 1> kSemiVoicedKatakana = {
    "",   "",   "",   "",   "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "",   "",   "",   "",   "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "%Q",
    "%T", "%W", "%Z", "%]", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};

// The designation that the escape at `at` makes; none for another escape.
const Designation* DesignationAt(std::string_view value, std::size_t at) {
  if (at >= value.size()) return nullptr;
  const auto* found =
      std::find_if(kIso2022JpDesignations.begin(), kIso2022JpDesignations.end(),
                   [&](const Designation& d) { return value.substr(at).starts_with(d.escape); });
  return found == kIso2022JpDesignations.end() ? nullptr : found;
}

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

// Reads the JIS X 0201 katakana at `at` (with the sound mark after it, where the two make
// one kana) as its JIS X 0208 character, and moves `at` past it. Spaces are read as ASCII.
// False for a byte that is no katakana.
bool TakeKatakana(std::string_view value, std::size_t& at, std::vector<Character>& characters) {
  const auto byte = static_cast<unsigned char>(value[at]);
  if (byte == ' ' || byte == '\t') {
    characters.push_back({value.substr(at++, 1), ""});
    return true;
  }
  if (byte < kFirstKatakana || byte > kLastKatakana) return false;
  const std::size_t index = byte - kFirstKatakana;
  std::string_view full = kFullWidthKatakana[index];
  ++at;
  if (at < value.size()) {
    const auto mark = static_cast<unsigned char>(value[at]);
    const std::string_view marked = mark == kVoicedMark       ? kVoicedKatakana[index]
                                    : mark == kSemiVoicedMark ? kSemiVoicedKatakana[index]
                                                              : std::string_view();
    if (!marked.empty()) {
      full = marked;
      ++at;
    }
  }
  characters.push_back({full, kJisX0208Designation});
  return true;
}

// The characters of an ISO-2022-JP value; none when it holds an escape that is no
// designation of ISO-2022-JP, or a byte that no 7-bit text has.
std::optional<std::vector<Character>> Iso2022JpCharacters(std::string_view value) {
  std::vector<Character> characters;
  Designation current = kIso2022JpDesignations[0];
  for (std::size_t at = 0; at < value.size();) {
    if (value[at] == kEscape) {
      const Designation* found = DesignationAt(value, at);
      if (found == nullptr) return std::nullopt;
      current = *found;
      at += found->escape.size();
      continue;
    }
    if (static_cast<unsigned char>(value[at]) >= 0x80) return std::nullopt;
    if (current.escape == kKatakanaDesignation) {
      if (!TakeKatakana(value, at, characters)) return std::nullopt;
      continue;
    }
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

// Whether a word of ASCII reads as an encoded word ("=?charset?Q?text?="): a reader would
// decode it, where the digest decoded it already and it is what the sender wrote.
bool ReadsAsEncodedWord(const std::vector<Character>& characters) {
  std::string text;
  for (const Character& c : characters) text += c.bytes;
  const std::size_t open = text.find("=?");
  return open != std::string::npos && text.find("?=", open + 2) != std::string::npos;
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

// Where a word of `word` is best cut for the rest to go on in the next one, when the whole
// is too long: for ISO-2022-JP, after the last character next to ASCII, so that no word
// that ends in an escape back to ASCII is followed by one that begins with an escape out of
// it (GMime's readers, joining the two, drop the second); otherwise, or where there is
// no such place, before the last character.
std::size_t CutOf(const std::vector<Character>& word, bool iso2022Jp) {
  if (iso2022Jp) {
    for (std::size_t cut = word.size() - 1; cut > 0; --cut) {
      if (word[cut - 1].designation.empty() || word[cut].designation.empty()) return cut;
    }
  }
  return word.size() - 1;
}

// The characters written as encoded words of at most `maxLength` bytes each, separated by
// spaces; every word holds at least one character.
std::string EncodedWords(const std::vector<Character>& characters, std::string_view charset,
                         bool iso2022Jp, std::size_t maxLength) {
  std::string words;
  std::vector<Character> word;
  const auto flush = [&](const std::vector<Character>& written) {
    if (!words.empty()) words += ' ';
    words += EncodedWord(charset, WordText(written, iso2022Jp));
  };
  for (const Character& c : characters) {
    word.push_back(c);
    while (word.size() > 1 && EncodedWord(charset, WordText(word, iso2022Jp)).size() > maxLength) {
      const auto cut = static_cast<std::ptrdiff_t>(CutOf(word, iso2022Jp));
      flush({word.begin(), word.begin() + cut});
      word.erase(word.begin(), word.begin() + cut);
    }
  }
  if (!word.empty()) flush(word);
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

// Whether the token is written as encoded words: one that may be, and holds what a header
// cannot hold as it stands.
bool IsEncoded(const Token& token) {
  return token.encodable &&
         (HoldsNonAscii(token.characters) || ReadsAsEncodedWord(token.characters));
}

std::vector<Piece> EncodedPieces(const std::vector<Token>& tokens, std::string_view charset,
                                 bool iso2022Jp, std::size_t maxWordLength) {
  std::vector<Piece> pieces;
  for (std::size_t at = 0; at < tokens.size();) {
    const Token& token = tokens[at];
    if (!IsEncoded(token)) {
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
      if (!IsEncoded(word)) break;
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
    // An encoded word ends at white space (or a comment's end): "=?...?=<t@example.jp>" is
    // no encoded word to a reader that keeps to RFC 2047.
    if (end < tokens.size() && !tokens[end].isSpace && !tokens[end].characters.front().Is(')')) {
      pieces.push_back({" ", true});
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

bool IsAddressByte(char byte) {
  return byte > ' ' && byte < 0x7F && byte != '<' && byte != '>' && byte != kEscape;
}

// An address written after a name in two-byte characters whose escape back to ASCII was
// lost ("ESC$B;3ED<t@example.jp>"): its bytes would be read as characters of the name.
// The value with that escape put back in front of the "<", so that the address is read as
// the ASCII it is; the value as it stands when it ends otherwise.
std::string WithAddressOutOfOpenEscape(std::string_view value) {
  const std::size_t lastEscape = value.rfind(kEscape);
  const Designation* designation = DesignationAt(value, lastEscape);
  const std::size_t open = value.rfind('<');
  if (designation == nullptr || designation->characterBytes != 2 || !value.ends_with('>') ||
      open == std::string_view::npos || open < lastEscape + designation->escape.size()) {
    return std::string(value);
  }
  const std::string_view address = value.substr(open + 1, value.size() - open - 2);
  if (address.find('@') == std::string_view::npos ||
      !std::all_of(address.begin(), address.end(), IsAddressByte)) {
    return std::string(value);
  }
  return std::string(value.substr(0, open)) + std::string(kAsciiDesignation) +
         std::string(value.substr(open));
}

bool HoldsEscapeOr8Bit(std::string_view value, bool& escape) {
  escape = value.find(kEscape) != std::string_view::npos;
  return escape || std::any_of(value.begin(), value.end(),
                               [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
}

}  // namespace

std::optional<std::string> EncodedFieldValue(std::string_view name, std::string_view value,
                                             std::string_view digestCharset, HeaderValues values) {
  if (!IsEncodedField(name)) return std::nullopt;
  bool escape = false;
  const bool decoded = HoldsEscapeOr8Bit(value, escape);
  // Keywords is read as text by readers (as Subject), though it lists phrases.
  const bool addressList =
      !EqualsIgnoringCase(name, "Subject") && !EqualsIgnoringCase(name, "Keywords");
  std::string_view charset = digestCharset;
  std::optional<std::vector<Character>> characters;
  std::string reopened;
  if (escape) {
    if (!IsCharset(digestCharset, {kIso2022Jp})) charset = kIso2022Jp;
    if (addressList) {
      reopened = WithAddressOutOfOpenEscape(value);
      value = reopened;
    }
    characters = Iso2022JpCharacters(value);
  } else if (decoded) {
    if (IsCharsetToken(digestCharset) && !IsCharset(digestCharset, {"us-ascii", kIso2022Jp})) {
      characters = CharactersIn(value, digestCharset);
    }
  } else if (values == HeaderValues::kDecoded) {
    // ASCII alone: only a word that reads as an encoded word is encoded, in any charset that
    // holds ASCII.
    if (!IsCharsetToken(digestCharset)) charset = "us-ascii";
    characters = CharactersIn(value, charset);
  }
  if (!characters) return std::nullopt;
  const std::vector<Token> tokens = Tokens(*characters, addressList);
  if (!decoded && !std::any_of(tokens.begin(), tokens.end(), IsEncoded)) return std::nullopt;
  const std::size_t nameColumns = name.size() + 2;  // "name: "
  const std::size_t maxWordLength =
      std::min(kMaxEncodedWordLength, kFoldedLineLength - nameColumns);
  return Folded(EncodedPieces(tokens, charset, escape, maxWordLength), nameColumns);
}

std::string WithEncodedHeaderValues(std::string_view post, std::string_view digestCharset,
                                    HeaderValues values) {
  const HeaderAndBody pieces = SplitAtEmptyLine(post);
  const std::string_view header = pieces.header;
  bool escape = false;
  if (values == HeaderValues::kAsSent && !HoldsEscapeOr8Bit(header, escape)) {
    return std::string(post);
  }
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
        encoded = EncodedFieldValue(name, *value, digestCharset, values);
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
