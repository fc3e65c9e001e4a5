/*
 * Recognises fml's digests by two texts: the masthead on the digest text's first line and the
 * Subject that names articles and parts. The masthead is rebuilt into the Subject of fml's note,
 * and both masthead checks rest on that one parse. The articles Subject is read strictly from left
 * to right, and the first piece that does not fit gives none.
 */
#include "digest/producers/fml.h"

#include <algorithm>
#include <string>

#include "digest/mail/message_header.h"
#include "digest/mail/text_lines.h"

namespace {

// The Subject of a digest sent in one mail or several.
constexpr std::string_view kArticlesSubjectStart = "Digest Articles ";

bool IsDigits(std::string_view text) {
  // all_of accepts an empty range, so a missing number has to be refused separately.
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// The Subject fml gives its note, read from the masthead that is the digest text's first
// line: "NAME Digest VN #M". None when the text does not begin with that masthead.
std::optional<std::string> FmlNoteSubject(std::string_view text) {
  constexpr std::string_view kDigestWord = " DIGEST\t";
  constexpr std::string_view kVolume = "\tVolume ";
  constexpr std::string_view kIssue = ": Issue ";
  const std::string_view masthead = LineAt(text, 0).content;
  const std::size_t nameEnd = masthead.find(kDigestWord);
  const std::size_t volumeAt = masthead.rfind(kVolume);
  // The name must not be empty, and at least one character must stand between the tab after DIGEST
  // and the tab before Volume; otherwise the two marks would touch or overlap.
  if (nameEnd == 0 || nameEnd == std::string_view::npos || volumeAt == std::string_view::npos ||
      volumeAt <= nameEnd + kDigestWord.size()) {
    return std::nullopt;
  }
  const std::string_view numbers = masthead.substr(volumeAt + kVolume.size());
  const std::size_t issueAt = numbers.find(kIssue);
  if (issueAt == std::string_view::npos) return std::nullopt;
  const std::string_view volume = numbers.substr(0, issueAt);
  const std::string_view issue = numbers.substr(issueAt + kIssue.size());
  if (!IsDigits(volume) || !IsDigits(issue)) return std::nullopt;
  // With "(L ML)" as the name, volume 2 and issue 15 give "(L ML) Digest V2 #15". The digits are
  // copied as text, so leading zeros would stay and count in the comparison.
  return std::string(masthead.substr(0, nameEnd)) + " Digest V" + std::string(volume) + " #" +
         std::string(issue);
}

}  // namespace

bool BeginsWithFmlMasthead(std::string_view text) { return FmlNoteSubject(text).has_value(); }

bool IsFmlNote(std::string_view text, std::string_view sectionHeader) {
  const std::optional<std::string> subject = FmlNoteSubject(text);
  // The comparison is exact, letter case included, and a section without a Subject never matches.
  return subject && !FieldValue(sectionHeader, "Message-ID") &&
         FieldValue(sectionHeader, "Subject") == *subject;
}

std::optional<FmlArticlesSubject> FmlArticlesSubjectOf(std::string_view header) {
  const std::optional<std::string> subject = FieldValue(header, "Subject");
  if (!subject) return std::nullopt;
  std::string_view rest = *subject;
  if (!TakePrefix(rest, kArticlesSubjectStart)) return std::nullopt;
  const std::optional<int> first = TakeNumber(rest);
  if (!first || !TakePrefix(rest, "-")) return std::nullopt;
  const std::optional<int> last = TakeNumber(rest);
  if (!last || !TakePrefix(rest, " (")) return std::nullopt;
  const std::optional<int> part = TakeNumber(rest);
  if (!part || !TakePrefix(rest, "/")) return std::nullopt;
  const std::optional<int> parts = TakeNumber(rest);
  if (!parts || !TakePrefix(rest, ")") || !(rest.empty() || rest.front() == ' ')) {
    return std::nullopt;
  }
  // "Digest Articles 1-6 (1/3) (elena ML)" gets here with first 1, last 6, part 1 and parts 3;
  // "(0/3)" and "(4/3)" are refused.
  const std::optional<int> articles = RangeSize(*first, *last);
  if (!articles || *part < 1 || *part > *parts) return std::nullopt;
  return FmlArticlesSubject{*articles, *part, *parts};
}
