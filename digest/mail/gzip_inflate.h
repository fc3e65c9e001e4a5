// Reading gzip files (RFC 1952) with zlib.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The data that the gzip file `compressed` holds, inflated. None when it is no gzip file,
// is corrupt or cut short, has bytes after its one member, or would inflate to more than
// `limit` bytes: inflating stops there, so that no stream can take more memory than that.
// Memory running out throws std::bad_alloc.
std::optional<std::string> InflateGzip(std::string_view compressed, std::size_t limit);
