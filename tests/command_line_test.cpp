// The host's command line as people and scripts use it, and the host's side of its contract
// with the plug-in, end to end. Most cases run against the native build and against the
// Windows build under Wine; the few that need the native system (preloading, a faulty
// plug-in module, terminals, named devices) say so and are skipped under Wine.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>

#include <regex>
#include <sstream>
#include <thread>

#include "tests/fifo_writer.h"
#include "tests/host_program.h"
#include "tests/stated_count_fixtures.h"

namespace {

// The cases compare standard error as a whole, so these texts must match to the byte, line ends
// included. The numbers belong to the example digests: list-service-digest yields 3 messages and
// mailing-list-digest 2. Changing an example means changing its constant here, and the totals
// written out in the summaries below.
const std::string kListServiceCount = "result (information): 3 個のメッセージにばらしました\n";
const std::string kMailingListCount = "result (information): 2 個のメッセージにばらしました\n";
const std::string kNotADigest = "result (warning): ばらし対象ではなさそうです\n";
// A report of two lines: the line inside the box's text ends in CR LF, while the last one ends in
// LF alone like the other reports.
const std::string kOneOfTwoStated =
    "result (warning): 1 個のメッセージにばらしました。ダイジェストには 2 通とあります\r\n"
    "目次の 2 番のメッセージが見つかりません: post 2 (user2)\n";
const std::string kDigestPart =
    "result (warning): 複数のメールに分けて送られたダイジェストの一部なので、ばらせません\n";
const std::string kNoPostsFound =
    "result (warning): ダイジェストのようですが、メッセージが見つかりませんでした\n";
// This is the wording for one message given without --each. With --each the host puts the
// message's name before "no result", so those cases write the sentence out instead of using this
// constant.
const std::string kNoEmptyLine =
    "tessarune: no result: the message has no empty line after its header\n";

// Tells the two builds apart by the host command alone: a command with ".exe" anywhere in it
// counts as the Windows build. The cases that need the native system ask this first and skip
// themselves.
bool UnderWine() { return Environment("TESSARUNE_HOST").find(".exe") != std::string::npos; }

// Only text that ends in LF counts as a line: "a\nb" gives just "a", and empty text gives no
// lines. A CR before the LF stays in the line. Counting lines this way therefore also demands that
// the last one was ended.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// Takes `a` by value, so the caller's list stays as it was and calls can be nested to join three
// lists in order.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A list-service digest of three posts; `preamble` comes before the first one.
std::string ListServiceDigest(const std::string& preamble, const std::string& secondBody) {
  // A boundary is two rows of 72 underscores. One goes before each post and one after the last, so
  // the third post is closed in the same way as the others. Only the second post takes the
  // caller's body; a caller that passes one should end it with a line end, or the boundary would
  // join its last line.
  const std::string separator = std::string(72, '_') + "\r\n" + std::string(72, '_') + "\r\n";
  std::string digest = "From: a\r\nTo: abc@" TESSARUNE_LIST_SERVICE_DOMAIN_A "\r\nSubject: [abc] d\r\n\r\n" + preamble;
  for (int n = 1; n <= 3; ++n) {
    digest += separator + "Message: " + std::to_string(n) + "\r\nSubject: s" + std::to_string(n) +
              "\r\n\r\n" + (n == 2 ? secondBody : "body\r\n");
  }
  return digest + separator;
}

const std::string kNotADigestMessage = "From: a\r\nTo: me@home.jp\r\nSubject: hi\r\n\r\nhi\r\n";
// Stops right after the last header line, with no empty line. Appending "\r\n" and a body turns it
// into a whole message, as the case of a digest without posts does.
const std::string kHeaderOnly = "From: a\r\nTo: abc@" TESSARUNE_LIST_SERVICE_DOMAIN_A "\r\nSubject: [abc] d\r\n";

// Fixture of all the cases here. A case writes its input below Path(), runs the host, then
// compares exit status, standard error, standard output and the stored messages. Where one case
// runs the host several times, it removes the destination in between, since StoredMessages would
// otherwise still see the earlier run's files.
class CommandLine : public HostProgram {
 protected:
  // The largest message the host accepts, as its --help states it.
  std::size_t LargestMessage() {
    // Runs the host and reads the number out of a text such as "(536870912 bytes)", so the limit
    // is not repeated in the tests. Gives 0 when the help no longer has that form; callers that
    // build their input from the limit should check for that first.
    const std::string bytes = FirstMatch(Host("--help").out, "\\(([0-9]+) bytes\\)");
    return bytes.empty() ? 0 : std::stoull(bytes);
  }

  // What the first group of `pattern` matches in `text`; empty when nothing does.
  static std::string FirstMatch(const std::string& text, const char* pattern) {
    // The match only points into `text`, so its group is copied out with str() before returning. A
    // pattern needs a group of its own, because match[0], the whole match, is not what is
    // returned.
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : "";
  }

  // Writes an mbox of `messages` with Python's mailbox module, as a mail tool would.
  void WriteMboxWithPython(const std::string& name, const std::vector<std::string>& messages) {
    // Each message goes through a file of its own, and the script opens it in binary mode so that
    // CR LF and other bytes arrive unchanged. The file names are put between single quotes as they
    // are, so `name` must hold no quote or backslash. Names are relative, so the script has to run
    // in the test's directory.
    std::string script = "import mailbox, sys\nbox = mailbox.mbox(sys.argv[1])\n";
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const std::string file = name + "." + std::to_string(i);
      WriteFile(Path(file), messages[i]);
      script += "box.add(open('" + file + "', 'rb').read())\n";
    }
    script += "box.flush()\n";
    WriteFile(Path("write_mbox.py"), script);
    const std::string command = InToolHome() + "/usr/bin/python3 write_mbox.py " + Quote(name);
    // A failed ASSERT in a helper leaves only the helper, not the test that called it. The caller
    // goes on, and must check the mbox itself if the rest depends on it.
    ASSERT_EQ(std::system(command.c_str()), 0) << "python3 could not write the mbox";
  }

  // What splitting `digest` alone stores.
  std::vector<std::string> SplitAlone(const std::string& digest) {
    // Uses names of its own, alone.eml and alone, so that it does not touch the maildir a test
    // compares with. The folder is emptied first, which lets one test call this for several
    // digests.
    WriteFile(Path("alone.eml"), digest);
    fs::remove_all(Path("alone"));
    const HostRun run = Host("split --crlf --folder alone alone.eml");
    // Status 1 is let through as well, since a digest may split with a warning; 2 and above mean
    // the run itself went wrong.
    EXPECT_LE(run.status, 1) << run.err;
    return StoredMessages("alone");
  }

  // Runs the host with standard error on a terminal (a pseudo-terminal in raw mode, so that
  // the bytes arrive as written); returns what the terminal received. Standard output goes
  // to the terminal too, or with `outputToFile` into out.txt.
  std::string OnTerminal(const std::string& arguments, const Variables& variables,
                         bool outputToFile) {
    // The shell gives way to env, and env to the host, so the status collected at the end is the
    // host's own. Values are quoted, but `arguments` goes in as it stands: it may hold several
    // words, and anything special to the shell in it takes effect.
    std::string command = "cd " + Quote(directory_.string()) + " && exec env";
    for (const auto& [name, value] : variables) command += " " + name + "=" + Quote(value);
    // Only the test host obeys the TESSARUNE_TEST_ variables, so it is chosen when some are given;
    // without them the host that users run is tested. Standard input comes from /dev/null, which
    // leaves the terminal for output only.
    command.append(" ")
        .append(Environment(variables.empty() ? "TESSARUNE_HOST" : "TESSARUNE_TEST_HOST"))
        .append(" " + arguments + " </dev/null" + (outputToFile ? " >out.txt" : ""));
    termios raw;
    cfmakeraw(&raw);
    int terminal = -1;
    // The child gets the terminal as its standard input, output and error, and the shell's
    // redirections then replace the first and, with `outputToFile`, the second. Standard error is
    // never redirected.
    const pid_t child = forkpty(&terminal, nullptr, &raw, nullptr);
    if (child == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      // Reached only when exec fails. _exit ends the copy of the test program at once; returning
      // would run the remaining tests a second time in the child.
      _exit(127);
    }
    std::string received;
    char buffer[4096];
    // Reads before waiting, because a child that fills the terminal's buffer would block and never
    // exit. Once the child's side is closed, read returns 0 or, on Linux, fails with EIO; either
    // ends the loop.
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Expects success, so this helper suits only runs that should end with status 0. The text
    // received is shown on failure, since the host's own error message is in it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << received;
    return received;
  }
};

TEST_F(CommandLine, UsageErrorsSayWhatIsWrong) {
  // The digest really exists, so a refusal can only come from the options and not from an
  // unreadable file.
  BringExample("list-service-digest", "digest.eml");
  const struct {
    const char* arguments;
    std::string message;
  } cases[] = {
      {"split", "no message given; use - for standard input"},
      {"split --folder maildir", "no message given; use - for standard input"},
      {"split --each --mbox out.mbox", "no message given; use - for standard input"},
      {"info --each", "--folder, --mbox, --crlf, -v and --each are for split"},
      {"split --folder= digest.eml", "--folder needs a directory"},
      {"split --mbox= digest.eml", "--mbox needs a file"},
      {"split --plugin= digest.eml", "--plugin needs a module file"},
      {"split --folder=maildir --mbox=out.mbox digest.eml",
       "--folder and --mbox exclude each other"},
      {"split --each=yes digest.eml", "unknown option: --each=yes"},
      {"split -v=1 digest.eml", "unknown option: -v=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const HostRun run = Host(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tessarune: " + c.message + "\nTry 'tessarune --help'.\n");
    EXPECT_EQ(run.out, "");
    // A usage error must be found before any destination is made, so neither name used in the
    // table may appear, not even for a command that gives it correctly, such as "--each --mbox
    // out.mbox" without a message.
    EXPECT_FALSE(fs::exists(Path("maildir")));
    EXPECT_FALSE(fs::exists(Path("out.mbox")));
  }
}

TEST_F(CommandLine, OptionValuesMayBeAttached) {
  BringExample("list-service-digest", "digest.eml");
  const HostRun folder = Host("split --crlf --folder=maildir digest.eml");
  EXPECT_EQ(folder.status, 0) << folder.err;
  EXPECT_EQ(StoredMessages(), Golden("list-service-digest"));

  const HostRun mbox = Host("split --crlf --mbox=out.mbox digest.eml");
  EXPECT_EQ(mbox.status, 0) << mbox.err;
  EXPECT_TRUE(ReadFile(Path("out.mbox")).starts_with("From ")) << "the messages went to the mbox";

  // Status 3 rather than 2 shows that the attached value was accepted as an option and got as far
  // as loading; the module's name in the error shows that the value arrived whole.
  const HostRun plugin = Host("split --crlf --plugin=missing-module --folder maildir digest.eml");
  EXPECT_EQ(plugin.status, 3);
  EXPECT_NE(plugin.err.find("missing-module"), std::string::npos) << plugin.err;
}

TEST_F(CommandLine, HelpListsEveryOptionAndExitStatus) {
  const HostRun run = Host("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Each text is looked for by itself, so their order in the help is not tested. A leading line
  // end pins an entry to the start of a line, as with "\n  -v ", which would otherwise match
  // inside other text.
  for (const char* text :
       {"tessarune split [", "tessarune info [", "--folder DIR", "--mbox FILE", "\n  -v ", "--each",
        "--plugin MODULE", "--settings FILE", "--answer-boxes", "-h, --help", "-V, --version",
        "--folder=DIR, --mbox=FILE, --plugin=MODULE,\n--settings=FILE", "standard error",
        "512 MiB\n        (536870912 bytes)", "\n  0  the plug-in reported", "\n  1  not a digest",
        "\n  2  bad arguments", "\n  3  the plug-in module"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
  }
}

TEST_F(CommandLine, NoBoxAtAllIsSaidInOneLine) {
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"empty file", ""},
      {"header without the empty line", kHeaderOnly},
      {"header of LF lines without the empty line", "From: a\nTo: b\nSubject: c\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("message.eml"), c.message);
    fs::remove_all(Path("maildir"));
    const HostRun run = Host("split --crlf --folder maildir message.eml");
    EXPECT_EQ(run.status, 1);
    // All three inputs give the same sentence, without the file's name. The case with LF lines
    // shows that bare LF is read as a line end and still does not count as the empty line.
    EXPECT_EQ(run.err, kNoEmptyLine);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(StoredMessages().empty());
  }
}

TEST_F(CommandLine, InputBeyondTheLargestMessageIsRefused) {
  const std::size_t largest = LargestMessage();
  // With 0 the next steps would build a file of one byte and expect a limit of 0 bytes, and the
  // failures would say nothing about the real cause.
  ASSERT_GT(largest, 0u) << "--help names the largest message";
  const std::string tooLarge = ": larger than " + std::to_string(largest) + " bytes (" +
                               std::to_string(largest >> 20) +
                               " MiB), the largest message the host accepts\n";
  // A regular file one byte too large, refused by its size alone (it is sparse: no disk).
  std::ofstream(Path("huge.eml")).close();
  // One byte past the limit; MessageOfTheLargestSizeIsAccepted uses the limit itself, so the two
  // cases together fix the boundary.
  fs::resize_file(Path("huge.eml"), largest + 1);
  // Declared outside the loop so that the writer lives until the last case has read from it. The
  // streams have no size to ask for: the host has to count while it reads and stop past the limit,
  // or the run would not end.
  const FifoWriter endless(Path("endless.fifo"), std::string(1 << 16, 'y') + "\r\n", true);
  const struct {
    const char* name;
    std::string arguments;
    std::string input;
    std::string error;
  } cases[] = {
      {"file too large", "huge.eml", "/dev/null", "huge.eml" + tooLarge},
      {"/dev/zero", "-", "/dev/zero", "standard input" + tooLarge},
      {"/dev/urandom", "-", "/dev/urandom", "standard input" + tooLarge},
      {"a pipe that never ends", "-", "endless.fifo", "standard input" + tooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostRun run = Host("split --crlf --folder maildir " + c.arguments, {}, "", c.input);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tessarune: " + c.error);
    EXPECT_EQ(run.out, "");
    // The input is refused before the destination is made, so a failed read leaves no empty folder
    // behind.
    EXPECT_FALSE(fs::exists(Path("maildir")));
  }
}

TEST_F(CommandLine, DevicesNamedAsFilesAreReadAsStreams) {
  if (UnderWine()) GTEST_SKIP() << "Windows has no /dev";
  const std::size_t largest = LargestMessage();
  // The device is named as an argument here, not redirected, so the error gives its path instead
  // of "standard input". Going by a file size would not do, as a device does not report how much
  // can be read from it.
  const HostRun run = Host("split --crlf --folder maildir /dev/zero");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tessarune: /dev/zero: larger than " + std::to_string(largest) +
                         " bytes (512 MiB), the largest message the host accepts\n");
  EXPECT_FALSE(fs::exists(Path("maildir")));
}

TEST_F(CommandLine, MessageOfTheLargestSizeIsAccepted) {
  if (UnderWine()) GTEST_SKIP() << "the 32-bit heap cannot be relied on to hold it";
  const std::size_t largest = LargestMessage();
  // All NUL bytes, from a sparse file: the host reads them all and keeps none.
  std::ofstream(Path("largest.eml")).close();
  fs::resize_file(Path("largest.eml"), largest);
  const HostRun run = Host("split --crlf --folder maildir largest.eml");
  // Status 1, not 2, is the proof of acceptance: the message was read and then found to have no
  // result. The NUL at offset 0 leaves an empty text, which is why the report about the header
  // follows.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tessarune: largest.eml: holds a NUL byte at offset 0; the message ends there\n" +
                kNoEmptyLine);
}

TEST_F(CommandLine, StreamThatEndsIsOneMessage) {
  const std::string digest = ExampleText("mailing-list-digest");
  // Unlike the endless writer above, this one passes false and the stream ends after the digest,
  // so the host must take the end of the pipe as the end of the message.
  const FifoWriter writer(Path("digest.fifo"), digest, false);
  const HostRun run = Host("split --crlf --folder maildir -", {}, "", "digest.fifo");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, kMailingListCount);
  EXPECT_EQ(StoredMessages(), Golden("mailing-list-digest"));
}

TEST_F(CommandLine, FolderIsMadeOnlyForAPluginThatLoaded) {
  BringExample("list-service-digest", "digest.eml");
  WriteFile(Path("not-a-module.so"), "text, not a module\n");
  // Three ways for loading to fail: a host program without a function the plug-in needs, a module
  // name that leads nowhere, and a file that is not a module. An empty `program` leaves the choice
  // of host to Host().
  const struct {
    const char* name;
    std::string program;
    std::string plugin;
  } hosts[] = {
      {"host lacking a function", Environment("TESSARUNE_HOST_WITHOUT_VERSION"), ""},
      {"module missing", "", "--plugin missing-module "},
      {"not a module", "", "--plugin not-a-module.so "},
  };
  for (const auto& host : hosts) {
    // With --each alone no destination is named, so tessarune-maildir is checked along with the
    // two names given. None may exist after a failed load, whichever way the destination was
    // stated.
    for (const char* destination : {"--folder maildir", "--mbox out.mbox", "--each"}) {
      SCOPED_TRACE(std::string(host.name) + ", " + destination);
      const HostRun run =
          Host("split --crlf " + host.plugin + destination + " digest.eml", {}, host.program);
      EXPECT_EQ(run.status, 3);
      EXPECT_NE(run.err.find("cannot load the plug-in"), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
      for (const char* untouched : {"maildir", "out.mbox", "tessarune-maildir"}) {
        EXPECT_FALSE(fs::exists(Path(untouched))) << untouched;
      }
    }
  }
}

// An mbox of digests, written by Python's mailbox: each message is split in turn, as when
// the user selects and splits each digest, with the same result as splitting it alone.
TEST_F(CommandLine, EachSplitsEveryMessageOfAnMbox) {
  const std::string list = ExampleText("list-service-digest");
  const std::string mailing = ExampleText("mailing-list-digest");
  // A "From " line in a body is quoted in an mbox, and must come back unquoted.
  const std::string quoting = ListServiceDigest("", "From here\r\nto there\r\n");
  // The message that is not a digest stands between two digests, to show that it neither stops the
  // run nor adds anything to the folder. Reports come in mbox order: 3, none, 2 and 3 posts make
  // the 8 messages of the summary.
  WriteMboxWithPython("digests.mbox", {list, kNotADigestMessage, mailing, quoting});
  // Makes sure the mbox really holds the quoted line; without it, getting "From here" back would
  // prove nothing about unquoting.
  ASSERT_NE(ReadFile(Path("digests.mbox")).find("\n>From here"), std::string::npos);
  const std::vector<std::string> quotingAlone = SplitAlone(quoting);
  ASSERT_EQ(quotingAlone.size(), 3u);
  // The expected middle post: the digest's own "[abc]" is put before the post's subject, the
  // "Message: 2" line is gone, and the body is unchanged.
  EXPECT_EQ(quotingAlone[1], "Subject: [abc] s2\r\n\r\nFrom here\r\nto there\r\n");

  const HostRun run = Host("split --crlf --each -v --folder maildir digests.mbox");
  EXPECT_EQ(run.status, 1) << "one message is not a digest";
  EXPECT_EQ(run.err, kListServiceCount + kNotADigest + kMailingListCount + kListServiceCount +
                         "tessarune: digests split: 3, messages made: 8, not digests: 1, "
                         "failures: 0\n");
  EXPECT_EQ(
      StoredMessages(),
      Joined(Joined(Golden("list-service-digest"), Golden("mailing-list-digest")), quotingAlone));
  EXPECT_EQ(Lines(run.out).size(), 8u) << "one stored path per line, nothing else";
}

TEST_F(CommandLine, EachEndsWithTheWorstStatusAndASummary) {
  BringExample("list-service-digest", "list.eml");
  BringExample("mailing-list-digest", "mailing.eml");
  WriteFile(Path("not-digest.eml"), kNotADigestMessage);
  WriteFile(Path("header-only.eml"), kHeaderOnly);
  const std::string list = ReadFile(Path("list.eml"));
  // The NUL goes in just before the third post, so the first two and the boundary after them
  // survive. The offset reported must equal `cut`, counted from 0.
  const std::size_t cut = list.find("Message: 3");
  WriteFile(Path("zero-byte.eml"), list.substr(0, cut) + '\0' + list.substr(cut));
  // Topics for two posts but only one post in the body, so the stated count and the found count
  // differ. The next file has its posts, but the "(1/3)" in its subject marks it as one mail of
  // several, and nothing is taken from it.
  WriteFile(Path("short.eml"), MailmanPlainDigest(MailmanTopics(2), 1));
  WriteFile(Path("part.eml"), MailmanPlainDigest("", 2, "Digest Articles 1-60 (1/3) (elena ML)"));
  const struct {
    const char* name;
    std::string files;
    // Messages are numbered over the whole run, not per file. With mailing.eml first taking 1 and
    // 2, refusing 4 hits the second of the three posts in list.eml.
    Variables controls;
    // The highest status of the files wins, and later files are still split: an unreadable file
    // gives 2 although the digest after it splits well, while a warning or a message without a
    // result gives 1.
    int status;
    // What the summary counts is not the same as the status. A digest cut by a NUL or short of its
    // stated count is still "split", with no failure, yet the status is 1. A part of a digest, an
    // unreadable file and a digest with a refused store count as failures.
    std::string err;
    // Equals "messages made" in the summary. In the refused case the plug-in still reports 3 posts
    // for list.eml, but only 2 were stored, so the total is 2 + 2 = 4.
    std::size_t stored;
  } cases[] = {
      {"all digests",
       "list.eml mailing.eml",
       {},
       0,
       kListServiceCount + kMailingListCount +
           "tessarune: digests split: 2, messages made: 5, not digests: 0, failures: 0\n",
       5},
      {"one not a digest",
       "list.eml not-digest.eml",
       {},
       1,
       kListServiceCount + kNotADigest +
           "tessarune: digests split: 1, messages made: 3, not digests: 1, failures: 0\n",
       3},
      {"one without a result",
       "header-only.eml mailing.eml",
       {},
       1,
       "tessarune: header-only.eml: no result: the message has no empty line after its header\n" +
           kMailingListCount +
           "tessarune: digests split: 1, messages made: 2, not digests: 0, failures: 1\n",
       2},
      {"one cut short by a NUL",
       "zero-byte.eml mailing.eml",
       {},
       1,
       "tessarune: zero-byte.eml: holds a NUL byte at offset " + std::to_string(cut) +
           "; the message ends there\n"
           "result (information): 2 個のメッセージにばらしました\n" +
           kMailingListCount +
           "tessarune: digests split: 2, messages made: 4, not digests: 0, failures: 0\n",
       4},
      {"one split short of its stated count",
       "short.eml mailing.eml",
       {},
       1,
       kOneOfTwoStated + kMailingListCount +
           "tessarune: digests split: 2, messages made: 3, not digests: 0, failures: 0\n",
       3},
      {"one mail of a digest sent in several",
       "part.eml mailing.eml",
       {},
       1,
       kDigestPart + kMailingListCount +
           "tessarune: digests split: 1, messages made: 2, not digests: 0, failures: 1\n",
       2},
      {"one unreadable",
       "missing.eml list.eml",
       {},
       2,
       "tessarune: missing.eml: No such file or directory\n" + kListServiceCount +
           "tessarune: digests split: 1, messages made: 3, not digests: 0, failures: 1\n",
       3},
      {"a store refused",
       "mailing.eml list.eml",
       {{"TESSARUNE_TEST_REFUSE", "4"}},
       2,
       kMailingListCount +
           "tessarune: message 4 not stored: store refused as the test asked\n"
           "result (plain, no owner): NG\n" +
           kListServiceCount +
           "tessarune: list.eml: 1 of 3 messages could not be stored\n"
           "tessarune: digests split: 1, messages made: 4, not digests: 0, failures: 1\n",
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("maildir"));
    const HostRun run = Host("split --crlf --each --folder maildir " + c.files, c.controls);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(StoredMessages().size(), c.stored);
  }
}

TEST_F(CommandLine, CountNotTheDigestsOwnIsStoredAndEndsWithOne) {
  const struct {
    const char* name;
    std::string digest;
    // A digest that falls short still has its found posts stored, but ends with 1 so that a script
    // notices. Where the stated and found counts agree the status is 0; where nothing can be split
    // it is 1 and nothing is stored.
    int status;
    std::string err;
    std::size_t stored;
  } cases[] = {
      {"the count the digest states", MailmanPlainDigest(MailmanTopics(2), 2), 0,
       "result (information): 2 個のメッセージにばらしました\n", 2},
      {"a post fewer than it states", MailmanPlainDigest(MailmanTopics(2), 1), 1, kOneOfTwoStated,
       1},
      {"one mail of a digest sent in several",
       MailmanPlainDigest("", 2, "Digest Articles 1-60 (2/3) (elena ML)"), 1, kDigestPart, 0},
      {"Yahoo Groups' later digest, its count as it states",
       "From: g@" TESSARUNE_LIST_SERVICE_DOMAIN_B "\r\nTo: g@" TESSARUNE_LIST_SERVICE_DOMAIN_B
       "\r\nSubject: [g] Digest Number 7\r\n\r\nThere are 2 messages in this issue.\r\n" +
           std::string(72, '_') + "\r\n1a. one\r\n    Posted by: a@example.org\r\n\r\nb1\r\n" +
           std::string(72, '_') + "\r\n1b. two\r\n    Posted by: b@example.org\r\n\r\nb2\r\n",
       0, "result (information): 2 個のメッセージにばらしました\n", 2},
      {"a list-service digest in which no post is found", kHeaderOnly + "\r\nHello\r\n", 1,
       kNoPostsFound, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("maildir"));
    WriteFile(Path("digest.eml"), c.digest);
    const HostRun run = Host("split --folder maildir digest.eml");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(StoredMessages().size(), c.stored);
  }
}

// An mbox as an mboxrd writer makes it: each "From " line in a body, quoted or not, gets one
// more ">".
TEST_F(CommandLine, EachReadsAnMboxrdFromStandardInput) {
  // The body as it should come back. The mbox below holds it with one more ">" on each line, and
  // exactly one must be taken off: ">>From there" becomes ">From there", not "From there".
  const std::string fromLines = "From here\r\n>From there\r\n";
  const std::vector<std::string> alone = SplitAlone(ListServiceDigest("", fromLines));
  // The LF after kHeaderOnly is the empty line an mbox puts before the next "From " line. It
  // belongs to the mbox and not to the message, so the first message must still be reported as
  // having no empty line after its header.
  WriteFile(Path("digests.mbox"), "From a Mon Dec 21 00:00:00 2026\n" + kHeaderOnly +
                                      "\nFrom b Mon Dec 21 00:00:00 2026\n" +
                                      ListServiceDigest("", ">From here\r\n>>From there\r\n") +
                                      "\n");
  const HostRun run = Host("split --crlf --each --folder maildir -", {}, "", "digests.mbox");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tessarune: standard input, message 1: no result: the message has no empty "
            "line after its header\n" +
                kListServiceCount +
                "tessarune: digests split: 1, messages made: 3, not digests: 0, "
                "failures: 1\n");
  EXPECT_EQ(StoredMessages(), alone);
  EXPECT_EQ(alone.at(1), "Subject: [abc] s2\r\n\r\n" + fromLines);
}

TEST_F(CommandLine, EachSkipsAnMboxMessageBeyondTheLargest) {
  if (UnderWine()) GTEST_SKIP() << "the 32-bit heap cannot be relied on to hold it";
  const std::size_t largest = LargestMessage();
  const std::string list = ExampleText("list-service-digest");
  // The first message is NUL bytes past the limit: a hole in a sparse file.
  const std::string first = "From a Mon Dec 21 00:00:00 2026\n";
  const std::string second = "\n\nFrom b Mon Dec 21 00:00:00 2026\n" + list + "\n";
  {
    std::ofstream mbox(Path("big.mbox"), std::ios::binary);
    mbox << first;
    // Seeking past the end leaves largest + 1 NUL bytes between the first "From " line and
    // `second`. The two line ends that open `second` finish that huge line and give the empty line
    // before the next message, which must still be found after the first is skipped.
    mbox.seekp(static_cast<std::streamoff>(first.size() + largest + 1));
    mbox << second;
  }
  const HostRun run = Host("split --crlf --each --folder maildir big.mbox");
  EXPECT_EQ(run.status, 2);
  // The message is named by its place in the mbox. It counts as a failure and sets status 2, but
  // the one after it is split as usual.
  EXPECT_EQ(run.err, "tessarune: big.mbox, message 1: larger than " + std::to_string(largest) +
                         " bytes (512 MiB), the largest message the host accepts\n" +
                         kListServiceCount +
                         "tessarune: digests split: 1, messages made: 3, not digests: 0, "
                         "failures: 1\n");
  EXPECT_EQ(StoredMessages(), Golden("list-service-digest"));
}

// Three cases on a terminal: the progress line shows once the delay has passed and is
// erased before the result box; it never shows for a quick split; paths on the terminal
// (-v) show the progress themselves.
TEST_F(CommandLine, ProgressLineShowsOnlyOnATerminal) {
  if (UnderWine()) GTEST_SKIP() << "on a terminal, Wine draws a Windows console of its own";
  BringExample("list-service-digest", "digest.eml");
  // A delay of 0 makes the progress due from the first stored message, so the test does not depend
  // on how fast the split is.
  const std::string shown = OnTerminal("split --crlf --folder maildir digest.eml",
                                       {{"TESSARUNE_TEST_PROGRESS_AFTER", "0"}}, true);
  std::smatch parts;
  // Each update returns to the line's start with CR and writes over the last one. Then come CR,
  // blanks and CR again, and the report starts on a clean line. The last group allows no CR, so no
  // progress may follow the erasing.
  ASSERT_TRUE(std::regex_match(
      shown, parts,
      std::regex("((?:\rtessarune: messages stored so far: [123])+)\r( +)\r([^\r]*)")))
      << shown;
  EXPECT_TRUE(parts[1].str().starts_with("\rtessarune: messages stored so far: 1"));
  EXPECT_EQ(parts[2].length(), std::string("tessarune: messages stored so far: 1").size())
      << "the erasing covers the line";
  EXPECT_EQ(parts[3], kListServiceCount);

  fs::remove_all(Path("maildir"));
  EXPECT_EQ(OnTerminal("split --crlf --folder maildir digest.eml", {}, true), kListServiceCount);

  fs::remove_all(Path("maildir"));
  const std::string verbose = OnTerminal("split --crlf -v --folder maildir digest.eml",
                                         {{"TESSARUNE_TEST_PROGRESS_AFTER", "0"}}, false);
  EXPECT_EQ(verbose.find("stored so far"), std::string::npos) << verbose;
  // Three stored paths and the one line of the report, all on the terminal since standard output
  // was not sent to a file.
  EXPECT_EQ(Lines(verbose).size(), 4u) << verbose;

  // Not on a terminal: nothing of it, whatever the delay.
  fs::remove_all(Path("maildir"));
  const HostRun run =
      Host("split --crlf --folder maildir digest.eml", {{"TESSARUNE_TEST_PROGRESS_AFTER", "0"}});
  EXPECT_EQ(run.err, kListServiceCount);
}

// The program file of the host users run: the host command's word that names it.
std::string UsersHostProgram() {
  // The host command may be several words, as when another program starts the host. The slash in
  // the endings keeps a longer name that merely ends in "tessarune" from matching. If no word
  // fits, the whole command is returned.
  std::istringstream words(Environment("TESSARUNE_HOST"));
  for (std::string word; words >> word;) {
    if (word.ends_with("/tessarune") || word.ends_with("/tessarune.exe")) return word;
  }
  return Environment("TESSARUNE_HOST");
}

// The host users run has no test controls: they are not even in its program, and a
// variable of their name in a user's environment changes nothing.
TEST_F(CommandLine, HostUsersRunIgnoresTestControls) {
  const std::string program = ReadFile(UsersHostProgram());
  // An empty text contains no control names either, so without this check a program that could not
  // be read would pass the search below.
  ASSERT_FALSE(program.empty()) << UsersHostProgram();
  EXPECT_EQ(program.find("TESSARUNE_TEST_"), std::string::npos);
  BringExample("list-service-digest", "digest.eml");
  const Variables controls[] = {
      {{"TESSARUNE_TEST_BUSY", "1"}},
      {{"TESSARUNE_TEST_NO_PATH", "1"}},
      {{"TESSARUNE_TEST_NO_TEXT", "1"}},
      {{"TESSARUNE_TEST_NO_SELECTION", "1"}},
      {{"TESSARUNE_TEST_REFUSE", "1,2"}},
      {{"TESSARUNE_TEST_STORE_NO_MEMORY", "1"}},
      {{"TESSARUNE_TEST_LOG", "calls.log"}, {"TESSARUNE_TEST_INFO_DUMP", "record.bin"}},
  };
  for (const Variables& variables : controls) {
    SCOPED_TRACE(variables.begin()->first);
    fs::remove_all(Path("maildir"));
    // The program is named outright, so the run stays with the users' host even though control
    // variables are set.
    const HostRun run =
        Host("split --crlf --folder maildir digest.eml", variables, Environment("TESSARUNE_HOST"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, kListServiceCount);
    EXPECT_EQ(StoredMessages(), Golden("list-service-digest"));
    EXPECT_FALSE(fs::exists(Path("calls.log")));
    EXPECT_FALSE(fs::exists(Path("record.bin")));
  }
}

// Binding looks names up in the host program only, as on Windows: a library preloaded into
// a host that lacks a function does not make up for it.
TEST_F(CommandLine, PreloadedLibraryDoesNotSupplyAHostFunction) {
  if (UnderWine()) GTEST_SKIP() << "preloading is for the native host";
  BringExample("list-service-digest", "digest.eml");
  // Options already set are kept and the new one is added after a colon, the separator in
  // ASAN_OPTIONS. The variable is tested first because a std::string must not be made from a null
  // pointer.
  std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  // The sanitizer's runtime wants to come first; the preloaded library comes before it.
  if (!sanitizer.empty()) sanitizer += ':';
  sanitizer += "verify_asan_link_order=0";
  const Variables preload = {{"LD_PRELOAD", Environment("TESSARUNE_PRELOAD_LIBRARY")},
                             {"ASAN_OPTIONS", sanitizer}};
  // The second case is the check on the first: it shows that preloading does not itself stop a
  // complete host, so status 3 can only come from the function the first host lacks.
  const struct {
    const char* name;
    std::string host;
    int status;
  } cases[] = {
      {"host lacking the function", Environment("TESSARUNE_HOST_WITHOUT_VERSION"), 3},
      {"host with the function", Environment("TESSARUNE_HOST"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("maildir"));
    const HostRun run = Host("split --crlf --folder maildir digest.eml", preload, c.host);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(StoredMessages().size(), c.status == 0 ? 3u : 0u);
  }
}

// The host overwrites and frees its text when the plug-in releases it, so a plug-in that
// reads the text afterwards cannot split it (and AddressSanitizer stops it).
TEST_F(CommandLine, TextReadAfterItsReleaseIsGone) {
  if (UnderWine()) GTEST_SKIP() << "the faulty plug-in is built for the native host";
  BringExample("list-service-digest", "digest.eml");
  const HostRun late = Host("split --crlf --folder maildir --plugin " +
                            Environment("TESSARUNE_SPLIT_AFTER_RELEASE_PLUGIN") + " digest.eml");
  // Only a status other than 0 is asked for, because the run may end in different ways: with the
  // host's own report, or with AddressSanitizer stopping the program.
  EXPECT_NE(late.status, 0);
  EXPECT_EQ(late.err.find("result (information)"), std::string::npos) << late.err;
  EXPECT_TRUE(StoredMessages().empty());
}

TEST_F(CommandLine, StoreOutOfMemoryIsAFailedStoreNotACrash) {
  BringExample("list-service-digest", "digest.eml");
  const HostRun run =
      Host("split --crlf --folder maildir digest.eml", {{"TESSARUNE_TEST_STORE_NO_MEMORY", "2"}});
  EXPECT_EQ(run.status, 2);
  // The failed store is answered with the plug-in's "NG" box, after which it goes on to the next
  // post and still reports 3. The host's own count at the end and status 2 are what tell the user
  // that one is absent.
  EXPECT_EQ(run.err,
            "tessarune: message 2 not stored: out of memory\n"
            "result (plain, no owner): NG\n" +
                kListServiceCount + "tessarune: 1 of 3 messages could not be stored\n");
  const std::vector<std::string> golden = Golden("list-service-digest");
  EXPECT_EQ(StoredMessages(), (std::vector<std::string>{golden[0], golden[2]}));
}

TEST_F(CommandLine, ReadingOutOfMemoryIsAnError) {
  // Room to read the file, but not for the larger copy that gets CR LF for its bare LF.
  WriteFile(Path("big.eml"), ListServiceDigest("", std::string(32 << 20, 'x') + "\n"));
  const HostRun run = Host("split --crlf --folder maildir big.eml",
                           {{"TESSARUNE_TEST_READ_HEAP_LIMIT", std::to_string(48 << 20)}});
  // A system that does not let the heap limit be set cannot run this case, so the host's message
  // about it leads to a skip and not to a failure.
  if (run.err.find("cannot be set") != std::string::npos) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tessarune: big.eml: out of memory reading the message\n");
  EXPECT_FALSE(fs::exists(Path("maildir")));
}

// A digest of nearly the largest size: more than the 32-bit Windows host, the plug-in's
// copy and its working buffer fit in together. It must end in a box or a clear error,
// never in a crash.
TEST_F(CommandLine, DigestBeyondTheHeapEndsInABoxOrAnError) {
  const std::size_t largest = LargestMessage();
  // Guards the subtraction in the loop below: the sizes are unsigned, so a limit under 1 MiB would
  // wrap to a huge number and the loop would go on filling the disk.
  ASSERT_GT(largest, 2u << 20);
  // The preamble before the first post is not stored: nothing large is written.
  const std::string digest = ListServiceDigest("\r\n", "body\r\n");
  {
    std::ofstream file(Path("big.eml"), std::ios::binary);
    const std::size_t preamble = digest.find("\r\n\r\n") + 4;
    file << digest.substr(0, preamble);
    const std::string line = std::string(1022, 'p') + "\r\n";
    // Lines of 1024 bytes go in after the header's empty line until 1 MiB is left below the limit.
    // For 536870912 bytes that is 523264 lines, and the spare 1 MiB easily takes the header and
    // the three short posts, so the file is not refused for its size.
    for (std::size_t written = 0; written < largest - (1 << 20); written += line.size()) {
      file << line;
    }
    file << digest.substr(preamble);
  }
  const HostRun run = Host("split --crlf --folder maildir big.eml");
  const std::size_t stored = StoredMessages().size();
  // Which way it ends depends on the memory at hand, so each outcome is checked by itself: all
  // three posts with the usual report, the plug-in's box with nothing stored, or the host's own
  // error naming memory. A crash fits none of them.
  if (run.status == 0) {
    EXPECT_EQ(run.err, kListServiceCount);
    EXPECT_EQ(stored, 3u);
  } else if (run.err == "result (error): malloc NG\n") {
    EXPECT_EQ(run.status, 2) << "too little memory";
    EXPECT_EQ(stored, 0u);
  } else {
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("out of memory"), std::string::npos) << run.err;
  }
}

}  // namespace
