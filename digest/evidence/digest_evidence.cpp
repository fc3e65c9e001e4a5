#include "digest/evidence/digest_evidence.h"

#include <optional>

#include "digest/mail/content_type.h"
#include "digest/mail/message_header.h"
#include "digest/mail/transfer_decoding.h"
#include "digest/producers/digest_marks.h"

namespace {

// An ISO-2022-JP text that ends one encoded word in ASCII and begins the next in JIS X 0208
// again: with the two joined, the switches between them say nothing.
constexpr std::string_view kJisSwitchBetweenWords = "\x1b(B\x1b$B";

struct EncodedWord {
  std::size_t end;  // where the text after it starts
  std::string decoded;
};

// The encoded word "=?charset?B?text?=" or "=?charset?Q?text?=" at `at`, decoded.
std::optional<EncodedWord> EncodedWordAt(std::string_view value, std::size_t at) {
  if (!value.substr(at).starts_with("=?")) return std::nullopt;
  const std::size_t charsetEnd = value.find('?', at + 2);
  if (charsetEnd == std::string_view::npos || charsetEnd + 2 >= value.size() ||
      value[charsetEnd + 2] != '?') {
    return std::nullopt;
  }
  const char encoding = LowerAscii(value[charsetEnd + 1]);
  const std::size_t textStart = charsetEnd + 3;
  const std::size_t textEnd = value.find("?=", textStart);
  if (textEnd == std::string_view::npos) return std::nullopt;
  const std::string_view text = value.substr(textStart, textEnd - textStart);
  if (text.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
  if (encoding == 'b') return EncodedWord{textEnd + 2, DecodeBase64(text)};
  if (encoding != 'q') return std::nullopt;
  std::string underscoresAsSpaces(text);
  for (char& byte : underscoresAsSpaces) {
    if (byte == '_') byte = ' ';
  }
  return EncodedWord{textEnd + 2, DecodeQuotedPrintable(underscoresAsSpaces)};
}

// The address of a From or Sender value: the one in angle brackets, or the value itself.
std::string_view AddressOf(std::string_view value) {
  const std::size_t open = value.rfind('<');
  const std::size_t close = value.rfind('>');
  if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
    return value.substr(open + 1, close - open - 1);
  }
  return value;
}

bool IsFromDigestSender(std::string_view header, std::string_view field) {
  const std::optional<std::string> value = FieldValue(header, field);
  if (!value) return false;
  const std::string_view address = AddressOf(*value);
  return IsDigestSenderLocalPart(address.substr(0, address.find('@')));
}

// The list's own mail: its From address is the one its List-Post field names.
bool IsListsOwnMail(std::string_view header) {
  const std::optional<std::string> listPost = FieldValue(header, "List-Post");
  const std::optional<std::string> from = FieldValue(header, "From");
  if (!listPost || !from) return false;
  constexpr std::string_view kMailto = "mailto:";
  std::string_view post = AddressOf(*listPost);
  if (post.size() <= kMailto.size() ||
      !EqualsIgnoringCase(post.substr(0, kMailto.size()), kMailto)) {
    return false;
  }
  post.remove_prefix(kMailto.size());
  return EqualsIgnoringCase(post, AddressOf(*from));
}

bool IsMultipartDigest(std::string_view header) {
  const std::optional<ContentType> type = ContentTypeField(header);
  return type && type->Is("multipart", "digest");
}

}  // namespace

std::string DecodedHeaderText(std::string_view value) {
  std::string text;
  bool afterEncodedWord = false;
  std::size_t pendingSpace = 0;  // where the white space after an encoded word starts
  for (std::size_t at = 0; at < value.size();) {
    if (const std::optional<EncodedWord> word = EncodedWordAt(value, at)) {
      // White space between two encoded words is no part of the text.
      if (afterEncodedWord) text.resize(pendingSpace);
      if (text.ends_with(kJisSwitchBetweenWords.substr(0, 3)) &&
          word->decoded.starts_with(kJisSwitchBetweenWords.substr(3))) {
        text.resize(text.size() - 3);
        text += word->decoded.substr(3);
      } else {
        text += word->decoded;
      }
      at = word->end;
      afterEncodedWord = true;
      pendingSpace = text.size();
      continue;
    }
    const char byte = value[at++];
    if (byte != ' ' && byte != '\t') afterEncodedWord = false;
    text += byte;
  }
  return text;
}

bool SubjectNamesDigest(std::string_view header) {
  const std::optional<std::string> subject = FieldValue(header, "Subject");
  return subject && IsDigestSubject(DecodedHeaderText(*subject));
}

bool HeaderSaysDigest(std::string_view header) {
  return SubjectNamesDigest(header) || IsFromDigestSender(header, "From") ||
         IsFromDigestSender(header, "Sender") || IsListsOwnMail(header) ||
         IsMultipartDigest(header);
}
