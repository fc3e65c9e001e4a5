// The detection settings end to end: the settings file beside the module, the host's
// --settings FILE, the error box for a malformed file, and `info` reporting the settings
// in force. Natively and under Wine alike.
#include "tests/host_program.h"

namespace {

const std::string kNotADigestBox = "result (warning): ばらし対象ではなさそうです\n";
const std::string kTwoMessagesBox = "result (information): 2 個のメッセージにばらしました\n";
const std::string kSettingsFaultBox =
    "error (error): 設定ファイルに誤りがあるため、ばらしませんでした: ";

const std::string kDomainA = TESSARUNE_LIST_SERVICE_DOMAIN_A;
const std::string kDomainB = TESSARUNE_LIST_SERVICE_DOMAIN_B;
const std::string kMailingList = TESSARUNE_MAILING_LIST_ADDRESS;
const std::string kDefaultLines = "list-service: @" + kDomainA + " @" + kDomainB +
                                  " (build default)\n"
                                  "mailing-list: " +
                                  kMailingList + " (build default)\n";

struct Digest {
  std::string text;
  std::vector<std::string> posts;
};

// A list-service digest of two posts, sent to `address`.
Digest ListDigestTo(const std::string& address) {
  const std::string separator = std::string(72, '_') + "\r\n" + std::string(72, '_') + "\r\n";
  Digest digest{"From: l\r\nTo: " + address + "\r\nSubject: [l] Digest 7\r\n\r\n", {}};
  for (int n = 1; n <= 2; ++n) {
    const std::string number = std::to_string(n);
    digest.text += separator + "Message: " + number + "\r\n   Subject: s" + number +
                   "\r\n\r\nbody " + number + "\r\n";
    digest.posts.push_back("Subject: [l] s" + number + "\r\n\r\nbody " + number + "\r\n");
  }
  digest.text += separator;
  return digest;
}

// A mailing-list digest of two posts, sent to `address`.
Digest MailDigestTo(const std::string& address) {
  const std::string separator = "\r\n" + std::string(30, '-') + "\r\n\r\n";
  Digest digest{"From: m\r\nTo: " + address + "\r\nSubject: Digest 7\r\n\r\nTopics", {}};
  for (int n = 1; n <= 2; ++n) {
    const std::string post = "Date: d" + std::to_string(n) + "\r\n\r\nbody";
    digest.text += separator + post;
    digest.posts.push_back(post);
  }
  digest.text += separator + "End";
  return digest;
}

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
    fs::remove_all(Path("maildir"));
    const HostRun without = Host("split --folder maildir digest.eml");
    EXPECT_EQ(without.status, 1) << without.err;
    EXPECT_EQ(without.err, kNotADigestBox) << "the build's settings do not know the list";
    EXPECT_TRUE(StoredMessages().empty());

    const HostRun with = Host("split --settings settings.ini --folder maildir digest.eml");
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.err, kTwoMessagesBox);
    EXPECT_EQ(StoredMessages(), c.digest.posts);
  }
}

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
    const HostRun run = Host("split --settings settings.ini --folder maildir digest.eml");
    EXPECT_EQ(run.err, c.box) << run.out;
  }
}

TEST_F(HostProgram, MalformedSettingsFileShowsTheErrorBoxAndSplitsNothing) {
  WriteFile(Path("digest.eml"), ListDigestTo("abc@" + kDomainA).text);
  const std::string tooLarge = "[detect]\r\n" + std::string(70000, ';') + "\r\n";
  const struct {
    const char* name;
    std::string settings;  // empty: no file at all
    std::string fault;
  } cases[] = {
      {"unknown section", "[detect]\r\nlist-service = @a.example\r\n[split]\r\n",
       ":3: unknown section [split]"},
      {"unknown key", "; mine\r\n[detect]\r\nmailing-lists = x@y\r\n",
       ":3: unknown key \"mailing-lists\""},
      {"line without an equals sign", "[detect]\nmailing-list x@y\n", ":2: line without \"=\""},
      {"empty value", "[detect]\r\n\r\nlist-service =  \r\n", ":3: empty value for list-service"},
      {"list-service entry without its @", "[detect]\r\nlist-service = lists.example.org\r\n",
       ":2: list-service entry \"lists.example.org\" is not @domain"},
      {"file over 64 KB", tooLarge, ": larger than 65536 bytes"},
      {"no file where --settings points", "", ": cannot be read: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Path("settings.ini"));
    if (!c.settings.empty()) WriteFile(Path("settings.ini"), c.settings);
    fs::remove_all(Path("maildir"));
    fs::remove(Path("calls.log"));
    const HostRun run = Host("split --settings settings.ini --folder maildir digest.eml",
                             {{"TESSARUNE_TEST_LOG", "calls.log"}});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, kSettingsFaultBox + "settings.ini" + c.fault + "\n");
    EXPECT_TRUE(StoredMessages().empty());
    // The command stops before it asks the host for its folder or opens its threads.
    const std::vector<std::string> log = CallLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "EDA_GetStaticWindows()");
    EXPECT_EQ(log.back(), "state: threads closed, message text released");
  }
}

TEST_F(HostProgram, InfoShowsTheSettingsInForceAndWhereTheyCameFrom) {
  const HostRun defaults = Host("info");
  EXPECT_EQ(defaults.status, 0) << defaults.err;
  const std::size_t settings = defaults.out.find("settings file: ");
  ASSERT_NE(settings, std::string::npos) << defaults.out;
  const std::string expectedEnd = "tessarune.ini (not there: build defaults)\n" + kDefaultLines;
  EXPECT_TRUE(defaults.out.ends_with(expectedEnd)) << defaults.out;

  WriteFile(Path("settings.ini"), "[detect]\r\nlist-service = @x.example @y.example\r\n");
  const HostRun given = Host("info --settings settings.ini");
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_TRUE(
      given.out.ends_with("settings file: settings.ini\n"
                          "list-service: @x.example @y.example (settings file)\n"
                          "mailing-list: " +
                          kMailingList + " (build default)\n"))
      << given.out;

  WriteFile(Path("bad.ini"), "[detect]\r\nwhat = ever\r\n");
  const HostRun bad = Host("info --settings bad.ini");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("settings: bad.ini:2: unknown key \"what\""), std::string::npos)
      << bad.err;
}

// The plug-in module copied into plugins/ under `name` (its extension kept), with
// `settings` beside it as tessarune.ini. Returns the copy's path.
std::string ModuleWithSettings(const fs::path& directory, const std::string& name,
                               const std::string& settings) {
  const fs::path module = Environment("TESSARUNE_MODULE");
  fs::create_directories(directory / "plugins");
  const std::string copy = "plugins/" + name + module.extension().string();
  fs::copy_file(module, directory / copy, fs::copy_options::overwrite_existing);
  WriteFile(directory / "plugins" / "tessarune.ini", settings);
  return copy;
}

std::string WithSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

TEST_F(HostProgram, SettingsFileBesideTheModuleIsRead) {
  const Digest digest = ListDigestTo("palm@lists.example.org");
  WriteFile(Path("digest.eml"), digest.text);
  const std::string settings = "[detect]\r\nlist-service = @lists.example.org\r\n";
  // 表 is 0x95 0x5C in Shift-JIS: its second byte is a backslash, which must not be taken
  // for the end of the module's folder.
  for (const std::string name : {"tessarune", "表"}) {
    SCOPED_TRACE(name);
    const std::string module = ModuleWithSettings(directory_, name, settings);
    fs::remove_all(Path("maildir"));
    const HostRun run = Host("split --plugin " + Quote(module) + " --folder maildir digest.eml");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, kTwoMessagesBox);
    EXPECT_EQ(StoredMessages(), digest.posts);

    const HostRun info = Host("info --plugin " + Quote(module));
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(WithSlashes(info.out).find("plugins/tessarune.ini\nlist-service: @lists.example.org "
                                         "(settings file)\n"),
              std::string::npos)
        << info.out;
  }

  const std::string module =
      ModuleWithSettings(directory_, "tessarune", "[detect]\r\nlist-service = @a\r\nx = y\r\n");
  const HostRun malformed = Host("split --plugin " + module + " --folder maildir digest.eml");
  EXPECT_EQ(malformed.status, 1) << malformed.err;
  EXPECT_TRUE(malformed.err.starts_with(kSettingsFaultBox)) << malformed.err;
  EXPECT_TRUE(WithSlashes(malformed.err).ends_with("/plugins/tessarune.ini:3: unknown key \"x\"\n"))
      << malformed.err;
}

}  // namespace
