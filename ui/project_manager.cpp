/*
 * Builds and runs the project manager dialog. The constructor lays out one stacked page holding
 * the tree, the note label and the buttons, binds the tree's and the watcher's callbacks to member
 * handlers, and records itself in `manager`. Each program-made showing roots the tree and the
 * watcher at the folder the source function gives. Tree events filter what is listed, show notes,
 * move dragged items (a replaced item goes to the trash first), finish project renames with
 * ".kqp", and open a project by storing its path and accepting. Watcher events map a changed path
 * to a tree node above it and refresh that node.
 */
#include "ui/project_manager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>
#include <system_error>

#include "app/project_note.h"
#include "app/projects_folder.h"
#include "core/log_file.h"
#include "core/message.h"
#include "core/message_strings.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/text.h"

namespace kestrune {

// Set by the constructor; the destructor clears it only while it still points at the form being
// destroyed.
Tmanager* manager = nullptr;

namespace {

constexpr std::u16string_view kProjectExtension = u".kqp";

// The extension of a path: from its last dot, when that dot is in the last
// component.
std::u16string_view Extension(std::u16string_view path) {
  // Examples: "a/b.kqp" gives ".kqp"; in "a.d/b" the last slash follows the dot, so the result is
  // empty; "b" gives empty.
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  const size_t slash = path.rfind(u'/');
  if (slash != std::u16string_view::npos && slash > dot) return {};
  return path.substr(dot);
}

std::u16string Utf16(const QString& text) { return text.toStdU16String(); }

// Brings an item that was moved to the trash back to `path`, with its entry
// in the trash's "info" folder; an item that cannot come back stays in the
// trash, whence the user restores it.
void PutBackFromTrash(const QString& inTrash, const QString& path) {
  // A nonzero result means the move back failed. The item is then only logged, and its
  // ".trashinfo" entry is kept, so the entry still describes it in the trash.
  if (MoveProjectItem(Utf16(inTrash), Utf16(path)) != 0) {
    LogFile.Log("manager: \"" + path.toStdString() + "\" stays in the trash as \"" + inTrash.toStdString() + "\"", 1);
    return;
  }
  // Going up from the trash's "files" folder gives the trash folder. If cdUp fails, the info entry
  // is left as it is.
  const QFileInfo trashed(inTrash);  // <trash>/files/<name>, described by <trash>/info/<name>.trashinfo
  QDir trash = trashed.dir();
  if (trash.cdUp()) QFile::remove(trash.filePath("info/" + trashed.fileName() + ".trashinfo"));
}

}  // namespace

Tmanager::Tmanager(std::function<std::u16string()> projectFolder, IBrowserOpener* opener, QWidget* parent)
    : QDialog(parent), projectFolder_(std::move(projectFolder)) {
  setObjectName("manager");
  setModal(true);

  // The page control's tabs are hidden; its one page holds everything.
  PageControl1 = new QStackedWidget(this);
  PageControl1->setObjectName("PageControl1");
  auto* page = new QWidget(PageControl1);
  page->setObjectName("TabSheet1");
  PageControl1->addWidget(page);

  ShellTreeView2 = new TIShellTreeView(page);
  ShellTreeView2->setObjectName("ShellTreeView2");
  // Files are listed too; ShellTreeView2AddFolder then keeps only those ending in ".kqp".
  ShellTreeView2->SetObjectTypes({otFolders, otNonFolders});
  ShellTreeView2->SetUseShellImages(true);
  ShellTreeView2->setRootIsDecorated(false);
  ShellTreeView2->Opener = opener;
  TntLabel1 = new QLabel(page);
  TntLabel1->setObjectName("TntLabel1");
  TntLabel1->setWordWrap(true);
  TntLabel1->setTextFormat(Qt::PlainText);  // a note is the file's text, never markup
  TntLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  TntLabel1->setMinimumWidth(200);
  crdir = new QPushButton(page);
  crdir->setObjectName("crdir");
  InetE = new QPushButton(page);
  InetE->setObjectName("InetE");
  InetE->setEnabled(false);
  InteI = new QPushButton(page);
  InteI->setObjectName("InteI");
  InteI->setEnabled(false);
  // None is the dialog's default button: Enter in the tree would press it.
  for (QPushButton* button : {crdir, InetE, InteI}) button->setAutoDefault(false);

  auto* content = new QHBoxLayout;
  // The stretch factors 3 and 2 give the tree three fifths of the spare width and the note two
  // fifths.
  content->addWidget(ShellTreeView2, 3);
  content->addWidget(TntLabel1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(crdir);
  buttons->addStretch();
  buttons->addWidget(InetE);
  buttons->addWidget(InteI);
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addLayout(content);
  pageLayout->addLayout(buttons);
  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->addWidget(PageControl1);
  resize(640, 440);

  ShellNotification1 = new TShellNotification(this);
  ShellNotification1->setObjectName("ShellNotification1");
  // Sub-tree watching reports changes inside nested project folders as well, not only in the root.
  ShellNotification1->SetWatchSubTree(true);
  ShellNotification1->SetWatchEvents({neFileCreate, neFileDelete, neFileRename, neFolderDelete, neFolderRename});

  using namespace std::placeholders;
  ShellTreeView2->OnAddFolder = std::bind(&Tmanager::ShellTreeView2AddFolder, this, _1, _2, _3);
  ShellTreeView2->OnChange = std::bind(&Tmanager::ShellTreeView2Change, this, _1, _2);
  ShellTreeView2->OnDragOver = std::bind(&Tmanager::ShellTreeView2DragOver, this, _1, _2, _3, _4, _5);
  ShellTreeView2->OnEndDrag = std::bind(&Tmanager::ShellTreeView2EndDrag, this, _1, _2, _3, _4);
  ShellTreeView2->OnEdited = std::bind(&Tmanager::ShellTreeView2Edited, this, _1, _2, _3);
  ShellTreeView2->OnOpenFile = std::bind(&Tmanager::ShellTreeView2OpenFile, this, _1, _2, _3);
  ShellTreeView2->OnRenameRefused = std::bind(&Tmanager::ShellTreeView2RenameRefused, this, _1, _2, _3);
  // Renames and deletes done by the tree itself go straight to the form's callbacks, when they are
  // set.
  ShellTreeView2->OnRenamed = [this](TICustomShellTreeView&, const std::u16string& from, const std::u16string& to) {
    if (OnItemMoved) OnItemMoved(from, to);
  };
  ShellTreeView2->OnDeleted = [this](TICustomShellTreeView&, const std::u16string& path) {
    if (OnItemDeleted) OnItemDeleted(path);
  };
  ShellNotification1->OnFileCreate = std::bind(&Tmanager::ShellNotification1FileCreate, this, _1, _2);
  ShellNotification1->OnFolderRename = std::bind(&Tmanager::ShellNotification1FolderRename, this, _1, _2, _3);
  ShellNotification1->OnFileDelete = std::bind(&Tmanager::ShellNotification1FileDelete, this, _1, _2);
  ShellNotification1->OnFolderRemove = std::bind(&Tmanager::ShellNotification1FolderRemove, this, _1, _2);
  ShellNotification1->OnItemRename = std::bind(&Tmanager::ShellNotification1ItemRename, this, _1, _2, _3);
  ShellNotification1->OnPathBack = [this](TShellNotification&) { ShellNotification1PathBack(); };
  connect(crdir, &QPushButton::clicked, this, [this] { crdirClick(); });
  manager = this;
}

Tmanager::~Tmanager() {
  if (manager == this) manager = nullptr;
}

int32_t Tmanager::ShowModal() {
  // Cleared before exec, so TakeChosenProject after this call sees only a project opened during
  // this showing.
  chosenProject_.clear();
  return exec();
}

void Tmanager::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only show events the program causes re-root the tree. A spontaneous one, from the window
  // system (a restore after minimising, say), keeps the tree as it is.
  if (!event->spontaneous()) TntFormShow();
}

void Tmanager::TntFormShow() {
  // Without a source, the folder is empty.
  const std::u16string folder = projectFolder_ ? projectFolder_() : std::u16string();
  try {
    ShellTreeView2->SetRoot(folder);
  } catch (const EInvalidPath& error) {
    ShowMessageBox(platform::Utf8ToUtf16(error.what()), MessageStrings.smError, platform::kMbOk | platform::kMbIconError);
  }
  // Registers the watcher: changes are followed from now on.
  ShellNotification1->SetPath(folder);
}

void Tmanager::ShellTreeView2AddFolder(TICustomShellTreeView&, const TShellFolder& folder, bool& canAdd) {
  // Folders always pass. A file passes only when its extension is exactly ".kqp", so "a.KQP" stays
  // out of the tree.
  canAdd = folder.IsFolder() || Extension(folder.PathName()) == kProjectExtension;
}

void Tmanager::ShellTreeView2Change(TICustomShellTreeView& sender, const QModelIndex& node) {
  // Cleared first, so a folder or no item leaves the note blank.
  TntLabel1->clear();
  const auto item = sender.FolderOf(node);
  if (item && !item->IsFolder()) TntLabel1->setText(QString::fromStdU16String(ReadProjectNote(item->PathName())));
}

void Tmanager::ShellTreeView2DragOver(TICustomShellTreeView& sender, QObject*, int32_t x, int32_t y, bool& accept) {
  const auto item = sender.FolderOf(sender.indexAt(QPoint(x, y)));
  // Over empty space there is no item, and `accept` keeps the value the tree gave it.
  if (item) accept = item->IsFolder();
}

void Tmanager::ShellTreeView2EndDrag(TICustomShellTreeView& sender, QObject* target, int32_t x, int32_t y) {
  // A null target means the drag ended outside any drop target.
  if (!target) return;
  const auto drop = sender.FolderOf(sender.indexAt(QPoint(x, y)));
  const auto dragged = sender.SelectedFolder();
  if (!drop || !dragged) return;
  // PlanDrop chooses the kind and the destination path from the dragged path, the drop path and
  // whether the drop item is a folder.
  const TDropPlan plan = PlanDrop(dragged->PathName(), drop->PathName(), drop->IsFolder());
  switch (plan.Kind) {
    case TDropKind::dkNothing: return;
    case TDropKind::dkRefused: QApplication::beep(); return;
    case TDropKind::dkReplace:
      if (!AgreesToReplace(plan.Target)) return;
      break;
    case TDropKind::dkMove: break;
  }
  // The item replaced goes to the trash first: nothing is deleted for good.
  const QString replaced = QString::fromStdU16String(plan.Target);
  QString inTrash, cause;
  // Only a replace sends the target to the trash. If that fails, nothing has moved yet, and the
  // target is shown with the cause.
  if (plan.Kind == TDropKind::dkReplace && !MoveItemToTrash(replaced, &inTrash, &cause)) {
    ShowMessageBox(plan.Target + u": " + Utf16(cause), MessageStrings.smError, platform::kMbOk | platform::kMbIconError);
    return;
  }
  const int32_t error = MoveProjectItem(dragged->PathName(), plan.Target);
  if (error == 0) {
    if (OnItemMoved) OnItemMoved(dragged->PathName(), plan.Target);
    return;
  }
  // `inTrash` is non-empty only after a replace went to the trash. The replaced item is put back
  // before the error shows.
  if (!inTrash.isEmpty()) PutBackFromTrash(inTrash, replaced);
  // The result is read as an errno value; generic_category gives its text.
  const std::string reason = std::generic_category().message(error);
  ShowMessageBox(dragged->PathName() + u": " + platform::Utf8ToUtf16(reason), MessageStrings.smError,
                 platform::kMbOk | platform::kMbIconError);
}

void Tmanager::ShellTreeView2Edited(TICustomShellTreeView& sender, const QModelIndex& node, QString& text) {
  const auto item = sender.FolderOf(node);
  // Folders keep the typed text unchanged.
  if (!item || item->IsFolder()) return;
  const QString extension = QString::fromStdU16String(std::u16string(kProjectExtension));
  // "a.KQP" would be hidden from the tree, which lists ".kqp" in these letters.
  QString name = text;
  // Example: "Plan.KQP" loses its last four characters, giving "Plan", which is valid and becomes
  // "Plan.kqp". The name "Plan" also becomes "Plan.kqp".
  if (name.endsWith(extension, Qt::CaseInsensitive)) name.chop(extension.size());
  // A name the tree refuses (blanks only before ".kqp" too) is left without
  // the extension, so that the tree refuses it for what it is.
  if (!TICustomShellTreeView::IsValidItemName(name)) {
    // Example: "  .kqp" becomes "  " and is handed back as it is, so the refusal is for blanks
    // rather than for the extension.
    text = name;
    return;
  }
  text = name + extension;
}

void Tmanager::ShellTreeView2OpenFile(TICustomShellTreeView&, const TShellFolder& file, bool& handled) {
  // A non-project, or a path that is not an existing regular file, leaves `handled` false, so the
  // tree deals with it itself.
  if (Extension(file.PathName()) != kProjectExtension || !platform::RegularFileExists(file.PathName())) return;
  handled = true;
  // Stored before accept, so the caller of ShowModal can take it once exec returns.
  chosenProject_ = file.PathName();
  accept();
}

void Tmanager::ShellTreeView2RenameRefused(TICustomShellTreeView&, const QString& name, TNameRefusal refusal) {
  ShowMessageBox(u"\"" + Utf16(name) + u"\"\n" + NameRefusalText(refusal), Utf16(windowTitle()),
                 platform::kMbOk | platform::kMbIconWarning);
}

bool Tmanager::AgreesToReplace(const std::u16string& target) {
  // A folder is replaced with everything in it: the question says so.
  const QFileInfo item(QString::fromStdU16String(target));
  // A symbolic link to a folder gets the project wording, not the folder wording.
  const bool folder = item.isDir() && !item.isSymLink();
  const std::u16string question =
      u"\"" + ItemName(target) + u"\" " + (folder ? MessageStrings.smFolderExists : MessageStrings.smProjectExists);
  return ShowMessageBox(question, Utf16(windowTitle()), platform::kMbYesNo | platform::kMbIconQuestion) ==
         platform::kIdYes;
}

void Tmanager::crdirClick() {
  ShellTreeView2->setFocus();
  QModelIndex node = ShellTreeView2->currentIndex();
  const auto selected = ShellTreeView2->FolderOf(node);
  // No selection targets the root; a project targets its parent; a folder targets itself.
  if (!selected) {
    node = ShellTreeView2->RootNode();
  } else if (!selected->IsFolder()) {
    node = node.parent();  // beside the selected project
  }
  // Kept across the refresh, which may move the tree's rows.
  const QPersistentModelIndex folder(node);
  // With no valid node (no root either), nothing is made.
  if (!folder.isValid()) return;
  const QString name = QString::fromStdU16String(NewFolderName(Utf16(ShellTreeView2->NodePath(folder))));
  if (!ShellTreeView2->MakeFolder(folder, name).isValid()) return;
  // The new folder only appears after the refresh, so FindChild has to come after it. The
  // persistent index stays on the same folder even if rows move.
  ShellTreeView2->RefreshNode(folder);
  ShellTreeView2->expand(folder);
  const QModelIndex made = ShellTreeView2->FindChild(folder, name);
  ShellTreeView2->setFocus();
  // If the made folder is not found, the tree keeps focus and nothing is edited.
  if (!made.isValid()) return;
  ShellTreeView2->setCurrentIndex(made);
  ShellTreeView2->edit(made);
}

QModelIndex Tmanager::NodeToRefresh(const std::u16string& path) const {
  const QModelIndex root = ShellTreeView2->RootNode();
  const std::u16string rootPath = WithoutTrailingSlash(ShellNotification1->Path());
  const std::u16string item = WithoutTrailingSlash(path);
  // A path outside the root, or the root itself, refreshes the root.
  if (!IsSameOrInside(item, rootPath) || item == rootPath) return root;
  std::u16string_view rest(item);
  // Example: root "/p/" and path "/p/a/b.kqp" leave "a/b.kqp". For root "/", "/a" drops only its
  // slash and leaves "a".
  rest.remove_prefix(rootPath == u"/" ? 1 : rootPath.size() + 1);
  QModelIndex node = root;
  // Continuing the example: "a" is found, then "b.kqp", and its parent "a" is returned. If "b.kqp"
  // is not shown yet, FindChild gives an invalid index and the root is refreshed instead.
  while (!rest.empty() && node.isValid()) {
    const size_t slash = rest.find(u'/');
    const std::u16string_view component = rest.substr(0, slash);
    node = ShellTreeView2->FindChild(node, QString::fromStdU16String(std::u16string(component)));
    rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
  }
  if (!node.isValid() || node == root) return root;
  return node.parent();
}

void Tmanager::RefreshPath(const std::u16string& path) {
  const QModelIndex node = NodeToRefresh(path);
  if (node.isValid()) ShellTreeView2->RefreshNode(node);
  // Scrolls to the top even when nothing was refreshed.
  ShellTreeView2->scrollToTop();
}

void Tmanager::ShellNotification1FolderRemove(TShellNotification&, const std::u16string& path) { RefreshPath(path); }

void Tmanager::ShellNotification1FileDelete(TShellNotification&, const std::u16string& path) { RefreshPath(path); }

void Tmanager::ShellNotification1FileCreate(TShellNotification&, const std::u16string& path) {
  // Passes the folder two levels above the new file; RefreshPath then refreshes the node above
  // that, or the root when it is not shown or lies at or above the root.
  RefreshPath(ParentFolder(ParentFolder(path)));
}

void Tmanager::ShellNotification1FolderRename(TShellNotification&, const std::u16string& oldPath,
                                              const std::u16string& newPath) {
  // Each side is refreshed only if it exists now. The new path is refreshed through its parent
  // folder, so the renamed folder's new row appears.
  if (platform::FolderExists(oldPath)) RefreshPath(oldPath);
  if (platform::FolderExists(newPath)) RefreshPath(ParentFolder(newPath));
}

void Tmanager::ShellNotification1ItemRename(TShellNotification&, const std::u16string& oldPath,
                                            const std::u16string& newPath) {
  if (platform::FileExists(oldPath)) RefreshPath(oldPath);
  if (platform::FileExists(newPath)) RefreshPath(ParentFolder(newPath));
}

void Tmanager::ShellNotification1PathBack() {
  // The projects folder was gone (or another took its place): the tree is
  // built anew from it.
  try {
    // The error is swallowed, so this handler never throws back into the watcher.
    ShellTreeView2->CreateRoot();
  } catch (const EInvalidPath&) {
    // gone again: the watcher waits for it
  }
}

void Tmanager::ShellNotification1FolderUpdate(TShellNotification&, const std::u16string&) {}

}  // namespace kestrune
