// What a digest layout is to the split: one row of the layout table (digest_layouts.h).
//
// A row says how the layout is recognised from the digest's header (and, for a layout
// recognised by its structure, from its body), where its first message starts, and how one
// message is written. The split loop (split_driver.cpp) knows
// no layout: it asks the row for the first message, has it written into the working
// buffer, stores it, and goes on until the row says no message follows.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "digest/detection_settings.h"
#include "digest/mail/message_writer.h"

struct DigestLayout;
// The posts a layout recognised by its structure found (layouts/found_posts.h).
struct FoundPosts;

// What detection found, handed to the splitter as a value.
struct Detection {
  const DigestLayout* layout = nullptr;  // null: not a digest this module knows
  std::string_view header;               // the digest's own header, for what a layout takes from it
  std::string_view subjectPrefix;        // put in front of each Subject, where the layout does
  // What a layout recognised by its structure found; shared, so that the views into it stay
  // valid however the Detection is copied.
  std::shared_ptr<const FoundPosts> foundPosts;
};

// Where the split stands.
struct MessageCursor {
  const Detection& detection;
  std::string_view body;  // the whole digest body; its NUL follows body.end()
  const char* read;       // where the next message starts (in the body, or in what the layout
                          // found there); null when none follows
  int number;             // that message's number, from 1
};

struct DigestLayout {
  std::string_view name;

  // Whether the digest with `header` (up to and including its last line's CR LF) and `body`
  // is this layout's. A layout recognised by its body's structure leaves the posts it found
  // in `found`, which is empty when it is called, and the way they are stored.
  bool (*recognise)(std::string_view header, std::string_view body,
                    const DetectionSettings& settings, FoundPosts& found);

  // Whether an address of the settings names the layout (list-service, mailing-list, Yahoo
  // Groups' later digest): a digest it recognises is one on that address alone, whatever
  // else its header says.
  bool namedByAddress = false;

  // Whether the digest's list tag becomes the subject prefix; otherwise it is emptied.
  bool takesSubjectTag;

  // Where the first message starts in the body (or in what the layout found there), or null
  // when the body holds none.
  const char* (*findFirstMessage)(const Detection& detection, std::string_view body);

  // Writes the message at cursor.read into `work` (cleared) and moves cursor.read to where
  // the next message starts, or to null. It must move on: either forward or to null.
  void (*writeMessage)(MessageCursor& cursor, MessageWriter& work);
};

// The header from its "\r\nTo: " line on, where the list-service and mailing-list layouts
// look for their addresses; empty when the header has no To: line after its first line.
constexpr std::string_view HeaderFromToLineOn(std::string_view header) {
  constexpr std::string_view kToLine = "\r\nTo: ";
  const std::size_t toLine = header.find(kToLine);
  return toLine == std::string_view::npos ? std::string_view() : header.substr(toLine);
}

// Copies one message's header lines in the layout's normal form, leaving `read` after the
// empty line that ends them.
using HeaderCopier = void (*)(const char*& read, MessageWriter& write,
                              std::string_view subjectPrefix);

// Searches [text, textEnd) for where the body of message `number` ends, and sets `next` to
// where message number + 1 starts, or to null.
using NextMessageSearch = const char* (*)(const char* text, const char* textEnd, int number,
                                          const char*& next);

// The way a message is written when its header is rebuilt line by line and its body is
// copied as it stands, up to where the next message's separator begins. A layout whose
// messages are made otherwise (kept whole, unstuffed, decoded) writes its own.
template <HeaderCopier copyHeader, NextMessageSearch findNext>
void WriteRebuiltMessage(MessageCursor& cursor, MessageWriter& work) {
  copyHeader(cursor.read, work, cursor.detection.subjectPrefix);
  const char* const bodyStart = cursor.read;
  const char* const bodyEnd =
      findNext(bodyStart, cursor.body.data() + cursor.body.size(), cursor.number, cursor.read);
  work.Put({bodyStart, static_cast<std::size_t>(bodyEnd - bodyStart)});
}
