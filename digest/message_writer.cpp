/*
 * Collects a message in one malloc'ed buffer that grows by at least half its size, so many short
 * appends cost few copies.
 */
#include "digest/message_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// A failed malloc leaves the capacity at zero, so the first append that needs room tries again
// through realloc.
MessageWriter::MessageWriter(std::size_t capacity)
    : data_(static_cast<char*>(std::malloc(capacity))), capacity_(data_ ? capacity : 0) {}

MessageWriter::~MessageWriter() { std::free(data_); }

void MessageWriter::Put(std::string_view bytes) {
  Reserve(bytes.size());
  std::memcpy(data_ + length_, bytes.data(), bytes.size());
  length_ += bytes.size();
}

std::string_view MessageWriter::Finish() {
  Put('\0');
  // The terminator is not counted, so a later append overwrites it.
  --length_;
  return {data_, length_};
}

void MessageWriter::Reserve(std::size_t more) {
  if (capacity_ - length_ >= more) return;
  if (more > SIZE_MAX - length_) throw WorkBufferExhausted{};
  std::size_t wanted = std::max(length_ + more, capacity_ + capacity_ / 2);
  char* grown = static_cast<char*>(std::realloc(data_, wanted));
  // After a failed realloc the old block still belongs to data_, and the destructor frees it.
  if (grown == nullptr) throw WorkBufferExhausted{};
  data_ = grown;
  capacity_ = wanted;
}
