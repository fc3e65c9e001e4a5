#include "digest/evidence/digest_contents.h"

#include <algorithm>

#include "digest/evidence/digest_evidence.h"
#include "digest/mail/content_type.h"
#include "digest/mail/message_header.h"
#include "digest/mail/text_lines.h"
#include "digest/mail/transfer_decoding.h"
#include "digest/producers/digest_marks.h"
#include "digest/producers/fml.h"

namespace {

std::size_t IndentOf(std::string_view line) {
  std::size_t indent = 0;
  while (indent < line.size() && IsBlank(line[indent])) ++indent;
  return indent;
}

// The entry's text without the number a producer puts in front: "1. ", "* 1 - ".
std::string_view WithoutEntryNumber(std::string_view line) {
  std::string_view rest = line;
  const bool starred = TakePrefix(rest, "* ");
  if (!TakeNumber(rest)) return line;
  if (TakePrefix(rest, starred ? " - " : ". ")) return rest;
  return line;
}

// The text with its runs of white space made one space, and none at its ends.
std::string CollapsedSpaces(std::string_view text) {
  std::string collapsed;
  for (const char byte : text) {
    const bool blank = IsBlank(byte) || byte == '\r' || byte == '\n';
    if (blank) {
      if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
    } else {
      collapsed += byte;
    }
  }
  if (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
  return collapsed;
}

// The ASCII words of a text, each letters and digits, joined by one space: the bytes of
// other charsets, and the ISO-2022-JP text between its escapes, left out.
std::string AsciiWords(std::string_view text) {
  std::string words;
  bool inJis = false;
  bool inWord = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    if (byte == '\x1b') {
      // ESC ( B, ESC $ B and the like: the bytes of the escape name no text.
      inJis = text.substr(at).starts_with("\x1b$");
      at += text.substr(at).starts_with("\x1b$(") ? 3 : 2;
      inWord = false;
      continue;
    }
    const bool wordByte =
        !inJis && ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || IsDigit(byte));
    if (wordByte) {
      if (!inWord && !words.empty()) words += ' ';
      words += byte;
    }
    inWord = wordByte;
  }
  return words;
}

// The post's Subject as the entries write it: its encoded words read, a list tag ("[L]",
// "[L:00123]") in front left out, its white space collapsed.
std::string ListedSubject(std::string_view postHeader) {
  const std::optional<std::string> value = FieldValue(postHeader, "Subject");
  if (!value) return {};
  std::string subject = CollapsedSpaces(DecodedHeaderText(*value));
  if (subject.starts_with('[')) {
    const std::size_t close = subject.find("] ");
    if (close != std::string::npos) subject.erase(0, close + 2);
  }
  return subject;
}

// The MIME part header at the start of `chunk` and where its body starts; none when the
// chunk does not begin with Content-* fields and an empty line.
std::optional<std::size_t> PartBodyStart(std::string_view chunk) {
  std::size_t at = 0;
  bool anyField = false;
  while (at < chunk.size()) {
    const TextLine line = LineAt(chunk, at);
    if (line.content.empty())
      return anyField ? std::optional<std::size_t>(line.next) : std::nullopt;
    if (!IsContinuationLine(line.content)) {
      if (!IsFieldLine(line.content) ||
          !EqualsIgnoringCase(FieldName(line.content).substr(0, 8), "Content-")) {
        return std::nullopt;
      }
      anyField = true;
    }
    at = line.next;
  }
  return std::nullopt;
}

// A chunk between two MIME delimiter lines, its body decoded where its part header says so.
std::string ReadableChunk(std::string_view chunk) {
  const std::optional<std::size_t> bodyStart = PartBodyStart(chunk);
  if (!bodyStart) return std::string(chunk);
  const std::string_view header = chunk.substr(0, *bodyStart);
  const std::string_view body = chunk.substr(*bodyStart);
  switch (TransferEncodingField(header)) {
    case TransferEncoding::kBase64:
      return std::string(header) + WithCrLfLineEnds(DecodeBase64(body));
    case TransferEncoding::kQuotedPrintable:
      return std::string(header) + WithCrLfLineEnds(DecodeQuotedPrintable(body));
    case TransferEncoding::kIdentity:
      break;
  }
  return std::string(chunk);
}

// How a table writes its entries, told by its first line: numbered ("1. ", "* 1 - "), the
// entries starting where the numbers do; or each entry at the first line's indentation,
// its further lines indented more; mlmmj's with "- " in front of every line and an empty
// line after each entry.
struct TableForm {
  bool numbered;
  bool marked;
  std::size_t indent;
};

// A line of one repeated mark, as digests put under their tables ("-----", "=====").
bool IsRule(std::string_view line) {
  return line.size() >= 3 && (line.front() == '-' || line.front() == '=' || line.front() == '*') &&
         line.find_first_not_of(line.front()) == std::string_view::npos;
}

std::string_view WithoutListMark(std::string_view line) {
  if (line.starts_with("- ")) return line.substr(2);
  return line == "-" ? std::string_view() : line;
}

TableForm TableFormOf(std::string_view firstLine) {
  const bool marked = firstLine.starts_with("- ");
  const std::string_view content = marked ? WithoutListMark(firstLine) : firstLine;
  const std::size_t indent = IndentOf(content);
  const std::string_view words = content.substr(indent);
  return {WithoutEntryNumber(words).size() < words.size(), marked, indent};
}

}  // namespace

std::string ReadableFrontMatter(std::string_view frontMatter) {
  std::string readable;
  std::size_t chunkStart = 0;
  for (std::size_t at = 0; at <= frontMatter.size();) {
    const bool atEnd = at == frontMatter.size();
    const TextLine line = atEnd ? TextLine{{}, at, at} : LineAt(frontMatter, at);
    if (atEnd || line.content.starts_with("--")) {
      readable += ReadableChunk(frontMatter.substr(chunkStart, line.start - chunkStart));
      readable += frontMatter.substr(line.start, line.next - line.start);
      chunkStart = line.next;
    }
    if (atEnd) break;
    at = line.next;
  }
  return readable;
}

std::vector<ContentsEntry> ContentsEntries(std::string_view text) {
  std::vector<ContentsEntry> entries;
  std::size_t at = 0;
  while (at < text.size() && !IsContentsHeading(LineAt(text, at).content)) {
    at = LineAt(text, at).next;
  }
  if (at >= text.size()) return entries;
  at = LineAt(text, at).next;
  while (at < text.size() && LineAt(text, at).content.empty()) at = LineAt(text, at).next;
  if (at >= text.size()) return entries;
  const TableForm form = TableFormOf(LineAt(text, at).content);
  bool entryEnded = true;  // the next line starts an entry
  for (; at < text.size();) {
    const TextLine line = LineAt(text, at);
    at = line.next;
    if (line.content.empty() || IsRule(line.content)) break;
    const std::string_view content = form.marked ? WithoutListMark(line.content) : line.content;
    const std::size_t indent = IndentOf(content);
    if (content.size() == indent) {
      entryEnded = true;
      continue;
    }
    const std::string_view words = content.substr(indent);
    const bool startsEntry = form.numbered ? WithoutEntryNumber(words).size() < words.size()
                                           : entryEnded || indent <= form.indent;
    // A line less indented than the entries that starts none ends the table (a MIME
    // delimiter right after a contents part, the text after the table).
    const bool lessIndented =
        form.numbered ? !startsEntry && indent <= form.indent : indent < form.indent;
    if (!form.marked && lessIndented) break;
    if (startsEntry || entries.empty()) {
      entries.push_back({static_cast<int>(entries.size()) + 1,
                         std::string(form.numbered ? WithoutEntryNumber(words) : words),
                         {}});
    } else {
      entries.back().text += ' ';
      entries.back().text += words;
    }
    entryEnded = false;
  }
  for (ContentsEntry& entry : entries) {
    entry.text = CollapsedSpaces(entry.text);
    entry.words = AsciiWords(DecodedHeaderText(entry.text));
  }
  return entries;
}

// Whether `part` stands in `text` where a word neither runs on before nor after it: "post 1"
// stands in "post 1 (Ann)", not in "post 12".
bool StandsIn(std::string_view text, std::string_view part) {
  const auto isWordByte = [](char byte) {
    return IsDigit(byte) || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
  };
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    const std::size_t end = at + part.size();
    const bool startsWord = at == 0 || !isWordByte(text[at - 1]) || !isWordByte(part.front());
    const bool endsWord = end == text.size() || !isWordByte(text[end]) || !isWordByte(part.back());
    if (startsWord && endsWord) return true;
  }
  return false;
}

// The shortest start of a Subject that a table cut short still names it by.
constexpr std::size_t kShortestListedStart = 12;

// Whether the entry begins with the start of the Subject, as a table that cuts each
// Subject to its column writes it (SmartList): they begin alike for its whole first word
// and for kShortestListedStart bytes at least.
bool ListsStartOf(const ContentsEntry& entry, std::string_view subject) {
  const std::string_view text = entry.text;
  const std::size_t common = static_cast<std::size_t>(
      std::mismatch(text.begin(), text.end(), subject.begin(), subject.end()).first - text.begin());
  return common >= kShortestListedStart && common >= std::min(text.find(' '), text.size());
}

PostSubject SubjectOf(std::string_view postHeader) {
  PostSubject subject;
  if (const std::optional<std::string> raw = FieldValue(postHeader, "Subject")) {
    subject.raw = CollapsedSpaces(*raw);
  }
  subject.listed = ListedSubject(postHeader);
  subject.words = AsciiWords(subject.listed);
  return subject;
}

bool EntryNames(const ContentsEntry& entry, const PostSubject& subject) {
  if (ListsStartOf(entry, subject.raw)) return true;
  // A post without a Subject is listed as Mailman lists it.
  if (subject.listed.empty()) return entry.text.find("(no subject)") != std::string::npos;
  if (StandsIn(entry.text, subject.listed)) return true;
  if (subject.words.empty()) return true;
  return (' ' + entry.words + ' ').find(' ' + subject.words + ' ') != std::string::npos;
}

bool EntryNamesPost(const ContentsEntry& entry, std::string_view postHeader) {
  return EntryNames(entry, SubjectOf(postHeader));
}

std::optional<ContentsDisagreement> HoldContentsAgainstPosts(
    const std::vector<ContentsEntry>& entries, const std::vector<std::string_view>& posts) {
  ContentsDisagreement disagreement;
  std::vector<PostSubject> subjects;
  subjects.reserve(posts.size());
  for (const std::string_view post : posts)
    subjects.push_back(SubjectOf(SplitAtEmptyLine(post).header));
  std::vector<bool> named(posts.size(), false);
  std::size_t next = 0;  // the first post no entry has named yet
  bool anyNamed = false;
  for (const ContentsEntry& entry : entries) {
    std::size_t post = next;
    const std::size_t lookAheadEnd = std::min(posts.size(), next + kEntryLookAhead);
    while (post < lookAheadEnd && !EntryNames(entry, subjects[post])) ++post;
    if (post == lookAheadEnd) {
      disagreement.missing.push_back(entry);
      continue;
    }
    named[post] = true;
    anyNamed = true;
    next = post + 1;
  }
  if (!anyNamed) return std::nullopt;
  for (std::size_t post = 0; post < posts.size(); ++post) {
    if (!named[post]) disagreement.unlisted.push_back(static_cast<int>(post) + 1);
  }
  return disagreement;
}

bool ContentsListPosts(const std::vector<ContentsEntry>& entries,
                       const std::vector<std::string_view>& posts) {
  if (entries.empty() || entries.size() != posts.size()) return false;
  for (std::size_t i = 0; i < posts.size(); ++i) {
    const std::string_view header = SplitAtEmptyLine(posts[i]).header;
    if (!FieldValue(header, "From") || !FieldValue(header, "Date") ||
        !EntryNamesPost(entries[i], header)) {
      return false;
    }
  }
  return true;
}

bool ContentsSayDigest(std::string_view frontMatter, const std::vector<std::string_view>& posts) {
  return !BeginsWithFmlMasthead(frontMatter) &&
         ContentsListPosts(ContentsEntries(ReadableFrontMatter(frontMatter)), posts);
}
