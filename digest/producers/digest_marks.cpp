#include "digest/producers/digest_marks.h"

#include <algorithm>
#include <array>

#include "digest/mail/message_header.h"
#include "digest/mail/text_lines.h"
#include "digest/producers/mailman_catalogue.h"

namespace {

// The Subjects, with their parts that vary: {L} the list's name, {D} any text (a date, a
// description), {N} a number. Mailman's are in its catalogue.
constexpr auto kDigestSubjects = std::to_array<std::string_view>({
    "{L} Digest {D} Issue {N}",  // ezmlm-idx
    // Sympa in Japanese, "L - DATEのまとめ読み": UTF-8, ISO-2022-JP, EUC-JP, Shift_JIS
    "{L} - {D}\xe3\x81\xae\xe3\x81\xbe\xe3\x81\xa8\xe3\x82\x81\xe8\xaa\xad\xe3\x81\xbf",
    "{L} - {D}\x1b$B$N$^$H$aFI$_\x1b(B",
    "{L} - {D}\xa4\xce\xa4\xde\xa4\xc8\xa4\xe1\xc6\xc9\xa4\xdf",
    "{L} - {D}\x82\xcc\x82\xdc\x82\xc6\x82\xdf\x93\xc7\x82\xdd",
    "Digest Articles {N}-{N} ({N}/{N}){D}",  // fml, "(L ML)" after it
    "{L} V{N} #{N}",                         // nmh, Majordomo, Ecartis, SmartList
    "Digest of {L} issue {N} ({N}-{N})",     // mlmmj
    "Subject: Digest of {L} issue {N} ({N}-{N})",
    "{L} (fwd)",  // nmh's forward of several messages
});

// The headings of the tables of contents, besides Mailman's; Japanese ones in UTF-8,
// ISO-2022-JP, EUC-JP and Shift_JIS.
constexpr auto kContentsHeadings = std::to_array<std::string_view>({
    "Table of contents:",  // Sympa
    "\xe7\x9b\xae\xe6\xac\xa1:", "\x1b$BL\\<!\x1b(B:", "\xcc\xdc\xbc\xa1:", "\x96\xda\x8e\x9f:",
    "Messages in this Issue:",  // Majordomo 2
    "In This Issue:",           // Majordomo 1, Ecartis
});

// ezmlm-idx's heading, "Topics (messages 101 through 102):", and mlmmj's, without the colon.
constexpr std::string_view kTopicsRangeHeading = "Topics (messages ";

// The local parts' endings, compared without regard to case.
constexpr auto kDigestSenderEndings =
    std::to_array<std::string_view>({"-request", "-owner", "-admin", "-help", "+help"});

// Longer Subjects are no list manager's; the bound keeps the matching short.
constexpr std::size_t kLongestDigestSubject = 512;

// Whether `text` is `form`, its parts that vary matched by any text ({L}, {D}: at least
// one byte) or by digits ({N}).
bool MatchesForm(std::string_view form, std::string_view text) {
  if (form.empty()) return text.empty();
  if (form.starts_with("{N}")) {
    std::size_t digits = 0;
    while (digits < text.size() && IsDigit(text[digits])) ++digits;
    for (std::size_t taken = digits; taken > 0; --taken) {
      if (MatchesForm(form.substr(3), text.substr(taken))) return true;
    }
    return false;
  }
  if (form.starts_with("{L}") || form.starts_with("{D}")) {
    for (std::size_t taken = 1; taken <= text.size(); ++taken) {
      if (MatchesForm(form.substr(3), text.substr(taken))) return true;
    }
    return false;
  }
  const std::size_t literal = std::min(form.find('{', 1), form.size());
  return text.starts_with(form.substr(0, literal)) &&
         MatchesForm(form.substr(literal), text.substr(literal));
}

// Whether the Subject is a reply's or a forward's, as mail clients write them ("Re:",
// "Fwd:", "AW:", "SV:", "Odp:" ...): a word of two to four letters and a colon in front.
// Whoever replies to a digest or forwards it keeps its Subject after that word.
bool IsReplyOrForward(std::string_view subject) {
  std::size_t letters = 0;
  while (letters < subject.size() && ((subject[letters] >= 'A' && subject[letters] <= 'Z') ||
                                      (subject[letters] >= 'a' && subject[letters] <= 'z'))) {
    ++letters;
  }
  return letters >= 2 && letters <= 4 && letters < subject.size() && subject[letters] == ':';
}

}  // namespace

bool IsDigestSubject(std::string_view subject) {
  if (subject.size() > kLongestDigestSubject || IsReplyOrForward(subject)) return false;
  const auto matches = [subject](std::string_view form) { return MatchesForm(form, subject); };
  return std::any_of(kDigestSubjects.begin(), kDigestSubjects.end(), matches) ||
         std::any_of(kMailmanDigestSubjects.begin(), kMailmanDigestSubjects.end(), matches);
}

bool IsDigestSenderLocalPart(std::string_view localPart) {
  return std::any_of(kDigestSenderEndings.begin(), kDigestSenderEndings.end(),
                     [localPart](std::string_view ending) {
                       return localPart.size() > ending.size() &&
                              EqualsIgnoringCase(localPart.substr(localPart.size() - ending.size()),
                                                 ending);
                     });
}

bool IsContentsHeading(std::string_view line) {
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  const auto isLine = [line](std::string_view heading) { return line == heading; };
  return line.starts_with(kTopicsRangeHeading) ||
         std::any_of(kContentsHeadings.begin(), kContentsHeadings.end(), isLine) ||
         std::any_of(kMailmanContentsHeadings.begin(), kMailmanContentsHeadings.end(), isLine);
}
