// The stand-in host program end to end: the real plug-in module loaded by the real host
// program, driven from its command line and its test controls. The same cases run against
// the native build and against the Windows build under Wine; both must store and show
// exactly the same bytes.
#include <sstream>

#include "tests/host_program.h"

namespace {

// The number counts the posts found, not those stored: the refused-store case below expects this
// same 3 although only two messages reach the folder. The line is compared with the whole of
// standard error, so a further notice or another wording fails the tests that use it.
const std::string kListServiceCount = "result (information): 3 個のメッセージにばらしました\n";
const std::string kMailingListCount = "result (information): 2 個のメッセージにばらしました\n";

TEST_F(HostProgram, SplitsEachExampleIntoItsPosts) {
  const struct {
    const char* example;
    std::string box;
  } cases[] = {{"list-service-digest", kListServiceCount},
               {"mailing-list-digest", kMailingListCount}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.example);
    const std::string file = BringExample(c.example, "digest.eml");
    const std::string before = ReadFile(Path(file));
    // Both cases split into the same folder, so it is emptied first; otherwise the second case
    // would also find the messages of the first.
    fs::remove_all(Path("maildir"));
    const HostRun run = Host("split --crlf --folder maildir " + file);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.box);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(StoredMessages(), Golden(c.example));
    EXPECT_EQ(ReadFile(Path(file)), before) << "the digest file is never modified";
    for (const char* sub : {"cur", "new", "tmp"})
      EXPECT_TRUE(fs::is_directory(Path("maildir") / sub));
    // Messages are written in tmp/ and moved to new/ when they are committed, so an empty tmp/
    // shows that none was left half-way.
    EXPECT_TRUE(fs::is_empty(Path("maildir") / "tmp"));
  }
}

// Reading turns each bare LF into CR LF, so a file of LF lines must give the very messages its CR
// LF form gives. That is why the golden texts of the CR LF example serve here unchanged.
TEST_F(HostProgram, LineFeedFileSplitsLikeItsCrLfOriginal) {
  std::string digest = ExampleText("list-service-digest");
  std::string lf;
  for (char c : digest) {
    // Dropping every CR equals turning CR LF into LF only while the example holds no CR on its
    // own; such a CR would be lost here and the golden comparison would fail.
    if (c != '\r') lf += c;
  }
  WriteFile(Path("lf.eml"), lf);
  const HostRun run = Host("split --crlf --folder maildir lf.eml");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, kListServiceCount);
  EXPECT_EQ(StoredMessages(), Golden("list-service-digest"));
}

TEST_F(HostProgram, StandardInputIsASelectedMessage) {
  BringExample("mailing-list-digest", "digest.eml");
  // The argument "-" selects standard input, and the last parameter names the file fed to it. The
  // host program has to be spelled out here only because its parameter comes before that one.
  const HostRun run = Host("split --crlf --folder maildir -", {}, Environment("TESSARUNE_HOST"),
                           Path("digest.eml").string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(StoredMessages(), Golden("mailing-list-digest"));
}

TEST_F(HostProgram, VerboseNamesEachStoredMessageInOrder) {
  BringExample("list-service-digest", "digest.eml");
  const HostRun run = Host("split -v --crlf --folder maildir digest.eml");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  // Only lines closed by an LF are collected. For "a\nb\n" the first pass takes offsets 0 to 1,
  // the second 2 to 3, and the search from 4 finds nothing and ends the loop. The assignment in
  // the condition sets `end` before the body and the step use it.
  for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(run.out.substr(at, end - at));
  }
  // This must stop the test, not merely record a failure, since the loop below reads lines[0] to
  // lines[2].
  ASSERT_EQ(lines.size(), 3u) << "only the paths go to standard output";
  EXPECT_EQ(run.err, kListServiceCount);
  const std::vector<std::string> golden = Golden("list-service-digest");
  for (std::size_t i = 0; i < 3; ++i) {
    std::string path = lines[i];
    // The Windows build may print its paths with backslashes, while the test itself opens the
    // files with forward slashes.
    std::replace(path.begin(), path.end(), '\\', '/');
    // Line i is held against golden message i, so a right set of paths in the wrong order fails
    // too.
    EXPECT_EQ(ReadFile(Path(path)), golden[i]) << path;
  }
}

// With --mbox, each stored message's line is the mbox's path: a pipe can open every line,
// as the README's `tessarune split -v ... | xargs wc -c` does.
TEST_F(HostProgram, VerboseMboxLinesAreAPathThePipeCanOpen) {
  BringExample("list-service-digest", "digest.eml");
  const HostRun run = Host("split -v --crlf --mbox out.mbox digest.eml");
  ASSERT_EQ(run.status, 0) << run.err;
  // One line is printed for each message, not for each file, so the single mbox is named three
  // times.
  EXPECT_EQ(run.out, "out.mbox\nout.mbox\nout.mbox\n");
  // The `cd` makes the relative path out.mbox resolve as it did for the host. As the steps are
  // joined by &&, and xargs fails when wc cannot open a path, an exit status of 0 means that every
  // line named a file that opens.
  const std::string count = "cd " + Quote(directory_.string()) + " && xargs wc -c <out.txt >wc.txt";
  EXPECT_EQ(std::system(count.c_str()), 0) << ReadFile(Path("wc.txt"));
  std::istringstream counted(ReadFile(Path("wc.txt")));
  std::uintmax_t size = 0;
  std::string file;
  // wc prints the size and then the name for each of the three arguments, and a total after them.
  // Only the first pair is read, because every line names the same file.
  counted >> size >> file;
  EXPECT_EQ(size, fs::file_size(Path("out.mbox"))) << counted.str();
  EXPECT_EQ(file, "out.mbox") << counted.str();
}

TEST_F(HostProgram, MboxReceivesQuotedMessages) {
  // The first post has a line starting with "From " and one that is already quoted, to show that
  // both gain one ">". The second post ends without a line end, to show how the mbox closes such a
  // message.
  WriteFile(Path("digest.eml"), "From: x\r\nTo: " TESSARUNE_MAILING_LIST_ADDRESS
                                "\r\nSubject: d\r\n\r\nTopics\r\n\r\n" +
                                    std::string(30, '-') +
                                    "\r\n\r\nDate: d1\r\n\r\nFrom here on\r\n>From there\r\n\r\n" +
                                    std::string(30, '-') + "\r\n\r\nDate: d2\r\n\r\nlast");
  const HostRun run = Host("split --crlf --mbox out.mbox digest.eml");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string mbox = ReadFile(Path("out.mbox"));
  // The first separator line stands at offset 0 with no line end before it, so a search that
  // starts with CR LF can only find a later one.
  const std::size_t second = mbox.find("\r\nFrom MAILER-DAEMON ");
  ASSERT_TRUE(mbox.starts_with("From MAILER-DAEMON ")) << mbox;
  ASSERT_NE(second, std::string::npos) << mbox;
  // "From here on" becomes ">From here on" and ">From there" becomes ">>From there". Had the
  // second been left alone, a reader that removes one ">" from each such line would turn it into
  // "From there" and change the message.
  EXPECT_NE(mbox.find("\r\n\r\n>From here on\r\n>>From there\r\n\r\n"), std::string::npos) << mbox;
  // "last" came without a line end: the first CR LF here completes its line and the second makes
  // the empty line that ends the message in the mbox.
  EXPECT_TRUE(mbox.ends_with("\r\nDate: d2\r\n\r\nlast\r\n\r\n")) << mbox;
  EXPECT_FALSE(fs::exists(Path("tessarune-maildir")));
}

TEST_F(HostProgram, InfoShowsTheRecordAndTheMenuItem) {
  const HostRun run = Host("info");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string record =
      "leading value: 10\n"
      "name: Tessarune\n"
      "version: Ver." TESSARUNE_VERSION
      "\n"
      "date: " TESSARUNE_RELEASE_DATE
      "\n"
      "author: " TESSARUNE_AUTHOR
      "\n"
      "mail address: " TESSARUNE_MAIL_ADDRESS
      "\n"
      "home page: " TESSARUNE_HOME_PAGE
      "\n"
      "description: ダイジェストなメールをばらす\n"
      "  ・eGroups/Yahoo!Groups\n"
      "  ・Palmware-ML(So-net)\n"
      "menu 9 item: ばらす (identifier 40001, command 35000)\n";
  // Only the fixed part is compared exactly. What follows is the settings file's path, of which
  // just the label is checked.
  EXPECT_EQ(run.out.substr(0, record.size()), record);
  EXPECT_TRUE(run.out.substr(record.size()).starts_with("settings file: ")) << run.out;
}

TEST_F(HostProgram, InformationRecordKeepsEveryByteOutsideItsFields) {
  const HostRun run = Host("info", {{"TESSARUNE_TEST_INFO_DUMP", "record.bin"}});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string record = ReadFile(Path("record.bin"));
  // The last field checked below is the single byte at offset 21384, so the record must hold at
  // least 21385 bytes for every `put` to stay inside it.
  ASSERT_GE(record.size(), 21385u);
  // The expected record starts out as 0xA5 throughout and only the known fields are laid over it.
  // A stray write by the plug-in, even of zeros used to pad a field, then shows as a byte that
  // differs.
  std::string expected(record.size(), '\xA5');
  auto put = [&](std::size_t offset, const std::string& text) {
    // As many bytes are replaced as are put in, the text and its closing NUL, so later offsets do
    // not shift. "Tessarune" at offset 4, for example, covers bytes 4 to 13, and byte 14 must
    // still be 0xA5.
    expected.replace(offset, text.size() + 1, text + '\0');
  };
  // The length 4 is needed because the literal holds NUL bytes, at the first of which a plain
  // conversion to a string would stop. The bytes are the value 10, lowest byte first.
  expected.replace(0, 4, std::string("\x0a\x00\x00\x00", 4));
  put(4, "Tessarune");
  put(104, "Ver." TESSARUNE_VERSION);
  put(204, TESSARUNE_RELEASE_DATE);
  put(304, TESSARUNE_AUTHOR);
  put(404, TESSARUNE_MAIL_ADDRESS);
  put(504, TESSARUNE_HOME_PAGE);
  // The literal is broken before "eGroups" on purpose: a hex escape takes in every hex digit that
  // follows, so joined to the text it would swallow the "e" as well.
  put(604,
      "\x83\x5f\x83\x43\x83\x57\x83\x46\x83\x58\x83\x67\x82\xc8\x83\x81\x81\x5b\x83\x8b\x82\xf0"
      "\x82\xce\x82\xe7\x82\xb7\r\n\x81\x45"
      "eGroups/Yahoo!Groups\r\n\x81\x45"
      "Palmware-ML(So-net)");
  // An empty text still puts one NUL, so these fields must have been set to empty strings, with
  // the bytes after that NUL untouched.
  for (std::size_t offset : {10844, 10944, 21184, 21284, 21384}) put(offset, "");
  // Comparing byte by byte and stopping at the first difference reports its offset, where
  // comparing the whole strings would print more than 20,000 bytes.
  for (std::size_t i = 0; i < record.size(); ++i) {
    ASSERT_EQ(record[i], expected[i]) << "byte " << i;
  }
}

TEST_F(HostProgram, OnlyMenuNineGetsTheItem) {
  const HostRun run =
      Host("info", {{"TESSARUNE_TEST_LOG", "calls.log"}, {"TESSARUNE_TEST_MENUS", ""}});
  ASSERT_EQ(run.status, 0) << run.err;
  BringExample("list-service-digest", "digest.eml");
  // The log of the info run is removed so that the entries counted from the start below are those
  // of the split.
  fs::remove(Path("calls.log"));
  const HostRun split =
      Host("split --folder maildir digest.eml",
           {{"TESSARUNE_TEST_LOG", "calls.log"}, {"TESSARUNE_TEST_MENUS", "0,8,10,1000,9"}});
  ASSERT_EQ(split.status, 0) << split.err;
  const std::vector<std::string> log = CallLog();
  // Entry 0 is event 1000, checked on its own below; entries 1 to 8 are the menu events and the
  // identifier requests made within them.
  const std::vector<std::string> menus(log.begin() + 1, log.begin() + 9);
  // Menu 9 is announced once before the five menus of the list and again as the last of them. Each
  // time it asks for a fresh identifier, hence 40001 and then 40002, and the request precedes the
  // event's line because that line also gives the event's result. The other menus ask for none and
  // stay empty.
  const std::vector<std::string> expected = {
      "EDA_GetTempID(35000) = 40001",    "event 1001 menu 9 = 1, 1 items",
      "event 1001 menu 0 = 0, 0 items",  "event 1001 menu 8 = 0, 0 items",
      "event 1001 menu 10 = 0, 0 items", "event 1001 menu 1000 = 0, 0 items",
      "EDA_GetTempID(35000) = 40002",    "event 1001 menu 9 = 1, 1 items"};
  EXPECT_EQ(log[0], "event 1000 = 0");
  EXPECT_EQ(menus, expected);
}

TEST_F(HostProgram, CommandsOtherThanTheSplitDoNothing) {
  BringExample("list-service-digest", "digest.eml");
  // The numbers tried are the neighbours of the real command 35000, its negative, zero, and 40001,
  // which is the menu item's identifier and not its command.
  const HostRun run = Host("split --folder maildir digest.eml",
                           {{"TESSARUNE_TEST_LOG", "calls.log"},
                            {"TESSARUNE_TEST_COMMANDS", "0,34999,35001,40001,-35000"}});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, kListServiceCount) << "only the chosen item splits";
  const std::vector<std::string> log = CallLog();
  const auto first = std::find(log.begin(), log.end(), "command 0");
  ASSERT_NE(first, log.end());
  // The five refused commands and the choice of the item must be consecutive entries. A host call
  // made in answer to one of them would be logged in between and break the comparison.
  const std::vector<std::string> commands(first, first + 6);
  const std::vector<std::string> expected = {"command 0",      "command 34999",
                                             "command 35001",  "command 40001",
                                             "command -35000", "choose item 40001: command 35000"};
  EXPECT_EQ(commands, expected);
  EXPECT_EQ(StoredMessages().size(), 3u);
}

TEST_F(HostProgram, HostLackingOneFunctionCannotLoadThePlugin) {
  BringExample("list-service-digest", "digest.eml");
  const HostRun run =
      Host("split --folder maildir digest.eml", {}, Environment("TESSARUNE_HOST_WITHOUT_VERSION"));
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("refused to load"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(StoredMessages().empty());
}

// Every way the split command can end, with the host state it leaves.
TEST_F(HostProgram, CommandOutcomesAndTheHostStateTheyLeave) {
  const std::string listDigest = "list.eml";
  BringExample("list-service-digest", listDigest);
  const std::string listHeader =
      "From: a\r\nTo: abc@" TESSARUNE_LIST_SERVICE_DOMAIN_A "\r\nSubject: [abc] d\r\n";
  // This file ends right after the Subject line, so its header is never closed by an empty line.
  // The next one adds just that line, which makes it a digest without posts.
  WriteFile(Path("header-only.eml"), listHeader);
  WriteFile(Path("empty-digest.eml"), listHeader + "\r\n");
  WriteFile(Path("not-digest.eml"), "From: a\r\nTo: me@home.jp\r\nSubject: hello\r\n\r\nhi\r\n");
  // The command opens the threads before it asks for the selection, and a failure up to fetching
  // the text ends it without closing them. The busy host is refused before they are opened, so
  // that case ends with them closed.
  const std::string threadsOpen = "state: threads open, message text released";
  const std::string threadsClosed = "state: threads closed, message text released";
  const struct {
    const char* name;
    std::string files;
    Variables controls;
    int status;
    std::string err;       // the boxes and the host's notices
    std::string lastCall;  // the last host call before the final state
    std::string state;
    std::size_t stored;
  } cases[] = {
      {"host communicating",
       listDigest,
       {{"TESSARUNE_TEST_BUSY", "1"}},
       1,
       "tessarune: no result: the plug-in did not read the message\n",
       "EDA_IsCommunicatingNow() = 1",
       threadsClosed,
       0},
      {"two selected",
       listDigest + " " + listDigest,
       {},
       1,
       "error (warning): メッセージを1つだけ指定してください\n",
       "EDA_GetMessageCount(1) = 2",
       threadsOpen,
       0},
      {"none selected",
       listDigest,
       {{"TESSARUNE_TEST_NO_SELECTION", "1"}},
       1,
       "error (warning): メッセージを1つだけ指定してください\n",
       "EDA_GetMessageCount(1) = 0",
       threadsOpen,
       0},
      {"message path not obtained",
       listDigest,
       {{"TESSARUNE_TEST_NO_PATH", "1"}},
       1,
       "error (error): GetNextMessage NG\n",
       "EDA_GetNextMessagePath(-1, 1) = failed",
       threadsOpen,
       0},
      {"message text not obtained",
       listDigest,
       {{"TESSARUNE_TEST_NO_TEXT", "1"}},
       1,
       "result (error): GetMessage NG\n",
       "EDA_GetMessage(selected/1) = null",
       threadsOpen,
       0},
      {"no empty line: no box",
       "header-only.eml",
       {},
       1,
       "tessarune: no result: the message has no empty line after its header\n",
       "EDA_CloseAllThread()",
       threadsClosed,
       0},
      {"not a digest",
       "not-digest.eml",
       {},
       1,
       "result (warning): ばらし対象ではなさそうです\n",
       "EDA_CloseAllThread()",
       threadsClosed,
       0},
      {"header and empty line only: no post found, no success",
       "empty-digest.eml",
       {},
       1,
       "result (warning): ダイジェストのようですが、メッセージが見つかりませんでした\n",
       "EDA_CloseAllThread()",
       threadsClosed,
       0},
      {"a refused store",
       listDigest,
       {{"TESSARUNE_TEST_REFUSE", "2"}},
       2,
       "tessarune: message 2 not stored: store refused as the test asked\n"
       "result (plain, no owner): NG\n" +
           kListServiceCount + "tessarune: 1 of 3 messages could not be stored\n",
       "EDA_CloseAllThread()",
       threadsClosed,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("maildir"));
    fs::remove(Path("calls.log"));
    // The cases are const, so the log setting goes into a copy of their controls.
    Variables controls = c.controls;
    controls["TESSARUNE_TEST_LOG"] = "calls.log";
    const HostRun run = Host("split --folder maildir " + c.files, controls);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> log = CallLog();
    ASSERT_GE(log.size(), 2u);
    // The last entry is the final state, so the one before it is the last host call and shows how
    // far the command got.
    EXPECT_EQ(log[log.size() - 2], c.lastCall);
    EXPECT_EQ(log.back(), c.state);
    EXPECT_EQ(StoredMessages().size(), c.stored);
  }
}

TEST_F(HostProgram, SplitCommandCallsTheHostInOrder) {
  BringExample("mailing-list-digest", "digest.eml");
  const HostRun run =
      Host("split --folder maildir digest.eml", {{"TESSARUNE_TEST_LOG", "calls.log"}});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> log = CallLog();
  const auto start = std::find(log.begin(), log.end(), "choose item 40001: command 35000");
  ASSERT_NE(start, log.end());
  // Everything after the choice of the item is compared, up to the end of the log, so an extra,
  // missing or moved call fails. In particular the host's text has to be released before the first
  // message is appended.
  const std::vector<std::string> command(start + 1, log.end());
  const std::string size = std::to_string(ReadFile(Path("digest.eml")).size());
  // The byte counts are those of the golden texts with CR LF although --crlf is not given: the
  // plug-in hands over CR LF, and line ends are changed only when the message is stored.
  const std::vector<std::string> expected = {
      "EDA_IsCommunicatingNow() = 0",
      "EDA_GetStaticWindows()",
      "EDA_GetCurrentCtxpath() = maildir",
      "EDA_OpenAllThread()",
      "EDA_GetMessageCount(1) = 1",
      "EDA_GetNextMessagePath(-1, 1) = selected/1",
      "EDA_GetMessage(selected/1) = text",
      "EDA_ReleaseEdmaxBuffer()",
      "EDA_AppendMessage(0, " + std::to_string(Golden("mailing-list-digest")[0].size()) +
          " bytes, maildir, 0) = 1",
      "EDA_AppendMessage(0, " + std::to_string(Golden("mailing-list-digest")[1].size()) +
          " bytes, maildir, 0) = 1",
      "EDA_CloseAllThread()",
      "state: threads closed, message text released"};
  EXPECT_EQ(command, expected);
}

TEST_F(HostProgram, RefusesBadArgumentsBeforeTouchingTheFolder) {
  fs::create_directories(Path("a-directory"));
  BringExample("list-service-digest", "digest.eml");
  // The loop below adds 7 bytes at a time and stops at 38 repeats, or 266 bytes, the first length
  // past the 263 that the host's path buffer holds.
  std::string longFolder;
  while (longFolder.size() < 264) longFolder += "folder/";
  const struct {
    const char* name;
    std::string arguments;
    std::string message;
  } cases[] = {
      {"no command", "", "no command given"},
      {"unknown command", "explode digest.eml", "unknown command: explode"},
      {"unknown option", "split --folder maildir --fast digest.eml", "unknown option: --fast"},
      {"folder without value", "split digest.eml --folder", "--folder needs a directory"},
      {"folder and mbox", "split --folder maildir --mbox x.mbox digest.eml", "exclude each other"},
      {"missing file", "split --folder maildir missing.eml", "missing.eml: "},
      {"directory as message", "split --folder maildir a-directory", "a-directory: is a directory"},
      {"folder path too long for the host", "split --folder " + longFolder + " digest.eml",
       "the host's path buffer holds at most 263"},
      {"info takes no files", "info digest.eml", "unexpected argument: digest.eml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostRun run = Host(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // Several cases name a valid folder and fail on another argument, so this shows that the
    // folder is not created before all arguments have been checked.
    EXPECT_FALSE(fs::exists(Path("maildir")));
    EXPECT_FALSE(fs::exists(Path(longFolder)));
  }
}

// A list-service digest of three posts; the second one's body is `secondBody`.
std::string ThreePostDigest(const std::string& secondBody) {
  // The separator, two lines of 72 underscores, stands before each post and once more after the
  // last, so the third post is closed like the others.
  const std::string separator = std::string(72, '_') + "\r\n" + std::string(72, '_') + "\r\n";
  std::string digest =
      "From: a\r\nTo: abc@" TESSARUNE_LIST_SERVICE_DOMAIN_A "\r\nSubject: [abc] d\r\n\r\n";
  for (int n = 1; n <= 3; ++n) {
    // A separator or the end of the digest follows the body directly, so `secondBody` must bring
    // its own final CR LF.
    digest += separator + "Message: " + std::to_string(n) + "\r\nSubject: s" + std::to_string(n) +
              "\r\n\r\n" + (n == 2 ? secondBody : "body\r\n");
  }
  return digest + separator;
}

TEST_F(HostProgram, AllocationFailuresShowMallocNg) {
  // Big enough that the limits below dwarf every other allocation of the host.
  constexpr std::size_t kSize = 48 << 20;
  const std::string digest = ThreePostDigest(std::string(kSize, 'x') + "\r\n");
  WriteFile(Path("big.eml"), digest);
  // Half the room the allocation needs, given when the command starts (for the plug-in's
  // copy of the text) or once the host's text is released (for the working buffer).
  const struct {
    const char* name;
    const char* limit;
    std::string lastCall;
  } cases[] = {
      {"the command's copy", "TESSARUNE_TEST_HEAP_LIMIT", "EDA_ReleaseEdmaxBuffer()"},
      {"the driver's working buffer", "TESSARUNE_TEST_HEAP_LIMIT_AT_RELEASE",
       "EDA_CloseAllThread()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Path("calls.log"));
    // The limit is 24 MiB against a text of a little over 48 MiB, so the large copy cannot succeed
    // while small allocations still can.
    const HostRun run =
        Host("split --folder maildir big.eml",
             {{"TESSARUNE_TEST_LOG", "calls.log"}, {c.limit, std::to_string(kSize / 2)}});
    if (run.err.find("cannot be set") != std::string::npos) GTEST_SKIP() << run.err;
    EXPECT_EQ(run.status, 2) << "too little memory" << run.err;
    EXPECT_EQ(run.err, "result (error): malloc NG\n");
    const std::vector<std::string> log = CallLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], c.lastCall);
    // A failure of the command's own copy ends it with the threads still open; when the working
    // buffer fails, they are closed first. The expected state therefore follows from the last
    // call.
    EXPECT_EQ(log.back(), "state: threads " +
                              std::string(c.lastCall.starts_with("EDA_Close") ? "closed" : "open") +
                              ", message text released");
    EXPECT_TRUE(StoredMessages().empty());
  }
}

TEST_F(HostProgram, FailedStoreLeavesNoPartialMessage) {
  // Files may not grow past 8 KiB: storing the 20 KiB second post fails half-way.
  const std::string digest = ThreePostDigest(std::string(20000, 'x') + "\r\n");
  WriteFile(Path("digest.eml"), digest);
  const HostRun run =
      Host("split --crlf --folder maildir digest.eml", {{"TESSARUNE_TEST_FILE_LIMIT", "8192"}});
  // Where the system does not let the host set the limit, nothing can be shown, so the test is
  // skipped and does not fail.
  if (run.err.find("cannot be set") != std::string::npos) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("tessarune: message 2 not stored: ")) << run.err;
  EXPECT_NE(run.err.find("\nresult (plain, no owner): NG\n"
                         "result (information): 3 個のメッセージにばらしました\n"
                         "tessarune: 1 of 3 messages could not be stored\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
  // Posts 1 and 3 are small enough for the limit and must both be there: the failure of one
  // message does not end the split.
  const std::vector<std::string> expected = {"Subject: [abc] s1\r\n\r\nbody\r\n",
                                             "Subject: [abc] s3\r\n\r\nbody\r\n"};
  EXPECT_EQ(StoredMessages(), expected);
  EXPECT_TRUE(fs::is_empty(Path("maildir") / "tmp"));
  EXPECT_EQ(ReadFile(Path("digest.eml")), digest);

  const HostRun mbox =
      Host("split --crlf --mbox out.mbox digest.eml", {{"TESSARUNE_TEST_FILE_LIMIT", "8192"}});
  EXPECT_EQ(mbox.status, 2);
  const std::string written = ReadFile(Path("out.mbox"));
  // In an mbox the limit applies to the whole file. The part of post 2 already written must be cut
  // off again, so that the separator line of post 3 follows post 1 directly; otherwise post 3
  // would also find the file full.
  EXPECT_NE(written.find("s1\r\n\r\nbody\r\n\r\nFrom MAILER-DAEMON "), std::string::npos)
      << written;
  EXPECT_TRUE(written.ends_with("Subject: [abc] s3\r\n\r\nbody\r\n\r\n")) << written;
  EXPECT_EQ(written.find("xxx"), std::string::npos) << "no part of the failed message";
}

TEST_F(HostProgram, NulByteEndsTheMessageAndIsReported) {
  std::string digest = ExampleText("list-service-digest");
  const std::size_t cut = digest.find("Message: 3");
  // The NUL goes in right before the third post, so its offset is `cut` and exactly two whole
  // posts come before it.
  WriteFile(Path("zero-byte.eml"), digest.substr(0, cut) + '\0' + digest.substr(cut));
  const HostRun run = Host("split --folder maildir zero-byte.eml");
  EXPECT_EQ(run.status, 1) << "the whole file was not used";
  EXPECT_EQ(run.err, "tessarune: zero-byte.eml: holds a NUL byte at offset " + std::to_string(cut) +
                         "; the message ends there\n"
                         "result (information): 2 個のメッセージにばらしました\n");
  EXPECT_EQ(StoredMessages().size(), 2u);
}

TEST_F(HostProgram, UnreadableInputIsRefused) {
  // Root reads every file, so as root the host runs as the unprivileged user nobody, in a
  // directory it may write in; Wine's prefix is root's, so that cannot be done under Wine.
  std::string host = Environment("TESSARUNE_HOST");
  if (::geteuid() == 0) {
    if (UnderWine()) GTEST_SKIP() << "root reads every file, and Wine's prefix is root's";
    host = "setpriv --reuid=nobody --regid=nogroup --clear-groups " + host;
    // The temporary directory belongs to root here, and the host running as nobody must be able to
    // create the folder and its output in it.
    fs::permissions(directory_, fs::perms::all);
  }
  BringExample("list-service-digest", "secret.eml");
  fs::permissions(Path("secret.eml"), fs::perms::none);
  const HostRun run = Host("split --folder maildir secret.eml", {}, host);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("secret.eml: Permission denied"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(Path("maildir")));
  // The same host splits it once it may read it: the file was what it could not read.
  fs::permissions(Path("secret.eml"), fs::perms::owner_read | fs::perms::others_read);
  const HostRun readable = Host("split --folder maildir secret.eml", {}, host);
  EXPECT_EQ(readable.status, 0) << readable.err;
  EXPECT_EQ(readable.err, kListServiceCount);
}

TEST_F(HostProgram, FolderThatCannotBeMadeIsRefused) {
  WriteFile(Path("plain-file"), "x");
  BringExample("list-service-digest", "digest.eml");
  // The parent of the folder is a regular file, so creating the folder fails for every user, root
  // included, which missing permissions would not ensure.
  const HostRun run = Host("split --folder plain-file/maildir digest.eml");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("plain-file"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
