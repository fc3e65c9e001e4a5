// Reading gzip files (RFC 1952) with zlib.
#pragma once

#include <functional>
#include <string_view>

enum class GzipStream {
  kWhole,    // inflated to its end
  kCorrupt,  // no gzip file, corrupt or cut short, or bytes after its one member
  kStopped,  // the taker stopped it
};

// Inflates the gzip file `compressed` a piece at a time, handing each piece to `take`,
// which returns false to stop there. The pieces are small, so that inflating takes no more
// memory than the caller keeps of them. Memory running out throws std::bad_alloc.
GzipStream InflateGzip(std::string_view compressed,
                       const std::function<bool(std::string_view piece)>& take);
