/*
 * Recognises a Yahoo Groups digest and rewrites each of its posts as a message with a mail header.
 * Recognition does the whole search: it walks the body once, cutting it at lines of underscores
 * followed by a numbered line and a "Posted by:" line, and leaves the posts in FoundPosts. Writing
 * then takes them from there by the cursor's number, so it relies on recognition having run first.
 * The posts are views into the body, which has to stay in place and unchanged until the last one
 * is written.
 */
#include "digest/yahoo_groups_digest.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "digest/layouts/found_posts.h"
#include "digest/list_service_digest.h"
#include "digest/mail/text_lines.h"

namespace {

constexpr std::size_t kRuleLength = 72;
constexpr std::string_view kPostedBy = "Posted by:";
constexpr std::string_view kDateName = "Date:";
constexpr std::string_view kCrLf = "\r\n";

// The length is tested first, so an empty line, in which no other character is found either, is
// not taken for a rule.
bool IsRule(std::string_view line) {
  return line.size() >= kRuleLength && line.find_first_not_of('_') == std::string_view::npos;
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// A post's number: its topic, and its place in the topic (0 for a topic's only post).
struct PostNumber {
  int topic;
  int place;
};

struct NumberLine {
  PostNumber number;
  std::string_view subject;
};

// Larger numbers are no post numbers; the limit keeps them in an int.
constexpr std::size_t kMaxPostNumberDigits = 6;

std::optional<int> TakePostNumber(std::string_view& text) {
  return TakeDecimal(text, kMaxPostNumberDigits);
}

// "1a. Subject", "2.1. Subject" or "3. Subject".
std::optional<NumberLine> ReadNumberLine(std::string_view line) {
  std::string_view rest = line;
  const std::optional<int> topic = TakePostNumber(rest);
  if (!topic) return std::nullopt;
  // Letters and digits give the same places: "1a." and "1.1." are both topic 1, place 1, and "3."
  // keeps place 0.
  int place = 0;
  if (!rest.empty() && rest.front() >= 'a' && rest.front() <= 'z') {
    place = rest.front() - 'a' + 1;
    // The digit after the dot tells "2.1. Subject" from "3. Subject", whose dot already ends the
    // number.
    rest.remove_prefix(1);
  } else if (rest.size() > 1 && rest.front() == '.' && IsDigit(rest[1])) {
    rest.remove_prefix(1);
    place = TakePostNumber(rest).value_or(0);
    // Place 0 is kept for a topic's only post, so "2.0." is refused rather than read as "2.".
    if (place == 0) return std::nullopt;
  }
  if (!rest.starts_with('.')) return std::nullopt;
  rest.remove_prefix(1);
  if (!rest.empty() && rest.front() != ' ') return std::nullopt;
  return NumberLine{{*topic, place}, WithoutLeadingBlanks(rest)};
}

// Whether `next` numbers the post after `previous` (none: the first post).
bool IsNextNumber(const std::optional<PostNumber>& previous, const PostNumber& next) {
  if (!previous) return next.topic == 1 && next.place <= 1;
  if (next.topic == previous->topic)
    return previous->place > 0 && next.place == previous->place + 1;
  return next.topic == previous->topic + 1 && next.place <= 1;
}

bool IsPostedByLine(std::string_view line) {
  return WithoutLeadingBlanks(line).starts_with(kPostedBy);
}

// "Name" address nickname (or an address alone) as a mailbox: "Name" <address>. A value in
// any other form is written as it stands.
std::string SenderMailbox(std::string_view value) {
  std::string_view rest = value;
  std::string_view name;
  if (rest.starts_with('"')) {
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return std::string(value);
    // The name keeps its quotes, so it can go in front of the address unchanged.
    name = rest.substr(0, close + 1);
    rest = WithoutLeadingBlanks(rest.substr(close + 1));
  }
  const std::string_view address = rest.substr(0, rest.find(' '));
  // What follows the name up to the first space must hold an @ and no <; a value already in angle
  // brackets therefore isn't wrapped a second time.
  if (address.find('@') == std::string_view::npos || address.find('<') != std::string_view::npos) {
    return std::string(value);
  }
  if (name.empty()) return std::string(address);
  return std::string(name) + " <" + std::string(address) + ">";
}

struct Zone {
  std::string_view name;
  std::string_view offset;
};
constexpr std::array<Zone, 4> kZones = {
    {{"PST", "-0800"}, {"PDT", "-0700"}, {"GMT", "+0000"}, {"UTC", "+0000"}}};

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Sun Jan 4, 2015 10:08 pm ((PST))" as RFC 5322 writes it: "Sun, 4 Jan 2015 22:08:00
// -0800". None for a date in any other form, or of another zone.
std::optional<std::string> Rfc5322Date(std::string_view value) {
  if (value.size() > 64) return std::nullopt;
  const std::string text(value);
  char day[4], month[4], half[3], zone[4];
  // `end` is set only if the scan gets past the closing brackets. Left at 0, or short of the
  // text's length, it fails the check below, so a date with anything missing or added at its end
  // is refused. %n isn't counted among the 8 conversions.
  int date, year, hour, minute, end = 0;
  if (std::sscanf(text.c_str(), "%3[A-Za-z] %3[A-Za-z] %2d, %4d %2d:%2d %2[apm] ((%3[A-Z]))%n", day,
                  month, &date, &year, &hour, &minute, half, zone, &end) != 8 ||
      static_cast<std::size_t>(end) != text.size() || date < 1 || date > 31 || hour < 1 ||
      hour > 12 || minute < 0 || minute > 59 || year < 1970 ||
      std::find(kMonths.begin(), kMonths.end(), std::string_view(month)) == kMonths.end()) {
    return std::nullopt;
  }
  const std::string_view halfOfDay = half;
  if (halfOfDay != "am" && halfOfDay != "pm") return std::nullopt;
  for (const Zone& known : kZones) {
    if (known.name != zone) continue;
    // The remainder turns 12 into 0 before the afternoon's 12 is added: 12 am gives 0, 12 pm gives
    // 12 and 10 pm gives 22.
    const int hour24 = hour % 12 + (halfOfDay == "pm" ? 12 : 0);
    char written[64];
    std::snprintf(written, sizeof written, "%s, %d %s %d %02d:%02d:00 ", day, date, month, year,
                  hour24, minute);
    return written + std::string(known.offset);
  }
  return std::nullopt;
}

// One line of the post's header as it is stored.
std::string StoredFieldLine(std::string_view line) {
  const std::string_view field = WithoutLeadingBlanks(line);
  if (field.starts_with(kPostedBy)) {
    return "From: " + SenderMailbox(WithoutLeadingBlanks(field.substr(kPostedBy.size())));
  }
  if (field.starts_with(kDateName)) {
    if (const std::optional<std::string> date =
            Rfc5322Date(WithoutLeadingBlanks(field.substr(kDateName.size())))) {
      return "Date: " + *date;
    }
  }
  return std::string(field);
}

bool IsYahooGroupsDigest(std::string_view header, std::string_view body,
                         const DetectionSettings& settings, FoundPosts& found) {
  if (!NamesListService(header, settings)) return false;
  // Stays null unless the search finds a first message of the list service's other form; a body
  // that has one is refused here.
  const char* earlierFirst = nullptr;
  FindListServiceMessage(body.data(), body.data() + body.size(), 0, earlierFirst);
  if (earlierFirst != nullptr) return false;
  found.posts = FindYahooGroupsPosts(body);
  return !found.posts.empty();
}

void WriteFoundYahooGroupsPost(MessageCursor& cursor, MessageWriter& work) {
  const std::vector<std::string_view>& posts = cursor.detection.foundPosts->posts;
  // The cursor counts from 1 and the vector from 0. The number must lie within the posts found, as
  // the index isn't checked.
  const auto index = static_cast<std::size_t>(cursor.number - 1);
  WriteYahooGroupsPost(posts[index], cursor.detection.subjectPrefix, work);
  // Moves on to the next post's number line, or to null after the last post.
  cursor.read = index + 1 < posts.size() ? posts[index + 1].data() : nullptr;
}

}  // namespace

// Each post runs from its number line to the run of rules before the next post. Adjacent rules
// count as one run, cut at its first line. What stands before the first post, such as a list of
// topics, goes into no post, and a body without posts gives an empty vector.
std::vector<std::string_view> FindYahooGroupsPosts(std::string_view body) {
  std::vector<std::string_view> posts;
  std::optional<PostNumber> previous;
  std::size_t postStart = 0;
  std::optional<std::size_t> rulesStart;      // of the run of rules just read
  std::optional<std::size_t> lastRulesStart;  // of the last run since the post began
  const auto endPostAt = [&](std::size_t end) {
    if (previous) posts.push_back(body.substr(postStart, end - postStart));
  };
  for (std::size_t at = 0; at < body.size();) {
    const TextLine line = LineAt(body, at);
    at = line.next;
    if (IsRule(line.content)) {
      if (!rulesStart) rulesStart = line.start;
      continue;
    }
    const std::optional<std::size_t> afterRules = rulesStart;
    rulesStart.reset();
    // Only the line directly after a rule can start a post; an empty line between them rules it
    // out.
    if (!afterRules) continue;
    const std::optional<NumberLine> number = ReadNumberLine(line.content);
    if (number && IsNextNumber(previous, number->number) && at < body.size() &&
        IsPostedByLine(LineAt(body, at).content)) {
      endPostAt(*afterRules);
      previous = number->number;
      postStart = line.start;
      lastRulesStart.reset();
    } else {
      // This run starts no post: it is either part of the current post's text or the start of what
      // follows the last post. It is remembered until the next post's start clears it.
      lastRulesStart = afterRules;
    }
  }
  // A run that ends the body has no line after it to settle it in the loop, so it is taken over
  // here.
  if (rulesStart) lastRulesStart = rulesStart;
  // The last post ends at the last run of rules after its start, which leaves out a closing
  // footer, or at the body's end if there is none.
  endPostAt(lastRulesStart.value_or(body.size()));
  return posts;
}

void WriteYahooGroupsPost(std::string_view post, std::string_view subjectPrefix,
                          MessageWriter& work) {
  const TextLine numberLine = LineAt(post, 0);
  const std::optional<NumberLine> number = ReadNumberLine(numberLine.content);
  std::size_t at = numberLine.next;
  while (at < post.size()) {
    const TextLine line = LineAt(post, at);
    at = line.next;
    // The empty line ends the post's header, and `at` is already past it. Without one, `at`
    // reaches the post's end and the text written below is empty.
    if (line.content.empty()) break;
    work.Put(StoredFieldLine(line.content));
    work.Put(kCrLf);
  }
  // The Subject comes from the number line, not from a field, so it is added after the copied
  // fields; the second line end below then closes the header.
  work.Put("Subject: ");
  work.Put(subjectPrefix);
  if (number) work.Put(number->subject);
  work.Put(kCrLf);
  work.Put(kCrLf);
  work.Put(post.substr(at));
}

const DigestLayout kYahooGroupsLayout = {
    .name = "Yahoo Groups digest",
    .recognise = IsYahooGroupsDigest,
    .namedByAddress = true,
    .takesSubjectTag = true,
    .findFirstMessage = FirstFoundPost,
    .writeMessage = WriteFoundYahooGroupsPost,
};
