// The working buffer in which each split message is assembled: a byte buffer that grows
// as it is written, so no message is ever cut short or written past its end. Inserted
// subject prefixes and colon spaces can make a message longer than the whole digest.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// When the buffer cannot grow, Put throws std::bad_alloc, as any allocation that fails
// does; the split driver catches it.
class MessageWriter {
 public:
  // Takes `capacity` bytes up front; Allocated() tells whether that succeeded.
  explicit MessageWriter(std::size_t capacity);
  ~MessageWriter();
  MessageWriter(const MessageWriter&) = delete;
  MessageWriter& operator=(const MessageWriter&) = delete;

  bool Allocated() const { return data_ != nullptr; }

  // Starts the next message from the buffer's start.
  void Clear() { length_ = 0; }

  void Put(char byte) {
    Reserve(1);
    data_[length_++] = byte;
  }
  void Put(std::string_view bytes) {
    Reserve(bytes.size());
    std::memcpy(data_ + length_, bytes.data(), bytes.size());
    length_ += bytes.size();
  }

  // Takes back the last `count` bytes written (at most Length()).
  void Drop(std::size_t count) { length_ -= count; }

  // The bytes written since `start`, an earlier Length().
  std::string_view WrittenSince(std::size_t start) const {
    return {data_ + start, length_ - start};
  }
  std::size_t Length() const { return length_; }

  // Ends the message with a NUL and returns it, the NUL not counted.
  std::string_view Finish();

 private:
  void Reserve(std::size_t more) {
    if (capacity_ - length_ < more) Grow(more);
  }
  void Grow(std::size_t more);

  char* data_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};
