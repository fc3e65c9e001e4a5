// Digests that state how many posts they hold, in the forms list managers write, for the
// tests of what a split shows when the count it made is or is not the stated one.
#pragma once

#include <string>

#include "tests/text_fixtures.h"

// Mailman's numbered topics: "Today's Topics:", then "   1. post 1 (user1)" and so on.
inline std::string MailmanTopics(int topics) {
  std::string list = "Today's Topics:\n\n";
  for (int n = 1; n <= topics; ++n) {
    list += (n < 10 ? "   " : "  ") + std::to_string(n) + ". post " + std::to_string(n) + " (user" +
            std::to_string(n) + ")\n";
  }
  return list + "\n";
}

// One post as Mailman writes it into its plain digest.
inline std::string MailmanDigestPost(int n, const std::string& body) {
  return "Message: " + std::to_string(n) + "\nDate: Mon, 1 Jan 2024 10:00:00 +0000\nFrom: user" +
         std::to_string(n) + "@example.org\nSubject: post " + std::to_string(n) + "\n\n" + body;
}

// A plain digest as Mailman writes it, with CR LF line ends: `frontMatter` (the table of
// contents), 70 hyphens, `posts` posts whose bodies are `body`, and the trailer.
inline std::string MailmanPlainDigest(const std::string& frontMatter, int posts,
                                      const std::string& subject = "Test Digest, Vol 1, Issue 1",
                                      const std::string& body = "hi\n") {
  std::string text = "From: test-request@example.com\nSubject: " + subject +
                     "\nTo: test@example.com\n\n" + frontMatter + std::string(70, '-') + "\n\n";
  for (int n = 1; n <= posts; ++n) {
    text += MailmanDigestPost(n, body) + "\n" + std::string(30, '-') + "\n\n";
  }
  return Crlf(text + "End of Test Digest, Vol 1, Issue 1\n**********************************\n");
}

// A MIME digest as Mailman writes it, with CR LF line ends: its table of contents a text
// part described as `description`, then a multipart/digest of `posts` messages.
inline std::string MailmanMimeDigest(const std::string& description, int posts) {
  std::string text =
      "From: test-request@example.com\nSubject: Test Digest, Vol 1, Issue 1\n"
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"outer\"\n\n"
      "--outer\nContent-Type: text/plain; charset=\"us-ascii\"\nContent-Description: " +
      description + "\n\n" + MailmanTopics(posts) + "--outer\nContent-Type: multipart/digest; " +
      "boundary=\"inner\"\n\n";
  for (int n = 1; n <= posts; ++n) {
    text += "--inner\nContent-Type: message/rfc822\n\nFrom: user" + std::to_string(n) +
            "@example.org\nSubject: post " + std::to_string(n) + "\n\nhi\n";
  }
  return Crlf(text + "--inner--\n--outer--\n");
}
