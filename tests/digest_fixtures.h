// Small builders for digest texts, so that each test shows only the bytes that matter.
//
// The addresses in the headers are those of the build's detection settings, so that the
// tests hold for any build.
#pragma once

#include <string>

#include "tessarune/build_settings.h"

inline const std::string kListServiceDomainA = TESSARUNE_LIST_SERVICE_DOMAIN_A;
inline const std::string kListServiceDomainB = TESSARUNE_LIST_SERVICE_DOMAIN_B;
inline const std::string kMailingListAddress = TESSARUNE_MAILING_LIST_ADDRESS;

// List-service layout.
inline std::string Underscores(int count = 72) { return std::string(count, '_'); }
inline std::string ListSeparator() { return Underscores() + "\r\n" + Underscores() + "\r\n"; }

// The separator, a blank line and the number line of message n.
inline std::string ListMessageStart(int n) {
  return ListSeparator() + "\r\nMessage: " + std::to_string(n) + "\r\n";
}

// A header whose To: line ends in the first list service's domain, tagged [abc].
inline std::string ListDigestHeader(const std::string& subjectTag = "[abc]") {
  return "From: abc-owner@" + kListServiceDomainA + "\r\nTo: abc@" + kListServiceDomainA +
         "\r\nSubject: " + subjectTag + " Digest Number 12\r\n\r\n";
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
  return "From: list-owner@example.jp\r\nTo: " + kMailingListAddress +
         "\r\nSubject: Palmware-ML Digest V1 #42\r\n\r\n";
}

inline std::string MailPost(int n, const std::string& body) {
  return "Date: Tue, 2 Jan 2001 09:0" + std::to_string(n % 10) + ":00 +0900\r\nFrom: user" +
         std::to_string(n) + "@example.jp\r\nSubject: post " + std::to_string(n) + "\r\n\r\n" +
         body;
}
