// The built `ravelst` runs as a child, copied into a folder whose name holds
// blanks, beside a stub main program that records its arguments, with the
// settings store in a folder of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "platform/process.h"
#include "platform/settings_store.h"
#include "tests/support/temp_dir.h"

namespace kestrune::registrar {
namespace {

using namespace platform;
namespace fs = std::filesystem;

// A macro rather than a constant, so adjacent string literals can splice it into key paths, as in
// Records() and the list of seven keys.
#define CLS "{6D0B3A57-2E91-4C8F-B7A4-91E25F3C08D6}"
// Current-user key of the menu entry. It also builds the expected error line when the current
// user's hive cannot be written.
const std::string kMenuExt = "SoftWare\\Microsoft\\Internet Explorer\\MenuExt\\Kestrune";
// 28 + 20 + 33 + 9 bytes of text and three line ends.
const std::string kScript =
    "<script language=\"VBScript\">\r\n"
    "On Error Resume Next\r\n"
    "V=CreateObject(\"Kestrune.IELink\")\r\n"
    "</script>";

// One key the registration must leave: its root, its path, and its values in the order
// GetValueNames() must return them. An empty name stands for the key's default value.
struct TRecord {
  HKEY root;
  std::string key;
  std::vector<std::pair<std::string, std::string>> values;
};

class Ravelst : public ::testing::Test {
 protected:
  // Members are built in declaration order, so root_ exists before config_ points
  // KESTRUNE_CONFIG_HOME into it. Declaring config_ above root_ would use an unbuilt TempDir.
  Ravelst() : config_("KESTRUNE_CONFIG_HOME", root_.File("config/")) {
    fs::create_directories(root_.File("program folder"));
    // fs::canonical needs an existing folder, hence the line above. The resolved path is what
    // Records() expects in Exec, Icon and the default values, and the trailing slash lets file
    // names be appended directly.
    dir_ = fs::canonical(root_.File("program folder")).string() + "/";
    exe_ = dir_ + "ravelst";
    fs::copy_file(KESTRUNE_RAVELST, exe_);
    FreshStore();
  }

  // Runs ravelst to its end; its exit status and standard error.
  std::pair<int32_t, std::string> Run(const std::vector<std::string>& arguments) {
    const std::string errors = root_.File("stderr");
    // The shell takes the error file as $1 ("sh" fills $0), shifts it off and execs the rest with
    // standard error sent there. Run({"/R"}) thus runs "<dir_>ravelst /R". The quotes keep paths
    // with blanks whole, and each run truncates the file.
    std::vector<std::string> command = {"/bin/sh", "-c", "e=$1; shift; exec \"$@\" 2>\"$e\"", "sh", errors, exe_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::promise<int32_t> ended;
    // The exit callback fulfils the promise, and get() below blocks until it has. The error file
    // is read only after that, once the child has ended.
    EXPECT_EQ(StartProcess(command, false, [&](int32_t, int32_t status) { ended.set_value(status); }), 0);
    const int32_t status = ended.get_future().get();
    return {status, test::ReadFileBytes(errors)};
  }

  // Deleting and recreating the folder drops every hive, so loops that call this run each case
  // against an empty store.
  void FreshStore() {
    fs::remove_all(root_.File("config"));
    fs::create_directories(root_.File("config"));
  }
  // Raw bytes, so a test can prove a hive file was left byte for byte as it was.
  std::string Hive(const char* name) const { return test::ReadFileBytes(root_.File("config/") + name); }
  std::string Script() const { return dir_ + "Kestrune.htm.ie"; }
  // Counts ravelst itself too: 1 means nothing beside it, and 2 means one more entry, such as the
  // script.
  int32_t FilesBesideProgram() const {
    return static_cast<int32_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  // Five records in the order the registration is expected to write them;
  // RegisterReportsWhatItCannotWrite indexes its written flags by this order. They are built per
  // call because several values hold exe_ or dir_.
  std::vector<TRecord> Records() const {
    return {
        {kHKeyLocalMachine,
         "SoftWare\\Microsoft\\Internet Explorer\\Extensions\\" CLS,
         {{"ButtonText", "Kestrune Search"},
          {"clsid", "{1FBA04EE-3024-11D2-8F1F-0000F87ABD16}"},
          {"Default Visible", "Yes"},
          {"Exec", exe_},
          {"HotIcon", exe_ + ",1"},
          {"Icon", exe_ + ",2"},
          {"MenuCustomize", "Tools"},
          {"MenuStatusBar", "Kestrune"},
          {"MenuText", "Kestrune"}}},
        {kHKeyCurrentUser, kMenuExt, {{"", dir_ + "Kestrune.htm.ie"}}},
        {kHKeyClassesRoot, "CLSID\\" CLS "\\LocalServer32", {{"", exe_}}},
        {kHKeyClassesRoot, "CLSID\\" CLS "\\ProgID", {{"", "Kestrune.IELink"}}},
        {kHKeyClassesRoot, "Kestrune.IELink\\CLSID", {{"", CLS}}},
    };
  }

  test::TempDir root_;
  test::ScopedEnv config_;
  std::string dir_;
  std::string exe_;
};

bool KeyExists(HKEY root, const std::string& key) {
  SettingsStore store;
  store.SetRootKey(root);
  return store.KeyExists(key);
}

// The record holds exactly its values, each the string's bytes without a NUL.
void ExpectRecord(const TRecord& record) {
  SCOPED_TRACE(record.key);
  SettingsStore store;
  store.SetRootKey(record.root);
  ASSERT_TRUE(store.OpenKeyReadOnly(record.key));
  std::vector<std::string> names;
  for (const auto& [name, data] : record.values) {
    names.push_back(name);
    EXPECT_EQ(store.GetDataType(name), RegDataType::kString) << name;
    EXPECT_EQ(store.ReadString(name), data) << name;
    EXPECT_EQ(store.GetDataSize(name), static_cast<int32_t>(data.size())) << name;
  }
  // Comparing the whole name list in order also fails on any extra value. A second registration
  // that added duplicates would be caught here.
  EXPECT_EQ(store.GetValueNames(), names);
}

TEST_F(Ravelst, RegisterWritesTheFiveRecordsAndTheScript) {
  // Upper and lower case switches, and /R twice to show that registering over an existing
  // registration leaves the same five records.
  for (const auto& commands : std::vector<std::vector<std::string>>{{"/R"}, {"/r"}, {"/R", "/R"}}) {
    SCOPED_TRACE(testing::PrintToString(commands));
    FreshStore();
    for (const std::string& command : commands) EXPECT_EQ(Run({command}), std::make_pair(0, std::string()));
    for (const TRecord& record : Records()) ExpectRecord(record);
    // 90 bytes of text plus three CR LF pairs give 96; this guards the expected text itself.
    EXPECT_EQ(kScript.size(), 96u);
    EXPECT_EQ(test::ReadFileBytes(Script()), kScript);
    EXPECT_EQ(FilesBesideProgram(), 2);  // no temporary file left, no main program started
  }
}

TEST_F(Ravelst, UnregisterDeletesTheSevenKeysAndTheScript) {
  for (const auto& commands : std::vector<std::vector<std::string>>{{"/R", "/U"}, {"/R", "/u"}, {"/U"}}) {
    SCOPED_TRACE(testing::PrintToString(commands));
    // Only the two-command lists register first; {"/U"} alone unregisters an empty store.
    const bool registered = commands.size() == 2;
    FreshStore();
    {
      // The main program's settings share the current user's hive.
      SettingsStore store;
      // A foreign value in the same hive, written before ravelst runs, must survive the
      // unregistration, as checked at the end.
      ASSERT_TRUE(store.OpenKey("SOFTWARE\\Kestrune Inc\\Kestrune Search", true));
      store.WriteString("Language", "english.lng");
    }
    // Snapshot taken after that write. When nothing was registered, it is compared to show that /U
    // alone rewrites nothing.
    const std::string before = Hive("current_user.hive");
    for (const std::string& command : commands) EXPECT_EQ(Run({command}), std::make_pair(0, std::string()));
    // The two parents of the ClassesRoot records, then the five record keys themselves, seven in
    // all.
    std::vector<std::pair<HKEY, std::string>> seven = {{kHKeyClassesRoot, "CLSID\\" CLS},
                                                       {kHKeyClassesRoot, "Kestrune.IELink"}};
    for (const TRecord& record : Records()) seven.emplace_back(record.root, record.key);
    for (const auto& [root, key] : seven) EXPECT_FALSE(KeyExists(root, key)) << key;
    EXPECT_FALSE(fs::exists(Script()));
    SettingsStore store;
    ASSERT_TRUE(store.OpenKeyReadOnly("SOFTWARE\\Kestrune Inc\\Kestrune Search"));
    EXPECT_EQ(store.ReadString("Language"), "english.lng");
    // The keys above the seven stay, empty, once made.
    EXPECT_EQ(KeyExists(kHKeyClassesRoot, "CLSID"), registered);
    EXPECT_EQ(KeyExists(kHKeyCurrentUser, "SoftWare\\Microsoft\\Internet Explorer\\MenuExt"), registered);
    if (!registered) {
      EXPECT_EQ(Hive("current_user.hive"), before);
      // The store folder holds exactly two entries, so /U on an empty store created no other file
      // there.
      EXPECT_EQ(std::distance(fs::directory_iterator(root_.File("config")), fs::directory_iterator()), 2);
    }
  }
}

TEST_F(Ravelst, RegisterReportsWhatItCannotWrite) {
  // A hive whose header is of a later version; ravelst must refuse it rather than rewrite it.
  const std::string laterHive = "KESTRUNE HIVE 2\n[Later]\n\"Kept\"=sz:\"as it is\"\n";
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::vector<bool> written;  // per record
    std::string error;          // one line of standard error
  } cases[] = {
      {"a current user's hive of a later version",
       [&] { test::WriteFileBytes(root_.File("config/current_user.hive"), laterHive); },
       {true, false, true, true, true},
       "ravelst: Cannot create key \"HKEY_CURRENT_USER\\" + kMenuExt + "\"\n"},
      {"a folder in the script file's place",
       [&] { fs::create_directory(Script()); },
       {true, true, false, false, false},
       "ravelst: Cannot create file \"" + Script() + "\". Is a directory\n"},
  };
  // The flags expect ravelst to go on past a key it cannot create. In the script case, records 0
  // and 1 are written and records 2 to 4 are not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshStore();
    // Removes the folder the previous case left in the script's place.
    fs::remove_all(Script());
    c.spoil();
    const std::string hive = Hive("current_user.hive");
    const auto [status, errors] = Run({"/R"});
    EXPECT_EQ(status, 1);
    // A substring search, since standard error may hold more than this line.
    EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    const std::vector<TRecord> records = Records();
    for (size_t i = 0; i < records.size(); ++i) {
      if (c.written[i]) {
        ExpectRecord(records[i]);
      } else {
        EXPECT_FALSE(KeyExists(records[i].root, records[i].key)) << records[i].key;
      }
    }
    EXPECT_FALSE(fs::is_regular_file(Script()));
    // In the folder case, the folder stays beside ravelst and counts as the second entry.
    EXPECT_EQ(FilesBesideProgram(), 1 + fs::exists(Script()));
    // Only checked when the current-user record was refused; otherwise ravelst rewrote that hive.
    if (!c.written[1]) {
      EXPECT_EQ(Hive("current_user.hive"), hive);  // refused, never overwritten
    }
  }
}

TEST_F(Ravelst, AnyOtherCommandLineStartsTheMainProgram) {
  // Stubs beside ravelst and in KESTRUNE_HOME, which must not move ravelst's folder.
  const std::string stub = dir_ + "kestrune";
  const std::string home = root_.File("home/");
  test::ScopedEnv homeEnv("KESTRUNE_HOME", home);
  fs::create_directories(home);
  for (const std::string& path : {stub, home + "kestrune"}) {
    // Each stub writes its path and arguments to a .tmp file, then renames it to .args, so the
    // poll below never reads a half-written file.
    test::WriteFileBytes(path,
                         "#!/bin/sh\n"
                         "{ printf '%s\\n' \"$0\"; printf '[%s]\\n' \"$@\"; } >\"$0.tmp\" "
                         "&& mv \"$0.tmp\" \"$0.args\"\n");
    fs::permissions(path, fs::perms::owner_all);
  }
  const std::vector<std::vector<std::string>> cases = {
      {}, {"/X"}, {"/R", "x"}, {"/U", "/R"}, {"R"}, {"/RU"}, {""}, {"/ie"}, {"/Embedding"}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    fs::remove(stub + ".args");
    EXPECT_EQ(Run(arguments), std::make_pair(0, std::string()));
    // 3000 steps of 10 ms give the half minute, as the stub may still be running after ravelst has
    // exited.
    for (int i = 0; i < 3000 && !fs::exists(stub + ".args"); ++i) {  // half a minute at most
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Whatever the arguments, the program beside ravelst gets only /ie.
    EXPECT_EQ(test::ReadFileBytes(stub + ".args"), stub + "\n[/ie]\n");
    EXPECT_TRUE(fs::is_empty(root_.File("config")));
    EXPECT_FALSE(fs::exists(Script()));
  }
  EXPECT_FALSE(fs::exists(home + "kestrune.args"));

  fs::remove(stub);
  // With no stub beside it, ravelst exits 1 and names the path it tried, with the system's error
  // text.
  EXPECT_EQ(Run({}), std::make_pair(1, "ravelst: Cannot start \"" + stub + "\". No such file or directory\n"));
}

}  // namespace
}  // namespace kestrune::registrar
