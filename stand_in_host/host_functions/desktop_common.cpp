#include <cstdio>

#include "stand_in_host/host_functions/desktop.h"
#include "stand_in_host/host_functions/store_session.h"
#include "stand_in_host/platform/shift_jis.h"
#include "stand_in_host/platform/terminal_output.h"

namespace {

std::vector<ShownBox> boxes;

const char* KindName(BoxKind kind) {
  switch (kind) {
    case BoxKind::kPlain:
      return "plain";
    case BoxKind::kInformation:
      return "information";
    case BoxKind::kWarning:
      return "warning";
    case BoxKind::kError:
      return "error";
  }
  return "unknown";
}

BoxKind KindOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONINFORMATION:
      return BoxKind::kInformation;
    case MB_ICONWARNING:
      return BoxKind::kWarning;
    case MB_ICONERROR:
      return BoxKind::kError;
    default:
      return BoxKind::kPlain;
  }
}

}  // namespace

ShownBox AskedBox(HWND owner, LPCSTR text, LPCSTR title, UINT style) {
  return {title ? title : "", text ? text : "", KindOf(style), owner == MainWindow(),
          owner == nullptr};
}

const std::vector<ShownBox>& BoxesShown() { return boxes; }

void ReportBox(const ShownBox& box) {
  if (box.kind == BoxKind::kInformation) CommitBeforeInformationBox();
  boxes.push_back(box);
  // An unowned box with the plain icon prints as "Title (plain, no owner): text"; the main
  // window's own boxes get no remark.
  const char* owner = box.ownedByMainWindow ? "" : box.unowned ? ", no owner" : ", foreign owner";
  EraseProgress();
  std::fprintf(stderr, "%s (%s%s): %s\n", box.title.c_str(), KindName(box.kind), owner,
               ShiftJisToUtf8(box.text).c_str());
}
