// Helpers of the folder store tests: digests made for them, the stored folders read back,
// and the host run in the background.
#pragma once

#include <fcntl.h>
#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/digest_fixtures.h"
#include "tests/host_program.h"

inline std::string ToLineFeeds(std::string_view text) {
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
  }
  return lf;
}

// A message as the host stores it with its default line ends: LF, but CR LF on Windows.
inline std::string AsStored(const std::string& message) {
  return UnderWine() ? message : ToLineFeeds(message);
}
inline std::string StoredLineEnd() { return UnderWine() ? "\r\n" : "\n"; }

// A mailing-list digest of `posts` (each a header, an empty line and a body that ends in a
// line end). Split, each post comes back exactly.
inline std::string MailingListDigest(const std::vector<std::string>& posts) {
  std::string digest = MailDigestHeader() + "Topics\r\n";
  for (const std::string& post : posts) digest += MailSeparator() + post;
  return digest;
}

// `count` posts, each with a From: field and a body of its own.
inline std::vector<std::string> NumberedPosts(int count) {
  std::vector<std::string> posts;
  for (int n = 1; n <= count; ++n) {
    posts.push_back(MailPost(n, "body of post " + std::to_string(n) + "\r\n"));
  }
  return posts;
}

// The entries of an mbox, each from its "From " line up to the next one.
inline std::vector<std::string> MboxEntries(const std::string& mbox) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < mbox.size(); at = mbox.find('\n', at) + 1) {
    if (mbox.compare(at, 5, "From ") == 0) starts.push_back(at);
    if (mbox.find('\n', at) == std::string::npos) break;
  }
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : mbox.size();
    entries.push_back(mbox.substr(starts[i], end - starts[i]));
  }
  return entries;
}

// The mboxrd quoting undone: one ">" less before each line that has ">"s and then "From ".
inline std::string Unquoted(const std::string& text) {
  std::string message;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    const std::string line = text.substr(at, end - at);
    const std::size_t quotes = line.find_first_not_of('>');
    const bool quoted =
        quotes > 0 && quotes != std::string::npos && line.compare(quotes, 5, "From ") == 0;
    message += quoted ? line.substr(1) : line;
    at = end;
  }
  return message;
}

// The text after the first line.
inline std::string WithoutFirstLine(const std::string& text) {
  return text.substr(std::min(text.find('\n'), text.size() - 1) + 1);
}

// An entry's message: without its "From " line and the empty line after it, unquoted.
inline std::string EntryMessage(const std::string& entry) {
  const std::string lineEnd = entry.find("\r\n") == entry.find('\n') - 1 ? "\r\n" : "\n";
  std::string body = WithoutFirstLine(entry);
  if (body.ends_with(lineEnd)) body.resize(body.size() - lineEnd.size());
  return Unquoted(body);
}

// A message as an mbox reader gives it back: with a line end at its end.
inline std::string WithFinalLineEnd(std::string message, const std::string& lineEnd) {
  if (!message.ends_with('\n')) message += lineEnd;
  return message;
}

// The host, started in the background with its standard output on a pipe.
struct BackgroundHost {
  pid_t pid = -1;
  int output = -1;  // the pipe's end to read from
};

// Its standard error goes to the file `errorFile` in `directory`.
inline BackgroundHost StartHost(const fs::path& directory, const std::string& arguments,
                                const Variables& variables = {},
                                const std::string& errorFile = "err.txt",
                                const std::string& program = Environment("TESSARUNE_HOST")) {
  std::string command = "cd " + Quote(directory.string()) + " && exec env";
  for (const auto& [name, value] : variables) command += " " + name + "=" + Quote(value);
  command += " " + program + " " + arguments + " </dev/null 2>" + errorFile;
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  return {pid, ends[0]};
}

// Reads the host's output to its end and waits for it; the exit status (-1 when it was
// killed) and what it printed.
inline HostRun FinishHost(BackgroundHost& host, const fs::path& directory,
                          const std::string& errorFile = "err.txt") {
  std::string out;
  char buffer[4096];
  for (ssize_t got; (got = read(host.output, buffer, sizeof buffer)) > 0;) out.append(buffer, got);
  close(host.output);
  int status = 0;
  waitpid(host.pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadFile(directory / errorFile)};
}

// Waits until the process has a handler for `signal`: from then on a split there stops
// cleanly when it comes.
// Waits until the host's main thread sleeps between two tries of a lock (the split has
// reached the store, which it opens for the first message). Where the system does not say
// what a thread waits in, a pause long enough for the host to get there stands in.
inline void WaitUntilPausing(pid_t pid) {
  for (int tries = 0; tries < 2000; ++tries) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string waitingIn;
    std::getline(wchan, waitingIn);
    if (waitingIn.find("nanosleep") != std::string::npos) return;
    if (waitingIn.empty() || waitingIn == "0") {
      usleep(500000);
      return;
    }
    usleep(5000);
  }
}

inline bool WaitUntilCatching(pid_t pid, int signal) {
  for (int tries = 0; tries < 2000; ++tries) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigCgt:") &&
          (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1)) {
        return true;
      }
    }
    usleep(5000);
  }
  return false;
}
