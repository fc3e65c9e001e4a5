#include "digest/stated_count.h"

#include <array>
#include <cstddef>
#include <string>

#include "digest/message_header.h"
#include "digest/text_lines.h"

namespace {

enum class Shape {
  kTotal,      // the line is `before`, the count, `after`
  kRange,      // the line is `before`, the first number, `between`, the last number, `after`
  kTopicList,  // the line is `before`, a heading over a list of numbered topics
};

struct StatedCountForm {
  Shape shape;
  std::string_view before;
  std::string_view between;
  std::string_view after;
};

constexpr StatedCountForm Total(std::string_view before, std::string_view after) {
  return {Shape::kTotal, before, {}, after};
}

constexpr StatedCountForm Range(std::string_view before, std::string_view between,
                                std::string_view after) {
  return {Shape::kRange, before, between, after};
}

constexpr StatedCountForm TopicList(std::string_view heading) {
  return {Shape::kTopicList, heading, {}, {}};
}

// The ways a digest's front matter states its size, tried in this order: a count or a range
// said in words first, as the digest means it, then a list of topics to be counted. A
// Japanese list writes its words in the digest's charset, so each has a row per charset the
// list managers send, in this order: ISO-2022-JP (Mailman, fml), EUC-JP, Shift_JIS and
// UTF-8 (Sympa).
constexpr auto kStatedCountForms = std::to_array<StatedCountForm>({
    // Mailman
    Total("Today's Topics (", " messages)"),
    // Mailman in Japanese, 本日の話題 (N 通): ISO-2022-JP, EUC-JP, Shift_JIS, UTF-8
    Total("\x1b$BK\\F|$NOCBj\x1b(B (", " \x1b$BDL\x1b(B)"),
    Total("\xcb\xdc\xc6\xfc\xa4\xce\xcf\xc3\xc2\xea (", " \xc4\xcc)"),
    Total("\x96\x7b\x93\xfa\x82\xcc\x98\x62\x91\xe8 (", " \x92\xca)"),
    Total("\xe6\x9c\xac\xe6\x97\xa5\xe3\x81\xae\xe8\xa9\xb1\xe9\xa1\x8c (", " \xe9\x80\x9a)"),
    // Yahoo Groups
    Total("There are ", " messages in this issue."),
    Total("There is ", " message in this issue."),
    // mlmmj, then ezmlm-idx
    Range("Topics (messages ", " through ", "):"),
    Range("Topics (messages ", " through ", ")"),
    // Mailman
    TopicList("Today's Topics:"),
    // Mailman in Japanese, 本日の話題:
    TopicList("\x1b$BK\\F|$NOCBj\x1b(B:"),
    TopicList("\xcb\xdc\xc6\xfc\xa4\xce\xcf\xc3\xc2\xea:"),
    TopicList("\x96\x7b\x93\xfa\x82\xcc\x98\x62\x91\xe8:"),
    TopicList("\xe6\x9c\xac\xe6\x97\xa5\xe3\x81\xae\xe8\xa9\xb1\xe9\xa1\x8c:"),
    // Mailman 3 in Japanese, 今日のトピック:
    TopicList("\x1b$B:#F|$N%H%T%C%/\x1b(B:"),
    TopicList("\xba\xa3\xc6\xfc\xa4\xce\xa5\xc8\xa5\xd4\xa5\xc3\xa5\xaf:"),
    TopicList("\x8d\xa1\x93\xfa\x82\xcc\x83\x67\x83\x73\x83\x62\x83\x4e:"),
    TopicList(
        "\xe4\xbb\x8a\xe6\x97\xa5\xe3\x81\xae\xe3\x83\x88\xe3\x83\x94\xe3\x83\x83\xe3\x82\xaf:"),
    // Sympa
    TopicList("Table of contents:"),
    // Sympa in Japanese, 目次:
    TopicList("\x1b$BL\\<!\x1b(B:"),
    TopicList("\xcc\xdc\xbc\xa1:"),
    TopicList("\x96\xda\x8e\x9f:"),
    TopicList("\xe7\x9b\xae\xe6\xac\xa1:"),
});

// fml's digest Subject: "Digest Articles 1-6 (1/1) (elena ML)", the articles it holds and
// which of the mails the digest was sent in this one is.
constexpr std::string_view kArticlesSubjectStart = "Digest Articles ";

// MIME digests (Mailman's) state their count in the description of their table of contents.
constexpr std::string_view kDescriptionField = "Content-Description";

// Larger numbers are no article numbers; the limit keeps every sum in an int.
constexpr std::size_t kMaxDigits = 9;

bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// The decimal number at the start of `text`, which is moved past it.
std::optional<int> TakeNumber(std::string_view& text) { return TakeDecimal(text, kMaxDigits); }

// How many numbers run from `first` to `last`; none when they run backwards.
std::optional<int> RangeSize(int first, int last) {
  if (last < first) return std::nullopt;
  return last - first + 1;
}

std::string_view WithoutTrailingBlanks(std::string_view line) {
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

// What a line of the front matter says: the line itself, or the value of the
// Content-Description field it is.
std::string_view StatementOf(std::string_view line) {
  line = WithoutTrailingBlanks(line);
  const std::size_t nameEnd = kDescriptionField.size();
  if (line.size() <= nameEnd || line[nameEnd] != ':' ||
      !EqualsIgnoringCase(line.substr(0, nameEnd), kDescriptionField)) {
    return line;
  }
  line.remove_prefix(nameEnd + 1);
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  return line;
}

// The bytes a form's line begins with, so that the other lines are passed over at a glance.
constexpr std::array<bool, 256> FormStartBytes() {
  std::array<bool, 256> starts{};
  for (const StatedCountForm& form : kStatedCountForms) {
    starts[static_cast<unsigned char>(form.before.front())] = true;
  }
  return starts;
}

constexpr std::array<bool, 256> kFormStartBytes = FormStartBytes();

bool MayStateACount(std::string_view statement) {
  return !statement.empty() && kFormStartBytes[static_cast<unsigned char>(statement.front())];
}

std::optional<int> TotalStated(std::string_view statement, const StatedCountForm& form) {
  if (!TakePrefix(statement, form.before)) return std::nullopt;
  const std::optional<int> count = TakeNumber(statement);
  if (!count || statement != form.after) return std::nullopt;
  return count;
}

std::optional<int> RangeStated(std::string_view statement, const StatedCountForm& form) {
  if (!TakePrefix(statement, form.before)) return std::nullopt;
  const std::optional<int> first = TakeNumber(statement);
  if (!first || !TakePrefix(statement, form.between)) return std::nullopt;
  const std::optional<int> last = TakeNumber(statement);
  if (!last || statement != form.after) return std::nullopt;
  return RangeSize(*first, *last);
}

// A line that begins a topic: "   1. Subject (Author)" (Mailman; Sympa's MIME digest at the
// margin) or "* 1 - Subject - Author" (Sympa's plain digest).
struct TopicLine {
  int number;
  std::size_t indent;  // the spaces in front of it
  std::size_t digits;  // the width of its number
  bool starred;
};

std::optional<TopicLine> TopicLineOf(std::string_view line) {
  std::size_t indent = 0;
  while (indent < line.size() && line[indent] == ' ') ++indent;
  std::string_view rest = line.substr(indent);
  const bool starred = indent == 0 && TakePrefix(rest, "* ");
  const std::size_t width = rest.size();
  const std::optional<int> number = TakeNumber(rest);
  const std::size_t digits = width - rest.size();
  if (!number || !TakePrefix(rest, starred ? " - " : ". ")) return std::nullopt;
  return TopicLine{*number, indent, digits, starred};
}

// Whether `line` stands where the topic after `previous` does: a topic of the same kind
// whose number ends in the same column (numbers aligned to the right, as Mailman's are) or
// starts in it (aligned to the left, or grown wider than their column). A wrapped Subject
// that goes on with a number does not: Mailman indents it otherwise.
bool FollowsInPlace(const TopicLine& line, const TopicLine& previous) {
  return line.starred == previous.starred &&
         (line.indent == previous.indent ||
          line.indent + line.digits == previous.indent + previous.digits);
}

// How many topics the list after a heading (its next line at `start`) holds: empty lines,
// the first topic, then topics and the indented lines that go on with them, up to an empty
// line or one of another kind. None when no topic starts it, or one in a topic's place
// breaks the sequence of numbers, which would make the count a guess.
std::optional<int> ListedTopics(std::string_view text, std::size_t start) {
  std::size_t at = start;
  while (at < text.size() && LineAt(text, at).content.empty()) at = LineAt(text, at).next;
  if (at >= text.size()) return std::nullopt;
  const TextLine firstLine = LineAt(text, at);
  const std::optional<TopicLine> first = TopicLineOf(firstLine.content);
  if (!first) return std::nullopt;
  TopicLine last = *first;
  for (at = firstLine.next; at < text.size();) {
    const TextLine line = LineAt(text, at);
    at = line.next;
    const std::optional<TopicLine> topic = TopicLineOf(line.content);
    if (topic && FollowsInPlace(*topic, last)) {
      if (topic->number != last.number + 1) return std::nullopt;
      last = *topic;
    } else if (!IsContinuationLine(line.content)) {
      break;
    }
  }
  return RangeSize(first->number, last.number);
}

// The count that `form` states on the line of `text` at `line`, whose statement is
// `statement`, if it does.
std::optional<int> StatedBy(const StatedCountForm& form, std::string_view text,
                            const TextLine& line, std::string_view statement) {
  switch (form.shape) {
    case Shape::kTotal:
      return TotalStated(statement, form);
    case Shape::kRange:
      return RangeStated(statement, form);
    case Shape::kTopicList:
      if (WithoutTrailingBlanks(line.content) != form.before) return std::nullopt;
      return ListedTopics(text, line.next);
  }
  return std::nullopt;
}

// The count of the first form in the table that the front matter states, wherever it
// states it. Read in one pass, as the front matter may be most of a large body; a list of
// topics ends at the next heading, so each line is read by one list at most.
std::optional<int> StatedInFrontMatter(std::string_view frontMatter) {
  std::size_t firstFound = kStatedCountForms.size();
  std::optional<int> count;
  for (std::size_t at = 0; at < frontMatter.size() && firstFound > 0;) {
    const TextLine line = LineAt(frontMatter, at);
    at = line.next;
    const std::string_view statement = StatementOf(line.content);
    // A heading is no Content-Description field: its line is its statement.
    if (!MayStateACount(statement)) continue;
    for (std::size_t form = 0; form < firstFound; ++form) {
      if (const std::optional<int> stated =
              StatedBy(kStatedCountForms[form], frontMatter, line, statement)) {
        firstFound = form;
        count = stated;
      }
    }
  }
  return count;
}

struct ArticlesSubject {
  int articles;  // how many the whole digest holds
  int part;      // this mail's number among the digest's mails, from 1
  int parts;
};

// The articles fml's Subject names: "Digest Articles A-B (K/N)", then the end of the
// Subject or a space.
std::optional<ArticlesSubject> ArticlesSubjectOf(std::string_view header) {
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
  const std::optional<int> articles = RangeSize(*first, *last);
  if (!articles || *part < 1 || *part > *parts) return std::nullopt;
  return ArticlesSubject{*articles, *part, *parts};
}

}  // namespace

std::optional<int> StatedPostCount(std::string_view header, std::string_view frontMatter) {
  const std::optional<ArticlesSubject> subject = ArticlesSubjectOf(header);
  if (subject) {
    // One mail of several holds only some of the articles its Subject names.
    if (subject->parts > 1) return std::nullopt;
    return subject->articles;
  }
  return StatedInFrontMatter(frontMatter);
}

bool IsOnePartOfSeveral(std::string_view header) {
  const std::optional<ArticlesSubject> subject = ArticlesSubjectOf(header);
  return subject && subject->parts > 1;
}
