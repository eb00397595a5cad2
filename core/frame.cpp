/*
 * Computes CRC-32 over memory, streams and files, reads the 16-byte frame, and saves a file by
 * writing a temporary file beside it that replaces the target only on success. SaveFramedFile runs
 * inside SaveFileAtomically: it writes a frame with CRC 0, lets the body write tagged data after
 * it, then reads those bytes back through StreamCRC32 and rewrites the frame with the CRC.
 */
#include "core/frame.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace kestrune {

namespace {
// Each entry is its byte put through eight shift steps, xoring in the polynomial whenever the bit
// shifted out was 1: for 128 the first seven steps only shift, leaving 1, and the eighth gives
// 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();
}  // namespace

const uint32_t kCRC32Table[256] = {
#define ROW(i) kTable[i], kTable[i + 1], kTable[i + 2], kTable[i + 3], kTable[i + 4], kTable[i + 5], kTable[i + 6], kTable[i + 7]
    ROW(0),   ROW(8),   ROW(16),  ROW(24),  ROW(32),  ROW(40),  ROW(48),  ROW(56),  ROW(64),  ROW(72),  ROW(80),
    ROW(88),  ROW(96),  ROW(104), ROW(112), ROW(120), ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168),
    ROW(176), ROW(184), ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248)
#undef ROW
};

uint32_t CRC32Update(uint32_t crc, const void* data, size_t count) {
  // zlib computes the same reflected CRC-32, many bytes at a time.
  const auto* p = static_cast<const Bytef*>(data);
  while (count > 0) {
    // zlib's crc32 takes a uInt length, so longer buffers go in pieces of 2^30 bytes, each call
    // continuing from the previous result.
    const uInt chunk = count > 0x40000000u ? 0x40000000u : static_cast<uInt>(count);
    crc = static_cast<uint32_t>(crc32(crc, p, chunk));
    p += chunk;
    count -= chunk;
  }
  return crc;
}

uint32_t StreamCRC32(TStream& stream, int64_t start, int64_t end) {
  const int64_t size = stream.Size();
  // From here on end lies in 0..size, and 0 means read to the end of the stream.
  if (end < 0 || end > size) end = size;
  if ((end != 0 && start > end) || start > size || start < 0) return 0;
  if (size == 0) return 0;
  if (start != 0 && stream.Seek(start, TSeekOrigin::soBeginning) < 0) return 0;
  constexpr int64_t kChunk = 32768;
  std::vector<uint8_t> buffer(kChunk);
  uint32_t crc = 0;
  for (;;) {
    int64_t want = kChunk;
    if (end != 0) {
      const int64_t pos = stream.Position();
      // A bounded stretch caps each read at the bytes left before end: for 100 bytes from start
      // 16, the first read asks for 84.
      want = std::min<int64_t>(kChunk, std::max<int64_t>(0, end - pos));
    }
    const int64_t got = want > 0 ? stream.Read(buffer.data(), want) : 0;
    if (got > 0) crc = CRC32Update(crc, buffer.data(), static_cast<size_t>(got));
    // A read returning fewer than kChunk bytes ends the loop; this covers the stream's end and
    // reaching end, where the request drops below kChunk or to 0.
    if (got < kChunk) break;
  }
  return crc;
}

uint32_t FileCRC32(std::u16string_view fileName, int64_t start, int64_t end) {
  TFileStreamW file(fileName, TFileStreamW::fmOpenRead | TFileStreamW::fmShareDenyNone);
  if (!file.HandleValid()) return 0;
  return StreamCRC32(file, start, end);
}

bool ReadFrameHeader(TStream& stream, TFrameHeader& header) {
  uint8_t raw[16];
  if (stream.Read(raw, 16) != 16) return false;
  std::memcpy(&header, raw, 16);
  return true;
}

bool ReadFrameHeader(TTagStream& stream, TFrameHeader& header) {
  uint8_t raw[16];
  if (stream.ReadRaw(raw, 16) != 16) return false;
  std::memcpy(&header, raw, 16);
  return true;
}

int32_t SaveFileAtomically(std::u16string_view fileName, int32_t ioError,
                           const std::function<int32_t(TStream&)>& body, int* systemError) {
  int ignored = 0;
  // error refers either to the caller's variable or to a local one, so later steps can set it
  // without a null check.
  int& error = systemError ? *systemError : ignored;
  error = 0;
  if (fileName.empty()) {
    error = ENOENT;
    return ioError;
  }
  const platform::PathInfo target = platform::GetPathInfo(fileName);
  // A missing target is accepted; an existing folder or read-only file is refused before any
  // temporary file is made.
  if (target.exists && (target.isFolder || target.readOnly)) {
    error = target.isFolder ? EISDIR : EACCES;
    return ioError;
  }
  const std::u16string temp = platform::CreateTempFileBeside(fileName);
  if (temp.empty()) {
    error = platform::LastError();
    return ioError;
  }
  int32_t result = 0;
  {
    // The scope closes the temporary file before it is renamed or removed below.
    TFileStreamW file(temp, TFileStreamW::fmOpenReadWrite);
    if (!file.HandleValid()) {
      result = ioError;
      error = file.LastError();
    } else {
      result = body(file);
      if (result == 0 && (file.WriteFailed() || !file.Flush())) result = ioError;
      // A write or flush that failed says why; a body's own refusal does not.
      if (result != 0 && (file.WriteFailed() || result == ioError)) error = file.LastError();
    }
  }
  // The target is replaced only after a successful body, write and flush; otherwise it stays as it
  // was.
  if (result == 0 && !platform::ReplaceFile(temp, fileName)) {
    error = platform::LastError();
    result = ioError;
  }
  // Any failure, including the body's own code, removes the temporary file.
  if (result != 0) platform::RemoveFile(temp);
  return result;
}

int32_t SaveFramedFile(std::u16string_view fileName, uint32_t magic, uint32_t version, bool withCRC,
                       int32_t ioError, const std::function<int32_t(TTagStream&)>& body, int* systemError) {
  return SaveFileAtomically(fileName, ioError, [&](TStream& file) -> int32_t {
    TFrameHeader frame;
    frame.Magic = magic;
    frame.Version = version;
    // Written first with CRC 0, the frame holds offsets 0 to 15, so the body starts at 16.
    if (file.Write(&frame, 16) != 16) return ioError;
    int32_t result;
    {
      TTagStream tags(&file);
      result = body(tags);
      if (result == 0 && tags.WriteError()) result = ioError;
    }
    if (result != 0) return result;
    if (withCRC) {
      // The CRC is read back from the file itself, from offset 16 to its end, so it covers exactly
      // what was written; the frame is then rewritten at offset 0.
      frame.CRC = StreamCRC32(file, 16, -1);
      if (file.Seek(0, TSeekOrigin::soBeginning) != 0 || file.Write(&frame, 16) != 16) return ioError;
    }
    return file.WriteFailed() ? ioError : 0;
  }, systemError);
}

}  // namespace kestrune
