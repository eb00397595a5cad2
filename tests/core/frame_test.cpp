/*
 * Tests the CRC-32 helpers, the framed-file saver and the wide-name file stream. StreamCRC32 and
 * FileCRC32 sum a stretch of bytes given by a start and an end, where -1 means the end of the
 * data, and are checked against zlib and a byte-by-byte table. SaveFramedFile writes a 16-byte
 * header holding magic, version and CRC, then a tag body from a callback. It returns the
 * callback's code, or the given I/O code on a failed write, and can report the system error; a
 * failed save keeps the old file and leaves no temporary behind. The TFileStreamW tests cover open
 * modes, lookup by a differently cased name and invalid handles.
 */
#include "core/frame.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>

#include "core/base.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"

namespace kestrune {
namespace {

TEST(CRC32, CheckValueAndAgreementWithZlib) {
  TMemoryStream digits("123456789", 9);
  // 0xCBF43926 is the standard CRC-32 check value for the nine ASCII digits.
  EXPECT_EQ(StreamCRC32(digits, 0, -1), 0xCBF43926u);

  std::mt19937 rng(7);
  std::vector<uint8_t> data(100000);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  TMemoryStream stream(data);
  // zlib sums from byte 16 to the end, matching a start of 16 with an end of -1.
  const uint32_t zlibCrc = static_cast<uint32_t>(crc32(0, data.data() + 16, static_cast<uInt>(data.size() - 16)));
  EXPECT_EQ(StreamCRC32(stream, 16, -1), zlibCrc);
  // A bounded stretch crossing a 32768-byte chunk.
  stream.SetPosition(0);
  // The end is exclusive, so 40000 - 100 = 39900 bytes are summed.
  EXPECT_EQ(StreamCRC32(stream, 100, 40000), static_cast<uint32_t>(crc32(0, data.data() + 100, 39900)));
  // The byte-by-byte table agrees with the bulk routine.
  uint32_t reg = 0xFFFFFFFFu;
  // Reflected table CRC with the register preset to all ones; inverting it at the end must equal
  // zlib's value.
  for (size_t i = 16; i < data.size(); ++i) reg = kCRC32Table[(reg ^ data[i]) & 0xFF] ^ (reg >> 8);
  EXPECT_EQ(~reg, zlibCrc);
}

TEST(CRC32, EmptyAndOutOfRangeStretchesAreZero) {
  std::string sixteen(16, 'a');
  TMemoryStream s16(sixteen.data(), 16);
  // A start equal to the size leaves nothing to sum, giving 0.
  EXPECT_EQ(StreamCRC32(s16, 16, -1), 0u);
  TMemoryStream empty;
  EXPECT_EQ(StreamCRC32(empty, 0, -1), 0u);
  TMemoryStream small("abc", 3);
  EXPECT_EQ(StreamCRC32(small, 5, -1), 0u);
  // An end before the start gives 0, not an error.
  EXPECT_EQ(StreamCRC32(small, 2, 1), 0u);
  // A file that cannot be opened also gives 0, so 0 does not prove an empty stretch.
  EXPECT_EQ(FileCRC32(u"/nonexistent/kestrune/file", 16, -1), 0u);
}

TEST(CRC32, StartZeroLeavesTheStreamWhereItStands) {
  TMemoryStream digits("xx123456789", 11);
  digits.SetPosition(2);
  // With start 0 no seek is made, so the sum runs from position 2 and covers exactly the nine
  // digits.
  EXPECT_EQ(StreamCRC32(digits, 0, 0), 0xCBF43926u);
}

TEST(FramedFile, SaveWritesFrameBodyAndCRC) {
  test::TempDir dir;
  const std::u16string name = dir.WFile("set.bin");
  ASSERT_EQ(SaveFramedFile(name, kMagicAVLF, 3, true, -9, [](TTagStream& t) {
              t.BeginTag(1);
              t.WriteInteger(77);
              t.EndTag();
              return 0;
            }),
            0);
  const std::string bytes = test::ReadFileBytes(dir.File("set.bin"));
  // Tag 1 holding the integer 77 takes 6 bytes after the 16-byte header.
  ASSERT_EQ(bytes.size(), 16u + 6u);
  EXPECT_EQ(bytes.substr(0, 4), "AVLF");
  TFrameHeader frame;
  std::memcpy(&frame, bytes.data(), 16);
  EXPECT_EQ(frame.Version, 3u);
  EXPECT_EQ(frame.Reserved, 0u);
  // The stored CRC covers only the body, from offset 16 to the end.
  EXPECT_EQ(frame.CRC, FileCRC32(name, 16, -1));
  // The body is non-empty, so its CRC is not zero here.
  EXPECT_NE(frame.CRC, 0u);

  TFileStreamW in(name, TFileStreamW::fmOpenRead | TFileStreamW::fmShareDenyNone);
  TTagStream r(&in);
  TFrameHeader read;
  ASSERT_TRUE(ReadFrameHeader(r, read));
  EXPECT_EQ(read.Magic, kMagicAVLF);
  // ReadFrameHeader has consumed the 16 header bytes, so the next read is the body's first tag.
  ASSERT_GT(r.ReadTag(), 0);
  int32_t v;
  r.ReadInteger(v);
  EXPECT_EQ(v, 77);
}

TEST(FramedFile, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  test::TempDir dir;
  const std::u16string name = dir.WFile("keep.bin");
  test::WriteFileBytes(dir.File("keep.bin"), "old contents");
  // The body reports its own failure: its code comes back, the file stays.
  EXPECT_EQ(SaveFramedFile(name, kMagicASNF, 0, false, -9, [](TTagStream& t) {
              t.WriteTag(1, "x", 1);
              return -4;
            }),
            -4);
  // A body that outgrew its tag class fails the save with the I/O code.
  EXPECT_EQ(SaveFramedFile(name, kMagicASNF, 0, false, -9, [](TTagStream& t) {
              std::vector<uint8_t> big(300);
              t.BeginTag(2);
              t.Write(big.data(), 300);
              t.EndTag();
              return 0;
            }),
            -9);
  EXPECT_EQ(test::ReadFileBytes(dir.File("keep.bin")), "old contents");
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(dir.WPath(), entries));
  // Only keep.bin is listed, so the temporary file was removed on both failures.
  EXPECT_EQ(entries.size(), 1u);
}

// Every name the file system takes saves (the temporary file's own name is
// short, whatever the target's length); a save that fails says the system's
// reason, and leaves nothing behind.
TEST(FramedFile, LegalNamesSaveAndFailuresSayWhy) {
  test::TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("folder.bin").c_str(), 0700), 0);
  test::WriteFileBytes(dir.File("ro.bin"), "x");
  ASSERT_TRUE(platform::SetReadOnly(dir.WFile("ro.bin"), true));
  const struct {
    std::string name;
    int error;
  } cases[] = {
      {std::string(246, 'a'), 0},
      {std::string(251, 'b') + ".kqp", 0},
      {std::string(127, 'c') + "\xc3\xa9", 0},           // 129 bytes
      {std::string(252, 'd') + "\xd0\xb6", 0},           // 254 bytes, the last letter of two
      {std::string(256, 'e'), ENAMETOOLONG},
      {std::string(126, 'f') + std::string(130, 'g'), ENAMETOOLONG},
      {"missing/x.kqp", ENOENT},
      {"folder.bin", EISDIR},
      {"ro.bin", EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20) + " (" + std::to_string(c.name.size()) + " bytes)");
    int error = -1;
    // The last argument receives the system error, and on success it is set to 0, overwriting the
    // -1 set above.
    const int32_t result = SaveFramedFile(platform::Utf8ToUtf16(dir.File(c.name)), kMagicASNF, 0, false, -9,
                                          [](TTagStream& t) {
                                            t.WriteTag(1, "y", 1);
                                            return 0;
                                          },
                                          &error);
    // Any system failure maps to the -9 passed in, with the reason in `error`.
    EXPECT_EQ(result, c.error == 0 ? 0 : -9);
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(test::ReadFileBytes(dir.File(c.name)).size(), 16u + 3u);
      // Each saved file is removed so the final listing counts only the folder and ro.bin.
      ASSERT_TRUE(platform::RemoveFile(platform::Utf8ToUtf16(dir.File(c.name))));
    }
  }
  // Nothing else is left: the folder and the read-only file only.
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(dir.WPath(), entries));
  EXPECT_EQ(entries.size(), 2u);
}

// A write the device refuses says why: here the file-size limit (EFBIG),
// as a full disk says ENOSPC.
TEST(FramedFile, AFailedWriteSaysTheSystemsReason) {
  test::TempDir dir;
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // SIGXFSZ would end the process when the size limit is passed; ignoring it turns that into a
  // write failing with EFBIG.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  // Twenty 1000-byte tags exceed the 4096-byte limit, so a write must fail partway.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  int error = -1;
  const int32_t result = SaveFramedFile(dir.WFile("big.bin"), kMagicASNF, 0, false, -9,
                                        [](TTagStream& t) {
                                          const std::string block(1000, 'z');
                                          for (int i = 0; i < 20; ++i) t.WriteTag(200, block.data(), 1000);
                                          return 0;
                                        },
                                        &error);
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, -9);
  EXPECT_EQ(error, EFBIG);
  // Neither the target nor a temporary survives the partly written save.
  EXPECT_FALSE(platform::FileExists(dir.WFile("big.bin")));
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(dir.WPath(), entries));
  EXPECT_TRUE(entries.empty());
}

TEST(FramedFile, ReadOnlyTargetIsRefusedAndModeIsKept) {
  test::TempDir dir;
  const std::u16string name = dir.WFile("ro.bin");
  test::WriteFileBytes(dir.File("ro.bin"), "x");
  ASSERT_TRUE(platform::SetReadOnly(name, true));
  auto body = [](TTagStream& t) {
    t.WriteTag(1, "y", 1);
    return 0;
  };
  // The read-only target is refused with the I/O code and its contents stay as they were.
  EXPECT_EQ(SaveFramedFile(name, kMagicASNF, 0, false, -9, body), -9);
  EXPECT_EQ(test::ReadFileBytes(dir.File("ro.bin")), "x");

  const std::u16string other = dir.WFile("mode.bin");
  test::WriteFileBytes(dir.File("mode.bin"), "x");
  ::chmod(dir.File("mode.bin").c_str(), 0640);
  EXPECT_EQ(SaveFramedFile(other, kMagicASNF, 0, false, -9, body), 0);
  struct stat st;
  ASSERT_EQ(::stat(dir.File("mode.bin").c_str(), &st), 0);
  // Replacing the file keeps its 0640 permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(FileStreamW, ModesAndCaseInsensitiveNames) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("Mixed.TXT"), "hello");
  // The file was written as Mixed.TXT; opening it through a different case still succeeds.
  TFileStreamW byOtherCase(dir.WFile("mixed.txt"), TFileStreamW::fmOpenRead | TFileStreamW::fmShareDenyNone);
  ASSERT_TRUE(byOtherCase.HandleValid());
  char buf[5];
  EXPECT_EQ(byOtherCase.Read(buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");

  TFileStreamW missing(dir.WFile("none"), 0);
  EXPECT_FALSE(missing.HandleValid());
  // Reading through an invalid handle returns 0 bytes.
  EXPECT_EQ(missing.Read(buf, 5), 0);
  // Mode 3 is not accepted, so the handle stays invalid although the file exists.
  TFileStreamW invalid(dir.WFile("Mixed.TXT"), 3);
  EXPECT_FALSE(invalid.HandleValid());

  TFileStreamW created(dir.WFile("new.bin"), TFileStreamW::fmCreate);
  ASSERT_TRUE(created.HandleValid());
  EXPECT_EQ(created.Write("abc", 3), 3);
  // Size reflects the bytes written so far.
  EXPECT_EQ(created.Size(), 3);
}

}  // namespace
}  // namespace kestrune
