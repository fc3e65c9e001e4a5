#include "digest/split_driver.h"

#include <cstdio>
#include <cstring>

#include "digest/digest_settings.h"
#include "digest/list_service_digest.h"
#include "digest/mailing_list_digest.h"
#include "digest/message_texts.h"
#include "digest/message_writer.h"
#include "plugin/host_api.h"

char SubjectPrefix[kSubjectPrefixSize] = "";
HWND OwnerWindow = nullptr;

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kToLine = "\r\nTo: ";
constexpr std::string_view kTaggedSubjectLine = "\r\nSubject: [";

bool Contains(std::string_view text, std::string_view wanted) {
  return text.find(wanted) != std::string_view::npos;
}

void ShowSplitCount(int count) {
  // Room for the text and any int.
  char text[sizeof kSplitCountFormat + 16];
  std::snprintf(text, sizeof text, kSplitCountFormat, count);
  MessageBoxA(OwnerWindow, text, kResultTitle, MB_ICONINFORMATION);
}

int SplitBody(DigestKind kind, std::string_view body, MessageWriter& work, const char* folderPath) {
  switch (kind) {
    case DigestKind::kListService:
      return SplitListServiceDigest(body, work, folderPath);
    case DigestKind::kMailingList:
      return SplitMailingListDigest(body, work, folderPath);
    case DigestKind::kNotADigest:
      break;
  }
  return -1;
}

}  // namespace

void SplitDigestMessage(const char* folderPath, char* text, std::size_t size) {
  // The caller counted the text: its NUL is at size - 1.
  if (size == 0 || text[size - 1] != '\0') return;
  const std::string_view whole(text, size - 1);
  const std::size_t headerEnd = whole.find(kHeaderEnd);
  if (headerEnd == std::string_view::npos) return;
  // Cut after the CR LF of the header's last line.
  text[headerEnd + 2] = '\0';
  const std::string_view header = whole.substr(0, headerEnd + 2);
  const std::string_view body = whole.substr(headerEnd + kHeaderEnd.size());

  const DigestKind kind = DetectDigestKind(header);
  MessageWriter work(size);
  if (!work.Allocated()) {
    MessageBoxA(OwnerWindow, kMallocFailedText, kResultTitle, MB_ICONERROR);
    return;
  }
  int count;
  try {
    count = SplitBody(kind, body, work, folderPath);
  } catch (const WorkBufferExhausted&) {
    // The message being assembled is lost, not stored cut short; say so instead of a count.
    MessageBoxA(OwnerWindow, kMallocFailedText, kResultTitle, MB_ICONERROR);
    return;
  }
  if (count < 0) {
    MessageBoxA(OwnerWindow, kNotADigestText, kResultTitle, MB_ICONWARNING);
  } else {
    ShowSplitCount(count);
  }
}

DigestKind DetectDigestKind(std::string_view header) {
  const std::size_t toLine = header.find(kToLine);
  if (toLine == std::string_view::npos) return DigestKind::kNotADigest;
  // Everything below searches from the To: line to the end of the header.
  const std::string_view fromTo = header.substr(toLine);

  DigestKind kind = DigestKind::kNotADigest;
  if (Contains(fromTo, kMailingListAddress)) {
    kind = DigestKind::kMailingList;
    SubjectPrefix[0] = '\0';
  }
  if (Contains(fromTo, kListServiceLineEndA) || Contains(fromTo, kListServiceLineEndB)) {
    ExtractSubjectTag(header);
    return DigestKind::kListService;
  }
  return kind;
}

void ExtractSubjectTag(std::string_view header) {
  SubjectPrefix[0] = '\0';
  const std::size_t subjectLine = header.find(kTaggedSubjectLine);
  if (subjectLine == std::string_view::npos) return;
  // The tag starts at its "[" and must close with "]" on the Subject line itself.
  const std::string_view fromTag = header.substr(subjectLine + kTaggedSubjectLine.size() - 1);
  const std::size_t close = fromTag.find_first_of("]\r\n");
  if (close == std::string_view::npos || fromTag[close] != ']') return;
  const std::size_t tagLength = close + 1;
  // The tag, its space and the NUL must fit.
  if (tagLength + 2 > kSubjectPrefixSize) return;
  std::memcpy(SubjectPrefix, fromTag.data(), tagLength);
  SubjectPrefix[tagLength] = ' ';
  SubjectPrefix[tagLength + 1] = '\0';
}

int AppendSplitMessage(std::string_view message, const char* folderPath) {
  const int stored =
      HostApi.EDA_AppendMessage(0, message.data(), static_cast<int>(message.size()), folderPath, 0);
  if (stored == 0) MessageBoxA(nullptr, kStoreRefusedText, kResultTitle, MB_OK);
  return stored;
}
