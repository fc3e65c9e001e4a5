#include "digest/layouts/fml_mbox_digest.h"

#include <algorithm>
#include <array>

#include "digest/layouts/found_posts.h"
#include "digest/mail/encoded_words.h"
#include "digest/mail/message_header.h"
#include "digest/mail/text_lines.h"

namespace {

constexpr std::string_view kFromLineStart = "From ";

constexpr std::array<std::string_view, 7> kDayNames = {"Mon", "Tue", "Wed", "Thu",
                                                       "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsLetter(char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

// Reads a date's pieces from the front of the text it was made with.
class DateReader {
 public:
  explicit DateReader(std::string_view text) : rest_(text) {}

  void SkipSpaces() {
    const std::size_t start = rest_.find_first_not_of(" \t");
    rest_.remove_prefix(start == std::string_view::npos ? rest_.size() : start);
  }

  // Takes `literal` if the text goes on with it.
  bool Take(std::string_view literal) {
    if (!rest_.starts_with(literal)) return false;
    rest_.remove_prefix(literal.size());
    return true;
  }

  // Takes one of `names`, if the text goes on with it.
  template <std::size_t N>
  bool TakeName(const std::array<std::string_view, N>& names) {
    return std::any_of(names.begin(), names.end(),
                       [this](std::string_view name) { return Take(name); });
  }

  // The number of digits (at most `most`) taken from the front.
  std::size_t TakeDigits(std::size_t most) {
    std::size_t count = 0;
    while (count < most && count < rest_.size() && IsDigit(rest_[count])) ++count;
    rest_.remove_prefix(count);
    return count;
  }

  // The number of ASCII letters (at most `most`) taken from the front.
  std::size_t TakeLetters(std::size_t most) {
    std::size_t count = 0;
    while (count < most && count < rest_.size() && IsLetter(rest_[count])) ++count;
    rest_.remove_prefix(count);
    return count;
  }

  // Takes a comment "(...)" without nested parentheses.
  bool TakeComment() {
    if (!rest_.starts_with('(')) return false;
    const std::size_t close = rest_.find(')');
    if (close == std::string_view::npos) return false;
    rest_.remove_prefix(close + 1);
    return true;
  }

  bool AtSpace() const { return !rest_.empty() && (rest_[0] == ' ' || rest_[0] == '\t'); }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

bool TakeTime(DateReader& date) {
  if (date.TakeDigits(2) != 2 || !date.Take(":") || date.TakeDigits(2) != 2) return false;
  return !date.Take(":") || date.TakeDigits(2) == 2;
}

bool TakeZone(DateReader& date) {
  if (date.Take("+") || date.Take("-")) return date.TakeDigits(4) == 4;
  return date.TakeLetters(5) > 0;
}

// The address of a line "From ADDRESS REST", and REST; none for any other line.
struct FromLine {
  std::string_view address;
  std::string_view rest;
};

std::optional<FromLine> ReadFromLine(std::string_view line) {
  if (!line.starts_with(kFromLineStart)) return std::nullopt;
  const std::string_view afterFrom = line.substr(kFromLineStart.size());
  const std::size_t space = afterFrom.find(' ');
  if (space == 0 || space == std::string_view::npos) return std::nullopt;
  return FromLine{afterFrom.substr(0, space), afterFrom.substr(space + 1)};
}

// Whether the line is a From line of `address` and an RFC 822 date.
bool IsArticleFromLine(std::string_view line, std::string_view address) {
  const std::optional<FromLine> from = ReadFromLine(line);
  return from && from->address == address && IsRfc822Date(from->rest);
}

// Whether a header with a From field starts at `start`.
bool ArticleHeaderAt(std::string_view text, std::size_t start) {
  const std::optional<HeaderBlock> block = HeaderBlockAt(text, start, text.size());
  return block && block->hasFrom;
}

}  // namespace

namespace {

// The articles of a copy of the digest pasted into one of its articles, whose From lines
// are the digest's own, joined to that article again: they are its text.
void WithPastedCopyInItsArticle(std::string_view text, std::vector<std::string_view>& articles) {
  std::vector<std::optional<std::string>> messageIds;
  for (const std::string_view article : articles) {
    messageIds.push_back(PostIdentity(SplitAtEmptyLine(article).header));
  }
  const std::optional<PastedCopy> copy = PastedCopyOfDigest(messageIds);
  if (!copy) return;
  const std::string_view holder = articles[copy->first - 1];
  const std::string_view lastOfCopy = articles[copy->end - 1];
  const auto start = static_cast<std::size_t>(holder.data() - text.data());
  const auto end = static_cast<std::size_t>(lastOfCopy.data() + lastOfCopy.size() - text.data());
  articles[copy->first - 1] = text.substr(start, end - start);
  articles.erase(articles.begin() + static_cast<std::ptrdiff_t>(copy->first),
                 articles.begin() + static_cast<std::ptrdiff_t>(copy->end));
}

}  // namespace

bool IsRfc822Date(std::string_view text) {
  DateReader date(text);
  date.SkipSpaces();
  if (date.TakeName(kDayNames)) {
    if (!date.Take(",")) return false;
    date.SkipSpaces();
  }
  if (date.TakeDigits(2) == 0 || !date.AtSpace()) return false;
  date.SkipSpaces();
  if (!date.TakeName(kMonthNames) || !date.AtSpace()) return false;
  date.SkipSpaces();
  const std::size_t yearDigits = date.TakeDigits(4);
  if ((yearDigits != 2 && yearDigits != 4) || !date.AtSpace()) return false;
  date.SkipSpaces();
  if (!TakeTime(date) || !date.AtSpace()) return false;
  date.SkipSpaces();
  if (!TakeZone(date)) return false;
  date.SkipSpaces();
  if (date.TakeComment()) date.SkipSpaces();
  return date.AtEnd();
}

bool OpensAsFmlMboxText(std::string_view text) {
  if (text.empty()) return false;
  const TextLine first = LineAt(text, 0);
  const std::optional<FromLine> opening = ReadFromLine(first.content);
  return opening && IsRfc822Date(opening->rest) && ArticleHeaderAt(text, first.next);
}

std::optional<TextDigestPosts> FindFmlMboxPosts(std::string_view text) {
  if (!OpensAsFmlMboxText(text)) return std::nullopt;
  const TextLine first = LineAt(text, 0);
  const std::optional<FromLine> opening = ReadFromLine(first.content);
  TextDigestPosts found;
  std::size_t articleStart = first.next;
  for (std::size_t at = first.next; at < text.size();) {
    const TextLine line = LineAt(text, at);
    at = line.next;
    if (!IsArticleFromLine(line.content, opening->address) || !ArticleHeaderAt(text, line.next)) {
      continue;
    }
    found.posts.push_back(text.substr(articleStart, line.start - articleStart));
    articleStart = line.next;
  }
  found.posts.push_back(text.substr(articleStart));
  WithPastedCopyInItsArticle(text, found.posts);
  return found;
}

void StoreFmlArticle(std::string_view article, const FoundPosts& found, MessageWriter& work) {
  // The header alone is rewritten, so that no copy of the body is made beside the one
  // stored: an article of a compressed digest may be most of its inflated text.
  const std::string_view header = SplitAtEmptyLine(article).header;
  work.Put(WithEncodedHeaderValues(header, PostCharset(article, found.Text().charset),
                                   HeaderValues::kAsSent));
  work.Put(article.substr(header.size()));
}

namespace {

bool EndsWithEmptyLine(std::string_view text) {
  return text.ends_with("\n\n") || text.ends_with("\n\r\n");
}

}  // namespace

bool FmlDigestEndsInItsLastArticle(const std::vector<std::string_view>& articles) {
  return articles.size() > 1 && !EndsWithEmptyLine(articles.back()) &&
         std::all_of(articles.begin(), articles.end() - 1, EndsWithEmptyLine);
}

namespace {

bool IsFmlMboxDigest(std::string_view header, std::string_view body,
                     const DetectionSettings& settings, FoundPosts& found) {
  if (!RecogniseTextPosts<FindFmlMboxPosts, StoreFmlArticle>(header, body, settings, found)) {
    return false;
  }
  found.lastPostCut = FmlDigestEndsInItsLastArticle(found.posts);
  return true;
}

}  // namespace

const DigestLayout kFmlMboxLayout = FoundPostsLayout("fml plain digest", IsFmlMboxDigest);
