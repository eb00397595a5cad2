// Seeds for the hive reader: hives saved by the settings store itself.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "fuzz/seeds.h"
#include "platform/settings_store.h"

namespace {

// Reads the whole file in binary; a file that cannot be opened gives an empty string.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

KESTRUNE_SEEDS(settings_hive) {
  using namespace kestrune::platform;
  // mkdtemp replaces the trailing six X in place, so the name is built in a writable string; on
  // failure no seeds are written.
  std::string temp = std::filesystem::temp_directory_path().string() + "/kestrune-hive-seeds-XXXXXX";
  if (!::mkdtemp(temp.data())) return;
  temp += "/";
  // The variable is saved here and restored at the end, so the store only redirects its hives to
  // the temporary folder while the seeds are made.
  std::optional<std::string> oldEnv;
  if (const char* old = std::getenv("KESTRUNE_CONFIG_HOME")) oldEnv = old;
  ::setenv("KESTRUNE_CONFIG_HOME", temp.c_str(), 1);
  {
    // The store lives only in this block; its hive files are read after the block ends.
    SettingsStore store;
    // The main program's settings.
    if (store.OpenKey("SOFTWARE\\Kestrune Inc\\Kestrune Search", true)) {
      store.WriteString("Dictionaries", "9, 25");
      store.WriteString("ProjectFolder", "/home/user/Kestrune/Projects");
      store.WriteInteger("InterfaceLang", 0x0109);
      store.WriteInteger("TrackPosContext", 30);
      store.WriteBool("askforsave", true);
      store.WriteDateTime("NewsInReg", 45123.5);
      store.WriteString("LastQuery0", "caf\xC3\xA9 \"quoted\" 100%");
      // The length 16 keeps the embedded NUL: "line1\r\nline2" is 12 bytes, then the NUL, then
      // "end".
      store.WriteString("Author", std::string("line1\r\nline2\0end", 16));
    }
    // The registrar's records.
    store.SetRootKey(kHKeyClassesRoot);
    if (store.OpenKey("CLSID\\{6D0B3A57-2E91-4C8F-B7A4-91E25F3C08D6}\\LocalServer32", true)) {
      store.WriteString("", "/opt/kestrune/ravelst");
    }
    if (store.OpenKey("Kestrune.IELink\\CLSID", true)) {
      store.WriteString("", "{6D0B3A57-2E91-4C8F-B7A4-91E25F3C08D6}");
    }
    store.OpenKey("Empty\\Leaf", true);
    // Odd names and every byte.
    store.SetRootKey(kHKeyLocalMachine);
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    if (store.OpenKey("Odd\\[x]\\%41\\\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87", true)) {
      // Eight bytes keep the NUL inside the name: "nul", the NUL, then "name".
      store.WriteString(std::string("nul\0name", 8), all);
      store.WriteBinaryData("@", all.data(), static_cast<int32_t>(all.size()));
      store.WriteBinaryData("nothing", nullptr, 0);
      store.WriteInteger("min", INT32_MIN);
    }
    if (store.OpenKey("", false)) store.WriteString("at root", "");
  }
  for (const char* name : {"current_user.hive", "classes_root.hive", "local_machine.hive"}) {
    kestrune::fuzz::WriteSeed(folder, name, ReadWhole(temp + name));
  }
  // A hive cut before its end mark, and one without the marks (as earlier
  // stores wrote them).
  const std::string hive = ReadWhole(temp + "current_user.hive");
  // The last '[' is taken as the end mark; when there is none, npos makes the cut keep the whole
  // hive.
  const size_t endMark = hive.rfind('[');
  kestrune::fuzz::WriteSeed(folder, "cut_at_a_line_end.hive", hive.substr(0, endMark));
  // Drops the four bytes after the first line as well as everything from the end mark on.
  const size_t afterHeader = hive.find('\n') + 1;
  kestrune::fuzz::WriteSeed(folder, "without_marks.hive",
                            hive.substr(0, afterHeader) + hive.substr(afterHeader + 4, endMark - afterHeader - 4));
  if (oldEnv) {
    ::setenv("KESTRUNE_CONFIG_HOME", oldEnv->c_str(), 1);
  } else {
    ::unsetenv("KESTRUNE_CONFIG_HOME");
  }
  // The error_code overload keeps a failed removal from throwing.
  std::error_code ec;
  std::filesystem::remove_all(temp, ec);
}
