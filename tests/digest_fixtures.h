// Small builders for digest texts, so that each test shows only the bytes that matter.
#pragma once

#include <string>

// List-service layout.
inline std::string Underscores(int count = 72) { return std::string(count, '_'); }
inline std::string ListSeparator() { return Underscores() + "\r\n" + Underscores() + "\r\n"; }

// The separator, a blank line and the number line of message n.
inline std::string ListMessageStart(int n) {
  return ListSeparator() + "\r\nMessage: " + std::to_string(n) + "\r\n";
}

// A header whose To: line ends in the first list service's domain, tagged [abc].
inline std::string ListDigestHeader(const std::string& subjectTag = "[abc]") {
  return "From: abc-owner@egroups.co.jp\r\n"
         "To: abc@egroups.co.jp\r\n"
         "Subject: " +
         subjectTag +
         " Digest Number 12\r\n"
         "\r\n";
}

// One post as the list service writes it: indented header lines.
inline std::string ListPost(int n, const std::string& subject, const std::string& body) {
  return ListMessageStart(n) + "   Date: Mon, 1 Jan 2001 10:0" + std::to_string(n % 10) +
         ":00 +0900\r\n   From: user" + std::to_string(n) + "@example.jp\r\nSubject: " + subject +
         "\r\n\r\n" + body;
}

// The same post as it is stored, with the prefix [abc].
inline std::string ListPostSplit(int n, const std::string& subject, const std::string& body) {
  return "Date: Mon, 1 Jan 2001 10:0" + std::to_string(n % 10) + ":00 +0900\r\nFrom: user" +
         std::to_string(n) + "@example.jp\r\nSubject: [abc] " + subject + "\r\n\r\n" + body;
}

// Mailing-list layout.
inline std::string Hyphens() { return std::string(30, '-'); }
inline std::string MailSeparator() { return "\r\n" + Hyphens() + "\r\n\r\n"; }

inline std::string MailDigestHeader() {
  return "From: palmware-ml-owner@ml.so-net.ne.jp\r\n"
         "To: palmware-ml@ml.so-net.ne.jp\r\n"
         "Subject: Palmware-ML Digest V1 #42\r\n"
         "\r\n";
}

inline std::string MailPost(int n, const std::string& body) {
  return "Date: Tue, 2 Jan 2001 09:0" + std::to_string(n % 10) + ":00 +0900\r\nFrom: user" +
         std::to_string(n) + "@example.jp\r\nSubject: post " + std::to_string(n) + "\r\n\r\n" +
         body;
}
