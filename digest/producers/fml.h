// fml's habits in its digests ("matome okuri"). Its RFC 1153 digest begins with fml's
// masthead, the text's first line "NAME DIGEST<TAB>date<TAB>Volume N: Issue M" (NAME as the
// list calls itself, "(L ML)"), and puts a note of its own before the articles: a section
// from the list's admin address with no Message-ID and the Subject "NAME Digest VN #M".
// Its Subject names the articles a digest holds, and which of the mails it was sent in this
// one is: "Digest Articles 1-6 (1/3) (elena ML)".
#pragma once

#include <optional>
#include <string_view>

// Whether the section with `sectionHeader` (its field lines) is fml's note before the
// articles of the digest text `text`: the text begins with fml's masthead, and the section
// has no Message-ID and the Subject fml makes from that masthead. An article always has a
// Message-ID, so no article of this or any other digest is taken for it.
bool IsFmlNote(std::string_view text, std::string_view sectionHeader);

// Whether the digest text begins with fml's masthead. fml marks its digests in their
// header too (its Subject, X-ML-Name, its admin address): a text that begins so under a
// header without them is none of fml's.
bool BeginsWithFmlMasthead(std::string_view text);

// The articles fml's Subject names.
struct FmlArticlesSubject {
  int articles;  // how many the whole digest holds
  int part;      // this mail's number among the digest's mails, from 1
  int parts;
};

// The articles the digest's Subject in `header` names: "Digest Articles A-B (K/N)", then
// the end of the Subject or a space; none for any other Subject.
std::optional<FmlArticlesSubject> FmlArticlesSubjectOf(std::string_view header);
