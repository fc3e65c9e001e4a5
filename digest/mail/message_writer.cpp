/*
 * Keeps the message in malloc'd memory that realloc can enlarge without losing the bytes already
 * written.
 */
#include "digest/mail/message_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

MessageWriter::MessageWriter(std::size_t capacity)
    : data_(static_cast<char*>(std::malloc(capacity))), capacity_(data_ ? capacity : 0) {}

MessageWriter::~MessageWriter() { std::free(data_); }

std::string_view MessageWriter::Finish() {
  Put('\0');
  // The NUL stays in the buffer just past length_, where the next Put() overwrites it.
  --length_;
  return {data_, length_};
}

void MessageWriter::Grow(std::size_t more) {
  if (more > SIZE_MAX - length_) throw std::bad_alloc();
  std::size_t wanted = std::max(length_ + more, capacity_ + capacity_ / 2);
  char* grown = static_cast<char*>(std::realloc(data_, wanted));
  // After a failed realloc data_ still holds the old block, which the destructor frees.
  if (grown == nullptr) throw std::bad_alloc();
  data_ = grown;
  capacity_ = wanted;
}
