// The detection settings end to end: the settings file beside the module, the host's
// --settings FILE, the error box for a malformed file, and `info` reporting the settings
// in force. Natively and under Wine alike.
#include <sys/mount.h>

#include <thread>

#include "tests/fifo_writer.h"
#include "tests/store_fixtures.h"
#include "tests/unwritten_fifo.h"

namespace {

// Compared as whole texts, final newline included, so an extra line from the host on the error
// stream fails those checks too.
const std::string kNotADigestBox = "result (warning): ばらし対象ではなさそうです\n";
const std::string kTwoMessagesBox = "result (information): 2 個のメッセージにばらしました\n";
// Only the start of the box. The path of the settings file and the fault follow, and the path
// depends on where the test runs, so tests match this with starts_with and the rest with
// ends_with.
const std::string kSettingsFaultBox =
    "error (error): 設定ファイルに誤りがあるため、ばらしませんでした: ";

// Built from macros instead of literals, so the expectations follow the addresses the build was
// given.
const std::string kDomainA = TESSARUNE_LIST_SERVICE_DOMAIN_A;
const std::string kDomainB = TESSARUNE_LIST_SERVICE_DOMAIN_B;
const std::string kMailingList = TESSARUNE_MAILING_LIST_ADDRESS;
// The last two lines `info` prints when no settings file is in force. Each line ends with the
// origin of its value, which is what the info test tells apart.
const std::string kDefaultLines = "list-service: @" + kDomainA + " @" + kDomainB +
                                  " (build default)\n"
                                  "mailing-list: " +
                                  kMailingList + " (build default)\n";

// An input message together with the result wanted from it: `text` goes to the host, and `posts`
// is what StoredMessages() has to return after the split, in that order.
struct Digest {
  std::string text;
  std::vector<std::string> posts;
};

// A list-service digest of two posts, sent to `address`.
Digest ListDigestTo(const std::string& address) {
  // Two lines of 72 underscores. One separator stands before each post and one more after the
  // last, so two posts need three.
  const std::string separator = std::string(72, '_') + "\r\n" + std::string(72, '_') + "\r\n";
  // The "[l]" in this subject matters: the expected posts below carry it in front of their own
  // subjects. `posts` starts out empty and is filled in step with the text.
  Digest digest{"From: l\r\nTo: " + address + "\r\nSubject: [l] Digest 7\r\n\r\n", {}};
  for (int n = 1; n <= 2; ++n) {
    const std::string number = std::to_string(n);
    digest.text += separator + "Message: " + number + "\r\n   Subject: s" + number +
                   "\r\n\r\nbody " + number + "\r\n";
    // The stored post differs from its source. For n = 1 the digest holds "Message: 1", an
    // indented "Subject: s1" and the body; the expected post drops the number line, loses the
    // indent and reads "Subject: [l] s1".
    digest.posts.push_back("Subject: [l] s" + number + "\r\n\r\nbody " + number + "\r\n");
  }
  // Closes the second post; without it the text would end straight after "body 2".
  digest.text += separator;
  return digest;
}

// A mailing-list digest of two posts, sent to `address`.
Digest MailDigestTo(const std::string& address) {
  // The leading CRLF ends the line before, since "Topics" and the post bodies are written without
  // one. Then come 30 hyphens and an empty line.
  const std::string separator = "\r\n" + std::string(30, '-') + "\r\n\r\n";
  Digest digest{"From: m\r\nTo: " + address + "\r\nSubject: Digest 7\r\n\r\nTopics", {}};
  for (int n = 1; n <= 2; ++n) {
    const std::string post = "Date: d" + std::to_string(n) + "\r\n\r\nbody";
    digest.text += separator + post;
    // Unlike the list-service posts, these are expected back byte for byte. The CRLF after "body"
    // belongs to the separator, so the expected post has none at its end.
    digest.posts.push_back(post);
  }
  // Text after the last separator that must not be stored as a third post.
  digest.text += separator + "End";
  return digest;
}

// The plug-in module copied into plugins/ under `name` (its extension kept), with
// `settings` beside it as tessarune.ini. Returns the copy's path.
std::string ModuleWithSettings(const fs::path& directory, const std::string& name,
                               const std::string& settings) {
  const fs::path module = Environment("TESSARUNE_MODULE");
  fs::create_directories(directory / "plugins");
  // The path is relative to `directory`, so it suits a host started there and not a file operation
  // of the test itself.
  const std::string copy = "plugins/" + name + module.extension().string();
  // Loops call this repeatedly with the same folder and name; without overwrite_existing the
  // second copy would throw.
  fs::copy_file(module, directory / copy, fs::copy_options::overwrite_existing);
  // The file is always called tessarune.ini, whatever `name` is, and is written even when
  // `settings` is empty. A caller that wants no settings file has to remove it afterwards.
  WriteFile(directory / "plugins" / "tessarune.ini", settings);
  return copy;
}

// Lets one expected path serve natively and under Wine, where paths come with backslashes. It
// changes every backslash in the text, not just those in paths, and works on its own copy of the
// argument.
std::string WithSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Runs the same digest twice, first without and then with --settings. The first run proves that
// the build does not know the address, so the success of the second can only come from the file.
TEST_F(HostProgram, SettingsFileAddsAnAddressAndItsDigestIsSplit) {
  const std::string domains = "@" + kDomainA + " @" + kDomainB;
  const struct {
    const char* name;
    std::string settings;
    Digest digest;
  } cases[] = {
      {"list service added to the defaults",
       "[detect]\r\nlist-service = " + domains + " @lists.example.org\r\n",
       ListDigestTo("palm@lists.example.org")},
      {"mailing list added to the defaults",
       "; our lists\n[detect]\nmailing-list = " + kMailingList + " other-ml@example.org\n",
       MailDigestTo("Other <other-ml@example.org>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("digest.eml"), c.digest.text);
    WriteFile(Path("settings.ini"), c.settings);
    // StoredMessages() is compared with this case's posts alone, so messages left by the case
    // before have to go first.
    fs::remove_all(Path("maildir"));
    const HostRun without = Host("split --crlf --folder maildir digest.eml");
    EXPECT_EQ(without.status, 1) << without.err;
    EXPECT_EQ(without.err, kNotADigestBox) << "the build's settings do not know the list";
    EXPECT_TRUE(StoredMessages().empty());

    // The command differs from the one above only in --settings.
    const HostRun with = Host("split --crlf --settings settings.ini --folder maildir digest.eml");
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.err, kTwoMessagesBox);
    EXPECT_EQ(StoredMessages(), c.digest.posts);
  }
}

// A key in the file replaces its default as a whole, while a key left out keeps it. One file that
// gives just list-service shows both: the digest to the default domain is no longer recognised,
// and the one to the default mailing list still is.
TEST_F(HostProgram, SettingsFileReplacesTheDefaultsOfTheKeysItGives) {
  WriteFile(Path("settings.ini"), "[detect]\r\nlist-service = @lists.example.org\r\n");
  const struct {
    const char* name;
    Digest digest;
    std::string box;
  } cases[] = {
      {"default list service no longer known", ListDigestTo("abc@" + kDomainA), kNotADigestBox},
      {"the mailing list keeps its default", MailDigestTo(kMailingList), kTwoMessagesBox},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("digest.eml"), c.digest.text);
    const HostRun run = Host("split --crlf --settings settings.ini --folder maildir digest.eml");
    // Only the box is judged, so the folder need not be cleared between the cases.
    EXPECT_EQ(run.err, c.box) << run.out;
  }
}

// A UTF-16 text of ASCII `text`, little- or big-endian, with its byte order mark.
std::string Utf16(const std::string& text, bool bigEndian) {
  // The byte order mark contains no NUL, so a plain literal is enough here.
  std::string utf16 = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Right for ASCII only, because the high byte is always zero: "a" becomes 00 61 big-endian and
  // 61 00 little-endian. The braces pick the initializer-list constructor, which keeps the NUL
  // that a C string would end at.
  for (char c : text) utf16 += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return utf16;
}

// A full-width space (U+3000) in Shift-JIS.
const std::string kWideSpace = "\x81\x40";

// Each case pairs a settings file with a message, and the box tells whether the list was
// recognised. The second byte of kWideSpace, 0x40, is also the ASCII "@", so the full-width cases
// fail if that byte is read as part of an address instead of as half of a space.
TEST_F(HostProgram, SettingsAsNotepadUsersWriteThemAreRead) {
  // This address is not the build's default, so a digest sent to it is split only if the settings
  // line was really understood.
  const Digest ownList = MailDigestTo("my-list@example.jp");
  const Digest builtIn = MailDigestTo(kMailingList);
  // A header with a ";" and words after the To: line, as nearly every message has.
  const std::string ordinary =
      "From: a@example.org\r\nTo: b@example.org\r\nContent-Type: text/plain; charset=us-ascii"
      "\r\nSubject: lunch\r\n\r\nSee you at noon.\r\n";
  // The first two cases share their settings and differ in the message. The digest must match; the
  // ordinary mail must not, which it could if the ";" or a word of the comment were kept as an
  // entry. The "my#list" case sets the limit: a "#" within an address starts no comment.
  const struct {
    const char* name;
    std::string settings;
    std::string message;
    std::string box;
  } cases[] = {
      {"a comment after the value: the list given",
       "[detect]\r\nmailing-list = " + kMailingList + " my-list@example.jp ; \x8e\xa9\x95\xaa\r\n",
       ownList.text, kTwoMessagesBox},
      {"a comment after the value: no ; among the addresses",
       "[detect]\r\nmailing-list = " + kMailingList + " my-list@example.jp ; \x8e\xa9\x95\xaa\r\n",
       ordinary, kNotADigestBox},
      {"a # comment after the value", "[detect]\r\nmailing-list = my-list@example.jp # mine\r\n",
       ownList.text, kTwoMessagesBox},
      {"a full-width space between entries: the first still matches",
       "[detect]\r\nmailing-list = " + kMailingList + kWideSpace + "my-list@example.jp\r\n",
       builtIn.text, kTwoMessagesBox},
      {"a full-width space between entries: the second matches",
       "[detect]\r\nmailing-list = " + kMailingList + kWideSpace + "my-list@example.jp\r\n",
       ownList.text, kTwoMessagesBox},
      {"a value in quotes", "[detect]\r\nmailing-list = \"my-list@example.jp\"\r\n", ownList.text,
       kTwoMessagesBox},
      {"a UTF-8 byte order mark", "\xEF\xBB\xBF[detect]\r\nmailing-list = my-list@example.jp\r\n",
       ownList.text, kTwoMessagesBox},
      {"a # inside the address", "[detect]\r\nmailing-list = my#list@example.jp\r\n",
       MailDigestTo("my#list@example.jp").text, kTwoMessagesBox},
      {"a domain written in capitals", "[detect]\r\nlist-service = @Lists.Example.ORG\r\n",
       ListDigestTo("palm@lists.example.org").text, kTwoMessagesBox},
      {"an address whose domain is written in capitals",
       "[detect]\r\nmailing-list = my-list@EXAMPLE.jp\r\n", ownList.text, kTwoMessagesBox},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("message.eml"), c.message);
    WriteFile(Path("settings.ini"), c.settings);
    fs::remove_all(Path("maildir"));
    const HostRun run = Host("split --crlf --settings settings.ini --folder maildir message.eml");
    EXPECT_EQ(run.err, c.box) << run.out;
  }
}

// Takes the plug-in's own route, with the file beside the module and no --settings. A fault then
// shows as the plug-in's error box and status 1, not as the host's message and status 2.
TEST_F(HostProgram, MalformedSettingsFileShowsTheErrorBoxAndSplitsNothing) {
  // Sent to a default domain on purpose: a plug-in that ignored the bad file and fell back to the
  // defaults would split it, and the empty-folder check would catch that.
  WriteFile(Path("digest.eml"), ListDigestTo("abc@" + kDomainA).text);
  // 10 + 70000 + 2 = 70012 bytes, above the limit of 65536. The filler is one long comment line,
  // so size is the only fault in the file.
  const std::string tooLarge = "[detect]\r\n" + std::string(70000, ';') + "\r\n";
  const std::string saveAsAnsi = "ANSI (Shift-JIS) で保存し直してください";
  const std::string utf16 = ": UTF-16 で保存されています。" + saveAsAnsi;
  // A marker, not settings text: the loop compares against it to put a FIFO where the file would
  // be.
  const std::string fifo = "(a FIFO)";
  const struct {
    const char* name;
    // A std::string with an explicit length where NULs matter: "[detect]" and CRLF are 10 bytes,
    // three NULs make 13. Built from the literal alone, the string would stop at the first NUL and
    // the case would hold no fault.
    std::string settings;
    // What follows the path in the box. A fault in one line starts with its number, counted from 1
    // with empty lines included: "[detect]", an empty line, then "list-service =" gives ":3:". A
    // fault of the whole file has no number.
    std::string fault;
  } cases[] = {
      {"unknown section", "[detect]\r\nlist-service = @a.example\r\n[split]\r\n",
       ":3: 不明なセクション [split] です"},
      {"unknown key", "; mine\r\n[detect]\r\nmailing-lists = x@y\r\n",
       ":3: 不明なキー \"mailing-lists\" です"},
      {"line without an equals sign", "[detect]\nmailing-list x@y\n", ":2: \"=\" のない行です"},
      {"empty value", "[detect]\r\n\r\nlist-service =  \r\n", ":3: list-service の値が空です"},
      {"list-service entry without its @", "[detect]\r\nlist-service = lists.example.org\r\n",
       ":2: list-service の \"lists.example.org\" はドメイン (@domain) ではありません"},
      {"list-service entry with a bad domain", "[detect]\r\nlist-service = @lists..example.org\r\n",
       ":2: list-service の \"@lists..example.org\" はドメイン (@domain) ではありません"},
      {"mailing-list entry without an @", "[detect]\r\nmailing-list = example.jp\r\n",
       ":2: mailing-list の \"example.jp\" はメールアドレス (local@domain) ではありません"},
      {"mailing-list entry with a bad domain", "[detect]\r\nmailing-list = ml@example_jp\r\n",
       ":2: mailing-list の \"ml@example_jp\" はメールアドレス (local@domain) ではありません"},
      {"UTF-16 little-endian", Utf16("[detect]\r\nmailing-list = a@b.example\r\n", false), utf16},
      {"UTF-16 big-endian", Utf16("[detect]\r\nmailing-list = a@b.example\r\n", true), utf16},
      {"CR-only line ends", "[detect]\rmailing-list = a@b.example\r",
       ": 改行が CR だけです。" + saveAsAnsi},
      {"text after the section's ]", "[detect] x\r\nmailing-list = a@b.example\r\n",
       ":1: セクションの行の \"]\" の後ろに文字があります"},
      {"NUL bytes after the last line", std::string("[detect]\r\n\0\0\0", 13),
       ":2: NUL 文字 (0x00) があります"},
      {"file over 64 KB", tooLarge, ": 65536 バイトを超えています"},
      {"a FIFO that nobody writes", fifo, ": 通常のファイルではありません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string module = ModuleWithSettings(directory_, "tessarune", c.settings);
    // Declared inside the loop so that the FIFO object lasts for one case only; it stays empty for
    // the cases with a regular file.
    std::optional<UnwrittenFifo> unwritten;
    if (c.settings == fifo) {
      // ModuleWithSettings has just written the marker to a regular file of this name, and a FIFO
      // cannot be created over an existing one.
      fs::remove(Path("plugins/tessarune.ini"));
      unwritten.emplace(Path("plugins/tessarune.ini"));
    }
    fs::remove_all(Path("maildir"));
    // The checks below count from the end of the log, so it should hold this run's calls only.
    fs::remove(Path("calls.log"));
    const HostRun run = Host("split --crlf --plugin " + module + " --folder maildir digest.eml",
                             {{"TESSARUNE_TEST_LOG", "calls.log"}});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(run.err.starts_with(kSettingsFaultBox)) << run.err;
    // Between the two matched ends lies the directory of the test, which varies.
    EXPECT_TRUE(WithSlashes(run.err).ends_with("/plugins/tessarune.ini" + c.fault + "\n"))
        << run.err;
    EXPECT_TRUE(StoredMessages().empty());
    // The command stops before it asks the host for its folder or opens its threads.
    const std::vector<std::string> log = CallLog();
    // Fatal, because size() - 2 would wrap around on a shorter log and index far outside it.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "EDA_GetStaticWindows()");
    EXPECT_EQ(log.back(), "state: threads closed, message text released");
    if (unwritten) {
      EXPECT_FALSE(unwritten->Waited()) << "the plug-in waited for a writer";
    }
    // The next case writes a regular file under this name. If the FIFO were still there, that
    // write would open it and could block for want of a reader.
    fs::remove(Path("plugins/tessarune.ini"));
  }
}

// With --settings the host itself refuses the file: status 2, a plain message in place of a box,
// and the path as it was typed. The missing maildir shows that it stopped before the plug-in did
// any work.
TEST_F(HostProgram, SettingsOptionRefusesAFileThePlugInCouldNotUse) {
  WriteFile(Path("digest.eml"), ListDigestTo("abc@" + kDomainA).text);
  const struct {
    const char* name;
    std::string settings;  // empty: no file at all
    std::string fault;
  } cases[] = {
      {"no file where --settings points", "", ": 読み込めません: ファイルがありません"},
      {"unknown key", "[detect]\r\nlist-service = @a.example\r\nx = y\r\n",
       ":3: 不明なキー \"x\" です"},
      {"mailing-list entry without an @", "[detect]\r\nmailing-list = example.jp\r\n",
       ":2: mailing-list の \"example.jp\" はメールアドレス (local@domain) ではありません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Together with the next line this gives each case its own state; for empty `settings` no file
    // is left at all.
    fs::remove(Path("settings.ini"));
    if (!c.settings.empty()) WriteFile(Path("settings.ini"), c.settings);
    fs::remove_all(Path("maildir"));
    const HostRun run = Host("split --crlf --settings settings.ini --folder maildir digest.eml");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "tessarune: settings: settings.ini" + c.fault + "\n");
    EXPECT_FALSE(fs::exists(Path("maildir"))) << "the plug-in was loaded";
  }

  // A FIFO is refused at once, not waited for.
  fs::remove(Path("settings.ini"));
  // Takes over the name settings.ini, and keeps it for the rest of the test.
  UnwrittenFifo unwritten(Path("settings.ini"));
  const HostRun fifo = Host("split --crlf --settings settings.ini --folder maildir digest.eml");
  EXPECT_EQ(fifo.status, 2) << fifo.err;
  EXPECT_EQ(fifo.err, "tessarune: settings: settings.ini: 通常のファイルではありません\n");
  EXPECT_FALSE(unwritten.Waited()) << "the host waited for a writer";

  // With a good FILE, a module that is not there is one that cannot be loaded.
  WriteFile(Path("elsewhere.ini"), "[detect]\r\nlist-service = @a.example\r\n");
  // Uses another file, since settings.ini is still the FIFO. Status 3 sets a module that fails to
  // load apart from the settings faults above, which give 2.
  const HostRun noModule =
      Host("split --settings elsewhere.ini --plugin missing-module --folder maildir digest.eml");
  EXPECT_EQ(noModule.status, 3) << noModule.err;
  EXPECT_TRUE(noModule.err.starts_with("tessarune: cannot load the plug-in: ")) << noModule.err;
}

// The named file would make this digest recognised, as the tests with --settings show. The warning
// and the empty folder therefore prove that the variable had no effect.
TEST_F(HostProgram, ThePlugInTakesNoSettingsFileFromItsEnvironment) {
  const Digest digest = ListDigestTo("palm@lists.example.org");
  WriteFile(Path("digest.eml"), digest.text);
  WriteFile(Path("settings.ini"), "[detect]\r\nlist-service = @lists.example.org\r\n");
  const HostRun run = Host("split --crlf --folder maildir digest.eml",
                           {{"TESSARUNE_SETTINGS_FILE", Path("settings.ini").string()}});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(BoxLines(run.err), kNotADigestBox);
  EXPECT_TRUE(StoredMessages().empty());
}

TEST_F(HostProgram, SettingsOptionLeavesNoCopiesBehind) {
  if (UnderWine()) GTEST_SKIP() << "Windows keeps temporary files where TMPDIR does not reach";
  const Digest digest = ListDigestTo("palm@lists.example.org");
  WriteFile(Path("digest.eml"), digest.text);
  WriteFile(Path("settings.ini"), "[detect]\r\nlist-service = @lists.example.org\r\n");
  fs::create_directories(Path("temporary"));
  // XDG_RUNTIME_DIR is emptied because the host prefers that folder to TMPDIR. If the copy went
  // there, the check for an empty `temporary` would pass without showing anything.
  const HostRun run = Host("split --crlf --settings settings.ini --folder maildir digest.eml",
                           {{"TMPDIR", Path("temporary").string()}, {"XDG_RUNTIME_DIR", ""}});
  EXPECT_EQ(run.status, 0) << run.err;
  // Checked along with the folder: the split has to have worked with the settings, and so with the
  // copy, before an empty folder means that the copy was removed.
  EXPECT_EQ(StoredMessages(), digest.posts);
  EXPECT_TRUE(fs::is_empty(Path("temporary")));
}

// The folder the --settings copy is made in, as the host finds it there: the one holding
// tessarune.ini, empty when there is none.
fs::path CopyFolderIn(const fs::path& folder) {
  // Polls, because the host runs in the background and the test cannot know when the copy appears.
  // 5000 rounds of at least 1 ms make at least five seconds before it gives up.
  for (int tries = 0; tries < 5000; ++tries) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (fs::exists(entry.path() / "tessarune.ini")) return entry.path();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // An empty path means the time ran out; callers check for it before they use the result.
  return {};
}

// TMPDIR may be a folder anyone can write into, without the sticky bit: then another user
// can rename the folder the copy was made in and put one of theirs under its name, as long
// as the input is read. What is loaded is the copy all the same.
TEST_F(HostProgram, SettingsCopyIsLoadedFromItsOwnFolderWhateverTakesItsName) {
  if (UnderWine()) GTEST_SKIP() << "POSIX folders";
  const Digest digest = ListDigestTo("palm@lists.example.org");
  WriteFile(Path("settings.ini"), "[detect]\r\nlist-service = @lists.example.org\r\n");
  fs::create_directories(Path("shared"));
  // Sets mode 0777, which leaves out the sticky bit, so renaming in this folder is open to anyone.
  fs::permissions(Path("shared"), fs::perms::all);
  FifoWriter feed(Path("feed"), digest.text, false);  // writes once the host reads
  // Started in the background so that the test can act between the making of the copy and the end
  // of the run. The digest arrives through the FIFO `feed`.
  BackgroundHost host =
      StartHost(directory_, "split --crlf --settings settings.ini --folder maildir feed",
                {{"TMPDIR", Path("shared").string()}, {"XDG_RUNTIME_DIR", ""}});
  const fs::path made = CopyFolderIn(Path("shared"));
  // Fatal, since the renames below would otherwise work on an empty path.
  ASSERT_FALSE(made.empty());
  // The rename comes first to free the name; only then can a new folder take it.
  fs::rename(made, Path("shared/moved"));
  fs::create_directory(made);
  // Neither planted file can give the expected result: the module is plain text that cannot be
  // loaded, and the settings name a different domain.
  WriteFile(made / "tessarune.so", "another user's module\n");
  WriteFile(made / "tessarune.ini", "[detect]\r\nlist-service = @elsewhere.example\r\n");
  const HostRun run = FinishHost(host, directory_);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(StoredMessages(), digest.posts);
  // is_empty throws for a path that does not exist, so this also requires the moved folder itself
  // to be left, emptied.
  EXPECT_TRUE(fs::is_empty(Path("shared/moved"))) << "the copies are removed where they are";
  // The clean-up must not follow the old name either: what now stands there belongs to someone
  // else and has to survive.
  EXPECT_EQ(ReadFile(made / "tessarune.so"), "another user's module\n");
}

// A stop signal while the input is read (a FIFO whose writer sends nothing yet) ends the
// split as it always ends: the copy and its folder are removed, the stop is reported.
TEST_F(HostProgram, SettingsCopyIsRemovedWhenAStopSignalEndsTheRead) {
  if (UnderWine()) GTEST_SKIP() << "POSIX signals";
  WriteFile(Path("settings.ini"), "[detect]\r\nlist-service = @lists.example.org\r\n");
  fs::create_directories(Path("temporary"));
  ASSERT_EQ(::mkfifo(Path("feed").c_str(), 0600), 0);
  // Opening for reading and writing lets the open return at once on Linux. While the descriptor
  // stays open the FIFO has a writer, so the host's read waits instead of seeing the end of input.
  // O_CLOEXEC keeps the hosts started below from inheriting it.
  const int writer = ::open(Path("feed").c_str(), O_RDWR | O_CLOEXEC);  // waits for no reader
  ASSERT_GE(writer, 0);
  const struct {
    int signal;
    std::string name;
  } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackgroundHost host =
        StartHost(directory_, "split --crlf --settings settings.ini --folder maildir feed",
                  {{"TMPDIR", Path("temporary").string()}, {"XDG_RUNTIME_DIR", ""}});
    // Waits until the copy exists; a signal sent earlier would leave nothing to remove and prove
    // nothing.
    EXPECT_FALSE(CopyFolderIn(Path("temporary")).empty());
    // Until the host has its handler in place, the signal's default action would end it at once,
    // without any clean-up.
    EXPECT_TRUE(WaitUntilCatching(host.pid, c.signal));
    kill(host.pid, c.signal);
    const HostRun run = FinishHost(host, directory_);
    // The shell's convention for an end by signal: SIGTERM is 15, so 143; SIGINT gives 130 and
    // SIGHUP 129.
    EXPECT_EQ(run.status, 128 + c.signal) << run.err;
    EXPECT_NE(run.err.find("stopped by " + c.name + ": 0 messages stored in maildir"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_empty(Path("temporary")));
    // After a failed case the leftover folder would be found by CopyFolderIn in the next one,
    // which would then signal its host too early. Clearing it keeps one failure from spreading.
    for (const auto& left : fs::directory_iterator(Path("temporary"))) fs::remove_all(left);
  }
  ::close(writer);
}

// A TMPDIR on a file system mounted noexec holds no module that can be loaded: that is the
// error, named so, and not the plug-in. The user's runtime folder, where it is theirs
// alone, is taken before TMPDIR.
TEST_F(HostProgram, SettingsCopyNeedsAFolderProgramsCanBeLoadedFrom) {
  if (UnderWine() || ::geteuid() != 0) GTEST_SKIP() << "needs a mount of its own (root)";
  const Digest digest = ListDigestTo("palm@lists.example.org");
  WriteFile(Path("digest.eml"), digest.text);
  WriteFile(Path("settings.ini"), "[detect]\r\nlist-service = @lists.example.org\r\n");
  fs::create_directories(Path("noexec"));
  const std::string mount = "mount -t tmpfs -o noexec,size=1m tmpfs " + Quote(Path("noexec"));
  // Even root may be refused a mount, for example in a container, so this skips the test and does
  // not fail it.
  if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string command = "split --crlf --settings settings.ini --folder maildir digest.eml";
  // With no runtime folder given, TMPDIR is the only choice named, and the host must refuse it.
  const HostRun refused =
      Host(command, {{"TMPDIR", Path("noexec").string()}, {"XDG_RUNTIME_DIR", ""}});
  fs::create_directories(Path("runtime"));
  // Mode 0700, readable and writable by the owner alone, which is the condition for the runtime
  // folder to be taken.
  fs::permissions(Path("runtime"), fs::perms::owner_all);
  // TMPDIR still points at the noexec mount, so success shows that the runtime folder was chosen
  // ahead of it.
  const HostRun runtime =
      Host(command, {{"TMPDIR", Path("noexec").string()}, {"XDG_RUNTIME_DIR", Path("runtime")}});
  ::umount(Path("noexec").c_str());
  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_EQ(refused.err,
            "tessarune: no private folder for the plug-in's settings: " + Path("noexec").string() +
                ": its file system is mounted noexec, so no program can be loaded "
                "from it; set TMPDIR to a folder elsewhere\n");
  EXPECT_EQ(runtime.status, 0) << runtime.err;
  EXPECT_EQ(StoredMessages(), digest.posts);
  EXPECT_TRUE(fs::is_empty(Path("runtime")));
}

TEST_F(HostProgram, InfoShowsTheSettingsInForceAndWhereTheyCameFrom) {
  const HostRun defaults = Host("info");
  EXPECT_EQ(defaults.status, 0) << defaults.err;
  const std::size_t settings = defaults.out.find("settings file: ");
  ASSERT_NE(settings, std::string::npos) << defaults.out;
  // Only the tail is compared, because the directory printed before the file name depends on where
  // the module lies.
  const std::string expectedEnd = "tessarune.ini (not there: build defaults)\n" + kDefaultLines;
  EXPECT_TRUE(defaults.out.ends_with(expectedEnd)) << defaults.out;

  WriteFile(Path("settings.ini"), "[detect]\r\nlist-service = @x.example @y.example\r\n");
  // Gives one key of two, so that both origins appear in one report: "(settings file)" for
  // list-service and "(build default)" for mailing-list.
  const HostRun given = Host("info --settings settings.ini");
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_TRUE(
      given.out.ends_with("settings file: settings.ini\n"
                          "list-service: @x.example @y.example (settings file)\n"
                          "mailing-list: " +
                          kMailingList + " (build default)\n"))
      << given.out;

  WriteFile(Path("bad.ini"), "[detect]\r\nwhat = ever\r\n");
  // `info` refuses a bad file as `split` does, with status 2 and the line at fault, here the
  // second.
  const HostRun bad = Host("info --settings bad.ini");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("tessarune: settings: bad.ini:2: 不明なキー \"what\" です\n"),
            std::string::npos)
      << bad.err;
}

// Needs no --settings: the plug-in finds tessarune.ini in the folder of its module. A good file is
// tried under two module names, first by splitting and then by asking `info`, and last a malformed
// one.
TEST_F(HostProgram, SettingsFileBesideTheModuleIsRead) {
  const Digest digest = ListDigestTo("palm@lists.example.org");
  WriteFile(Path("digest.eml"), digest.text);
  const std::string settings = "[detect]\r\nlist-service = @lists.example.org\r\n";
  // 表 is 0x95 0x5C in Shift-JIS: its second byte is a backslash, which must not be taken
  // for the end of the module's folder.
  for (const std::string name : {"tessarune", "表"}) {
    SCOPED_TRACE(name);
    // The module is renamed but the settings file keeps its name, so the second round also shows
    // that the file is looked for by folder and not by the module's name.
    const std::string module = ModuleWithSettings(directory_, name, settings);
    fs::remove_all(Path("maildir"));
    const HostRun run =
        Host("split --crlf --plugin " + Quote(module) + " --folder maildir digest.eml");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, kTwoMessagesBox);
    EXPECT_EQ(StoredMessages(), digest.posts);

    const HostRun info = Host("info --plugin " + Quote(module));
    EXPECT_EQ(info.status, 0) << info.err;
    // The text searched for runs across the line break, which ties the reported path to the
    // addresses read from it.
    EXPECT_NE(WithSlashes(info.out).find("plugins/tessarune.ini\nlist-service: @lists.example.org "
                                         "(settings file)\n"),
              std::string::npos)
        << info.out;
  }

  // Replaces the good file beside the same module. The unknown key on the third line has to come
  // back as the plug-in's box with status 1.
  const std::string module =
      ModuleWithSettings(directory_, "tessarune", "[detect]\r\nlist-service = @a\r\nx = y\r\n");
  const HostRun malformed =
      Host("split --crlf --plugin " + module + " --folder maildir digest.eml");
  EXPECT_EQ(malformed.status, 1) << malformed.err;
  EXPECT_TRUE(malformed.err.starts_with(kSettingsFaultBox)) << malformed.err;
  EXPECT_TRUE(
      WithSlashes(malformed.err).ends_with("/plugins/tessarune.ini:3: 不明なキー \"x\" です\n"))
      << malformed.err;
}

// The module in folders whose names the ANSI code page cannot hold: Hangul, and "Zoë", which
// that code page turns into the name of another folder, "Zoe". The settings file beside the
// module is the one read, and a missing one leaves the defaults, whatever the folder's name.
// The host runs in the folder, as the mail client runs in its own, so that no name of it
// passes through the ANSI code page on the way.
TEST_F(HostProgram, SettingsFileIsReadInAFolderOfAnyName) {
  WriteFile(Path("digest.eml"), ListDigestTo("palm@lists.example.org").text);
  const std::string addsTheList = "[detect]\r\nlist-service = @lists.example.org\r\n";
  const std::string malformed = "[detect]\r\nlist-service = @lists.example.org\r\nwho = me\r\n";
  // A decoy in the look-alike folder. If it were read for "Zoë", its unknown key "not" would bring
  // up an error box in place of the result wanted.
  ModuleWithSettings(Path("Zoe"), "tessarune", "[detect]\r\nnot = these\r\n");
  const struct {
    const char* name;
    const char* folder;
    // An optional tells "no file" from an empty file, which a plain string could not.
    std::optional<std::string> settings;  // none: no settings file
    int status;
    std::string boxEnd;
  } cases[] = {
      {"Hangul, the list added", "플러그인", addsTheList, 0, kTwoMessagesBox},
      {"Hangul, no settings file", "플러그인", std::nullopt, 1, kNotADigestBox},
      {"Hangul, a malformed file", "플러그인", malformed, 1,
       "/plugins/tessarune.ini:3: 不明なキー \"who\" です\n"},
      {"Zoë, the list added", "Zoë", addsTheList, 0, kTwoMessagesBox},
      {"Zoë, no settings file", "Zoë", std::nullopt, 1, kNotADigestBox},
      {"Zoë, a malformed file", "Zoë", malformed, 1,
       "/plugins/tessarune.ini:3: 不明なキー \"who\" です\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string module =
        ModuleWithSettings(Path(c.folder), "tessarune", c.settings.value_or(""));
    // ModuleWithSettings always writes the file, so the cases without one delete it again. This
    // also clears what an earlier case left in the same folder.
    if (!c.settings) fs::remove(Path(c.folder) / "plugins/tessarune.ini");
    fs::remove_all(Path("maildir"));
    // The host starts inside the folder, so --plugin stays relative to it, while the digest and
    // the maildir lie one level up and need "../".
    const HostRun run =
        Host("split --crlf --plugin " + module + " --folder ../maildir ../digest.eml", {},
             "-C " + Quote(c.folder) + " " + Environment("TESSARUNE_HOST"));
    EXPECT_EQ(run.status, c.status) << run.err;
    // Serves both kinds of expectation: a whole result box, or the end of an error box whose path
    // starts with a directory that varies.
    EXPECT_TRUE(WithSlashes(run.err).ends_with(c.boxEnd)) << run.err;
    EXPECT_EQ(WithSlashes(run.err).find("/Zoe/"), std::string::npos)
        << "the box names the look-alike folder";
    EXPECT_EQ(StoredMessages().size(), c.status == 0 ? 2u : 0u);
  }
}

// Waits up to half a minute for `path` to be there.
bool AppearsSoon(const fs::path& path) {
  // 600 sleeps of 50 ms add up to 30 seconds. The file is looked for before each sleep, so one
  // that is already there costs no wait.
  for (int waited = 0; waited < 30000 && !fs::exists(path); waited += 50) ::usleep(50 * 1000);
  // Looks once more, so that a file which turned up during the last sleep still counts.
  return fs::exists(path);
}

// A settings file that another program holds open, sharing nothing, is named as in use, not
// as one the user may not read; once the program lets it go, it is read.
TEST_F(HostProgram, SettingsFileHeldByAnotherProgramIsNamedInUse) {
  const std::string holder = Environment("TESSARUNE_FILE_HOLDER");
  if (holder.empty()) GTEST_SKIP() << "only Windows lets a program keep others from a file";
  const Digest digest = ListDigestTo("palm@lists.example.org");
  WriteFile(Path("digest.eml"), digest.text);
  const std::string module = ModuleWithSettings(
      directory_, "tessarune", "[detect]\r\nlist-service = @lists.example.org\r\n");
  // The braces make the touch follow the holder's exit, whatever its status, so holder.done means
  // that the file has been let go. The group runs in the background with its streams redirected,
  // so system() returns while the file is still held.
  const std::string hold = "cd " + Quote(directory_.string()) + " && { " + holder +
                           " plugins/tessarune.ini; touch holder.done; } </dev/null >/dev/null "
                           "2>&1 &";
  ASSERT_EQ(std::system(hold.c_str()), 0);
  // A status of 0 above says only that the shell started the group. The marker ending in .held
  // shows that the holder has got as far as holding the file; running the host sooner would be a
  // race.
  ASSERT_TRUE(AppearsSoon(Path("plugins/tessarune.ini.held")));
  const HostRun held = Host("split --crlf --plugin " + module + " --folder maildir digest.eml");
  // Removing the marker tells the holder to let go, and holder.done confirms it. This comes before
  // the checks on `held`, whose run is already over.
  fs::remove(Path("plugins/tessarune.ini.held"));
  ASSERT_TRUE(AppearsSoon(Path("holder.done")));
  EXPECT_EQ(held.status, 1) << held.err;
  EXPECT_TRUE(held.err.starts_with(kSettingsFaultBox)) << held.err;
  EXPECT_TRUE(WithSlashes(held.err).ends_with(
      "/plugins/tessarune.ini: 読み込めません: ほかのプログラムが使用中です\n"))
      << held.err;
  EXPECT_TRUE(StoredMessages().empty());

  // The same command with the same file, so the only thing that has changed since the refusal is
  // that nobody holds it.
  const HostRun released = Host("split --crlf --plugin " + module + " --folder maildir digest.eml");
  EXPECT_EQ(released.status, 0) << released.err;
  EXPECT_EQ(StoredMessages(), digest.posts);
}

}  // namespace
