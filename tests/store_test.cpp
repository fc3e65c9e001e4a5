// The host's folder stores end to end: what they write (line ends, mbox entries, Maildir
// names and modes), and what they do when something goes wrong: locks held by other
// programs, failing writes, a full disk, signals, planted files. In every case each
// message reported stored must be whole and readable, and nothing else may change.
#include <sys/mount.h>
#include <sys/stat.h>

#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "tests/store_fixtures.h"

namespace {

constexpr char kClock[] = "1796112309";  // the date below
// The day fills two columns, padded with a space, hence the two spaces before the 1.
constexpr char kDate[] = "Tue Dec  1 08:05:09 2026";
// The whole standard error of an undisturbed split of two posts. Tests compare it for equality, so
// an extra notice makes them fail.
constexpr char kCountOfTwo[] = "result (information): 2 個のメッセージにばらしました\n";

// `text` with each "\n" made `lineEnd`.
std::string WithLineEnds(std::string_view text, const std::string& lineEnd) {
  std::string result;
  // Each "\n" is replaced whatever stands before it, so the text must have bare line feeds:
  // "a\r\n" with a CR LF line end would become "a\r\r\n". Callers run ToLineFeeds first where
  // needed.
  for (char c : text) result += c == '\n' ? lineEnd : std::string(1, c);
  return result;
}

// The body has "From " behind no, one and two ">". In an mbox each of these lines gets one more
// ">", while the last line, "From" without a space, stays as it is. kTwoPostMbox spells out the
// result.
const std::string kQuotedPost =
    "Date: d1\r\nFrom: Taro <taro@example.jp>\r\nSubject: one\r\n\r\n"
    "From here on\r\n>From there\r\n>>From afar\r\nFrom\r\n";
// Has no From: field, so its mbox entry names MAILER-DAEMON. It also ends within a line: a Maildir
// file must keep it so, while an mbox entry gets a line end and then the empty line.
const std::string kUnendedPost = "Date: d2\r\nSubject: two\r\n\r\nlast";
// No line of it needs quoting, so an expected mbox entry can be put together from the "From "
// line, this text and an empty line.
const std::string kPlainPost =
    "Date: d1\r\nFrom: Taro <taro@example.jp>\r\nSubject: one\r\n\r\nhi\r\n";
// The two posts above as one digest: the second does not end in a line end.
const std::string kTwoPostDigest =
    MailingListDigest({kQuotedPost}) + MailSeparator() + kUnendedPost;

// The mbox the digest above becomes, with lines ending in "\n".
const std::string kTwoPostMbox = std::string("From taro@example.jp ") + kDate +
                                 "\nDate: d1\nFrom: Taro <taro@example.jp>\nSubject: one\n\n"
                                 ">From here on\n>>From there\n>>>From afar\nFrom\n\n" +
                                 "From MAILER-DAEMON " + kDate +
                                 "\nDate: d2\nSubject: two\n\nlast\n\n";

// Runs the host in the test's own directory with a fixed clock and time zone, so that expected
// "From " lines can be written out beforehand. Tests that need another clock, a wrapper program or
// a background run call Host or StartHost themselves.
class StoreTest : public HostProgram {
 protected:
  // Splits `digest` (written to digest.eml) with `arguments` before the file name.
  HostRun Split(const std::string& arguments, const std::string& digest, Variables variables = {}) {
    WriteFile(Path("digest.eml"), digest);
    // Without a fixed clock the "From " lines would carry the time of the run and could not be
    // compared with kDate.
    variables.emplace("TESSARUNE_TEST_CLOCK", kClock);
    variables.emplace("TZ", "UTC0");  // the time zone kDate is in
    return Host("split " + arguments + " digest.eml", variables);
  }

  // A directory is listed in no set order, so the names are sorted before they are compared. The
  // iterator throws when the folder is missing, so it must exist before the call.
  std::vector<std::string> Names(const std::string& sub, const std::string& maildir = "maildir") {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path(maildir) / sub)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Crosses the digest's line ends with the --crlf option, to show that the option and the system
// decide how lines are stored, not the input. The last post has no final line end and must come
// out of the Maildir without one.
TEST_F(StoreTest, LinesEndAsTheSystemsOwnUnlessCrLfIsAsked) {
  const struct {
    const char* name;
    std::string digest;
    std::string options;
    std::string lineEnd;
    bool noted;  // an mbox of CR LF lines, where the mail tools expect LF: said so
  } cases[] = {
      {"CR LF digest", kTwoPostDigest, "", StoredLineEnd(), false},
      {"LF digest", ToLineFeeds(kTwoPostDigest), "", StoredLineEnd(), false},
      {"CR LF digest, --crlf", kTwoPostDigest, "--crlf ", "\r\n", !UnderWine()},
      {"LF digest, --crlf", ToLineFeeds(kTwoPostDigest), "--crlf ", "\r\n", !UnderWine()},
  };
  const std::string note =
      "tessarune: out.mbox: stored with CR LF line ends (--crlf), for byte-exact comparison "
      "only: mail tools (formail, nmh, mailutils, s-nail) misread such an mbox\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both stores add to what is there, so each row has to start without the folder and the mbox
    // of the row before.
    fs::remove_all(Path("maildir"));
    fs::remove(Path("out.mbox"));
    const HostRun maildir = Split(c.options + "--folder maildir", c.digest);
    EXPECT_EQ(maildir.status, 0) << maildir.err;
    // The Maildir run must show the count alone even with --crlf. The note on line ends belongs to
    // the mbox run below and comes before its count.
    EXPECT_EQ(maildir.err, kCountOfTwo);
    const std::vector<std::string> messages = {WithLineEnds(ToLineFeeds(kQuotedPost), c.lineEnd),
                                               WithLineEnds(ToLineFeeds(kUnendedPost), c.lineEnd)};
    EXPECT_EQ(StoredMessages(), messages);

    const HostRun mbox = Split(c.options + "--mbox out.mbox", c.digest);
    EXPECT_EQ(mbox.status, 0) << mbox.err;
    EXPECT_EQ(mbox.err, (c.noted ? note : "") + kCountOfTwo);
    EXPECT_EQ(ReadFile(Path("out.mbox")), WithLineEnds(kTwoPostMbox, c.lineEnd));
  }
}

// `message` quoted the mboxrd way: a ">" more in front of each line that begins with any
// number of ">" and then "From ".
std::string MboxrdQuoted(const std::string& message) {
  std::string quoted;
  for (std::size_t at = 0; at < message.size();) {
    const std::size_t end = std::min(message.find('\n', at), message.size() - 1) + 1;
    const std::size_t quotes = message.find_first_not_of('>', at);
    if (quotes != std::string::npos && message.compare(quotes, 5, "From ") == 0) quoted += '>';
    quoted.append(message, at, end - at);
    at = end;
  }
  return quoted;
}

TEST_F(StoreTest, MboxEntryKeepsTheTextWhereItIsWrittenInPieces) {
  // Stored as it is (--crlf, and on Windows), an entry is written from the message's own
  // bytes, in pieces that end where a quote goes in; with LF line ends, it is copied.
  std::string manyFromLines;
  for (int i = 0; i < 70; ++i) manyFromLines += "From line " + std::to_string(i) + "\r\n";
  const std::string header = "Date: d\r\nFrom: Taro <taro@example.jp>\r\nSubject: s\r\n\r\n";
  const struct {
    const char* name;
    std::string body;
    bool last;  // the digest's last post: it may end without a line end
  } cases[] = {
      {"empty body", "", false},
      {"From lines first, one after another, and last", "From a\r\nFrom b\r\nx\r\nFrom c\r\n",
       false},
      {"quoted From lines", ">From a\r\n>>From b\r\n", false},
      {"more From lines than one write gathers", manyFromLines, false},
      {"last line without a line end", "x\r\ny", true},
      {"a From line without a line end", "x\r\nFrom y", true},
  };
  for (const auto& c : cases) {
    for (const char* options : {"--crlf ", ""}) {
      SCOPED_TRACE(std::string(c.name) + (*options ? ", --crlf" : ""));
      fs::remove(Path("out.mbox"));
      const std::string post = header + c.body;
      const std::string digest = c.last ? MailingListDigest({kPlainPost}) + MailSeparator() + post
                                        : MailingListDigest({post, kPlainPost});
      const HostRun run = Split(std::string(options) + "--mbox out.mbox", digest);
      EXPECT_EQ(run.status, 0) << run.err;
      const std::string entry = "From taro@example.jp " + std::string(kDate) + "\r\n" +
                                MboxrdQuoted(post) + (post.ends_with('\n') ? "" : "\r\n") + "\r\n";
      const std::string plainEntry =
          "From taro@example.jp " + std::string(kDate) + "\r\n" + kPlainPost + "\r\n";
      const std::string expected = c.last ? plainEntry + entry : entry + plainEntry;
      EXPECT_EQ(ReadFile(Path("out.mbox")), *options ? expected : AsStored(expected));
    }
  }
}

// Each row puts one sender field into a post and reads the address back from the "From " line.
// Where no single address without white space can be had, MAILER-DAEMON takes its place, so the
// line keeps its form of one address and a date.
TEST_F(StoreTest, FromLineNamesTheSenderOfEachMessage) {
  const struct {
    const char* name;
    std::string field;  // the post's header line after its Date: line
    std::string address;
  } cases[] = {
      {"bare address", "From: hanako@example.jp", "hanako@example.jp"},
      {"display name and angle address", "From: Hanako <hanako@example.jp>", "hanako@example.jp"},
      {"quoted name with a comma and brackets", "From: \"Y, H <x@y>\" <h@example.jp>",
       "h@example.jp"},
      {"comment", "From: h@example.jp (Hanako (the second))", "h@example.jp"},
      {"Shift-JIS name whose second byte is that of \\", "From: \"\x95\x5c\" <hyo@example.jp>",
       "hyo@example.jp"},
      {"field name in capitals", "FROM: up@example.jp", "up@example.jp"},
      {"several mailboxes: the first", "From: a@example.jp, b@example.jp", "a@example.jp"},
      {"source route", "From: <@relay.example.jp:r@example.jp>", "r@example.jp"},
      {"empty address", "From: <>", "MAILER-DAEMON"},
      {"group without mailboxes", "From: undisclosed-recipients:;", "MAILER-DAEMON"},
      {"white space in the address", "From: \"h k\"@example.jp", "MAILER-DAEMON"},
      {"no From: field", "Sender: s@example.jp", "MAILER-DAEMON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Path("out.mbox"));
    const std::string post = "Date: d\r\n" + c.field + "\r\nSubject: s\r\n\r\nbody\r\n";
    // With --crlf the stored message equals `post` byte for byte on either system, so the expected
    // file is just the "From " line, the post and an empty line.
    const HostRun run = Split("--crlf --mbox out.mbox", MailingListDigest({post}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(Path("out.mbox")),
              "From " + c.address + " " + kDate + "\r\n" + post + "\r\n");
  }
}

// In a TZ value the sign is turned round: "JST-9" is nine hours ahead of UTC, so 08:05:09 becomes
// 17:05:09, and "EST5" is five behind, so 18:30 becomes 13:30.
TEST_F(StoreTest, FromLineDateIsInAsctimeForm) {
  // In local time, as procmail and mutt write it.
  const struct {
    const char* clock;
    const char* timeZone;
    std::string date;
  } cases[] = {
      {kClock, "UTC0", kDate},
      {kClock, "JST-9", "Tue Dec  1 17:05:09 2026"},
      {"1797877800", "UTC0", "Mon Dec 21 18:30:00 2026"},
      {"1797877800", "EST5", "Mon Dec 21 13:30:00 2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.timeZone) + ": " + c.date);
    fs::remove(Path("out.mbox"));
    WriteFile(Path("digest.eml"), MailingListDigest({kQuotedPost}));
    // Calls Host directly because Split sets a clock and a time zone of its own.
    ASSERT_EQ(Host("split --mbox out.mbox digest.eml",
                   {{"TESSARUNE_TEST_CLOCK", c.clock}, {"TZ", c.timeZone}})
                  .status,
              0);
    EXPECT_TRUE(
        ReadFile(Path("out.mbox")).starts_with("From taro@example.jp " + c.date + StoredLineEnd()));
  }
  fs::remove(Path("out.mbox"));
  // No test clock is set here, so the host uses the real time and only the form of the line can be
  // checked. digest.eml is still there from the loop.
  ASSERT_EQ(Host("split --mbox out.mbox digest.eml").status, 0);
  // The day is a space and a digit or two digits, and the seconds pattern leaves room for a leap
  // second, 60. The optional "\r" is what remains of a Windows line end when the text is cut at
  // "\n".
  const std::regex now(
      "From taro@example\\.jp (Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12][0-9]|3[01]) "
      "([01][0-9]|2[0-3]):[0-5][0-9]:[0-6][0-9] 2[0-9]{3}\r?");
  const std::string mbox = ReadFile(Path("out.mbox"));
  EXPECT_TRUE(std::regex_match(mbox.substr(0, mbox.find('\n')), now)) << mbox;
}

// An entry must start after an empty line, or a reader may take its "From " line for body text.
// The store therefore adds what the file's end lacks: nothing after an empty line, one line end
// after a finished line, two after a line cut short. A lone CR at the end does not finish a line,
// so that row expects two as well.
TEST_F(StoreTest, MboxGetsAnEmptyLineBeforeTheNextMessage) {
  const std::string entry =
      std::string("From taro@example.jp ") + kDate + "\r\n" + kPlainPost + "\r\n";
  const struct {
    const char* name;
    std::string before;
    std::string between;
  } cases[] = {
      {"no file", "", ""},
      {"empty file", "", ""},
      {"whole messages", "From a@b " + std::string(kDate) + "\r\n\r\nwhole\r\n\r\n", ""},
      {"whole messages, LF", "From a@b " + std::string(kDate) + "\n\nwhole\n\n", ""},
      {"only an empty line", "\n", ""},
      {"no empty line after the last message (mutt)",
       "From a@b " + std::string(kDate) + "\r\n\r\nlast\r\n", "\r\n"},
      {"no empty line after the last message, LF", "From a@b " + std::string(kDate) + "\n\nx\n",
       "\r\n"},
      {"cut in a line", "From a@b " + std::string(kDate) + "\r\n\r\ncut in the mid", "\r\n\r\n"},
      {"cut after a CR", "From a@b " + std::string(kDate) + "\r\n\r\ncut\r", "\r\n\r\n"},
      {"one byte", "x", "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Path("out.mbox"));
    // The first two rows expect the same result. They differ only here, where the file is left out
    // or made empty.
    if (std::string(c.name) != "no file") WriteFile(Path("out.mbox"), c.before);
    const HostRun run = Split("--crlf --mbox out.mbox", MailingListDigest({kPlainPost}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(Path("out.mbox")), c.before + c.between + entry);
  }
}

// Storing into the file being split would add to the digest while it is read. The three rows reach
// one file by the same name, by a hard link and as standard input, so comparing names alone would
// miss two of them.
TEST_F(StoreTest, MboxThatIsASelectedMessageIsRefused) {
  const std::string digest = MailingListDigest({kQuotedPost});
  const struct {
    const char* name;
    std::string arguments;
    std::string input;
  } cases[] = {
      {"the same name", "split --mbox digest.mbox digest.mbox", "/dev/null"},
      {"another name of the file", "split --mbox other-name.mbox digest.mbox", "/dev/null"},
      {"standard input", "split --mbox digest.mbox -", "digest.mbox"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Wine cannot tell the identity of a file handed over as standard input.
    if (UnderWine() && c.input != "/dev/null") continue;
    fs::remove(Path("other-name.mbox"));
    WriteFile(Path("digest.mbox"), digest);
    // Creating a hard link fails when its name exists, so the link of the row before is removed
    // first.
    fs::create_hard_link(Path("digest.mbox"), Path("other-name.mbox"));
    const HostRun run = Host(c.arguments, {}, Environment("TESSARUNE_HOST"),
                             c.input == "/dev/null" ? c.input : Path(c.input).string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("is also a selected message"), std::string::npos) << run.err;
    // A refusal must leave no trace: nothing on standard output, the digest unchanged and no lock
    // file under either name.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(Path("digest.mbox")), digest);
    EXPECT_FALSE(fs::exists(Path("digest.mbox.lock")));
    EXPECT_FALSE(fs::exists(Path("other-name.mbox.lock")));
  }
}

// Folders must have mode 0700 and files 0600, including "mail", the parent that the host has to
// make on the way to "mail/dir".
TEST_F(StoreTest, CreatedFoldersAndFilesAreTheOwnersAlone) {
  if (UnderWine()) GTEST_SKIP() << "Windows files have no POSIX modes";
  // The host inherits this mask. With 022, a folder asked for as 0777 becomes 0755 and a file
  // asked for as 0666 becomes 0644, so the expected modes appear only if the host asks for them.
  // The old mask is put back before the first ASSERT, which could leave the test early.
  const mode_t mask = ::umask(022);
  const HostRun maildir = Split("--folder mail/dir", MailingListDigest({kQuotedPost}));
  const HostRun mbox = Split("--mbox out.mbox", MailingListDigest({kQuotedPost}));
  ::umask(mask);
  ASSERT_EQ(maildir.status, 0) << maildir.err;
  ASSERT_EQ(mbox.status, 0) << mbox.err;
  auto mode = [](const fs::path& path) {
    struct stat status;
    // When stat fails the result is 07777, which matches neither expected mode, so a missing file
    // fails the check too.
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 07777;
  };
  for (const char* directory :
       {"mail", "mail/dir", "mail/dir/cur", "mail/dir/new", "mail/dir/tmp"}) {
    EXPECT_EQ(mode(Path(directory)), 0700u) << directory;
  }
  for (const auto& entry : fs::directory_iterator(Path("mail/dir/new"))) {
    EXPECT_EQ(mode(entry.path()), 0600u) << entry.path();
  }
  EXPECT_EQ(mode(Path("out.mbox")), 0600u);
}

// Two splits of 40 posts must give 80 different names that, sorted as text, list the first split's
// posts and then the second's, each in order.
TEST_F(StoreTest, MaildirNamesAreUniqueAndSortInSplitOrder) {
  const std::vector<std::string> posts = NumberedPosts(40);
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(Split("--folder maildir", MailingListDigest(posts)).status, 0);
  }
  std::vector<std::string> expected;
  for (int run = 0; run < 2; ++run) {
    for (const std::string& post : posts) expected.push_back(AsStored(post));
  }
  EXPECT_EQ(StoredMessages(), expected) << "sorted by name, each split's posts in order";
  const std::vector<std::string> names = Names("new");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 80u);
  // The number after Q has a fixed ten digits because names are sorted as text: padded, 10 comes
  // after 9, while bare digits would put it before. The last part may hold neither "/" nor ":".
  const std::regex form("[0-9]{10}\\.M[0-9]{6}P[0-9]+R[0-9a-f]{16}Q[0-9]{10}\\.[^/:]+");
  for (const std::string& name : names) EXPECT_TRUE(std::regex_match(name, form)) << name;
  EXPECT_TRUE(Names("tmp").empty());
}

TEST_F(StoreTest, MaildirNamesEncodeSlashAndColonOfTheHostName) {
  if (UnderWine() || ::geteuid() != 0) GTEST_SKIP() << "needs a host name of its own (root)";
  WriteFile(Path("digest.eml"), MailingListDigest({kQuotedPost}));
  // The hostname command refuses such a name; the system call takes it.
  const std::string command =
      InToolHome() +
      "unshare --uts /usr/bin/python3 -c 'import os, socket, sys; "
      "socket.sethostname(\"lab/one:two\"); os.execv(sys.argv[1], sys.argv[1:])' " +
      Environment("TESSARUNE_HOST") + " split --folder maildir digest.eml >out.txt 2>err.txt";
  if (std::system(command.c_str()) != 0) {
    GTEST_SKIP() << "no UTS namespace here: " << ReadFile(Path("err.txt"));
  }
  const std::vector<std::string> names = Names("new");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].ends_with(".lab\\057one\\072two")) << names[0];
}

TEST_F(StoreTest, TakenNamesAreSkippedAndNothingIsReplaced) {
  // This setting makes a later run start from the same names again, so that clashes, which
  // otherwise hardly occur, can be brought about on purpose.
  const Variables sameNames = {{"TESSARUNE_TEST_SAME_NAMES", "1"}};
  const std::vector<std::string> first = NumberedPosts(3);
  ASSERT_EQ(Split("--folder maildir", MailingListDigest(first), sameNames).status, 0);
  const std::vector<std::string> firstNames = Names("new");
  ASSERT_EQ(firstNames.size(), 3u);
  // The name due to the next run's third message, taken in tmp/ by another program.
  std::string planted = firstNames[2];
  // The first run used the numbers 1 to 3. The second finds them taken, so its posts are due 4, 5
  // and 6, and 6 is what gets planted here. The third post then has to go on to a later number.
  // The replaced part is 11 characters long, the Q and ten digits.
  planted.replace(planted.find("Q0000000003"), 11, "Q0000000006");
  WriteFile(Path("maildir/tmp") / planted, "another program's message\n");

  const std::vector<std::string> second = {MailPost(4, "four\r\n"), MailPost(5, "five\r\n"),
                                           MailPost(6, "six\r\n"), MailPost(7, "seven\r\n")};
  const HostRun run = Split("--folder maildir", MailingListDigest(second), sameNames);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> expected;
  for (const auto& post : first) expected.push_back(AsStored(post));
  for (const auto& post : second) expected.push_back(AsStored(post));
  EXPECT_EQ(StoredMessages(), expected);
  const std::vector<std::string> names = Names("new");
  ASSERT_EQ(names.size(), 7u);
  // The first run's names sort before the new ones and must all still be there.
  EXPECT_TRUE(std::equal(firstNames.begin(), firstNames.end(), names.begin()));
  EXPECT_EQ(std::count(names.begin(), names.end(), planted), 0);
  // The planted file must stay in tmp/ under its name, neither moved into new/ nor tidied away.
  EXPECT_EQ(Names("tmp"), std::vector<std::string>{planted});
  EXPECT_EQ(ReadFile(Path("maildir/tmp") / planted), "another program's message\n");
}

// Links wait in tmp/ under names the host is about to use. It must pass them by, neither writing
// through them nor removing them, and still store all three posts.
TEST_F(StoreTest, PlantedSymbolicLinkInTmpIsNeverFollowed) {
  const Variables sameNames = {{"TESSARUNE_TEST_SAME_NAMES", "1"}};
  const std::vector<std::string> posts = NumberedPosts(3);
  // A trial split into another folder shows which names the real one will try, since both runs get
  // the same names.
  ASSERT_EQ(Split("--folder probe", MailingListDigest(posts), sameNames).status, 0);
  const std::vector<std::string> due = Names("new", "probe");
  ASSERT_EQ(due.size(), 3u);
  fs::create_directories(Path("maildir/tmp"));
  WriteFile(Path("victim"), "precious\n");
  fs::create_symlink(Path("victim"), Path("maildir/tmp") / due[0]);
  // This link leads to no file. A plain creating open would follow it and make "nowhere", which
  // the check below would find, while the link above would have its target overwritten.
  fs::create_symlink(Path("nowhere"), Path("maildir/tmp") / due[1]);

  const HostRun run = Split("--folder maildir", MailingListDigest(posts), sameNames);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> expected;
  for (const auto& post : posts) expected.push_back(AsStored(post));
  EXPECT_EQ(StoredMessages(), expected);
  EXPECT_EQ(ReadFile(Path("victim")), "precious\n");
  EXPECT_FALSE(fs::exists(Path("nowhere")));
  EXPECT_EQ(fs::read_symlink(Path("maildir/tmp") / due[0]), Path("victim"));
  // Only the two links remain in tmp/, so the posts were moved on and the links left in place.
  EXPECT_EQ(Names("tmp"), std::vector<std::string>(due.begin(), due.begin() + 2));
}

// A write lock on a file, held by this test process as another mail program would.
class HeldWriteLock {
 public:
  // A write lock needs a descriptor open for writing. There is no O_CREAT, so the file must exist,
  // otherwise held() is false.
  explicit HeldWriteLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR)) {
    // A start and a length of zero cover the whole file, however far it grows.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // F_SETLK returns at once when another process has the lock, so the test cannot hang here.
    held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLK, &lock) == 0;
  }
  ~HeldWriteLock() {
    // Such a lock belongs to the process and is dropped when the process closes any descriptor of
    // the file. The test must therefore not open and close the mbox itself while the host is still
    // meant to find it locked.
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// A dot-lock of a program that runs: this test's own.
const std::string kHeldLock = std::to_string(::getpid()) + "\n";

// The three parts build on one another: the first writes the mbox, and each refusal must leave it
// unchanged for the next. Both kinds of lock are tried alone, since other programs may use either.
TEST_F(StoreTest, HeldLocksAreWaitedForBoundedlyAndThenNothingIsWritten) {
  const std::string before = std::string("From a@b ") + kDate + "\n\nearlier\n\n";
  const Variables shortWait = {{"TESSARUNE_TEST_LOCK_WAIT", "300"}};
  const std::string digest = MailingListDigest({kPlainPost});
  {
    SCOPED_TRACE("dot-lock held");
    WriteFile(Path("out.mbox"), before);
    WriteFile(Path("out.mbox.lock"), kHeldLock);
    const HostRun run = Split("--mbox out.mbox", digest, shortWait);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("out.mbox.lock: still locked by another program"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(Path("out.mbox")), before);
    EXPECT_EQ(ReadFile(Path("out.mbox.lock")), kHeldLock);
    // Removed so that the next part meets the write lock only.
    fs::remove(Path("out.mbox.lock"));
  }
  {
    SCOPED_TRACE("write lock held");
    const HeldWriteLock lock(Path("out.mbox"));
    ASSERT_TRUE(lock.held());
    const HostRun run = Split("--mbox out.mbox", digest, shortWait);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("out.mbox: still locked by another program"), std::string::npos)
        << run.err;
    // Read only after the run has ended, because closing the file here also drops the test's own
    // write lock.
    EXPECT_EQ(ReadFile(Path("out.mbox")), before);
    EXPECT_FALSE(fs::exists(Path("out.mbox.lock"))) << "its own dot-lock is taken back";
  }
  {
    SCOPED_TRACE("dot-lock released during the wait");
    WriteFile(Path("out.mbox.lock"), kHeldLock);
    std::thread release([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      fs::remove(Path("out.mbox.lock"));
    });
    // Runs with the host's normal wait, not the short one, since the lock goes away only after
    // half a second.
    const HostRun run = Split("--crlf --mbox out.mbox", digest);
    release.join();
    EXPECT_EQ(run.status, 0) << run.err;
    // `before` already ends in an empty line, so the new entry follows directly. Its CR LF lines
    // come from --crlf and leave the earlier LF lines as they were.
    EXPECT_EQ(ReadFile(Path("out.mbox")),
              before + "From taro@example.jp " + kDate + "\r\n" + kPlainPost + "\r\n");
    EXPECT_FALSE(fs::exists(Path("out.mbox.lock")));
  }
}

// The posts of `count` whose From: addresses carry `tag`.
std::vector<std::string> TaggedPosts(int count, const std::string& tag) {
  std::vector<std::string> posts;
  for (int n = 1; n <= count; ++n) {
    posts.push_back("Date: d\r\nFrom: " + tag + std::to_string(n) + "@example.jp\r\nSubject: " +
                    tag + "\r\n\r\nbody " + std::to_string(n) + "\r\n");
  }
  return posts;
}

std::ptrdiff_t CountOf(const std::string& text, const std::string& part) {
  std::ptrdiff_t count = 0;
  // The search goes on one character after each hit, so overlapping hits count too: "aa" is found
  // twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::vector<std::string> EntryMessages(const std::string& mbox) {
  std::vector<std::string> messages;
  // Text before the first "From " line belongs to no entry and is left out without a sign, so
  // tests that care about it must check the file itself.
  for (const std::string& entry : MboxEntries(mbox)) messages.push_back(EntryMessage(entry));
  return messages;
}

TEST_F(StoreTest, DigestOfWholePagesIsSplitAsAnyOther) {
  // The host hands out a file's text with a NUL after it: a file that ends where a page ends
  // has no room for one in its mapping, and is read otherwise.
  for (const std::size_t size : {std::size_t{4095}, std::size_t{4096}, std::size_t{8192}}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    const std::string start = MailingListDigest({MailPost(1, "one\r\n"), MailPost(2, "")});
    ASSERT_LT(start.size() + 2, size);
    const std::vector<std::string> posts = {
        MailPost(1, "one\r\n"), MailPost(2, std::string(size - start.size() - 2, 'x') + "\r\n")};
    const std::string digest = MailingListDigest(posts);
    ASSERT_EQ(digest.size(), size);
    fs::remove(Path("out.mbox"));
    const HostRun run = Split("--mbox out.mbox", digest);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected;
    for (const std::string& post : posts) expected.push_back(AsStored(post));
    EXPECT_EQ(EntryMessages(ReadFile(Path("out.mbox"))), expected);
  }
}

// Starts two hosts on one new mbox at nearly the same time. Both must succeed, one waiting for the
// other's lock, and the messages must not be interleaved.
TEST_F(StoreTest, ConcurrentSplitsIntoOneMboxKeepEveryMessage) {
  constexpr int kPosts = 3000;
  const std::vector<std::string> one = TaggedPosts(kPosts, "one");
  const std::vector<std::string> two = TaggedPosts(kPosts, "two");
  WriteFile(Path("one.eml"), MailingListDigest(one));
  WriteFile(Path("two.eml"), MailingListDigest(two));
  // Both hosts run in the same directory, so each needs an error file of its own.
  BackgroundHost first = StartHost(directory_, "split --mbox out.mbox one.eml", {}, "err1.txt");
  BackgroundHost second = StartHost(directory_, "split --mbox out.mbox two.eml", {}, "err2.txt");
  const HostRun firstRun = FinishHost(first, directory_, "err1.txt");
  const HostRun secondRun = FinishHost(second, directory_, "err2.txt");
  EXPECT_EQ(firstRun.status, 0) << firstRun.err;
  EXPECT_EQ(secondRun.status, 0) << secondRun.err;
  const std::vector<std::string> messages = EntryMessages(ReadFile(Path("out.mbox")));
  ASSERT_EQ(messages.size(), 2u * kPosts);
  // Each split's messages lie together, in their order, whichever split came first.
  const bool oneFirst = messages[0] == AsStored(one[0]);
  std::vector<std::string> expected;
  for (const auto* posts : oneFirst ? std::array{&one, &two} : std::array{&two, &one}) {
    for (const std::string& post : *posts) expected.push_back(AsStored(post));
  }
  // Compared as a single truth value, so a failure does not print thousands of messages.
  EXPECT_TRUE(messages == expected);
}

TEST_F(StoreTest, ProcmailDeliveryDuringASplitIsKept) {
  ASSERT_EQ(std::system("command -v procmail >/dev/null"), 0)
      << "needs the Debian package procmail";
  constexpr int kPosts = 8000;  // their paths, more than a pipe holds
  const std::vector<std::string> posts = TaggedPosts(kPosts, "split");
  WriteFile(Path("digest.eml"), MailingListDigest(posts));
  const std::string delivered = std::string("From p@example.jp ") + kDate +
                                "\nFrom: p@example.jp\nSubject: by procmail\n\nhello\n";
  WriteFile(Path("mail.txt"), delivered);
  // With -v and no reader, the split stops when the pipe is full, holding its locks.
  BackgroundHost split = StartHost(directory_, "split -v --mbox out.mbox digest.eml");
  char first;
  ASSERT_EQ(read(split.output, &first, 1), 1);
  // Verbose, procmail logs each attempt to take the lock file: a second one means it found
  // the split's lock and waited.
  const std::string procmail = InToolHome() + "procmail -m LOCKSLEEP=1 VERBOSE=on DEFAULT=" +
                               Quote(Path("out.mbox").string()) +
                               " /dev/null <mail.txt 2>procmail.txt &";
  ASSERT_EQ(std::system(procmail.c_str()), 0);
  const std::string attempt = "Locking \"" + Path("out.mbox.lock").string() + "\"";
  for (int waited = 0; waited < 100 && CountOf(ReadFile(Path("procmail.txt")), attempt) < 2;
       ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GE(CountOf(ReadFile(Path("procmail.txt")), attempt), 2)
      << "procmail did not wait for the split's lock:\n"
      << ReadFile(Path("procmail.txt"));
  const HostRun run = FinishHost(split, directory_);
  EXPECT_EQ(run.status, 0) << run.err;
  for (int waited = 0; waited < 100 && MboxEntries(ReadFile(Path("out.mbox"))).size() <= kPosts;
       ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::vector<std::string> messages = EntryMessages(ReadFile(Path("out.mbox")));
  ASSERT_EQ(messages.size(), kPosts + 1u) << ReadFile(Path("procmail.txt"));
  for (std::size_t i = 0; i < posts.size(); ++i) {
    ASSERT_EQ(messages[i], AsStored(posts[i])) << i;
  }
  EXPECT_EQ(messages[kPosts], delivered.substr(delivered.find('\n') + 1));
}

// A split that waits to write on (its paths fill a pipe nobody reads) touches its lock all
// the while, so that no program takes it for one left stale.
TEST_F(StoreTest, SplitThatWaitsKeepsTouchingItsLock) {
  constexpr int kPosts = 8000;  // their paths, more than a pipe holds
  WriteFile(Path("digest.eml"), MailingListDigest(TaggedPosts(kPosts, "stall")));
  BackgroundHost split = StartHost(directory_, "split -v --mbox out.mbox digest.eml",
                                   {{"TESSARUNE_TEST_LOCK_TOUCH", "100"}}, "err.txt",
                                   Environment("TESSARUNE_TEST_HOST"));
  char first;
  ASSERT_EQ(read(split.output, &first, 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the pipe is full by now
  const auto backdated = fs::file_time_type::clock::now() - std::chrono::minutes(30);
  fs::last_write_time(Path("out.mbox.lock"), backdated);
  bool touched = false;
  for (int tries = 0; tries < 300 && !touched; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::error_code gone;
    touched =
        fs::last_write_time(Path("out.mbox.lock"), gone) > backdated + std::chrono::minutes(1);
  }
  const HostRun run = FinishHost(split, directory_);
  EXPECT_TRUE(touched) << "the lock was left untouched while the split waited";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(MboxEntries(ReadFile(Path("out.mbox"))).size(), static_cast<std::size_t>(kPosts));
  EXPECT_FALSE(fs::exists(Path("out.mbox.lock")));
}

// With --each, a stream whose next digest is slow in coming leaves the mbox to the other
// mail tools meanwhile: the split locks it for each digest it stores.
TEST_F(StoreTest, StreamOfDigestsThatStallsLeavesTheMboxUnlockedMeanwhile) {
  if (UnderWine()) GTEST_SKIP() << "a POSIX FIFO";
  const std::vector<std::string> posts = NumberedPosts(6);
  const std::string from = "From list@example.jp " + std::string(kDate) + "\n";
  const std::string first = from + ToLineFeeds(MailingListDigest({posts[0], posts[1], posts[2]}));
  const std::string second = ToLineFeeds(MailingListDigest({posts[3], posts[4], posts[5]}));
  ASSERT_EQ(::mkfifo(Path("feed").c_str(), 0600), 0);
  const int writer = ::open(Path("feed").c_str(), O_RDWR | O_CLOEXEC);  // waits for no reader
  ASSERT_GE(writer, 0);
  const std::string begun = first + "\n" + from;  // the second digest is on its way
  ASSERT_EQ(::write(writer, begun.data(), begun.size()), static_cast<ssize_t>(begun.size()));
  BackgroundHost host = StartHost(directory_, "split --each --mbox out.mbox feed");
  for (int tries = 0; tries < 2000 && MboxEntries(ReadFile(Path("out.mbox"))).size() < 3; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int tries = 0; tries < 200 && fs::exists(Path("out.mbox.lock")); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(fs::exists(Path("out.mbox.lock"))) << "the dot-lock is held through the wait";
  EXPECT_TRUE(HeldWriteLock(Path("out.mbox")).held()) << "the write lock is held through it";
  ASSERT_EQ(::write(writer, second.data(), second.size()), static_cast<ssize_t>(second.size()));
  ::close(writer);
  const HostRun run = FinishHost(host, directory_);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> expected;
  for (const std::string& post : posts) expected.push_back(AsStored(post));
  EXPECT_EQ(EntryMessages(ReadFile(Path("out.mbox"))), expected);
  EXPECT_FALSE(fs::exists(Path("out.mbox.lock")));
}

// As an argument of --mbox, "-" names a file. As the digest, "-" is standard input and "./-" is
// the file. Only when both are the same file must the split be refused.
TEST_F(StoreTest, MboxNamedDashIsTheFileOfThatName) {
  const std::string digest = MailingListDigest({kQuotedPost});
  const struct {
    const char* name;
    std::string arguments;
    std::string input;
    bool refused;
  } cases[] = {
      {"the digest is the file -", "split --mbox - ./-", "/dev/null", true},
      {"the digest is standard input, another file", "split --mbox - -", "digest.eml", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file "-" starts out holding the digest itself, so a refused run must leave just that,
    // and an accepted run adds its entry after it.
    WriteFile(Path("-"), digest);
    WriteFile(Path("digest.eml"), digest);
    const HostRun run = Host(c.arguments, {}, Environment("TESSARUNE_HOST"),
                             c.input == "/dev/null" ? c.input : Path(c.input).string());
    EXPECT_EQ(run.status, c.refused ? 2 : 0) << run.err;
    EXPECT_EQ(run.err.find("is also a selected message") != std::string::npos, c.refused)
        << run.err;
    const std::string mbox = ReadFile(Path("-"));
    if (c.refused) {
      EXPECT_EQ(mbox, digest);
    } else {
      // Skips the digest that was there before. A line end added to make the empty line falls
      // before the first "From " line, where MboxEntries ignores it.
      EXPECT_EQ(EntryMessages(mbox.substr(digest.size())),
                std::vector<std::string>{AsStored(kQuotedPost)});
    }
    EXPECT_FALSE(fs::exists(Path("-.lock")));
  }
}

TEST_F(StoreTest, MboxWithTheLongestNameItsLockTakesIsLocked) {
  // The lock's name, the mbox's and ".lock", may be as long as a name of the directory.
  for (const std::size_t length : {std::size_t{200}, std::size_t{225}, std::size_t{250}}) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    const std::string mbox(length, 'm');
    const HostRun run = Split("--mbox " + mbox, MailingListDigest({kQuotedPost}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(EntryMessages(ReadFile(Path(mbox))), std::vector<std::string>{AsStored(kQuotedPost)});
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(directory_)) {
      entries.insert(entry.path().filename().string());
    }
    // Nothing but the files of the run and the mbox may remain, so a leftover lock or helper file
    // of whatever name is noticed.
    EXPECT_EQ(entries, (std::set<std::string>{"digest.eml", "err.txt", "out.txt", mbox}));
    fs::remove(Path(mbox));
  }
}

// Which dot-locks are stale, by liblockfile's rule (as `dotlockfile -p` and mutt judge
// them): one whose process id names a process of this host is held, whatever its age; one
// whose process is gone is stale at once; the age decides only where no process can be
// checked. The Windows build checks no process: a lock there may be another system's.
TEST_F(StoreTest, StaleDotLockIsRemovedWithANotice) {
  // The id of a process that has ended.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string endedId = std::to_string(ended);
  const std::string runningId = std::to_string(::getpid());
  const Variables shortWait = {{"TESSARUNE_TEST_LOCK_WAIT", "300"}};
  const auto kOld = std::chrono::minutes(6);
  const auto kYoung = std::chrono::minutes(4);
  const auto kNew = std::chrono::minutes(0);
  const struct {
    const char* name;
    std::string lock;
    std::chrono::minutes age;
    bool stale;
  } cases[] = {
      {"its process ended", endedId + "\n", kNew, !UnderWine()},
      {"its process runs", kHeldLock, kNew, false},
      {"its process runs, untouched for 6 minutes", kHeldLock, kOld, UnderWine()},
      {"its process runs, untouched for 4 minutes", kHeldLock, kYoung, false},
      {"no process id", "", kNew, false},
      {"no process id, untouched for 6 minutes", "", kOld, true},
      {"no process id but text", "held by mutt", kNew, false},
      {"text, untouched for 6 minutes", "held by mutt", kOld, true},
      {"white space before the id of a process that ended", " " + endedId + "\n", kNew,
       !UnderWine()},
      // What follows the number is no part of it: a process of this host has that number.
      {"id@host of a process that runs, untouched for 6 minutes", runningId + "@elsewhere\n", kOld,
       UnderWine()},
      {"id@host of a process that ended", endedId + "@elsewhere\n", kNew, !UnderWine()},
      {"binary id whose bytes read as the digits of a process that runs, untouched",
       runningId + std::string(4, '\0'), kOld, UnderWine()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Path("out.mbox"));
    WriteFile(Path("out.mbox.lock"), c.lock);
    fs::last_write_time(Path("out.mbox.lock"), fs::file_time_type::clock::now() - c.age);
    const HostRun run = Split("--mbox out.mbox", MailingListDigest({kPlainPost}), shortWait);
    EXPECT_EQ(run.err.find("out.mbox.lock: removed a stale lock") != std::string::npos, c.stale)
        << run.err;
    if (c.stale) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(EntryMessages(ReadFile(Path("out.mbox"))),
                std::vector<std::string>{AsStored(kPlainPost)});
      EXPECT_FALSE(fs::exists(Path("out.mbox.lock")));
    } else {
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_NE(run.err.find("still locked by another program"), std::string::npos) << run.err;
      EXPECT_EQ(ReadFile(Path("out.mbox.lock")), c.lock);
    }
  }
}

// The holder as the mail tools take the lock: `dotlockfile -p` puts its own id in it and
// keeps it while the command it runs writes the mbox, untouched however long that takes.
// Its message in the middle of being written is never split into: the split waits, gives
// up, and leaves lock and mbox as they are. So too for a holder in a process namespace of
// its own, whose id names another process here.
TEST_F(StoreTest, LockOfAHolderThatRunsIsNeverBrokenHoweverOld) {
  if (UnderWine()) GTEST_SKIP() << "the Windows build checks no process ids";
  if (std::system("command -v dotlockfile >/dev/null") != 0) GTEST_SKIP() << "no dotlockfile";
  const std::string holding = "From a@b " + std::string(kDate) + "\nSubject: half\n\nfirst half\n";
  const struct {
    const char* name;
    std::string start;  // what the holder runs under
  } cases[] = {
      {"dotlockfile -p", ""},
      {"dotlockfile -p in a process namespace of its own", "unshare --pid --fork "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.start.empty() && std::system((c.start + "true 2>/dev/null").c_str()) != 0) {
      std::cout << "no process namespace can be made here: case left out\n";
      continue;
    }
    WriteFile(Path("out.mbox"), holding);
    const pid_t holder = fork();
    if (holder == 0) {
      setpgid(0, 0);  // the holder and what it runs end together
      if (::chdir(directory_.c_str()) != 0) _exit(127);
      execl("/bin/sh", "sh", "-c",
            ("exec " + c.start + "dotlockfile -p -l out.mbox.lock sleep 60").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int tries = 0; tries < 1000 && !fs::exists(Path("out.mbox.lock")); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // its id is written
    const std::string lock = ReadFile(Path("out.mbox.lock"));
    fs::last_write_time(Path("out.mbox.lock"),
                        fs::file_time_type::clock::now() - std::chrono::minutes(30));
    const HostRun run = Split("--mbox out.mbox", MailingListDigest({kPlainPost}),
                              {{"TESSARUNE_TEST_LOCK_WAIT", "300"}});
    kill(-holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.find("removed a stale lock"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("out.mbox.lock: still locked by another program"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFile(Path("out.mbox")), holding);
    EXPECT_FALSE(lock.empty());
    fs::remove(Path("out.mbox.lock"));
  }
}

// The store is opened only for a first message, so input with no posts must leave no folder
// behind. In the locked row, status 1 rather than 2 shows that the host did not try for the lock
// at all.
TEST_F(StoreTest, SplitThatStoresNothingMakesNoFolderAndTakesNoLock) {
  const std::string notADigest = "From: a@example.jp\r\nSubject: hi\r\n\r\nhello\r\n";
  const Variables lockWait = {{"TESSARUNE_TEST_LOCK_WAIT", "2000"}};
  const struct {
    const char* name;
    std::string arguments;
    std::string folder;
    bool locked;  // another program holds the mbox's dot-lock
  } cases[] = {
      {"Maildir", "--folder maildir", "maildir", false},
      {"mbox", "--mbox out.mbox", "out.mbox", false},
      {"mbox locked by another program", "--mbox out.mbox", "out.mbox", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.locked) WriteFile(Path("out.mbox.lock"), kHeldLock);
    const HostRun run = Split(c.arguments, notADigest, lockWait);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(BoxLines(run.err), "result (warning): ばらし対象ではなさそうです\n");
    EXPECT_FALSE(fs::exists(Path(c.folder)));
    EXPECT_EQ(fs::exists(Path("out.mbox.lock")), c.locked);
    // The next row has to start without a lock. Removing a file that does not exist is no error
    // here.
    fs::remove(Path("out.mbox.lock"));
  }
}

// The host (`host`: the variable naming it) run by strace with `options`. LeakSanitizer
// cannot stop a traced process to look for leaks, so a sanitizer build does without that
// check there.
std::string Traced(const std::string& options, const char* host = "TESSARUNE_HOST") {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  return "env ASAN_OPTIONS=" + Quote(std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0") +
         " strace -f " + options + " " + Environment(host);
}

// The host run by strace, its n-th call of `call` failing with EIO.
std::string FailingCall(const std::string& call, int n) {
  // strace counts from 1. With "write" and 3, the third write returns EIO without being carried
  // out, and the calls before and after it work as usual.
  return Traced("-o /dev/null -e trace=" + call + " -e inject=" + call +
                ":error=EIO:when=" + std::to_string(n));
}

bool StraceWorks() {
  // Tracing a trivial program finds out both whether strace is installed and whether tracing is
  // allowed here, as containers may forbid it.
  return std::system("strace -o /dev/null -e trace=write true >/dev/null 2>&1") == 0;
}

// For each layout a first run finds out which write carries the second post, and a second run
// makes just that one fail. The other three posts must be stored and nothing of the failed one may
// remain.
TEST_F(StoreTest, FailedWriteOfOneMessageIsTakenBackAndTheSplitGoesOn) {
  if (UnderWine() || !StraceWorks()) GTEST_SKIP() << "needs strace on the native host";
  const std::vector<std::string> posts = NumberedPosts(4);
  const std::string result =
      "result (plain, no owner): NG\n"
      "result (information): 4 個のメッセージにばらしました\n";
  std::vector<std::string> kept;
  for (int n : {0, 2, 3}) kept.push_back(AsStored(posts[n]));
  WriteFile(Path("digest.eml"), MailingListDigest(posts));
  for (const char* layout : {"--folder maildir", "--mbox out.mbox"}) {
    SCOPED_TRACE(layout);
    const std::string arguments = std::string("split ") + layout + " digest.eml";
    // A run that counts the host's writes tells which of them carries the second message.
    ASSERT_EQ(Host(arguments, {}, Traced("-s 256 -o writes.txt -e trace=write")).status, 0);
    std::ifstream writes(Path("writes.txt"));
    int second = 0;
    int count = 0;
    // Counts the write calls up to the first that holds "user2@". If that is the fourth, `second`
    // is 4 and the run below fails its fourth write. The search ends there, since later writes do
    // not matter.
    for (std::string line; second == 0 && std::getline(writes, line);) {
      if (line.find("write(") == std::string::npos) continue;
      ++count;
      if (line.find("user2@") != std::string::npos) second = count;
    }
    ASSERT_GT(second, 0);
    // Takes the folder name from behind the space, "maildir" from "--folder maildir", and removes
    // what the counting run stored, so that only the second run's messages are checked.
    fs::remove_all(Path(std::string(layout).substr(std::string(layout).find(' ') + 1)));
    const HostRun run = Host(arguments, {}, FailingCall("write", second));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("message 2 not stored"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Input/output error"), std::string::npos) << run.err;
    // One NG box stands for the failed post. The count after it still says 4, the number of posts
    // split, not the number stored.
    EXPECT_EQ(BoxLines(run.err), result);
  }
  // The two layouts use different names, so both results are still there after the loop.
  EXPECT_EQ(StoredMessages(), kept);
  EXPECT_TRUE(Names("tmp").empty());
  EXPECT_EQ(EntryMessages(ReadFile(Path("out.mbox"))), kept);
}

// The host first flushes the whole file system and, if that fails, each message's file, so only
// messages whose own flush fails are lost. The three parts cover no file failing, one file
// failing, and an mbox whose only file fails.
TEST_F(StoreTest, FailedFlushToTheDiskIsReported) {
  if (UnderWine() || !StraceWorks()) GTEST_SKIP() << "needs strace on the native host";
  const std::vector<std::string> posts = NumberedPosts(4);
  WriteFile(Path("digest.eml"), MailingListDigest(posts));
  // The folders and the mbox exist beforehand, so flushes the host may do for new ones cannot
  // shift the calls counted by when=2 below.
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(Path("maildir") / sub);
  WriteFile(Path("out.mbox"), "");
  // The flush of the whole file system fails, then that of the second message's file: the
  // files are flushed one by one to find which messages the failure concerns.
  const std::string fileSystemFails =
      "-o /dev/null -e trace=syncfs,fsync -e inject=syncfs:error=EIO";
  {
    SCOPED_TRACE("Maildir: the file system, and none of the messages' files");
    const HostRun run = Host("split --folder maildir digest.eml", {}, Traced(fileSystemFails));
    // Every single file could be flushed, so the failure of the file system's flush alone is no
    // error for the user.
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> stored;
    for (const std::string& post : posts) stored.push_back(AsStored(post));
    EXPECT_EQ(StoredMessages(), stored);
    // Empties new/ for the next part, which checks its content exactly.
    fs::remove_all(Path("maildir/new"));
    fs::create_directories(Path("maildir/new"));
  }
  {
    SCOPED_TRACE("Maildir: the file system, and the second message's file");
    const HostRun run = Host("split -v --folder maildir digest.eml", {},
                             Traced(fileSystemFails + " -e inject=fsync:error=EIO:when=2"));
    EXPECT_EQ(run.status, 2);
    // With -v each stored message's path is one output line. Dropping the first line and then
    // cutting at the next line end leaves the second path.
    const std::string second = run.out.substr(run.out.find('\n') + 1);
    const std::string secondPath = second.substr(0, second.find('\n'));
    EXPECT_NE(run.err.find(secondPath + ": not stored after all: Input/output error"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("1 of 4 messages could not be stored"), std::string::npos) << run.err;
    // The path had been printed before the flush failed, so a program reading the output needs
    // this later line to know that the message is gone.
    EXPECT_TRUE(run.out.ends_with("\nnot stored after all: " + secondPath + "\n"))
        << "-v takes back the path it printed: " << run.out;
    std::vector<std::string> kept;
    for (int n : {0, 2, 3}) kept.push_back(AsStored(posts[n]));
    EXPECT_EQ(StoredMessages(), kept);
    EXPECT_TRUE(Names("tmp").empty());
  }
  {
    SCOPED_TRACE("mbox");
    // All messages share one file here, so the failure cannot be put down to one of them. The
    // check asks for status 2 and a report naming the mbox.
    const HostRun run = Host("split --mbox out.mbox digest.eml", {}, FailingCall("fsync", 1));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("out.mbox: not flushed to the disk (Input/output error)"),
              std::string::npos)
        << run.err;
  }
}

// The messages of a Maildir batch in the test host, set small, so that a digest of several
// batches is quick to split (under Wine each move into new/ is written through to the disk,
// at about 40 a second).
constexpr int kSmallBatch = 50;
const Variables kSmallBatches = {{"TESSARUNE_TEST_MAILDIR_BATCH", std::to_string(kSmallBatch)}};

TEST_F(StoreTest, MessagesOfManyBatchesAllArriveInOrder) {
  // Three batches: two flushed on a thread of their own while the split goes on, and the
  // rest when it ends.
  const std::vector<std::string> posts = NumberedPosts(2 * kSmallBatch + 5);
  WriteFile(Path("digest.eml"), MailingListDigest(posts));
  const HostRun run = Host("split --folder maildir digest.eml", kSmallBatches);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> stored;
  for (const std::string& post : posts) stored.push_back(AsStored(post));
  EXPECT_TRUE(StoredMessages() == stored);
  EXPECT_TRUE(Names("tmp").empty());
}

TEST_F(StoreTest, FailedFlushOfABatchFlushedWhileTheSplitGoesOnIsReported) {
  if (UnderWine() || !StraceWorks()) GTEST_SKIP() << "needs strace on the native host";
  // More posts than one batch holds: the first batch is flushed on a thread of its own
  // while the rest are written. Its flush of the file system fails, and then the flush of
  // its second message's file. (strace counts each thread's calls apart, so the last
  // batch, flushed at the end, loses its second message too.)
  constexpr int kPosts = kSmallBatch + 3;
  const std::vector<std::string> posts = NumberedPosts(kPosts);
  WriteFile(Path("digest.eml"), MailingListDigest(posts));
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(Path("maildir") / sub);
  const HostRun run = Host("split -v --folder maildir digest.eml", kSmallBatches,
                           Traced("-o /dev/null -e trace=syncfs,fsync "
                                  "-e inject=syncfs:error=EIO:when=1 "
                                  "-e inject=fsync:error=EIO:when=2",
                                  "TESSARUNE_TEST_HOST"));
  EXPECT_EQ(run.status, 2);
  std::istringstream paths(run.out);
  std::vector<std::string> kept;
  std::set<int> lost;
  std::string path;
  for (int n = 0; n < kPosts && std::getline(paths, path); ++n) {
    if (run.err.find(path + ": not stored after all: Input/output error") != std::string::npos) {
      lost.insert(n);
    } else {
      kept.push_back(AsStored(posts[n]));
    }
  }
  EXPECT_TRUE(lost.contains(1)) << run.err.substr(0, 2000);
  EXPECT_NE(run.err.find(std::to_string(lost.size()) + " of " + std::to_string(kPosts) +
                         " messages could not be stored"),
            std::string::npos)
      << run.err.substr(0, 2000);
  EXPECT_TRUE(StoredMessages() == kept);
  EXPECT_TRUE(Names("tmp").empty());
}

// The lines of an strace log of the host's run, read back.
std::vector<std::string> TraceLines(const fs::path& log) {
  std::vector<std::string> lines;
  std::ifstream file(log);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The index of the first line after `from` that holds all of `parts`, or -1.
int LineWith(const std::vector<std::string>& lines, std::initializer_list<std::string> parts,
             int from = 0) {
  // The line at `from` itself is searched too. A `from` of -1, left by an earlier search without a
  // hit, starts at the first line.
  for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i) {
    if (std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
          return lines[i].find(part) != std::string::npos;
        })) {
      return i;
    }
  }
  return -1;
}

// Reads the order of the system calls from a trace. A count shown before the last flush would
// report messages that a power cut could still take away.
TEST_F(StoreTest, MessagesAreOnTheDiskBeforeTheCountIsShown) {
  if (UnderWine() || !StraceWorks()) GTEST_SKIP() << "needs strace on the native host";
  WriteFile(Path("digest.eml"), MailingListDigest(NumberedPosts(3)));
  // With -y strace writes a descriptor's path behind its number, in angle brackets. The search
  // texts that end in ">" rely on that.
  const std::string trace =
      Traced("-y -o trace.txt -e trace=fsync,syncfs,rename,renameat,renameat2,link,write");
  {
    SCOPED_TRACE("Maildir");
    ASSERT_EQ(Host("split --folder maildir digest.eml", {}, trace).status, 0);
    const std::vector<std::string> lines = TraceLines(Path("trace.txt"));
    const int box = LineWith(lines, {"write(2", "result (information)"});
    ASSERT_GT(box, 0);
    int lastMove = -1;
    for (const std::string& name : Names("new")) {
      const int written = LineWith(lines, {"write(", "/tmp/" + name + ">"});
      // The file system's flush is looked for from the write on, since an earlier one would not
      // cover that write.
      const int synced = LineWith(lines, {"syncfs("}, written);
      // "= 0" picks the move that succeeded, whichever of the traced rename and link calls the
      // host used.
      const int moved = LineWith(lines, {"maildir/new/" + name, "= 0"});
      EXPECT_GE(written, 0) << name;
      EXPECT_GT(synced, written) << name;
      EXPECT_GT(moved, synced) << name << ": moved into new/ once on the disk";
      EXPECT_LT(moved, box) << name;
      lastMove = std::max(lastMove, moved);
    }
    // Moving a file changes the directory, which needs a flush of its own. Only one after the last
    // move covers all the new names.
    const int newSynced = LineWith(lines, {"fsync(", "/maildir/new>"}, lastMove);
    EXPECT_GT(newSynced, lastMove) << "new/ flushed after the last move";
    EXPECT_LT(newSynced, box) << "and before the count";
  }
  {
    SCOPED_TRACE("mbox");
    ASSERT_EQ(Host("split --mbox out.mbox digest.eml", {}, trace).status, 0);
    const std::vector<std::string> lines = TraceLines(Path("trace.txt"));
    const int box = LineWith(lines, {"write(2", "result (information)"});
    // There is no -s here, so strace shows the first 32 bytes of a write. The address has to come
    // early in it, as it does in an entry's "From " line.
    const int lastWrite = LineWith(lines, {"write(", "out.mbox>", "user3@"});
    const int synced = LineWith(lines, {"fsync(", "out.mbox>"});
    EXPECT_GT(lastWrite, 0);
    EXPECT_GT(synced, lastWrite);
    EXPECT_LT(synced, box);
  }
}

TEST_F(StoreTest, NameTakenInNewMeanwhileIsNotReplaced) {
  if (UnderWine() || !StraceWorks()) GTEST_SKIP() << "needs strace on the native host";
  WriteFile(Path("digest.eml"), MailingListDigest(NumberedPosts(3)));
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(Path("maildir") / sub);
  // The first flush to the disk is held up for two seconds: time for another program to
  // deliver under the name the first message waits in tmp/ with.
  const std::string held =
      Traced("-o /dev/null -e trace=syncfs -e inject=syncfs:delay_enter=2000000:when=1");
  BackgroundHost host =
      StartHost(directory_, "split --folder maildir digest.eml", {}, "err.txt", held);
  std::vector<std::string> waiting;
  // Polls until all three posts wait in tmp/. Names throws when the folder is missing, which is
  // why the folders were made before the host started.
  for (int tries = 0; tries < 10000 && waiting.size() < 3; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    waiting = Names("tmp");
  }
  ASSERT_EQ(waiting.size(), 3u);
  // The names are sorted in split order, so waiting[0] belongs to the first post. Taking it in
  // new/ forces the host to find another name for that post when it moves it.
  WriteFile(Path("maildir/new") / waiting[0], "another program's message\n");
  const HostRun run = FinishHost(host, directory_);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(Path("maildir/new") / waiting[0]), "another program's message\n");
  EXPECT_NE(run.err.find(waiting[0] + " was taken meanwhile"), std::string::npos) << run.err;
  std::vector<std::string> stored = StoredMessages();
  stored.erase(std::find(stored.begin(), stored.end(), "another program's message\n"));
  std::vector<std::string> expected;
  for (const std::string& post : NumberedPosts(3)) expected.push_back(AsStored(post));
  // Messages are read back sorted by name, so whatever names the host ends up with must still put
  // the first post before the other two.
  EXPECT_EQ(stored, expected) << "in the split's order";
  EXPECT_TRUE(Names("tmp").empty());
}

// A small ext2 file system (which cannot set disk space aside), mounted for the test.
class SmallFileSystem {
 public:
  // Makes a 1 MiB image file, puts ext2 on it and mounts it through a loop device. A failure at
  // any step leaves mounted() false, and the test can then skip.
  SmallFileSystem(const fs::path& image, const fs::path& at) : at_(at) {
    fs::create_directories(at);
    const std::string make = "truncate -s 1M " + Quote(image.string()) + " && mkfs.ext2 -q -F " +
                             Quote(image.string()) + " >/dev/null 2>&1 && mount -o loop " +
                             Quote(image.string()) + " " + Quote(at.string()) + " 2>/dev/null";
    // Mounting needs root. For other users the commands are not even started.
    mounted_ = ::geteuid() == 0 && std::system(make.c_str()) == 0;
  }
  ~SmallFileSystem() {
    // Unmounts only what was mounted here.
    if (mounted_) ::umount(at_.c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

TEST_F(StoreTest, FullDiskKeepsEveryMessageReportedStoredWhole) {
  // Being local to the test, it is unmounted before the fixture cleans up the directory that holds
  // the mount point and the image.
  const SmallFileSystem disk(Path("disk.img"), Path("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "no loop device can be mounted here";
  std::vector<std::string> posts;
  // Forty posts of 40000 bytes make 1.6 million bytes, more than the disk's 1048576, so some must
  // fail while the first ones fit.
  for (int n = 1; n <= 40; ++n) posts.push_back(MailPost(n, std::string(40000, 'x') + "\r\n"));
  WriteFile(Path("digest.eml"), MailingListDigest(posts));
  for (const char* layout : {"--folder disk/maildir", "--mbox disk/out.mbox"}) {
    SCOPED_TRACE(layout);
    const HostRun run = Host(std::string("split ") + layout + " digest.eml");
    EXPECT_EQ(run.status, 2);
    // The NG boxes before the count, and the messages lost when they were to be made durable.
    const std::size_t failures = static_cast<std::size_t>(CountOf(BoxLines(run.err), "\n") - 1 +
                                                          CountOf(run.err, "not stored after all"));
    EXPECT_GT(failures, 0u) << run.err;
    EXPECT_LT(failures, posts.size()) << run.err;
    // The posts are of equal size, so once one does not fit the later ones are expected to fail
    // too. With 15 failures, exactly the first 25 must be there.
    std::vector<std::string> stored(posts.size() - failures);
    std::transform(posts.begin(), posts.begin() + stored.size(), stored.begin(), AsStored);
    if (std::string(layout).find("maildir") != std::string::npos) {
      EXPECT_EQ(StoredMessages("disk/maildir"), stored);
      EXPECT_TRUE(Names("tmp", "disk/maildir").empty());
      // Frees the disk again for the mbox run.
      fs::remove_all(Path("disk/maildir"));
    } else {
      const std::string mbox = ReadFile(Path("disk/out.mbox"));
      EXPECT_EQ(EntryMessages(mbox), stored);
      // A whole entry ends in its last line's end and an empty line, so a leftover piece of a
      // failed entry would show here.
      EXPECT_TRUE(mbox.ends_with(StoredLineEnd() + StoredLineEnd())) << "no part of a message";
    }
  }
}

TEST_F(StoreTest, FileSizeLimitIsAStoreFailureNotAKill) {
  if (UnderWine()) GTEST_SKIP() << "a POSIX limit";
  // No file may grow past 16 KiB: the second post does not fit anywhere, the others do.
  const std::vector<std::string> posts = {MailPost(1, std::string(10000, 'x') + "\r\n"),
                                          MailPost(2, std::string(20000, 'y') + "\r\n"),
                                          MailPost(3, std::string(3000, 'z') + "\r\n")};
  WriteFile(Path("digest.eml"), MailingListDigest(posts));
  // The system's default for SIGXFSZ, whatever the test runner set, is to end the process.
  const std::string limited =
      "env --default-signal=XFSZ prlimit --fsize=16384 " + Environment("TESSARUNE_HOST");
  // In the mbox, the third post fits only if the part of the second was cut off again: 10000 and
  // 3000 bytes stay below 16384, but the part had filled the file up to the limit.
  const std::vector<std::string> kept = {AsStored(posts[0]), AsStored(posts[2])};
  for (const char* layout : {"--folder maildir", "--mbox out.mbox"}) {
    SCOPED_TRACE(layout);
    const HostRun run = Host(std::string("split ") + layout + " digest.eml", {}, limited);
    EXPECT_EQ(run.status, 2) << "a store failure, not killed by SIGXFSZ";
    EXPECT_NE(run.err.find("message 2 not stored"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(StoredMessages() == kept);
  EXPECT_TRUE(Names("tmp").empty());
  EXPECT_TRUE(EntryMessages(ReadFile(Path("out.mbox"))) == kept);

  // An mbox at the limit already: every write starts past it.
  const std::string full =
      std::string("From a@b ") + kDate + "\n\n" + std::string(16384 - 37, 'f') + "\n\n";
  ASSERT_EQ(full.size(), 16384u);
  WriteFile(Path("out.mbox"), full);
  const HostRun run = Host("split --mbox out.mbox digest.eml", {}, limited);
  EXPECT_EQ(run.status, 2) << "a store failure, not killed by SIGXFSZ";
  EXPECT_NE(run.err.find("3 of 3 messages could not be stored"), std::string::npos) << run.err;
  // All three posts fail and the mbox must not have changed by a byte.
  EXPECT_TRUE(ReadFile(Path("out.mbox")) == full);
}

// The pid of the one child of `parent`, 0 while it has none.
pid_t ChildOf(pid_t parent) {
  // strace starts the host as its child, so this finds the host behind the traced command. When
  // the file cannot be read or lists nothing, the result stays 0.
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

TEST_F(StoreTest, EntryAfterAPartOfOneThatCouldNotBeCutOffStartsAfterAnEmptyLine) {
  if (UnderWine() || !StraceWorks()) GTEST_SKIP() << "needs strace on the native host";
  // The second post passes the file size limit and is written in part; cutting that part
  // off fails. Meanwhile the limit is lifted, so the third post is written after the part.
  const std::vector<std::string> posts = {MailPost(1, std::string(10000, 'x') + "\r\n"),
                                          MailPost(2, std::string(20000, 'y') + "\r\n"),
                                          MailPost(3, std::string(3000, 'z') + "\r\n")};
  WriteFile(Path("digest.eml"), MailingListDigest(posts));
  constexpr std::uintmax_t kLimit = 16384;
  const std::string limited =
      "prlimit --fsize=" + std::to_string(kLimit) + ":unlimited " +
      Traced("-o /dev/null -e trace=ftruncate -e inject=ftruncate:error=EIO:delay_exit=2000000");
  BackgroundHost host =
      StartHost(directory_, "split --mbox out.mbox digest.eml", {}, "err.txt", limited);
  for (int tries = 0; tries < 10000; ++tries) {
    std::error_code error;
    // The file stops at exactly the limit when the second post is written in part. The form with
    // an error code is needed because the file may not exist yet, in which case the size returned
    // does not match.
    if (fs::file_size(Path("out.mbox"), error) == kLimit) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The shell, env, prlimit and strace replace one another in the same process, so host.pid is
  // strace by now and its child is the host.
  const pid_t split = ChildOf(host.pid);
  ASSERT_GT(split, 0);
  ASSERT_EQ(std::system(("prlimit --pid " + std::to_string(split) + " --fsize=unlimited").c_str()),
            0);
  const HostRun run = FinishHost(host, directory_);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("bytes stay in the file (Input/output error)"), std::string::npos)
      << run.err;
  const std::vector<std::string> messages = EntryMessages(ReadFile(Path("out.mbox")));
  // The part begins with its own "From " line and so counts as an entry. The third is found as an
  // entry of its own and comes back exactly.
  ASSERT_EQ(messages.size(), 3u) << "the first, the part of the second, the third";
  EXPECT_EQ(messages[0], AsStored(posts[0]));
  EXPECT_EQ(messages[2], AsStored(posts[2]));
}

// Whether the process `pid` has the file `name` mapped (false too once it has ended).
bool HasMapped(pid_t pid, const std::string& name) {
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/maps").c_str(), O_RDONLY | O_CLOEXEC);
  std::string maps;
  char buffer[4096];
  // Reads in pieces until the end, since the list of mappings can be longer than the buffer. When
  // the process is gone, open fails, the text stays empty and the answer is false.
  for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    maps.append(buffer, static_cast<std::size_t>(got));
  }
  if (fd >= 0) ::close(fd);
  return maps.find(name) != std::string::npos;
}

// Waits up to ten seconds for the split that `host` runs under strace to come to where
// `reached(pid)` says it is.
template <typename Reached>
bool SplitComesTo(const BackgroundHost& host, Reached reached) {
  for (int tries = 0; tries < 10000; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const pid_t split = ChildOf(host.pid);
    if (split > 0 && reached(split)) return true;
  }
  return false;
}

TEST_F(StoreTest, InputCutShortWhileItIsReadIsAnErrorNotAKill) {
  if (UnderWine() || !StraceWorks()) GTEST_SKIP() << "needs strace on the native host";
  const std::vector<std::string> posts = NumberedPosts(2);
  WriteFile(Path("first.eml"), MailingListDigest(posts));
  // The second file is held up while the host takes it in, time for another program to cut
  // it short; by then the first file's posts are stored and the mbox locked. The call held is
  // one made on that file (-P): calls of a kind counted over the whole process would count a
  // sanitizer runtime's calls too.
  const std::string traced = "-o /dev/null -P " + Quote(Path("big.eml").string());
  const struct {
    const char* name;
    std::string held;
  } holds[] = {
      // Its pages mapped, the rest of it not yet read: the host has to read the file instead.
      {"mapping", Traced(traced + " -e trace=mmap -e inject=mmap:delay_exit=2000000")},
      // Mapped whole, not yet read: after the flags of its opening (F_GETFL, F_SETFL), the
      // mapping keeps a descriptor of its own (F_DUPFD_CLOEXEC).
      {"mapped",
       Traced(traced + " -e trace=fcntl,fcntl64 -e inject=fcntl:delay_exit=2000000:when=3")},
  };
  const struct {
    const char* name;
    std::uintmax_t size;
  } cuts[] = {{"within a page", 100}, {"at a page's end", 8192}};
  for (const auto& hold : holds) {
    for (const auto& cut : cuts) {
      SCOPED_TRACE(std::string(hold.name) + ", cut " + cut.name);
      fs::remove(Path("out.mbox"));
      WriteFile(Path("big.eml"),
                MailingListDigest({MailPost(3, std::string(1 << 20, 'b') + "\r\n")}));
      BackgroundHost host = StartHost(directory_, "split --each --mbox out.mbox first.eml big.eml",
                                      {}, "err.txt", hold.held);
      ASSERT_TRUE(SplitComesTo(host, [](pid_t split) { return HasMapped(split, "big.eml"); }));
      fs::resize_file(Path("big.eml"), cut.size);
      const HostRun run = FinishHost(host, directory_);
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_NE(run.err.find("big.eml: cut short by another program while it was read"),
                std::string::npos)
          << run.err;
      EXPECT_FALSE(fs::exists(Path("out.mbox.lock")));
      std::vector<std::string> expected;
      for (const std::string& post : posts) expected.push_back(AsStored(post));
      EXPECT_EQ(EntryMessages(ReadFile(Path("out.mbox"))), expected);
    }
  }
}

// Whether the process `pid` has a file whose path ends in `name` open.
bool HasOpen(pid_t pid, const std::string& name) {
  std::error_code error;
  for (const auto& link : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(link.path(), error).string().ends_with(name)) return true;
  }
  return false;
}

TEST_F(StoreTest, InputCutShortWhileThePluginReadsItIsAnErrorAndNothingOfItIsStored) {
  if (UnderWine() || !StraceWorks()) GTEST_SKIP() << "needs strace on the native host";
  // The selection is read, its file mapped, before the module is loaded: opening the module
  // is held up, time for another program to cut the file short before the plug-in reads it
  // from the mapping the host hands out.
  const std::string held =
      Traced("-o /dev/null -P " +
             (fs::path(Environment("TESSARUNE_HOST")).parent_path() / "tessarune.so").string() +
             " -e trace=openat -e inject=openat:delay_exit=2000000:when=1");
  for (const std::uintmax_t cut : {100, 8192}) {
    SCOPED_TRACE("cut to " + std::to_string(cut) + " bytes");
    WriteFile(Path("big.eml"),
              MailingListDigest(
                  {MailPost(1, "first\r\n"), MailPost(2, std::string(1 << 20, 'b') + "\r\n")}));
    BackgroundHost host =
        StartHost(directory_, "split --mbox out.mbox big.eml", {}, "err.txt", held);
    ASSERT_TRUE(SplitComesTo(host, [](pid_t split) { return HasOpen(split, "/tessarune.so"); }));
    fs::resize_file(Path("big.eml"), cut);
    const HostRun run = FinishHost(host, directory_);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("tessarune: EDA_GetMessage: big.eml: cut short by another program "
                           "while it was read\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(Path("out.mbox")) && fs::file_size(Path("out.mbox")) > 0)
        << ReadFile(Path("out.mbox"));
    EXPECT_FALSE(fs::exists(Path("out.mbox.lock")));
  }
}

// With 300 posts and at most 100 open files, the host cannot keep a file open for each message
// that waits to be moved.
TEST_F(StoreTest, FewOpenFilesAllowedLoseNoMessages) {
  if (UnderWine()) GTEST_SKIP() << "a POSIX limit";
  // Far fewer files may be open at once than one batch holds messages waiting in tmp/.
  const std::vector<std::string> posts = NumberedPosts(300);
  WriteFile(Path("digest.eml"), MailingListDigest(posts));
  const HostRun run = Host("split --folder maildir digest.eml", {},
                           "prlimit --nofile=100 " + Environment("TESSARUNE_HOST"));
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> stored;
  for (const std::string& post : posts) stored.push_back(AsStored(post));
  EXPECT_TRUE(StoredMessages() == stored);
  EXPECT_TRUE(Names("tmp").empty());
}

// Each signal arrives in the middle of a split. The number the host reports must equal the
// messages really stored, which must be the first ones, whole and in order, with nothing left in
// tmp/ and no lock.
TEST_F(StoreTest, StopSignalsEndTheSplitAtAMessageBoundary) {
  if (UnderWine()) GTEST_SKIP() << "POSIX signals";
  const std::vector<std::string> posts = NumberedPosts(5000);
  WriteFile(Path("digest.eml"), MailingListDigest(posts));
  const struct {
    int signal;
    const char* name;
  } signals[] = {
      {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}, {SIGPIPE, "SIGPIPE"}};
  for (const char* layout : {"--folder maildir", "--mbox out.mbox"}) {
    for (const auto& s : signals) {
      SCOPED_TRACE(std::string(layout) + ", " + s.name);
      fs::remove_all(Path("maildir"));
      fs::remove(Path("out.mbox"));
      // With -v the host pauses when the pipe is full, in the middle of the split.
      BackgroundHost host =
          StartHost(directory_, std::string("split -v ") + layout + " digest.eml");
      char first;
      // Blocks until the first -v output, so at least one message is stored when the signal comes.
      ASSERT_EQ(read(host.output, &first, 1), 1);
      if (s.signal == SIGPIPE) {
        // With no reader left, the host's next write to the pipe raises SIGPIPE. FinishHost still
        // reads and closes a descriptor, so an empty one takes the pipe's place.
        close(host.output);
        host.output = open("/dev/null", O_RDONLY);
      } else {
        kill(host.pid, s.signal);
      }
      const HostRun run = FinishHost(host, directory_);
      // The host must catch the signal and exit by itself with this status, 143 for SIGTERM. If
      // the signal killed it, FinishHost would return -1.
      EXPECT_EQ(run.status, 128 + s.signal) << run.err;
      const std::regex report(std::string("tessarune: stopped by ") + s.name +
                              ": ([0-9]+) messages stored in [^\n]+\n");
      std::smatch match;
      ASSERT_TRUE(std::regex_search(run.err, match, report)) << run.err;
      const std::size_t stored = std::stoul(match[1]);
      EXPECT_GT(stored, 0u);
      EXPECT_LT(stored, posts.size());
      if (s.signal != SIGPIPE) {
        // The one character read above is missing from run.out, but it is the start of a path and
        // not a line end, so the number of lines is still right. For SIGPIPE the output was given
        // up and cannot be counted.
        EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')),
                  stored)
            << "one -v line for each message stored";
      }
      std::vector<std::string> expected(stored);
      std::transform(posts.begin(), posts.begin() + stored, expected.begin(), AsStored);
      if (std::string(layout).find("maildir") != std::string::npos) {
        EXPECT_TRUE(StoredMessages() == expected);
        EXPECT_TRUE(Names("tmp").empty());
      } else {
        EXPECT_TRUE(EntryMessages(ReadFile(Path("out.mbox"))) == expected);
        EXPECT_FALSE(fs::exists(Path("out.mbox.lock")));
      }
    }
  }
}

// The long wait makes sure that the signal ends the run and not the time limit. The lock belongs
// to another program and must survive.
TEST_F(StoreTest, StopSignalWhileWaitingForALockWritesNothing) {
  if (UnderWine()) GTEST_SKIP() << "POSIX signals";
  WriteFile(Path("digest.eml"), MailingListDigest({kQuotedPost}));
  WriteFile(Path("out.mbox.lock"), kHeldLock);
  BackgroundHost host = StartHost(directory_, "split --mbox out.mbox digest.eml",
                                  {{"TESSARUNE_TEST_LOCK_WAIT", "60000"}});
  // Before its handler is in place, SIGTERM would simply kill the host.
  ASSERT_TRUE(WaitUntilCatching(host.pid, SIGTERM));
  // The store takes its locks for the first message, once the split is under way.
  WaitUntilPausing(host.pid);
  kill(host.pid, SIGTERM);
  const HostRun run = FinishHost(host, directory_);
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  EXPECT_NE(run.err.find("stopped by SIGTERM while waiting for the lock"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("stopped by SIGTERM: 0 messages stored"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(Path("out.mbox")), "");
  EXPECT_EQ(ReadFile(Path("out.mbox.lock")), kHeldLock);
}

TEST_F(StoreTest, StopSignalEndsAWaitForAStreamAtOnce) {
  if (UnderWine()) GTEST_SKIP() << "POSIX signals";
  // An mbox of digests from a writer that stays: the first digest whole, the next begun.
  const std::vector<std::string> posts = NumberedPosts(3);
  // The second "From " line ends the first digest, so its posts can be stored, but the line itself
  // is unfinished and leaves the host waiting for more.
  const std::string feed = "From list@example.jp " + std::string(kDate) + "\n" +
                           ToLineFeeds(MailingListDigest(posts)) + "\nFrom list@example.jp ";
  ASSERT_EQ(::mkfifo(Path("feed").c_str(), 0600), 0);
  // Opened for reading and writing, a FIFO on Linux does not wait for the other side. As long as
  // this descriptor is open the host sees no end of input.
  const int writer = ::open(Path("feed").c_str(), O_RDWR | O_CLOEXEC);  // waits for no reader
  ASSERT_GE(writer, 0);
  // Nobody reads yet, so the text must fit into the pipe's buffer or this write would block. Three
  // short posts do.
  ASSERT_EQ(::write(writer, feed.data(), feed.size()), static_cast<ssize_t>(feed.size()));
  BackgroundHost host = StartHost(directory_, "split --each --folder maildir feed");
  // The first digest's posts are in new/: the host is reading on.
  for (int tries = 0; tries < 10000 && StoredMessages().size() < posts.size(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(WaitUntilCatching(host.pid, SIGTERM));
  kill(host.pid, SIGTERM);
  int status = 0;
  bool endedWhileTheWriterStayed = false;
  for (int tries = 0; tries < 1000 && !endedWhileTheWriterStayed; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Asks without blocking, for up to 1000 times 10 ms, because the host has to end while the
    // writer is still open. FinishHost could not tell whether it did.
    endedWhileTheWriterStayed = ::waitpid(host.pid, &status, WNOHANG) == host.pid;
  }
  ::close(writer);
  // If the host is still running, closing the writer has given it the end of its input, so this
  // wait can end. A host collected above must not be waited for again.
  if (!endedWhileTheWriterStayed) ::waitpid(host.pid, &status, 0);
  close(host.output);
  const std::string err = ReadFile(Path("err.txt"));
  EXPECT_TRUE(endedWhileTheWriterStayed) << "the read went on after SIGTERM";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 128 + SIGTERM) << err;
  EXPECT_NE(err.find("stopped by SIGTERM: 3 messages stored"), std::string::npos) << err;
  std::vector<std::string> expected;
  for (const std::string& post : posts) expected.push_back(AsStored(post));
  EXPECT_EQ(StoredMessages(), expected);
  EXPECT_TRUE(Names("tmp").empty());
}

// A FIFO that no program has opened to write yet: the host waits for its writer, and a
// stop signal ends that wait at once, with or without --each.
TEST_F(StoreTest, StopSignalEndsAWaitForAFifosWriterAtOnce) {
  if (UnderWine()) GTEST_SKIP() << "POSIX signals";
  const struct {
    int signal;
    const char* name;
    const char* options;
  } cases[] = {
      {SIGTERM, "SIGTERM", "--each "}, {SIGHUP, "SIGHUP", "--each "}, {SIGINT, "SIGINT", "--each "},
      {SIGTERM, "SIGTERM", ""},        {SIGHUP, "SIGHUP", ""},        {SIGINT, "SIGINT", ""},
  };
  ASSERT_EQ(::mkfifo(Path("feed").c_str(), 0600), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.options) + c.name);
    BackgroundHost host =
        StartHost(directory_, std::string("split ") + c.options + "--mbox out.mbox feed");
    ASSERT_TRUE(WaitUntilCatching(host.pid, c.signal));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // waiting for the writer
    kill(host.pid, c.signal);
    int status = 0;
    bool ended = false;
    for (int tries = 0; tries < 300 && !ended; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ended = ::waitpid(host.pid, &status, WNOHANG) == host.pid;
    }
    if (!ended) {  // a writer that comes and goes frees the host
      const int writer = ::open(Path("feed").c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      ::waitpid(host.pid, &status, 0);
    }
    close(host.output);
    const std::string err = ReadFile(Path("err.txt"));
    EXPECT_TRUE(ended) << "the wait for a writer went on after the signal";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 128 + c.signal) << err;
    EXPECT_NE(err.find(std::string("stopped by ") + c.name + ": 0 messages stored"),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(Path("out.mbox")));
  }
}

// --mbox LINK locks the file the link leads to, under that file's name, as mutt and
// procmail do: a delivery that holds that file's lock is waited for, and the split writes
// into the file, leaving the link as it is.
TEST_F(StoreTest, MboxThatIsALinkIsLockedAsTheFileItLeadsTo) {
  if (UnderWine()) GTEST_SKIP() << "symbolic links of POSIX";
  const std::string before = "From a@b " + std::string(kDate) + "\n\nearlier\n\n";
  fs::create_directories(Path("spool"));
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name, where it leads
    std::string file;                                        // the file they lead to, in the end
    bool exists;
  } cases[] = {
      {"relative link", {{"out.mbox", "spool/inbox"}}, "spool/inbox", true},
      {"absolute link", {{"out.mbox", Path("spool/inbox").string()}}, "spool/inbox", true},
      {"link into a folder, relative to it",
       {{"out.mbox", "spool/link"}, {"spool/link", "inbox"}},
       "spool/inbox",
       true},
      {"link to no file yet", {{"out.mbox", "spool/new-inbox"}}, "spool/new-inbox", false},
  };
  const std::string digest = MailingListDigest({kPlainPost});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [link, target] : c.links) fs::create_symlink(target, Path(link));
    if (c.exists) WriteFile(Path(c.file), before);
    // The file's own lock, held by a delivery of this host that runs.
    WriteFile(Path(c.file + ".lock"), kHeldLock);
    const HostRun locked = Split("--mbox out.mbox", digest, {{"TESSARUNE_TEST_LOCK_WAIT", "300"}});
    EXPECT_EQ(locked.status, 2) << locked.err;
    EXPECT_NE(locked.err.find(c.file + ".lock: still locked by another program"), std::string::npos)
        << locked.err;
    EXPECT_EQ(fs::exists(Path(c.file)) ? ReadFile(Path(c.file)) : "", c.exists ? before : "");
    fs::remove(Path(c.file + ".lock"));

    const HostRun run = Split("--mbox out.mbox", digest);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(EntryMessages(ReadFile(Path(c.file))).back(), AsStored(kPlainPost));
    EXPECT_TRUE(fs::is_symlink(Path("out.mbox")));
    EXPECT_FALSE(fs::exists(Path("out.mbox.lock")));
    EXPECT_FALSE(fs::exists(Path(c.file + ".lock")));
    for (const auto& [link, target] : c.links) fs::remove(Path(link));
    fs::remove(Path(c.file));
  }
}

// A host started with SIGHUP ignored must leave it so and not install its handler for it, or a
// split started with nohup would end with the terminal.
TEST_F(StoreTest, StopSignalIgnoredAtTheStartStaysIgnored) {
  if (UnderWine()) GTEST_SKIP() << "POSIX signals";
  const std::vector<std::string> posts = NumberedPosts(5000);
  WriteFile(Path("digest.eml"), MailingListDigest(posts));
  // As nohup starts it: SIGHUP ignored.
  BackgroundHost host = StartHost(directory_, "split -v --mbox out.mbox digest.eml", {}, "err.txt",
                                  "env --ignore-signal=HUP " + Environment("TESSARUNE_HOST"));
  char first;
  ASSERT_EQ(read(host.output, &first, 1), 1);
  // A handler for SIGTERM shows that the host has begun to set up its signals, so SIGHUP is not
  // sent to a program that is still starting.
  ASSERT_TRUE(WaitUntilCatching(host.pid, SIGTERM));
  kill(host.pid, SIGHUP);
  const HostRun run = FinishHost(host, directory_);
  // The signal came with thousands of posts to go, and the split must finish them all as if
  // nothing had happened.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(EntryMessages(ReadFile(Path("out.mbox"))).size(), posts.size());
}

// Code that looks for "\" byte by byte in a Shift-JIS path would split these names in the middle
// of a character. The list of the directory at the end shows that no folder or file with a broken
// name was made.
TEST_F(StoreTest, JapaneseFolderNamesAreKeptWhole) {
  // 表 and ソ: in Shift-JIS their second byte is that of "\".
  WriteFile(Path("digest.eml"), MailingListDigest({kQuotedPost, kQuotedPost}));
  const HostRun maildir = Host("split --folder 表ソ digest.eml");
  EXPECT_EQ(maildir.status, 0) << maildir.err;
  EXPECT_EQ(StoredMessages("表ソ").size(), 2u);
  const HostRun mbox = Host("split --mbox 表ソ.mbox digest.eml");
  EXPECT_EQ(mbox.status, 0) << mbox.err;
  EXPECT_EQ(MboxEntries(ReadFile(Path("表ソ.mbox"))).size(), 2u);
  std::set<std::string> entries;
  for (const auto& entry : fs::directory_iterator(directory_)) {
    entries.insert(entry.path().filename().string());
  }
  EXPECT_EQ(entries,
            (std::set<std::string>{"digest.eml", "err.txt", "out.txt", "表ソ", "表ソ.mbox"}));
}

}  // namespace
