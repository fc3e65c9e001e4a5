#include "plugin/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/digest_fixtures.h"

namespace {

using Entries = std::vector<std::string>;

const Entries kDefaultDomains = {"@" + kListServiceDomainA, "@" + kListServiceDomainB};
const Entries kDefaultAddresses = {kMailingListAddress};

TEST(DefaultDetectionSettings, AreTheBuildSettings) {
  const DetectionSettings defaults = DefaultDetectionSettings();
  EXPECT_EQ(defaults.listServiceDomains, kDefaultDomains);
  EXPECT_EQ(defaults.mailingListAddresses, kDefaultAddresses);
}

TEST(ParseSettings, TakesTheKeysTheFileGives) {
  const struct {
    const char* name;
    std::string text;
    Entries domains;
    Entries addresses;
    bool domainsFromFile;
    bool addressesFromFile;
  } cases[] = {
      {"empty file", "", kDefaultDomains, kDefaultAddresses, false, false},
      {"section only", "[detect]\r\n", kDefaultDomains, kDefaultAddresses, false, false},
      {"both keys",
       "[detect]\r\nlist-service = @a.example @b.example\r\nmailing-list = ml@c.example\r\n",
       {"@a.example", "@b.example"},
       {"ml@c.example"},
       true,
       true},
      {"one key: the other keeps its default",
       "[detect]\r\nmailing-list = x@y.example\r\n",
       kDefaultDomains,
       {"x@y.example"},
       false,
       true},
      {"LF line ends and no line end at the end",
       "[detect]\nlist-service=@a.example\nmailing-list=m@n",
       {"@a.example"},
       {"m@n"},
       true,
       true},
      {"comments, blank lines and indentation",
       "; detection\r\n\r\n  [detect]  \r\n\t; the list services\r\n  list-service\t=\t@a.example  "
       "\r\n\r\n",
       {"@a.example"},
       kDefaultAddresses,
       true,
       false},
      {"names in any case",
       "[DETECT]\r\nList-Service = @a.example\r\n",
       {"@a.example"},
       kDefaultAddresses,
       true,
       false},
      {"entries separated by several spaces and tabs",
       "[detect]\r\nmailing-list =  one@x \t two@y\t\r\n",
       kDefaultDomains,
       {"one@x", "two@y"},
       false,
       true},
      {"Shift-JIS bytes kept as they are",
       "[detect]\r\nmailing-list = \x83\x65\x83\x58\x83\x67@example.jp\r\n",
       kDefaultDomains,
       {"\x83\x65\x83\x58\x83\x67@example.jp"},
       false,
       true},
      {"the section may come again",
       "[detect]\r\n[detect]\r\nlist-service = @a.example\r\n",
       {"@a.example"},
       kDefaultAddresses,
       true,
       false},
      {"an equals sign inside a value is the value's",
       "[detect]\r\nmailing-list = a=b@example.jp\r\n",
       kDefaultDomains,
       {"a=b@example.jp"},
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsInForce in;
    const std::optional<SettingsFault> fault = ParseSettings(c.text, in);
    ASSERT_FALSE(fault) << fault->line << ": " << fault->what;
    EXPECT_EQ(in.settings.listServiceDomains, c.domains);
    EXPECT_EQ(in.settings.mailingListAddresses, c.addresses);
    EXPECT_EQ(in.fromFile[0], c.domainsFromFile);
    EXPECT_EQ(in.fromFile[1], c.addressesFromFile);
  }
}

TEST(ParseSettings, NamesTheFirstFaultAndItsLine) {
  const struct {
    const char* name;
    std::string text;
    int line;
    std::string what;
  } cases[] = {
      {"unknown section", "[detect]\r\nlist-service = @a\r\n[split]\r\n", 3,
       "unknown section [split]"},
      {"unknown key", "; c\r\n[detect]\r\nlist-services = @a\r\n", 3,
       "unknown key \"list-services\""},
      {"line without an equals sign", "[detect]\r\n\r\nmailing-list x@y\r\n", 3,
       "line without \"=\""},
      {"empty value", "[detect]\r\nmailing-list =\r\n", 2, "empty value for mailing-list"},
      {"value of blanks only", "[detect]\nlist-service = \t \n", 2, "empty value for list-service"},
      {"key outside the section", "mailing-list = x@y\r\n[detect]\r\n", 1,
       "key outside the [detect] section"},
      {"no key before the equals sign", "[detect]\r\n = x@y\r\n", 2, "no key before \"=\""},
      {"section line not closed", "[detect\r\n", 1, "section line without \"]\""},
      {"key given twice", "[detect]\r\nmailing-list = a@b\r\nMailing-List = c@d\r\n", 3,
       "mailing-list is given twice"},
      {"list-service entry without its @", "[detect]\r\nlist-service = @a.example b.example\r\n", 2,
       "list-service entry \"b.example\" is not @domain"},
      {"list-service entry of only an @", "[detect]\r\nlist-service = @\r\n", 2,
       "list-service entry \"@\" is not @domain"},
      {"first fault of several", "[detect]\r\nx = 1\r\n[y]\r\n", 2, "unknown key \"x\""},
      {"lines counted across LF and CR LF ends", "\n\r\n\n[detect]\r\nwho = me\n", 5,
       "unknown key \"who\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsInForce in;
    const std::optional<SettingsFault> fault = ParseSettings(c.text, in);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->line, c.line);
    EXPECT_EQ(fault->what, c.what);
  }
}

// Runs each test in a directory of its own, without the settings file variable.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("tessarune-settings-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    ::unsetenv(kSettingsFileVariable);
  }
  void TearDown() override {
    ::unsetenv(kSettingsFileVariable);
    std::filesystem::remove_all(directory_);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (directory_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path directory_;
};

TEST_F(SettingsFileTest, ReadsTheFileOrKeepsTheDefaults) {
  const std::string keyLine = "[detect]\r\nmailing-list = a@b.example\r\n";
  const std::string comment =
      "; " + std::string(kSettingsFileLimit, 'x').substr(keyLine.size() + 4) + "\r\n";
  ASSERT_EQ((keyLine + comment).size(), kSettingsFileLimit);
  const std::string valid = Write("valid.ini", keyLine);
  const std::string largest = Write("largest.ini", keyLine + comment);
  const std::string tooLarge = Write("too-large.ini", keyLine + comment + "\n");
  const std::string malformed = Write("malformed.ini", "[detect]\r\nwhat = ever\r\n");
  const std::string missing = (directory_ / "missing.ini").string();
  const struct {
    const char* name;
    SettingsLocation location;
    bool found;
    Entries addresses;
    std::string fault;  // DescribeFault, empty for none
  } cases[] = {
      {"valid file", {valid, false}, true, {"a@b.example"}, ""},
      {"file of the largest size", {largest, false}, true, {"a@b.example"}, ""},
      {"file one byte too large",
       {tooLarge, false},
       true,
       kDefaultAddresses,
       tooLarge + ": larger than 65536 bytes"},
      {"malformed file", {malformed, false}, true, {}, malformed + ":2: unknown key \"what\""},
      {"no file beside the module: the defaults", {missing, false}, false, kDefaultAddresses, ""},
      {"no file where the variable points",
       {missing, true},
       false,
       kDefaultAddresses,
       missing + ": cannot be read: No such file or directory"},
      {"a directory",
       {directory_.string(), false},
       true,
       kDefaultAddresses,
       directory_.string() + ": cannot be read: Is a directory"},
      {"module folder unknown",
       {"", false},
       false,
       kDefaultAddresses,
       "tessarune.ini: the folder of the plug-in module cannot be found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsInForce in = ReadSettings(c.location);
    EXPECT_EQ(in.path, c.location.path);
    EXPECT_EQ(in.fileFound, c.found);
    EXPECT_EQ(DescribeFault(in), c.fault);
    if (c.fault.empty()) {
      EXPECT_EQ(in.settings.mailingListAddresses, c.addresses);
      EXPECT_EQ(in.settings.listServiceDomains, kDefaultDomains);
    }
  }
}

TEST_F(SettingsFileTest, LivesBesideTheModuleUnlessTheVariableNamesOne) {
  const struct {
    const char* name;
    std::string modulePath;
    std::string path;
  } cases[] = {
      {"POSIX path", "/opt/mail/plugins/tessarune.so", "/opt/mail/plugins/tessarune.ini"},
      {"Windows path", "C:\\Mail\\plugins\\tessarune.dll", "C:\\Mail\\plugins\\tessarune.ini"},
      {"mixed separators", "C:\\Mail/plugins\\tessarune.dll", "C:\\Mail/plugins\\tessarune.ini"},
      {"no folder", "tessarune.so", "tessarune.ini"},
      {"module not known", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsLocation location = LocateSettingsFile(c.modulePath);
    EXPECT_EQ(location.path, c.path);
    EXPECT_FALSE(location.named);
  }
  ::setenv(kSettingsFileVariable, "/elsewhere/my.ini", 1);
  const SettingsLocation named = LocateSettingsFile("/opt/mail/plugins/tessarune.so");
  EXPECT_EQ(named.path, "/elsewhere/my.ini");
  EXPECT_TRUE(named.named);
  ::setenv(kSettingsFileVariable, "", 1);
  EXPECT_EQ(LocateSettingsFile("/opt/p/tessarune.so").path, "/opt/p/tessarune.ini")
      << "an empty variable names nothing";
}


// The sample that the release archive carries holds the build's own settings, in a form
// the plug-in reads without a fault.
TEST(SampleSettingsFile, ReadsAsTheBuildDefaults) {
  const SettingsInForce in = ReadSettings({TESSARUNE_SAMPLE_SETTINGS, true});
  EXPECT_TRUE(in.fileFound);
  EXPECT_EQ(DescribeFault(in), "");
  EXPECT_EQ(in.settings.listServiceDomains, kDefaultDomains);
  EXPECT_EQ(in.settings.mailingListAddresses, kDefaultAddresses);
  EXPECT_EQ(in.fromFile, (std::array<bool, kSettingsKeys.size()>{true, true}));
}

}  // namespace
