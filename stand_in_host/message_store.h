// Where the stand-in host keeps the current folder: a Maildir, or an mbox file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class MessageStore {
 public:
  virtual ~MessageStore() = default;
  // Prepares the folder (creating it when missing). Returns an error text, empty on success.
  virtual std::string Open() = 0;
  // Stores one message exactly as given. On success returns true and sets `where` to what
  // the message became (its file, or its place in the mbox); else sets `error`.
  virtual bool Store(std::string_view message, std::string& where, std::string& error) = 0;
  // Makes everything stored durable. Returns an error text, empty on success.
  virtual std::string Close() = 0;
};

std::unique_ptr<MessageStore> MakeMaildirStore(std::string directory);
std::unique_ptr<MessageStore> MakeMboxStore(std::string file);
