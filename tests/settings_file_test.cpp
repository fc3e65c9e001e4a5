/*
 * Checks how the settings file is found, read and parsed, and which settings hold when it is
 * absent or faulty. The parser tests hand bytes straight to ParseSettings, the file tests go
 * through ReadSettings with real paths, and LocateSettingsFile is tested on path strings alone.
 * Expected faults are written in UTF-8 and turned into Shift-JIS by a helper, because the
 * comparison is byte for byte. The default domains and addresses declared first are the yardstick
 * for every key that a file leaves out.
 */
#include "plugin/settings_file.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/digest_fixtures.h"
#include "tests/unwritten_fifo.h"

namespace {

using Entries = std::vector<std::string>;

// The "@" is part of the stored entry, just as list-service entries from a file keep theirs.
const Entries kDefaultDomains = {"@" + kListServiceDomainA, "@" + kListServiceDomainB};
const Entries kDefaultAddresses = {kMailingListAddress};

// `utf8` in Shift-JIS (code page 932), as the plug-in writes its faults.
std::string ShiftJis(std::string_view utf8) {
  // The target encoding comes first and the source second.
  const iconv_t converter = iconv_open("CP932", "UTF-8");
  // A failed iconv_open returns -1 cast to the handle type, not null, so a null test would miss
  // it.
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  // iconv takes pointers to non-const char, so it works on a copy and not on the view's bytes.
  std::string in(utf8);
  // A character takes at least one byte in UTF-8 and at most two in CP932, so twice the input is
  // always room enough. The extra byte keeps the buffer from being empty when the input is.
  std::string out(in.size() * 2 + 1, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t fromLeft = in.size();
  std::size_t toLeft = out.size();
  // iconv moves both pointers forward and counts both remainders down, which is why they are
  // separate variables. What is left in toLeft gives the output's length below.
  const std::size_t converted = iconv(converter, &from, &fromLeft, &to, &toLeft);
  // Closed before the result is looked at, so the throw below does not leak the converter.
  iconv_close(converter);
  if (converted == static_cast<std::size_t>(-1)) throw std::runtime_error("not convertible");
  // Cuts off the part that was not written. For "で", three bytes in UTF-8, the buffer has 7 bytes,
  // 2 are written, toLeft is 5 and the result is 2 bytes long.
  out.resize(out.size() - toLeft);
  return out;
}

// A full-width space (U+3000) and a character whose second byte is the byte of "@"
// (ァ, 0x83 0x40), in Shift-JIS.
const std::string kWideSpace = "\x81\x40";
const std::string kSmallA = "\x83\x40";
// メ (0x83 0x81): with the "@" after it, its bytes and that "@" read 0x81 0x40, a
// full-width space to a search that is blind to characters.
const std::string kMe = "\x83\x81";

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
    // Tells a value the file gave from a default left in force. A file with only mailing-list
    // expects false here and true in the next flag, with the domains at their defaults.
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
      {"a ; after the value starts a comment",
       "[detect]\r\nmailing-list = " + kMailingListAddress + " my-list@example.jp ; " +
           ShiftJis("自分のリスト") + "\r\n",
       kDefaultDomains,
       {kMailingListAddress, "my-list@example.jp"},
       false,
       true},
      {"a # after the value starts a comment",
       "[detect]\r\nlist-service = @a.example # the service\r\n",
       {"@a.example"},
       kDefaultAddresses,
       true,
       false},
      {"a comment right after an entry",
       "[detect]\r\nlist-service = @a.example;mine\r\n",
       {"@a.example"},
       kDefaultAddresses,
       true,
       false},
      {"a # inside an address is the address's",
       "[detect]\r\nmailing-list = list#1@example.jp #2@example.jp\r\n",
       kDefaultDomains,
       {"list#1@example.jp"},
       false,
       true},
      {"a # after a full-width space starts a comment",
       "[detect]\r\nlist-service = @a.example" + kWideSpace + "#b\r\n",
       {"@a.example"},
       kDefaultAddresses,
       true,
       false},
      {"comment lines begun by #, a comment after the section",
       "# detection\r\n[detect] ; the only section\r\n#list-service = @old.example\r\n",
       kDefaultDomains, kDefaultAddresses, false, false},
      {"a full-width space between entries",
       "[detect]\r\nmailing-list = " + kMailingListAddress + kWideSpace + "b@c.example\r\n",
       kDefaultDomains,
       {kMailingListAddress, "b@c.example"},
       false,
       true},
      {"full-width spaces around the names and the value",
       kWideSpace + "[detect]" + kWideSpace + "\r\n" + kWideSpace + "list-service" + kWideSpace +
           "=" + kWideSpace + "@a.example" + kWideSpace + kWideSpace + "\r\n",
       {"@a.example"},
       kDefaultAddresses,
       true,
       false},
      {"the bytes of a full-width space across two characters are not one",
       "[detect]\r\nmailing-list = " + kMe + "@example.jp\r\n",
       kDefaultDomains,
       {kMe + "@example.jp"},
       false,
       true},
      {"a value in double quotes",
       "[detect]\r\nmailing-list = \"a@b.example c@d.example\"\r\n",
       kDefaultDomains,
       {"a@b.example", "c@d.example"},
       false,
       true},
      {"entries each in quotes",
       "[detect]\r\nlist-service = \"@a.example\" '@b.example'\r\n",
       {"@a.example", "@b.example"},
       kDefaultAddresses,
       true,
       false},
      {"a UTF-8 byte order mark is skipped",
       "\xEF\xBB\xBF[detect]\r\nmailing-list = a@b.example\r\n",
       kDefaultDomains,
       {"a@b.example"},
       false,
       true},
      {"addresses and domains of every usual form",
       "[detect]\r\nlist-service = @my-list.example.co.jp @x1.example\r\n"
       "mailing-list = first.last+ml@mail-1.example.jp ML_2@Example.ORG\r\n",
       {"@my-list.example.co.jp", "@x1.example"},
       {"first.last+ml@mail-1.example.jp", "ML_2@Example.ORG"},
       true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so entries and flags set by one text cannot make the next one
    // pass.
    SettingsInForce in;
    const std::optional<SettingsFault> fault = ParseSettings(c.text, in);
    // The message dereferences the fault only when the assertion fails, which is just when there
    // is one. A failure ends the whole test, so later cases do not run.
    ASSERT_FALSE(fault) << fault->line << ": " << fault->what;
    EXPECT_EQ(in.settings.listServiceDomains, c.domains);
    EXPECT_EQ(in.settings.mailingListAddresses, c.addresses);
    // Slot 0 belongs to list-service and slot 1 to mailing-list; a change in the order of the keys
    // has to be followed here.
    EXPECT_EQ(in.fromFile[0], c.domainsFromFile);
    EXPECT_EQ(in.fromFile[1], c.addressesFromFile);
  }
}

// Kept in UTF-8, and so joined to a message inside the ShiftJis call; appended after it, the bytes
// would be of two encodings.
const std::string kSaveAsAnsi = "で保存し直してください";

// The entry is put between the converted pieces as it is, since it already holds the file's own
// bytes. Passed through ShiftJis, an entry with kSmallA would throw, because 0x83 cannot begin a
// UTF-8 character.
std::string NotAnAddress(const std::string& entry) {
  return ShiftJis("mailing-list の \"") + entry +
         ShiftJis("\" はメールアドレス (local@domain) ではありません");
}

// The entry is quoted whole, with its "@" if it had one: "@a_b.example" is reported in full and
// "b.example" without an "@" added.
std::string NotADomain(const std::string& entry) {
  return ShiftJis("list-service の \"") + entry +
         ShiftJis("\" はドメイン (@domain) ではありません");
}

TEST(ParseSettings, NamesTheFirstFaultAndItsLineInJapanese) {
  const std::string utf16 = ShiftJis("UTF-16 で保存されています。ANSI (Shift-JIS) " + kSaveAsAnsi);
  const struct {
    const char* name;
    // Texts that hold NUL bytes are built with an explicit length, since a std::string made from a
    // bare literal ends at the first NUL. The length has to follow each edit: 10 bytes of section
    // line, 28 of key line and 3 NULs make 41.
    std::string text;
    // Counted from 1, with blank and comment lines included. 0 stands for a fault of the file as a
    // whole, such as UTF-16 or line ends of CR alone, where no single line is to blame.
    int line;
    std::string what;
  } cases[] = {
      {"unknown section", "[detect]\r\nlist-service = @a\r\n[split]\r\n", 3,
       ShiftJis("不明なセクション [split] です")},
      {"unknown key", "; c\r\n[detect]\r\nlist-services = @a\r\n", 3,
       ShiftJis("不明なキー \"list-services\" です")},
      {"line without an equals sign", "[detect]\r\n\r\nmailing-list x@y\r\n", 3,
       ShiftJis("\"=\" のない行です")},
      {"empty value", "[detect]\r\nmailing-list =\r\n", 2, ShiftJis("mailing-list の値が空です")},
      {"value of blanks only", "[detect]\nlist-service = \t \n", 2,
       ShiftJis("list-service の値が空です")},
      {"value of only a comment", "[detect]\nlist-service = ; none yet\n", 2,
       ShiftJis("list-service の値が空です")},
      {"value of full-width spaces only", "[detect]\nlist-service =" + kWideSpace + "\n", 2,
       ShiftJis("list-service の値が空です")},
      {"key outside the section", "mailing-list = x@y\r\n[detect]\r\n", 1,
       ShiftJis("[detect] セクションの外にキーがあります")},
      {"no key before the equals sign", "[detect]\r\n = x@y\r\n", 2,
       ShiftJis("\"=\" の前にキーがありません")},
      {"section line not closed", "[detect\r\n", 1,
       ShiftJis("セクションの行に \"]\" がありません")},
      {"section line whose last byte is a character's second", "[detect\x83\x5d\r\n", 1,
       ShiftJis("セクションの行に \"]\" がありません")},
      {"text after the section's ]", "[detect] x\r\n", 1,
       ShiftJis("セクションの行の \"]\" の後ろに文字があります")},
      {"a ] inside the section's name", "[det]ect]\r\n", 1,
       ShiftJis("セクションの行の \"]\" の後ろに文字があります")},
      {"key given twice", "[detect]\r\nmailing-list = a@b\r\nMailing-List = c@d\r\n", 3,
       ShiftJis("mailing-list が2回指定されています")},
      {"list-service entry without its @", "[detect]\r\nlist-service = @a.example b.example\r\n", 2,
       NotADomain("b.example")},
      {"list-service entry of only an @", "[detect]\r\nlist-service = @\r\n", 2, NotADomain("@")},
      {"list-service entry with a bad character", "[detect]\r\nlist-service = @a_b.example\r\n", 2,
       NotADomain("@a_b.example")},
      {"list-service entry with an empty label", "[detect]\r\nlist-service = @a..example\r\n", 2,
       NotADomain("@a..example")},
      {"list-service entry ending in a dot", "[detect]\r\nlist-service = @a.example.\r\n", 2,
       NotADomain("@a.example.")},
      {"list-service entry of an address", "[detect]\r\nlist-service = ml@a.example\r\n", 2,
       NotADomain("ml@a.example")},
      {"list-service label beginning with a hyphen", "[detect]\r\nlist-service = @-a.example\r\n",
       2, NotADomain("@-a.example")},
      {"mailing-list entry without an @", "[detect]\r\nmailing-list = example.jp\r\n", 2,
       NotAnAddress("example.jp")},
      {"mailing-list entry of a domain", "[detect]\r\nmailing-list = @example.jp\r\n", 2,
       NotAnAddress("@example.jp")},
      {"mailing-list entry with a bad domain", "[detect]\r\nmailing-list = ml@exa_mple.jp\r\n", 2,
       NotAnAddress("ml@exa_mple.jp")},
      {"mailing-list entry with two @", "[detect]\r\nmailing-list = a@b@c.example\r\n", 2,
       NotAnAddress("a@b@c.example")},
      {"mailing-list entry with nothing after its @", "[detect]\r\nmailing-list = ml@\r\n", 2,
       NotAnAddress("ml@")},
      {"mailing-list entry whose @ is a character's second byte",
       "[detect]\r\nmailing-list = ml" + kSmallA + "example.jp\r\n", 2,
       NotAnAddress("ml" + kSmallA + "example.jp")},
      {"a quote without its pair", "[detect]\r\nmailing-list = \"a@b.example\r\n", 2,
       NotAnAddress("\"a@b.example")},
      {"first fault of several", "[detect]\r\nx = 1\r\n[y]\r\n", 2,
       ShiftJis("不明なキー \"x\" です")},
      {"lines counted across LF and CR LF ends", "\n\r\n\n[detect]\r\nwho = me\n", 5,
       ShiftJis("不明なキー \"who\" です")},
      {"lines counted after a UTF-8 byte order mark", "\xEF\xBB\xBF[detect]\r\nwho = me\r\n", 2,
       ShiftJis("不明なキー \"who\" です")},
      {"UTF-16 little-endian", std::string("\xFF\xFE[\0d\0]\0", 8), 0, utf16},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0[\0d\0]", 8), 0, utf16},
      {"UTF-16 without a byte order mark", std::string("[\0d\0]\0\r\0\n\0", 10), 0, utf16},
      {"NUL bytes after the last line",
       std::string("[detect]\r\nmailing-list = a@b.example\r\n\0\0\0", 41), 3,
       ShiftJis("NUL 文字 (0x00) があります")},
      {"a NUL inside a line", std::string("[detect]\nmailing-list = a\0@b.example\n", 37), 2,
       ShiftJis("NUL 文字 (0x00) があります")},
      {"CR-only line ends", "[detect]\rmailing-list = a@b.example\r", 0,
       ShiftJis("改行が CR だけです。ANSI (Shift-JIS) " + kSaveAsAnsi)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsInForce in;
    const std::optional<SettingsFault> fault = ParseSettings(c.text, in);
    // Has to be fatal, since the two checks below dereference the fault.
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->line, c.line);
    EXPECT_EQ(fault->what, c.what);
  }
}

// Runs each test in a directory of its own.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep tests that run at the same time, in one
    // process or several, out of each other's files.
    directory_ = std::filesystem::temp_directory_path() /
                 ("tessarune-settings-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that was cut off may have left a directory of this name. It
    // is emptied first, or a stale file could turn up where a test expects none.
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
  }
  // GoogleTest calls this after a fatal assertion too, so a failed test also leaves no directory
  // behind.
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // Returns the full path as a string, the form that ReadSettings and the expected fault texts
  // use.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (directory_ / name).string();
    // Binary mode keeps CR LF and LF as given on every platform, which the exact sizes rely on.
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // anyone reads the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Set by SetUp and removed with all its contents by TearDown, so tests need not delete what they
  // write.
  std::filesystem::path directory_;
};

// Runs ReadSettings over files at and just past the size limit, a malformed one, a missing one and
// paths that are no regular files. WhenMissing matters only for the missing file: the same path is
// no fault under kDefaults and is one under kFault.
TEST_F(SettingsFileTest, ReadsTheFileOrKeepsTheDefaults) {
  const std::string keyLine = "[detect]\r\nmailing-list = a@b.example\r\n";
  // Pads the file to the limit exactly. The 4 stands for "; " and the CR LF, so substr drops as
  // many x's as the other bytes take up. With a limit of 65536 and a key line of 38 bytes, 42 are
  // dropped, 65494 remain, and 38 + 2 + 65494 + 2 is 65536 again.
  const std::string comment =
      "; " + std::string(kSettingsFileLimit, 'x').substr(keyLine.size() + 4) + "\r\n";
  // Guards the sum above: were it off by one, the two size cases would no longer lie on either
  // side of the limit.
  ASSERT_EQ((keyLine + comment).size(), kSettingsFileLimit);
  const std::string valid = Write("valid.ini", keyLine);
  const std::string largest = Write("largest.ini", keyLine + comment);
  // One newline more than the largest file, so size alone makes the difference between the two.
  const std::string tooLarge = Write("too-large.ini", keyLine + comment + "\n");
  const std::string malformed = Write("malformed.ini", "[detect]\r\nwhat = ever\r\n");
  const std::string missing = (directory_ / "missing.ini").string();
  const std::string fifo = (directory_ / "fifo.ini").string();
  // Lives until the end of the test, because the loop needs the FIFO in place and the last check
  // asks it whether it was waited on.
  UnwrittenFifo unwritten(fifo);
  const struct {
    const char* name;
    std::string path;
    WhenMissing whenMissing;
    // True when something is at the path, even if it cannot be used: the directory, the FIFO and
    // the oversized file all count as found.
    bool found;
    // Compared only in cases without a fault, so the value given beside a fault, such as the empty
    // list of the malformed file, is not checked.
    Entries addresses;
    std::string fault;  // DescribeFault, empty for none
  } cases[] = {
      {"valid file", valid, WhenMissing::kDefaults, true, {"a@b.example"}, ""},
      {"file of the largest size", largest, WhenMissing::kDefaults, true, {"a@b.example"}, ""},
      {"file one byte too large", tooLarge, WhenMissing::kDefaults, true, kDefaultAddresses,
       tooLarge + ShiftJis(": 65536 バイトを超えています")},
      {"malformed file",
       malformed,
       WhenMissing::kDefaults,
       true,
       {},
       malformed + ShiftJis(":2: 不明なキー \"what\" です")},
      {"no file beside the module: the defaults", missing, WhenMissing::kDefaults, false,
       kDefaultAddresses, ""},
      {"no file where one must be", missing, WhenMissing::kFault, false, kDefaultAddresses,
       missing + ShiftJis(": 読み込めません: ファイルがありません")},
      {"a directory", directory_.string(), WhenMissing::kDefaults, true, kDefaultAddresses,
       directory_.string() + ShiftJis(": 通常のファイルではありません")},
      {"a FIFO", fifo, WhenMissing::kDefaults, true, kDefaultAddresses,
       fifo + ShiftJis(": 通常のファイルではありません")},
      {"module folder unknown", "", WhenMissing::kDefaults, false, kDefaultAddresses,
       "tessarune.ini" + ShiftJis(": プラグインのフォルダがわかりません")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsInForce in = ReadSettings(c.path, c.whenMissing);
    EXPECT_EQ(in.path, c.path);
    EXPECT_EQ(in.fileFound, c.found);
    // A fault in a line reads "path:2: ..." and a fault of the whole file "path: ...". With an
    // empty path the bare file name takes the path's place, so the message still says which file
    // is meant.
    EXPECT_EQ(DescribeFault(in), c.fault);
    if (c.fault.empty()) {
      EXPECT_EQ(in.settings.mailingListAddresses, c.addresses);
      // No file in this table gives list-service, so the domains have to be the defaults even
      // where the addresses come from the file.
      EXPECT_EQ(in.settings.listServiceDomains, kDefaultDomains);
    }
  }
  // Asked after the loop, once the FIFO case has run. The fault text alone would not show whether
  // the FIFO had been opened and waited on before it was refused.
  EXPECT_FALSE(unwritten.Waited()) << "the FIFO was read as if it were a file";
}

// The folder is everything up to the last separator, whether "/" or "\", so a path that mixes them
// is cut at the right place. An unknown module gives an empty path and not a bare file name, and
// ReadSettings reports that empty path as a fault.
TEST(LocateSettingsFile, FindsItBesideTheModule) {
  const struct {
    const char* name;
    std::wstring modulePath;
    std::wstring path;
  } cases[] = {
      {"POSIX path", L"/opt/mail/plugins/tessarune.so", L"/opt/mail/plugins/tessarune.ini"},
      {"Windows path", L"C:\\Mail\\plugins\\tessarune.dll", L"C:\\Mail\\plugins\\tessarune.ini"},
      {"mixed separators", L"C:\\Mail/plugins\\tessarune.dll", L"C:\\Mail/plugins\\tessarune.ini"},
      {"a folder named in Hangul", L"C:\\\uD50C\uB7EC\uADF8\\tessarune.dll",
       L"C:\\\uD50C\uB7EC\uADF8\\tessarune.ini"},
      {"no folder", L"tessarune.so", L"tessarune.ini"},
      {"module not known", L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LocateSettingsFile(c.modulePath), c.path);
  }
}

TEST(LocateSettingsFile, TakesNothingFromTheEnvironment) {
  ::setenv("TESSARUNE_SETTINGS_FILE", "/elsewhere/my.ini", 1);
  // A non-fatal check, so the variable is removed again below even when it fails; the environment
  // is shared by all tests in the process.
  EXPECT_EQ(LocateSettingsFile(L"/opt/mail/plugins/tessarune.so"),
            L"/opt/mail/plugins/tessarune.ini");
  ::unsetenv("TESSARUNE_SETTINGS_FILE");
}

// The sample that the release archive carries holds the build's own settings, in a form
// the plug-in reads without a fault.
TEST(SampleSettingsFile, ReadsAsTheBuildDefaults) {
  // With kFault a sample that is not there shows up as a fault. Under kDefaults the value checks
  // below would pass without any file, since the defaults are just what they expect.
  const SettingsInForce in = ReadSettings(TESSARUNE_SAMPLE_SETTINGS, WhenMissing::kFault);
  EXPECT_TRUE(in.fileFound);
  EXPECT_EQ(DescribeFault(in), "");
  EXPECT_EQ(in.settings.listServiceDomains, kDefaultDomains);
  EXPECT_EQ(in.settings.mailingListAddresses, kDefaultAddresses);
  // The sample's values equal the defaults, so only these flags prove that the file gives both
  // keys. The array takes its size from kSettingsKeys; a further key would be expected as false
  // until a true is added for it.
  EXPECT_EQ(in.fromFile, (std::array<bool, kSettingsKeys.size()>{true, true}));
}

}  // namespace
