// The memory a split may take for text it makes beyond the message it was given: the
// inflated text of a compressed digest, and every copy made of it. The module runs inside a
// 32-bit mail client, whose address space of 2 GiB holds the client, its folders and the
// message itself, so the bound is well below that: the split's own peak stays within a few
// times the budget.
#pragma once

#include <cstddef>
#include <exception>

inline constexpr std::size_t kSplitMemoryBudget = std::size_t{256} << 20;

// Thrown while a digest is recognised when splitting it would take more than the budget:
// nothing is stored, and the user is told why.
class DigestTooLarge : public std::exception {
 public:
  const char* what() const noexcept override { return "digest too large to split"; }
};
