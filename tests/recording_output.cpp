/*
 * Stands in for the output of the split driver with one process-wide recorder, and builds the
 * outcomes that tests compare with what it recorded. A test installs the recorder, may name stores
 * to refuse, runs SplitCopy and then reads the recorder through the reference it was given. The
 * expected texts come from the shared text constants and formats, so a comparison checks which
 * text was chosen and its numbers, not the wording.
 */
#include "tests/recording_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "digest/message_texts.h"
#include "digest/split_driver.h"
#include "plugin/settings_file.h"

namespace {

RecordingOutput recorder;

}  // namespace

bool RecordingOutput::Store(std::string_view message) {
  // Recorded before the refusal is looked up, so the list's size is this store's 1-based number:
  // with refusedStores {2}, the second call returns false and its message is still listed.
  stores.emplace_back(message);
  // The host is handed a NUL-terminated text: its length must be that of the C string.
  EXPECT_EQ(std::strlen(message.data()), message.size()) << "store " << stores.size();
  return !refusedStores.contains(static_cast<int>(stores.size()));
}

void RecordingOutput::Show(const Outcome& outcome) {
  outcomes.push_back({outcome.title, outcome.text, outcome.icon});
}

RecordingOutput& InstallRecordingOutput() {
  // This empties refusedStores too, so refusals have to be set after installing; references from
  // earlier calls show the same, now empty, recorder.
  recorder = RecordingOutput{};
  SubjectPrefix[0] = '\0';
  return recorder;
}

const DetectionSettings& BuildSettings() {
  static const DetectionSettings settings = DefaultDetectionSettings();
  return settings;
}

void SplitCopy(std::string_view message) {
  std::string copy(message);
  // The size passed counts the NUL that std::string keeps after its text: a message of 10 bytes is
  // passed as 11.
  SplitDigestMessage(copy.data(), copy.size() + 1, BuildSettings(), recorder);
}

RecordedOutcome NoPostsFoundOutcome() {
  return {kResultTitle, kNoPostsFoundText, OutcomeIcon::kWarning};
}

RecordedOutcome SplitOutcome(int count) {
  return count == 0 ? NoPostsFoundOutcome() : CountOutcome(count);
}

RecordedOutcome CountOutcome(int count) {
  char text[128];
  std::snprintf(text, sizeof text, kSplitCountFormat, count);
  return {kResultTitle, text, OutcomeIcon::kInformation};
}

RecordedOutcome NotADigestOutcome() {
  return {kResultTitle, kNotADigestText, OutcomeIcon::kWarning};
}

RecordedOutcome DamagedDigestOutcome() {
  return {kResultTitle, kDamagedDigestText, OutcomeIcon::kWarning};
}

RecordedOutcome CountMismatchOutcome(int count, int stated) {
  char text[160];
  std::snprintf(text, sizeof text, kCountMismatchFormat, count, stated);
  return {kResultTitle, text, OutcomeIcon::kWarning};
}

RecordedOutcome CountMismatchOutcome(int count, int stated, const std::vector<std::string>& lines) {
  RecordedOutcome outcome = CountMismatchOutcome(count, stated);
  for (const std::string& line : lines) outcome.text += "\r\n" + line;
  return outcome;
}

std::string EntryMissingLine(int entry, const std::string& text) {
  char line[256];
  // Only the number goes through the fixed buffer; the entry's text is appended afterwards, so a
  // long one is not cut.
  std::snprintf(line, sizeof line, kEntryMissingFormat, entry);
  return line + (" " + text);
}

std::string PostUnlistedLine(int post) {
  char line[128];
  std::snprintf(line, sizeof line, kPostUnlistedFormat, post);
  return line;
}

RecordedOutcome DigestPartOutcome() {
  return {kResultTitle, kDigestPartText, OutcomeIcon::kWarning};
}

RecordedOutcome DigestTooLargeOutcome() {
  return {kResultTitle, kDigestTooLargeText, OutcomeIcon::kWarning};
}

void PrintTo(const RecordedOutcome& outcome, std::ostream* out) {
  *out << outcome.title << " (icon " << static_cast<int>(outcome.icon) << "): " << outcome.text;
}
