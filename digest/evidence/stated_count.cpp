#include "digest/evidence/stated_count.h"

#include <array>
#include <cstddef>
#include <string>

#include "digest/mail/message_header.h"
#include "digest/mail/text_lines.h"
#include "digest/producers/digest_marks.h"
#include "digest/producers/fml.h"
#include "digest/producers/mailman_catalogue.h"

namespace {

enum class Shape {
  kTotal,      // the line is `before`, the count, `after`
  kRange,      // the line is `before`, the first number, `between`, the last number, `after`
  kTopicList,  // the line heads a table of contents, a list of numbered topics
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

// Yahoo Groups' later digests state their count in a sentence of their own.
constexpr auto kYahooGroupsTotals = std::to_array<StatedCountForm>({
    Total("There are ", " messages in this issue."),
    Total("There is ", " message in this issue."),
});

// The ways a digest's front matter states its size, tried in this order: a count or a range
// said in words first, as the digest means it (Mailman's heading with the count, in each of
// its languages and each charset its lists send them in; Yahoo Groups' sentence; mlmmj's,
// then ezmlm-idx's range), then a list of topics to be counted, under any producer's
// heading of its contents.
constexpr std::size_t kMailmanTotals = kMailmanCountHeadings.size();
constexpr std::size_t kTotals = kMailmanTotals + kYahooGroupsTotals.size();
constexpr std::size_t kTopicListForm = kTotals + 2;

constexpr std::array<StatedCountForm, kTopicListForm + 1> StatedCountForms() {
  std::array<StatedCountForm, kTopicListForm + 1> forms{};
  for (std::size_t at = 0; at < kMailmanTotals; ++at) {
    forms[at] = Total(kMailmanCountHeadings[at].before, kMailmanCountHeadings[at].after);
  }
  for (std::size_t at = 0; at < kYahooGroupsTotals.size(); ++at) {
    forms[kMailmanTotals + at] = kYahooGroupsTotals[at];
  }
  forms[kTotals] = Range("Topics (messages ", " through ", "):");
  forms[kTotals + 1] = Range("Topics (messages ", " through ", ")");
  forms[kTopicListForm] = {Shape::kTopicList, {}, {}, {}};
  return forms;
}

constexpr auto kStatedCountForms = StatedCountForms();

// MIME digests (Mailman's) state their count in the description of their table of contents.
constexpr std::string_view kDescriptionField = "Content-Description";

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
    if (!form.before.empty()) starts[static_cast<unsigned char>(form.before.front())] = true;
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
      if (!IsContentsHeading(line.content)) return std::nullopt;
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
    if (!MayStateACount(statement) && !IsContentsHeading(line.content)) continue;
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

}  // namespace

std::optional<int> StatedPostCount(std::string_view header, std::string_view frontMatter) {
  const std::optional<FmlArticlesSubject> subject = FmlArticlesSubjectOf(header);
  if (subject) {
    // One mail of several holds only some of the articles its Subject names.
    if (subject->parts > 1) return std::nullopt;
    return subject->articles;
  }
  return StatedInFrontMatter(frontMatter);
}

bool IsOnePartOfSeveral(std::string_view header) {
  const std::optional<FmlArticlesSubject> subject = FmlArticlesSubjectOf(header);
  return subject && subject->parts > 1;
}
