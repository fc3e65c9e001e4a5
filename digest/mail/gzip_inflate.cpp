#include "digest/mail/gzip_inflate.h"

#include <array>
#include <limits>
#include <new>

// The one header from outside digest/ (cmake/check_digest_includes.cmake lets only this
// file include it): zlib is linked into the module itself, so the split still needs nothing
// of its host.
#include <zlib.h>

namespace {

// zlib reads a gzip header, not a zlib one, when 16 is added to its window bits.
constexpr int kGzipWindowBits = 15 + 16;

// Small enough for the stack of any thread of the host that calls the module.
constexpr std::size_t kOutputChunk = 16 * 1024;

// Ends the inflation on every way out, a throw included.
class Inflation {
 public:
  Inflation() = default;
  Inflation(const Inflation&) = delete;
  Inflation& operator=(const Inflation&) = delete;
  ~Inflation() {
    if (started_) inflateEnd(&stream_);
  }

  // False when zlib cannot start; throws when it lacks the memory to.
  bool Start(std::string_view compressed) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream_.avail_in = static_cast<uInt>(compressed.size());
    const int status = inflateInit2(&stream_, kGzipWindowBits);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    started_ = status == Z_OK;
    return started_;
  }

  z_stream& Stream() { return stream_; }

 private:
  z_stream stream_{};
  bool started_ = false;
};

}  // namespace

GzipStream InflateGzip(std::string_view compressed,
                       const std::function<bool(std::string_view piece)>& take) {
  if (compressed.size() > std::numeric_limits<uInt>::max()) return GzipStream::kCorrupt;
  Inflation inflation;
  if (!inflation.Start(compressed)) return GzipStream::kCorrupt;
  z_stream& stream = inflation.Stream();
  std::array<Bytef, kOutputChunk> chunk;
  for (;;) {
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<uInt>(chunk.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    // Z_BUF_ERROR among them: the input ran out before the stream's end.
    if (status != Z_OK && status != Z_STREAM_END) return GzipStream::kCorrupt;
    const std::size_t produced = chunk.size() - stream.avail_out;
    if (!take({reinterpret_cast<const char*>(chunk.data()), produced})) return GzipStream::kStopped;
    if (status == Z_STREAM_END) {
      return stream.avail_in == 0 ? GzipStream::kWhole : GzipStream::kCorrupt;
    }
  }
}
