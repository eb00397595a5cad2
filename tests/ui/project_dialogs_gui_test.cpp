// The project open and save dialogs offscreen: the panel of each mode, Enter
// and Esc in the note memo, OnButton set late, CurrentFolder following the
// user through folders, the suffix of the save dialog, the note preview of a
// selected project.
//
// With KESTRUNE_WRITE_IMAGES=<folder> the screenshot test writes
// project_dialogs.png there (for docs/).
#include "ui/project_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/project_file.h"
#include "platform/message_box.h"
#include "tests/app/project_file_bytes.h"
#include "tests/support/temp_dir.h"

// Declared inside Qt's namespace so googletest finds it by argument-dependent lookup and prints a
// failing QString as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace kestrune {
namespace {

// Runs `act` once, as soon as a modal widget of this class is shown.
template <class Widget>
void WhenModal(std::function<void(Widget&)> act) {
  // The callers block in Execute, so the act cannot run after it. A timer is polled every 5 ms
  // from inside the dialog's modal loop instead. It has no parent and deletes itself once it has
  // found its widget.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    // The dynamic_cast picks only a modal widget of the asked class. A WhenModal<QMessageBox> set
    // up inside a dialog's act therefore waits for the box and skips the dialog beneath it. A save
    // dialog also matches WhenModal<TTntOpenProjectDialog>, since the tests cast it to that class.
    auto* widget = dynamic_cast<Widget*>(QApplication::activeModalWidget());
    // The modal widget is checked for being visible, so `act` never runs on a dialog that is not
    // yet shown.
    if (!widget || !widget->isVisible()) return;
    // Stopped before `act` runs, because `act` may spin events itself (TypeName's qWaitFor does).
    // A timer still running would then fire again and run `act` a second time.
    timer->stop();
    timer->deleteLater();
    act(*widget);
  });
  timer->start(5);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The ofstream is a temporary, so the file is closed at the end of the statement. Binary mode
  // writes the bytes unchanged.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Types the text into the dialog's file name field and presses Enter. The
// dialog knows a folder by its listing, which it reads in the background: a
// folder's name is typed once the list shows it.
void TypeName(QFileDialog& dialog, const QString& text) {
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
  ASSERT_NE(list, nullptr);
  // Only an existing folder's name waits for the listing; ".." and a file name are typed at once.
  // The folder is looked up in the dialog's current directory, so after "birds" was entered,
  // "owls" is found inside birds.
  if (text != ".." && QFileInfo(dialog.directory().absoluteFilePath(text)).isDir()) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          // Only the rows under the list's current root are searched, using the first column,
          // which holds the names.
          const QModelIndex root = list->rootIndex();
          for (int row = 0; row < list->model()->rowCount(root); ++row) {
            if (list->model()->index(row, 0, root).data().toString() == text) return true;
          }
          return false;
        },
        30000));
  }
  // Enter in this field enters a typed folder, or accepts the dialog for a file name.
  edit->setText(text);
  QTest::keyClick(edit, Qt::Key_Return);
}

// Read while the dialog is shown, because once Execute has returned the dialog is closed and
// visibility no longer says anything.
struct TPanelState {
  bool memoReadOnly;
  bool importShown;
  bool checkShown;
  QString memo;
};

TPanelState PanelOf(TTntOpenProjectDialog& d) {
  // TEdDetails3 is the import button and TCBDntSaveOld1 the "Don't save old links" check box.
  return {d.TEdDetails->isReadOnly(), d.TEdDetails3->isVisible(), d.TCBDntSaveOld1->isVisible(),
          d.TEdDetails->toPlainText()};
}

TEST(ProjectDialogs, OpenAfterSave_ShowsAnEmptyReadOnlyNoteWithoutTheCheckBox) {
  test::TempDir dir;
  TTntSaveProjectDialog save;
  TTntOpenProjectDialog open;
  // Both dialogs are pointed at the empty temporary folder, so no folder of the user's is listed.
  for (QFileDialog* d : {static_cast<QFileDialog*>(&save), static_cast<QFileDialog*>(&open)}) {
    d->setDirectory(QString::fromStdString(dir.Path()));
  }
  // The note is given with CRLF; the memo holds it with "\n", as the expectation below shows.
  save.SetNoteText(u"Birds of the coast\r\nand their calls");
  // Value-initialized, so a dialog that never shows leaves every flag false and the memo empty.
  TPanelState saving{};
  WhenModal<TTntSaveProjectDialog>([&](TTntSaveProjectDialog& d) {
    saving = PanelOf(d);
    // reject makes Execute return false.
    d.reject();
  });
  EXPECT_FALSE(save.Execute());
  EXPECT_FALSE(saving.memoReadOnly);
  EXPECT_FALSE(saving.importShown);
  EXPECT_TRUE(saving.checkShown);
  EXPECT_EQ(saving.memo, QStringLiteral("Birds of the coast\nand their calls"));

  // The open dialog, and the open mode of the save dialog's own panel.
  for (TTntOpenProjectDialog* d : {&open, static_cast<TTntOpenProjectDialog*>(&save)}) {
    // The text is set first, so the empty memo expected below shows that the open mode clears the
    // note.
    d->SetNoteText(u"left over");
    TPanelState opening{};
    WhenModal<TTntOpenProjectDialog>([&](TTntOpenProjectDialog& shown) {
      opening = PanelOf(shown);
      shown.reject();
    });
    // The qualified call skips the save dialog's own Execute and runs the open mode on the same
    // object. This checks that its panel switches back after a save.
    EXPECT_FALSE(d->TTntOpenProjectDialog::Execute());
    EXPECT_TRUE(opening.memoReadOnly);
    EXPECT_TRUE(opening.importShown);
    EXPECT_FALSE(opening.checkShown);
    EXPECT_TRUE(opening.memo.isEmpty());
  }
}

TEST(ProjectDialogs, NoteMemo_EnterAddsALineAndEscCloses) {
  test::TempDir dir;
  struct Case {
    const char* name;
    bool save;
    QString afterEnter;  // the memo after Enter at the caret (1)
  };
  // The save memo is editable, so Enter at caret 1 splits "ab" into "a\nb". The open memo is
  // read-only and keeps "ab", and no Enter is sent to it.
  const Case cases[] = {
      {"save: Enter is a line break", true, QStringLiteral("a\nb")},
      {"open: the read-only note stays", false, QStringLiteral("ab")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TTntOpenProjectDialog> dialog;
    if (c.save) {
      dialog = std::make_unique<TTntSaveProjectDialog>();
    } else {
      dialog = std::make_unique<TTntOpenProjectDialog>();
    }
    dialog->setDirectory(QString::fromStdString(dir.Path()));
    // Cleared so that no selection handler writes the memo while the test fills it.
    dialog->OnSelectionChange = nullptr;
    bool stillOpen = false;
    bool tipShown = false;
    QString afterEnter;
    QString caretText;
    WhenModal<TTntOpenProjectDialog>([&](TTntOpenProjectDialog& d) {
      d.TEdDetails->setPlainText(QStringLiteral("ab"));
      d.TEdDetails->setFocus();
      QTextCursor caret = d.TEdDetails->textCursor();
      // Position 1 lies between 'a' and 'b'.
      caret.setPosition(1);
      d.TEdDetails->setTextCursor(caret);
      if (!d.TEdDetails->isReadOnly()) {
        QTest::keyClick(d.TEdDetails, Qt::Key_Return);
        afterEnter = d.TEdDetails->toPlainText();
        caretText = afterEnter.mid(d.TEdDetails->textCursor().position());
        // The dialog must still be visible after Enter: Enter in the memo must not accept it.
        stillOpen = d.isVisible();
      } else {
        afterEnter = d.TEdDetails->toPlainText();
        stillOpen = true;
      }
      // A tool tip is shown before Esc so the test can check that closing the dialog hides it.
      QToolTip::showText(d.mapToGlobal(QPoint(10, 10)), QStringLiteral("hint"), &d);
      tipShown = QToolTip::isVisible();
      // Esc is sent to the memo, not to the dialog, yet it must still close the dialog and make
      // Execute return false.
      QTest::keyClick(d.TEdDetails, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog->Execute());
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(tipShown);
    EXPECT_FALSE(QToolTip::isVisible());  // closing hides the tool tip
    EXPECT_EQ(afterEnter, c.afterEnter);
    if (c.save) {
      EXPECT_EQ(caretText, QStringLiteral("b"));  // the caret right after the break
      // NoteText gives the memo's "a\nb" back with CRLF.
      EXPECT_EQ(dialog->NoteText(), u"a\r\nb");
    }
  }
}

TEST(ProjectDialogs, OnButton_SetAfterConstructionReachesTheImportButton) {
  TTntOpenProjectDialog dialog;
  int first = 0;
  int second = 0;
  // With no handler set yet, a click must do nothing.
  dialog.TEdDetails3->click();  // unset: nothing
  dialog.SetOnButton([&] { ++first; });
  dialog.TEdDetails3->click();
  // Replacing the handler leaves the first one at one call; the third click reaches only the
  // second handler.
  dialog.SetOnButton([&] { ++second; });
  dialog.TEdDetails3->click();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(dialog.TEdDetails3->icon().isNull());  // the DIALOGBUTTON glyph
  EXPECT_EQ(dialog.Filter(), QStringLiteral("Kestrune project (*.kqp)"));
  EXPECT_EQ(dialog.TCBDntSaveOld1->text(), QStringLiteral("Don't save old links"));
}

TEST(ProjectDialogs, CurrentFolder_FollowsTheUserThroughFolders) {
  test::TempDir dir;
  // The temporary path ends in a slash, so this makes birds and birds/owls inside it.
  std::filesystem::create_directories(dir.Path() + "birds/owls");
  // Kept so the test can check at the end that following folders never changes the process's
  // working folder.
  const QString processFolder = QDir::currentPath();
  const QString root = QString::fromStdString(dir.Path());
  TTntOpenProjectDialog dialog;
  dialog.setDirectory(root);
  QStringList seen;
  WhenModal<TTntOpenProjectDialog>([&](TTntOpenProjectDialog& d) {
    // CurrentFolder is recorded at each step: the root, birds, owls, and birds again after "..".
    seen << d.CurrentFolder();
    TypeName(d, QStringLiteral("birds"));
    seen << d.CurrentFolder();
    TypeName(d, QStringLiteral("owls"));
    seen << d.CurrentFolder();
    TypeName(d, QStringLiteral(".."));
    seen << d.CurrentFolder();
    d.reject();
  });
  EXPECT_FALSE(dialog.Execute());
  // The expected folders are canonical paths, each ending in '/', as CurrentFolder reports them.
  const QString canonical = QDir(root).canonicalPath() + u'/';
  const QStringList expected{canonical, canonical + "birds/", canonical + "birds/owls/", canonical + "birds/"};
  // Joined with '|' so a mismatch prints the whole walk as readable text.
  EXPECT_EQ(seen.join(u'|').toStdString(), expected.join(u'|').toStdString());
  // After reject the dialog still reports the last folder visited.
  EXPECT_EQ(dialog.CurrentFolder().toStdString(), (canonical + "birds/").toStdString());
  EXPECT_EQ(QDir::currentPath(), processFolder);
}

// The saved name always ends in ".kqp", also after another dot, and the
// overwrite question names the file that would be replaced.
TEST(ProjectDialogs, Save_FinishesTheNameAndAsksAboutThatFile) {
  // ".kqp" is appended unless the name already ends in it in any letter case. "node.js (Loopback)"
  // ends in ".js (Loopback)", so it becomes "node.js (Loopback).kqp". "Tea notes.KQP" keeps its
  // stem and is saved as ".kqp".
  struct Case {
    QString typed, saved;
    bool exists;
  } cases[] = {
      {QStringLiteral("coast"), QStringLiteral("coast.kqp"), false},
      {QStringLiteral("coast.kqp"), QStringLiteral("coast.kqp"), false},
      {QStringLiteral("node.js (Loopback)"), QStringLiteral("node.js (Loopback).kqp"), false},
      {QStringLiteral("node.js (Loopback)"), QStringLiteral("node.js (Loopback).kqp"), true},
      {QStringLiteral("Tea notes.KQP"), QStringLiteral("Tea notes.kqp"), false},
      {QStringLiteral("Tea notes.Kqp"), QStringLiteral("Tea notes.kqp"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString() + (c.exists ? ", exists" : ""));
    test::TempDir dir;
    // For the exists cases, "old" is written under the finished name, so saving must ask before
    // replacing it.
    if (c.exists) WriteFile(dir.Path() + c.saved.toStdString(), "old");
    TTntSaveProjectDialog dialog;
    dialog.setDirectory(QString::fromStdString(dir.Path()));
    QString question;
    WhenModal<TTntSaveProjectDialog>([&](TTntSaveProjectDialog& d) {
      // Set up before typing, so the overwrite box is answered Yes as soon as it is shown. When no
      // box comes, the question stays empty.
      WhenModal<QMessageBox>([&](QMessageBox& box) {
        question = box.text();
        box.button(QMessageBox::Yes)->click();
      });
      TypeName(d, c.typed);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(QFileInfo(dialog.FileName()).fileName(), c.saved);
    // The question names the saved file exactly when that file already existed.
    EXPECT_EQ(question.contains(c.saved), c.exists) << question.toStdString();
  }
}

// A name over 255 bytes (with ".kqp") is told under the field as typed and
// in a box at Enter, the dialog staying; a name within it saves.
TEST(ProjectDialogs, Save_ANameOverTheLimitIsTold) {
  // With ".kqp" added: 258+4=262 and 253+4=257 are over 255, while 251+4=255 is exactly at the
  // limit and saves.
  for (const int length : {258, 253, 251}) {
    SCOPED_TRACE(length);
    const bool over = length + 4 > 255;
    test::TempDir dir;
    TTntSaveProjectDialog dialog;
    dialog.setDirectory(QString::fromStdString(dir.Path()));
    const QString typed(length, u'x');
    const std::u16string finished = typed.toStdU16String() + u".kqp";
    bool told = false, stayed = false;
    QString label, box;
    // The handler takes the place of the real message box, records its text and answers OK, so
    // Enter does not block on a box.
    platform::SetMessageBoxHandler([&](std::u16string_view text, std::u16string_view, uint32_t) {
      box = QString::fromStdU16String(std::u16string(text));
      return platform::kIdOk;
    });
    WhenModal<TTntSaveProjectDialog>([&](TTntSaveProjectDialog& d) {
      auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      edit->setText(typed);
      // Read after setText alone: the label must show while the name is being typed, before Enter.
      told = d.NameLimitLabel->isVisible();
      label = d.NameLimitLabel->text();
      QTest::keyClick(edit, Qt::Key_Return);
      if (over) {
        // An over-long name leaves the dialog open after Enter, so it is rejected here to end
        // Execute.
        stayed = d.isVisible();
        d.reject();
      }
    });
    const bool accepted = dialog.Execute();
    // Reset so that later tests get the default message box again.
    platform::SetMessageBoxHandler({});
    EXPECT_EQ(told, over);
    // The label holds exactly NameTooLongText for the finished name, and is empty for a name
    // within the limit.
    EXPECT_EQ(label.toStdU16String(), over ? NameTooLongText(finished, 255) : u"");
    EXPECT_EQ(box.contains(QString::fromStdU16String(NameTooLongText(finished, 255))), over) << box.toStdString();
    EXPECT_EQ(accepted, !over);
    EXPECT_EQ(stayed, over);
    if (!over) {
      EXPECT_EQ(QFileInfo(dialog.FileName()).fileName().toStdU16String(), finished);
    }
  }
}

TEST(ProjectDialogs, SelectionChange_ShowsAuthorAndNote) {
  test::TempDir dir;
  struct Case {
    const char* file;
    std::string bytes;
    QString memo;
  };
  test::TProjectSettings withAuthor;
  withAuthor.Note = u"Gulls and terns";
  withAuthor.Author = u"Ana";
  test::TProjectSettings noAuthor = withAuthor;
  // Without an author, the memo has no "Author:" line, only the note.
  noAuthor.Author.clear();
  test::TProjectSettings headerless;
  // Version 0 without the author field gives an older file layout whose note is still shown.
  headerless.Version = 0;
  headerless.WithAuthor = false;
  headerless.Note = u"Old trams";
  headerless.Engines = u"Mojeek,";
  const Case cases[] = {
      {"author.kqp", test::ProjectFileBytes(withAuthor), QStringLiteral("Author: Ana\nGulls and terns")},
      {"noauthor.kqp", test::ProjectFileBytes(noAuthor), QStringLiteral("Gulls and terns")},
      {"headerless.kqp", test::ProjectFileBytes(headerless), QStringLiteral("Old trams")},
      {"other.kqp", "plain text, no project", QString()},
      {"missing.kqp", "", QString()},
  };
  TTntOpenProjectDialog dialog;
  // The real selection handler is attached here, unlike in the memo test.
  dialog.OnSelectionChange = TntOpenProjectDialog1SelectionChange;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir.Path() + c.file;
    // "missing.kqp" has empty bytes, so it is never written and the selection names a file that
    // does not exist.
    if (!c.bytes.empty()) WriteFile(path, c.bytes);
    // "before" is set each time, so each case must replace or clear it.
    dialog.SetNoteText(u"before");
    // The signal is emitted directly with the path; the dialog does not need to be shown for the
    // memo to change.
    emit dialog.currentChanged(QString::fromStdString(path));
    EXPECT_EQ(dialog.TEdDetails->toPlainText(), c.memo);
  }
  // A folder selected: empty.
  dialog.SetNoteText(u"before");
  emit dialog.currentChanged(QString::fromStdString(dir.Path()));
  EXPECT_TRUE(dialog.TEdDetails->toPlainText().isEmpty());
}

TEST(ProjectDialogs, Screenshot) {
  test::TempDir dir;
  // A folder and two projects make the three rows the listing is waited for.
  std::filesystem::create_directories(dir.Path() + "Travel");
  test::TProjectSettings project;
  project.Author = u"Kestrune Inc";
  project.Note = u"Search \"coastal birds\" via Mojeek: the gulls, terns and waders of the North Sea coast.";
  WriteFile(dir.Path() + "coastal birds.kqp", test::ProjectFileBytes(project));
  project.Note = u"Owls of Europe";
  WriteFile(dir.Path() + "owls.kqp", test::ProjectFileBytes(project));
  TTntOpenProjectDialog dialog;
  dialog.OnSelectionChange = TntOpenProjectDialog1SelectionChange;
  dialog.setDirectory(QString::fromStdString(dir.Path()));
  // A fixed size keeps the written image the same from run to run.
  dialog.resize(760, 560);
  QImage shot;
  WhenModal<TTntOpenProjectDialog>([&](TTntOpenProjectDialog& d) {
    // The user walks down the list to the first project, once the folder's
    // listing (read in the background) is there.
    auto* list = d.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    // The listing is read in the background, so this waits for all three rows (Travel and the two
    // projects).
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 3; }, 60000));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    // From the top, Down is pressed until the memo shows a project with its "Author" line, at most
    // five times.
    for (int i = 0; i < 5 && !d.TEdDetails->toPlainText().startsWith(u"Author"); ++i) {
      QTest::keyClick(list, Qt::Key_Down);
    }
    // The short wait lets the widgets repaint after the last selection before the grab.
    QTest::qWait(50);
    shot = d.grab().toImage();
    d.reject();
  });
  // The result is not needed; the act rejects the dialog.
  dialog.Execute();
  ASSERT_FALSE(shot.isNull());
  // After the dialog closed, the memo still holds the note of the project that was shot.
  EXPECT_TRUE(dialog.TEdDetails->toPlainText().startsWith(QStringLiteral("Author: Kestrune Inc\n")));
  const QString folder = QString::fromLocal8Bit(qgetenv("KESTRUNE_WRITE_IMAGES"));
  if (!folder.isEmpty()) {
    EXPECT_TRUE(shot.save(folder + "/project_dialogs.png"));
  }
}

}  // namespace
}  // namespace kestrune
