// The stored folders read back by the system's mail tools: procmail's formail, nmh's inc,
// mutt and Python's mailbox must each find exactly the messages the plug-in split (count,
// header lines and body, after mboxrd unquoting where the folder is an mbox), from LF and
// from CR LF digests of both layouts, in an mbox and in a Maildir.
#include "tests/store_fixtures.h"

namespace {

// "山田" in UTF-8.
const std::string kYamadaUtf8 = "\xe5\xb1\xb1\xe7\x94\xb0";

// A digest with what mbox readers stumble over: "From " lines in a body, quoted ones,
// Shift-JIS text whose second bytes are those of "\" and "@", a post without a final line end.
std::string AwkwardDigest() {
  return MailingListDigest({
             "Date: d1\r\nFrom: Taro <taro@example.jp>\r\nSubject: from lines\r\n\r\n"
             "From here on\r\n>From there\r\n>>From afar\r\nFrom\r\n\r\n",
             "Date: d2\r\nFrom: \"\x95\x5c\" <hyo@example.jp>\r\nSubject: \x95\x5c\x83\x5c\r\n"
             "\r\n\x95\x5c\x83\x5c\x81\x40\r\n",
         }) +
         MailSeparator() + "Date: d3\r\nSubject: last\r\n\r\nno line end";
}

class MailToolsTest : public HostProgram {
 protected:
  void SetUp() override {
    HostProgram::SetUp();
    if (UnderWine()) GTEST_SKIP() << "the Windows host keeps CR LF line ends, as Windows does";
  }

  // Runs `command` in the test's directory, with a home and a mail spool of the test's own.
  int Shell(const std::string& command) { return std::system((InToolHome() + command).c_str()); }

  // The files of a directory, sorted by name.
  std::vector<std::string> Files(const std::string& directory) {
    std::vector<std::string> messages;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Path(directory))) files.push_back(entry);
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) messages.push_back(ReadFile(file));
    return messages;
  }

  // Each message formail -s finds, from its "From " line to the empty line that ends it.
  std::vector<std::string> Formail(const std::string& mbox) {
    fs::create_directories(Path("formail"));
    EXPECT_EQ(Shell("formail -s sh -c 'cat > formail/$FILENO' <" + mbox), 0);
    return Files("formail");
  }

  // What nmh's inc puts into a folder of its own from `drop` (an mbox or a Maildir).
  std::vector<std::string> Inc(const std::string& drop) {
    fs::create_directories(Path("home/Mail/inbox"));
    EXPECT_EQ(Shell("/usr/bin/mh/inc -file " + drop + " -notruncate -silent +inbox"), 0);
    std::vector<std::pair<int, std::string>> numbered;
    for (const auto& entry : fs::directory_iterator(Path("home/Mail/inbox"))) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") == std::string::npos) {
        numbered.emplace_back(std::stoi(name), ReadFile(entry.path()));
      }
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> messages;
    for (auto& [number, message] : numbered) messages.push_back(std::move(message));
    return messages;
  }

  // Each message as mutt pipes it, in the folder's order (mutt runs in a pseudo-terminal);
  // `decoded`: as mutt shows it, its header values decoded into UTF-8.
  // Its `folder` and `spoolfile` are the test's own: mutt's default folder, ~/Mail, would
  // make it first ask whether to create it, and that prompt would eat the keys pushed.
  std::vector<std::string> Mutt(const std::string& folder, bool decoded = false) {
    fs::create_directories(Path("mutt"));
    WriteFile(Path("save-message"),
              "#!/bin/sh\nn=$(ls \"$1\" | wc -l)\ncat > \"$1/$(printf %06d $n)\"\n");
    fs::permissions(Path("save-message"), fs::perms::owner_all);
    const std::string folders =
        "set folder=\"" + Path("home/Mail").string() + "\" spoolfile=\"" + folder + "\"\n";
    WriteFile(Path("muttrc"),
              folders + (decoded ? "set pipe_decode=yes charset=utf-8\n" : "set pipe_decode=no\n") +
                  "set pipe_split=yes pipe_sep=\"\" wait_key=no\n"
                  "set sort=mailbox-order quit=yes move=no\n"
                  "push \"<tag-pattern>~A<enter><tag-prefix><pipe-message>" +
                  Path("save-message").string() + " " + Path("mutt").string() +
                  "<enter><quit>\"\n");
    EXPECT_EQ(Shell(std::string(decoded ? "LANG=C.UTF-8 " : "") +
                    "TERM=vt100 timeout 60 script -qec \"mutt -n -R -F muttrc -f " + folder +
                    "\" /dev/null >/dev/null"),
              0);
    return Files("mutt");
  }

  // The messages of Python's mailbox.mbox or mailbox.Maildir (its keys sorted by name).
  std::vector<std::string> PythonMailbox(const std::string& kind, const std::string& folder) {
    fs::create_directories(Path("python"));
    EXPECT_EQ(Shell("/usr/bin/python3 -c '"
                    "import mailbox, sys\n"
                    "box = mailbox.mbox(sys.argv[2]) if sys.argv[1] == \"mbox\" else "
                    "mailbox.Maildir(sys.argv[2], factory=None, create=False)\n"
                    "keys = box.keys() if sys.argv[1] == \"mbox\" else sorted(box.keys())\n"
                    "for n, key in enumerate(keys):\n"
                    "    open(\"python/%06d\" % n, \"wb\").write(box.get_bytes(key))\n"
                    "' " +
                    kind + " " + folder),
              0);
    return Files("python");
  }
};

// Python's email package (its default policy) reading each message of a Maildir, in the
// order they were stored: its Subject, its From as display name and address, its Keywords,
// its body's charset and text, and how many defects it found in the header and the body.
const std::string kReadWithPythonEmail = R"(import email, email.policy, os, sys
folder = os.path.join(sys.argv[1], "new")
for name in sorted(os.listdir(folder)):
    with open(os.path.join(folder, name), "rb") as file:
        message = email.message_from_binary_file(file, policy=email.policy.default)
    sender = message["From"].addresses[0]
    defects = len(message.defects) + sum(len(value.defects) for _, value in message.items())
    print("Subject:", message["Subject"])
    print("From:", sender.display_name, "|", sender.addr_spec)
    print("Keywords:", message["Keywords"] or "")
    print("Body:", message.get_content_charset(), message.get_content().strip())
    print("Defects:", defects)
)";

std::vector<std::string> Each(const std::vector<std::string>& messages,
                              std::string (*change)(const std::string&)) {
  std::vector<std::string> changed;
  for (const std::string& message : messages) changed.push_back(change(message));
  return changed;
}

std::vector<std::string> Sorted(std::vector<std::string> messages) {
  std::sort(messages.begin(), messages.end());
  return messages;
}

std::string ToLineFeedsOf(const std::string& text) { return ToLineFeeds(text); }
std::string InMbox(const std::string& message) {
  return WithFinalLineEnd(ToLineFeeds(message), "\n");
}

TEST_F(MailToolsTest, EveryToolReadsBackExactlyTheSplitMessages) {
  const struct {
    const char* name;
    std::string digest;
  } digests[] = {
      {"list-service digest", ExampleText("list-service-digest")},
      {"mailing-list digest", ExampleText("mailing-list-digest")},
      {"awkward digest", AwkwardDigest()},
  };
  for (const auto& d : digests) {
    for (const bool lineFeeds : {false, true}) {
      SCOPED_TRACE(std::string(d.name) + (lineFeeds ? ", LF" : ", CR LF"));
      for (const char* made :
           {"verbatim", "maildir", "out.mbox", "formail", "home", "mutt", "python"}) {
        fs::remove_all(Path(made));
      }
      WriteFile(Path("digest.eml"), lineFeeds ? ToLineFeeds(d.digest) : d.digest);
      // The plug-in's messages as it handed them over.
      ASSERT_EQ(Host("split --crlf --folder verbatim digest.eml").status, 0);
      const std::vector<std::string> split = StoredMessages("verbatim");
      ASSERT_GE(split.size(), 2u);
      ASSERT_EQ(Host("split --folder maildir digest.eml").status, 0);
      ASSERT_EQ(Host("split --mbox out.mbox digest.eml").status, 0);

      const std::vector<std::string> inMaildir = Each(split, ToLineFeedsOf);
      const std::vector<std::string> inMbox = Each(split, InMbox);
      EXPECT_EQ(Each(Formail("out.mbox"), EntryMessage), inMbox) << "formail -s";
      EXPECT_EQ(Each(Inc("out.mbox"), Unquoted), inMbox) << "inc -file out.mbox";
      fs::remove_all(Path("home"));
      // inc orders a Maildir by the files' modification times, in whole seconds: the
      // messages of one split may come in any order.
      EXPECT_EQ(Sorted(Inc("maildir")), Sorted(inMaildir)) << "inc -file maildir";
      EXPECT_EQ(Each(Each(Mutt("out.mbox"), WithoutFirstLine), Unquoted), inMbox) << "mutt mbox";
      fs::remove_all(Path("mutt"));
      // mutt's own order of a Maildir is the order the directory lists its files in.
      EXPECT_EQ(Sorted(Mutt("maildir")), Sorted(inMaildir)) << "mutt Maildir";
      EXPECT_EQ(Each(PythonMailbox("mbox", "out.mbox"), Unquoted), inMbox) << "mailbox.mbox";
      fs::remove_all(Path("python"));
      EXPECT_EQ(PythonMailbox("maildir", "maildir"), inMaildir) << "mailbox.Maildir";
    }
  }
}

// The From and Subject lines of a message, as a reader shows it.
std::string FromAndSubjectLines(const std::string& message) {
  std::string lines;
  for (std::size_t at = 0, end; (end = message.find('\n', at)) != std::string::npos; at = end + 1) {
    if (end == at) break;
    const std::string line = message.substr(at, end - at + 1);
    if (line.starts_with("From: ") || line.starts_with("Subject: ")) lines += line;
  }
  return lines;
}

// Header values that a digest decoded (ISO-2022-JP escapes, 8-bit bytes), as Python's email
// reads them once stored (each as its text, and the header without a defect) and as mutt
// shows them.
TEST_F(MailToolsTest, ReadersShowTheDecodedHeaderValuesAsTheirText) {
  const std::string jisYamada = "\x1b$B;3ED\x1b(B";
  const std::string jisTest = "\x1b$B%F%9%H\x1b(B";
  const std::string fmlFromLine = "From elena-admin@example.org Mon, 21 Dec 2026 19:15:56 +0900\n";
  const struct {
    const char* name;
    std::string digest;
    std::string read;                // by Python
    std::vector<std::string> shown;  // by mutt, each message's From and Subject
  } cases[] = {
      {"fml's plain digest, Subject and From decoded to ISO-2022-JP",
       "From: elena-admin@example.org\nTo: elena@example.org\nSubject: Digest Articles 1-2 "
       "(1/1) (elena ML)\nX-ML-Name: elena\n\n" +
           fmlFromLine + "From: " + jisYamada + " <yamada@example.jp>\nSubject: [elena:00001] " +
           jisTest + "\nMessage-ID: <1@example.jp>\nX-Mail-Count: 00001\n\none\n" + fmlFromLine +
           "From: \x1b$B;3ED<t@example.jp>\nSubject: [elena:00002] \x1b(I6^\x1b(B\n"
           "Message-ID: <2@example.jp>\nX-Mail-Count: 00002\n\ntwo\n",
       "Subject: [elena:00001] テスト\nFrom: 山田 | yamada@example.jp\nKeywords: \n"
       "Body: None one\nDefects: 0\n"
       "Subject: [elena:00002] ガ\nFrom: 山田 | t@example.jp\nKeywords: \n"
       "Body: None two\nDefects: 0\n",
       {"From: 山田 <yamada@example.jp>\nSubject: [elena:00001] テスト\n",
        "From: 山田 <t@example.jp>\nSubject: [elena:00002] ガ\n"}},
      {"Mailman's plain digest in ISO-2022-JP, a post of it in UTF-8",
       "From: elena-request@example.org\nTo: elena@example.org\nSubject: elena Digest, Vol 1, "
       "Issue 2\nMIME-Version: 1.0\nContent-Type: text/plain; charset=\"iso-2022-jp\"\n\n"
       "Today's Topics:\n\n   1. about =?utf-8?q?x?= (Anne)\n   2. " +
           jisTest + " (Taro)\n\n" + std::string(70, '-') +
           "\n\nMessage: 1\nDate: Mon, 21 Dec 2026 10:00:00 +0900\nFrom: Anne "
           "<anne@example.org>\nSubject: about =?utf-8?q?x?=\nMessage-ID: <1@example.org>\n"
           "Keywords: \x1b$BF|K\\\x1b(B, palm\n\none\n\n" +
           std::string(30, '-') + "\n\nMessage: 2\nFrom: " + kYamadaUtf8 +
           "<t@example.jp>\nSubject: " + jisTest +
           "\nMessage-ID: <2@example.org>\n\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n\n" +
           std::string(30, '-') + "\n\nEnd of elena Digest, Vol 1, Issue 2\n" +
           std::string(35, '*') + "\n",
       "Subject: about =?utf-8?q?x?=\nFrom: Anne | anne@example.org\nKeywords: 日本, palm\n"
       "Body: iso-2022-jp one\nDefects: 0\n"
       "Subject: テスト\nFrom: 山田 | t@example.jp\nKeywords: \nBody: utf-8 日本語\nDefects: 0\n",
       {"From: Anne <anne@example.org>\nSubject: about =?utf-8?q?x?=\n",
        "From: 山田 <t@example.jp>\nSubject: テスト\n"}},
      {"fml's RFC 1153 digest in ISO-2022-JP, an article of it in UTF-8",
       "From: elena-admin@example.org\nTo: elena@example.org\nSubject: Digest Articles 1-2 "
       "(1/1) (elena ML)\nContent-Type: text/plain; charset=iso-2022-jp\n\n"
       "(elena ML) DIGEST\tMon, 21 Dec 2026 19:15:56 +0900\tVolume 1: Issue 3\n\n"
       "Today's Topics:\n\n" +
           std::string(70, '-') + "\n\nFrom: " + jisYamada +
           " <yamada@example.jp>\nSubject: [elena:00001] " + jisTest +
           "\nMessage-ID: <1@example.jp>\n\n\x1b$BF|K\\\x1b(B\n\n" + std::string(30, '-') +
           "\n\nFrom: Anne <anne@example.org>\nSubject: [elena:00002] two\nMessage-ID: "
           "<2@example.jp>\n\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n\n" +
           std::string(30, '-') + "\n\nEnd of (elena ML) Digest V1 Issue #3\n" +
           std::string(36, '*') + "\n",
       "Subject: [elena:00001] テスト\nFrom: 山田 | yamada@example.jp\nKeywords: \n"
       "Body: iso-2022-jp 日本\nDefects: 0\n"
       "Subject: [elena:00002] two\nFrom: Anne | anne@example.org\nKeywords: \n"
       "Body: utf-8 日本語\nDefects: 0\n",
       {"From: 山田 <yamada@example.jp>\nSubject: [elena:00001] テスト\n",
        "From: Anne <anne@example.org>\nSubject: [elena:00002] two\n"}},
  };
  WriteFile(Path("read-with-email.py"), kReadWithPythonEmail);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("maildir"));
    WriteFile(Path("digest.eml"), c.digest);
    const HostRun run = Host("split --folder maildir digest.eml");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Shell("/usr/bin/python3 read-with-email.py maildir > read.txt"), 0);
    EXPECT_EQ(ReadFile(Path("read.txt")), c.read);
    fs::remove_all(Path("mutt"));
    // mutt lists a Maildir in the order of its directory's entries.
    EXPECT_EQ(Sorted(Each(Mutt("maildir", true), FromAndSubjectLines)), Sorted(c.shown)) << "mutt";
  }
}

TEST_F(MailToolsTest, PostsAppendedAfterAMessageWithoutAnEmptyLineAreTheirOwn) {
  const std::string earlier = "From a@example.jp Tue Dec  1 08:05:09 2026\nSubject: earlier\n\n";
  const struct {
    const char* name;
    std::string mbox;
  } cases[] = {
      {"the last line ended, no empty line (mutt, dovecot-lda)", earlier + "body\n"},
      {"the last line cut by a crash", earlier + "bo"},
  };
  const std::vector<std::string> posts = NumberedPosts(2);
  WriteFile(Path("digest.eml"), MailingListDigest(posts));
  std::vector<std::string> split;
  for (const std::string& post : posts) split.push_back(InMbox(post));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* made : {"formail", "home", "python"}) fs::remove_all(Path(made));
    WriteFile(Path("out.mbox"), c.mbox);
    ASSERT_EQ(Host("split --mbox out.mbox digest.eml").status, 0);
    for (const auto& [tool, read] :
         {std::pair{"formail -s", Each(Formail("out.mbox"), EntryMessage)},
          std::pair{"inc -file", Each(Inc("out.mbox"), Unquoted)},
          std::pair{"mailbox.mbox", Each(PythonMailbox("mbox", "out.mbox"), Unquoted)}}) {
      ASSERT_EQ(read.size(), 3u) << tool << ": the earlier message and the two posts";
      EXPECT_EQ(std::vector<std::string>(read.begin() + 1, read.end()), split) << tool;
    }
  }
}

}  // namespace
