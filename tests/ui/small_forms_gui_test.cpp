// The small forms offscreen: the questions' answers, the add-link form, the
// list form's order, the splash form's progress, the about box and the
// bug-report form with a stand-in mail program.
//
// With KESTRUNE_WRITE_IMAGES=<folder> the test writes small_forms.png there
// (for docs/): the splash, the about box, the save question and the
// bug-report form.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "app/browser_opener.h"
#include "app/run_temp_folder.h"
#include "app/window/apply_language.h"
#include "core/log_file.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/version_info.h"
#include "tests/support/gunzip.h"
#include "tests/support/temp_dir.h"
#include "ui/about_form.h"
#include "ui/add_url_form.h"
#include "ui/exception_form.h"
#include "ui/list_form.h"
#include "ui/question_forms.h"
#include "ui/splash_form.h"

namespace kestrune {
namespace {

// Runs `act` once a modal form of this class is shown.
template <class Form>
void WhenModal(std::function<void(Form&)> act) {
  // The timer has no parent and must be started before the blocking exec or Ask call, so that it
  // fires inside that call's modal event loop. Every 5 ms it looks at the active modal widget
  // until it finds a visible form of class Form.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* form = dynamic_cast<Form*>(QApplication::activeModalWidget());
    // Another class of modal widget, or a form not yet shown, keeps the timer polling for the next
    // tick.
    if (!form || !form->isVisible()) return;
    // Stopped before act runs, because act may start another modal loop in which this timer would
    // otherwise fire again on the same form; deleteLater frees it once control is back in an event
    // loop.
    timer->stop();
    timer->deleteLater();
    act(*form);
  });
  timer->start(5);
}

// Builds a form and applies the built-in language to it, so its captions are the texts the tests
// compare against, such as "Name*" or "Loading...".
template <class Form>
std::unique_ptr<Form> ProgramForm() {
  auto form = std::make_unique<Form>();
  ApplyBuiltInLanguage(*form);
  return form;
}

// Five ways to leave a question. The case table says what each one answers: for the save and
// change questions, CloseBox and Escape give the same result as Cancel; for the no-dictionary
// question they give the same result as No.
enum class TAct { Yes, No, Cancel, CloseBox, Escape };

// The act on a question: a button, the window's close box or Esc.
void Act(QDialog& form, TAct act, QPushButton* yes, QPushButton* no, QPushButton* cancel) {
  // A button is clicked only when its act is chosen. The no-dictionary cases pass nullptr for
  // Cancel and never use TAct::Cancel.
  switch (act) {
    case TAct::Yes: QTest::mouseClick(yes, Qt::LeftButton); break;
    case TAct::No: QTest::mouseClick(no, Qt::LeftButton); break;
    case TAct::Cancel: QTest::mouseClick(cancel, Qt::LeftButton); break;
    // close() leaves through the dialog's close event, as the window's close box does, and not
    // through any button.
    case TAct::CloseBox: form.close(); break;
    case TAct::Escape: QTest::keyClick(&form, Qt::Key_Escape); break;
  }
}

// Each case opens its question modally through the form's static Ask function; the WhenModal hook
// first records the form's starting state in wasCleared, then answers.
TEST(SmallForms, TheQuestionsAnswersAndTheirBoxes) {
  auto question = ProgramForm<TQuestion>();
  auto change = ProgramForm<TQuestChSE>();
  auto noDict = ProgramForm<TFMessNoDict>();
  enum Form { kSave, kChange, kNoDict };
  const struct {
    Form form;
    TAct act;
    bool tick;  // the "Don't ask me again" box ticked first
    int32_t result;
  } cases[] = {
      {kSave, TAct::Yes, true, 6},         {kSave, TAct::No, false, 7},      {kSave, TAct::Cancel, true, 2},
      {kSave, TAct::CloseBox, false, 2},   {kSave, TAct::Escape, false, 2},  {kChange, TAct::Yes, false, 6},
      {kChange, TAct::No, false, 7},       {kChange, TAct::Cancel, false, 2}, {kChange, TAct::CloseBox, false, 2},
      {kChange, TAct::Escape, false, 2},   {kNoDict, TAct::Yes, true, 6},    {kNoDict, TAct::No, false, 7},
      {kNoDict, TAct::CloseBox, true, 7},  {kNoDict, TAct::Escape, false, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.form << " act " << static_cast<int>(c.act));
    // dontAsk starts as the opposite of the case's tick, so the final check can pass only if the
    // Ask call writes the box's state back; for example, tick true starts it false.
    bool dontAsk = !c.tick;
    bool wasCleared = false;
    int32_t answer = 0;
    switch (c.form) {
      case kSave:
        WhenModal<TQuestion>([&](TQuestion& f) {
          // The save question's box shows what the caller gave it.
          wasCleared = f.TntCheckBox1->isChecked() == !c.tick;
          // The box is set to the case's tick after its starting state is read, so the answer
          // carries the user's choice and not the caller's.
          f.TntCheckBox1->setChecked(c.tick);
          // The buttons go to Act in Yes, No, Cancel order, so TntButton3 answers No and
          // TntButton2 answers Cancel.
          Act(f, c.act, f.TntButton1, f.TntButton3, f.TntButton2);
        });
        answer = TQuestion::AskSaveQuestion(nullptr, dontAsk);
        break;
      case kChange:
        WhenModal<TQuestChSE>([&](TQuestChSE& f) {
          // With a fourth argument of true, No is offered; the message shows its markup literally;
          // the empty second line leaves TLMsg1 hidden.
          wasCleared = f.TBtnNo->isVisible() && f.TLMsg->text() == "line & <b>one</b>" && f.TLMsg1->isHidden();
          Act(f, c.act, f.TBtnYes, f.TBtnNo, f.TBtnCancel);
        });
        answer = TQuestChSE::AskChangeEngine(nullptr, u"line & <b>one</b>", u"", true);
        // This question has no don't-ask box, so dontAsk is set to the tick only to let the shared
        // check below pass. Every change case has tick false.
        dontAsk = c.tick;
        break;
      case kNoDict:
        WhenModal<TFMessNoDict>([&](TFMessNoDict& f) {
          wasCleared = !f.TCBNotAsk->isChecked() && f.TntLabel1->text() == "No <i>dictionary</i>";
          f.TCBNotAsk->setChecked(c.tick);
          // The form has no Cancel button, so nullptr is passed for it.
          Act(f, c.act, f.TBtnYes, f.TBtnNo, nullptr);
        });
        answer = TFMessNoDict::AskNoDictionary(nullptr, u"No <i>dictionary</i>", dontAsk);
        break;
    }
    EXPECT_EQ(answer, c.result);
    EXPECT_EQ(dontAsk, c.tick);
    EXPECT_TRUE(wasCleared);  // the box of the last question was cleared; the caller's text shown as it is
  }
  // These are the ProgramForm instances, not the ones the Ask calls opened. The labels' plain text
  // format is why "<b>" and "<i>" appear literally in the texts the hooks compare.
  EXPECT_EQ(question->TntLabel1->textFormat(), Qt::PlainText);
  EXPECT_EQ(noDict->TntLabel1->textFormat(), Qt::PlainText);

  // Without No, the change-engine question offers Yes and Cancel.
  bool noShown = true;
  WhenModal<TQuestChSE>([&](TQuestChSE& f) {
    noShown = f.TBtnNo->isVisible();
    // close() stands for the close box. With No not offered, leaving this way answers kIdCancel.
    f.close();
  });
  EXPECT_EQ(TQuestChSE::AskChangeEngine(nullptr, u"Change?", u"Second line", false), platform::kIdCancel);
  EXPECT_FALSE(noShown);
}

// An OK with an empty name or an empty address keeps the form open; the hook then presses Esc, so
// that exec still returns.
TEST(SmallForms, AddLinkNeedsANameAndAnAddress) {
  auto form = ProgramForm<TFAddUrl>();
  EXPECT_EQ(form->TLName->text(), "Name*");
  // The favorites box stays hidden on this form as built.
  EXPECT_TRUE(form->TCBFavorites->isHidden());
  const struct {
    const char* name;
    const char* url;
    bool ok;  // OK pressed, else Cancel
    bool staysOpen;
  } cases[] = {
      {"", "http://x.example/", true, true},
      {"Name", "", true, true},
      {"", "", true, true},
      {"Name", "http://x.example/", true, false},
      {"Name", "http://x.example/", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " | " + c.url);
    bool open = false;
    WhenModal<TFAddUrl>([&](TFAddUrl& f) {
      f.TEName->setText(c.name);
      f.TEUrl->setText(c.url);
      QTest::mouseClick(c.ok ? f.TBOk : f.TBCancel, Qt::LeftButton);
      // This is read right after the click. A refused OK leaves the form visible, while an
      // accepted OK or a Cancel has already hidden it.
      open = f.isVisible();
      if (open) QTest::keyClick(&f, Qt::Key_Escape);  // Esc is Cancel
    });
    // One form serves every case: each exec starts a new modal loop, and the hook sets both fields
    // again.
    const int result = form->exec();
    EXPECT_EQ(open, c.staysOpen);
    // Only OK with both fields filled gives kIdOk. For example, the third case, with both fields
    // empty, stays open and ends through Esc with kIdCancel.
    EXPECT_EQ(result, c.ok && !c.staysOpen ? platform::kIdOk : platform::kIdCancel);
  }
}

TEST(SmallForms, TheListFormSortsNumbersDownAndTheRestAfterThem) {
  // The default locale is saved, then set to US English, so that "1,200" reads as the number 1200
  // with a group separator. The saved default is restored before the modal part.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  auto form = ProgramForm<TIForm>();
  const char* values[] = {"3", "none", "12", "", "-1", "1,200", "nan", "7.5", "12", "x"};
  // The first column holds the item's index and the second its value; the order read back below is
  // the list's sorted order.
  for (size_t i = 0; i < std::size(values); ++i) form->AddItem(QString::number(i), {values[i]});
  QStringList order;
  for (int i = 0; i < form->TntListView1->topLevelItemCount(); ++i) {
    order << form->TntListView1->topLevelItem(i)->text(1);
  }
  // Numbers come first, largest down: 1200, 12, 12, 7.5, 3, -1. The texts that are not numbers
  // follow in the order they were added: "none", "", "nan", "x".
  EXPECT_EQ(order, (QStringList{"1,200", "12", "12", "7.5", "3", "-1", "none", "", "nan", "x"}));
  // Antisymmetric over every pair, and each item equal to itself.
  for (int i = 0; i < form->TntListView1->topLevelItemCount(); ++i) {
    for (int j = 0; j < form->TntListView1->topLevelItemCount(); ++j) {
      const QTreeWidgetItem& a = *form->TntListView1->topLevelItem(i);
      const QTreeWidgetItem& b = *form->TntListView1->topLevelItem(j);
      // The two "12" items must compare as 0 both ways, since x equals -x only at 0.
      EXPECT_EQ(TIForm::TntListView1Compare(a, b), -TIForm::TntListView1Compare(b, a)) << i << " " << j;
    }
  }
  QLocale::setDefault(previous);
  // TntBitBtn1 ends the list form's modal loop with kIdOk.
  WhenModal<TIForm>([](TIForm& f) { QTest::mouseClick(f.TntBitBtn1, Qt::LeftButton); });
  EXPECT_EQ(form->exec(), platform::kIdOk);
}

TEST(SmallForms, TheSplashBarFollowsTheDictionaries) {
  test::ScopedEnv home("KESTRUNE_HOME", KESTRUNE_PROGRAM_DIR);
  auto splash = ProgramForm<TForm1>();
  EXPECT_EQ(splash->TntLabel1->text(), "Loading...");
  // Label2 stays hidden until a dictionary's name is given.
  EXPECT_TRUE(splash->Label2->isHidden());
  const struct {
    int32_t count, done, progress;
    int32_t position;
  } cases[] = {
      {4, 1, 50, 37},   // 12.5 + 25, truncated
      {3, 2, 99, 99},   // 33 + 66.67
      {0, 0, 50, 99},   // nothing to load: the bar stays
      {-1, 0, 50, 99},
      {2, 0, -10, 0},   // held at the bar's ends
      {1, 1, 100, 100}, // the end: 200, a full bar
  };
  // The position is done/count of the bar, plus progress/count of one dictionary's share,
  // truncated and held within 0..100. A zero or negative count leaves the bar where the previous
  // case put it, at 99.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.done << " " << c.progress);
    splash->DictionaryProgress(c.progress, u"", c.count, c.done);
    EXPECT_EQ(splash->IProgressBar1->value(), c.position);
  }
  // After the last case, at 100, the fill spans the whole width of the bar.
  EXPECT_EQ(splash->IProgressBar1->FillWidth(), splash->IProgressBar1->width());
  // A name shows in Label2. With progress 0, two dictionaries and one done, the bar is at 1/2 of
  // 100, so 50.
  splash->DictionaryProgress(0, u"Dict english.dws", 2, 1);
  EXPECT_EQ(splash->Label2->text(), "Dict english.dws");
  EXPECT_EQ(splash->IProgressBar1->value(), 50);
  EXPECT_EQ(splash->IProgressBar1->button(), splash->ibitmap27);
  EXPECT_TRUE(splash->Image1->HasPicture());
}

// Records every URL it is asked to open and reports success; local files and MIME types are
// answered without opening anything.
struct TRecordingOpener : IBrowserOpener {
  bool OpenLocalFile(std::u16string_view) override { return true; }
  std::string MimeTypeOfFile(std::u16string_view) override { return "application/octet-stream"; }
  bool OpenUrl(std::u16string_view url) override {
    urls.emplace_back(url);
    return true;
  }
  std::vector<std::u16string> urls;
};

TEST(SmallForms, TheAboutBoxShowsTheVersionAndOpensItsLinks) {
  test::ScopedEnv home("KESTRUNE_HOME", KESTRUNE_PROGRAM_DIR);
  TRecordingOpener opener;
  auto about = std::make_unique<TFAbout>(&opener);
  ApplyBuiltInLanguage(*about);
  std::vector<std::u16string> mailedTo;
  // The mail link reaches this hook rather than the opener, with an empty subject and text; only
  // the address is recorded.
  about->OnSendMail = [&](ISendMail& mail) {
    EXPECT_TRUE(mail.Subject().empty());
    EXPECT_TRUE(mail.Text().empty());
    mailedTo.push_back(mail.mailto());
  };
  // A second shown window gives a place outside the about box where a press can land.
  QWidget other;
  other.resize(200, 200);
  other.show();

  // Shown modelessly (the logo): the build's version, both links.
  TFAbout::ShowAbout(false, &opener);
  ASSERT_TRUE(about->isVisible());
  // The build's four version numbers, joined with dots after "version".
  const QString version = QString("version %1.%2.%3.%4")
                              .arg(platform::kVersionMajor)
                              .arg(platform::kVersionMinor)
                              .arg(platform::kVersionRelease)
                              .arg(platform::kVersionBuild);
  EXPECT_EQ(about->lbuild->text(), version);
  EXPECT_EQ(about->TntLabel1->textFormat(), Qt::PlainText);
  // TntLabel1 opens the maker's site through the opener, and TntLabel3 calls OnSendMail with the
  // support address.
  QTest::mouseClick(about->TntLabel1, Qt::LeftButton);
  QTest::mouseClick(about->TntLabel3, Qt::LeftButton);
  EXPECT_EQ(opener.urls, std::vector<std::u16string>{platform::kMakerSite});
  EXPECT_EQ(mailedTo, std::vector<std::u16string>{u"support@kestrune.example"});
  EXPECT_TRUE(about->isVisible());

  // A click on the picture closes it; so does a press outside it, modal or not.
  QTest::mouseClick(about->Image1, Qt::LeftButton, {}, QPoint(200, 40));
  EXPECT_FALSE(about->isVisible());
  for (bool modal : {false, true}) {
    SCOPED_TRACE(modal);
    bool pressedOutside = false;
    auto pressOutside = [&] {
      pressedOutside = true;
      // Through the window system, as a real press reaches the program.
      QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    };
    if (modal) {
      // In the modal case ShowAbout blocks, so the press is queued 20 ms ahead, to run inside its
      // modal loop.
      QTimer::singleShot(20, pressOutside);
      TFAbout::ShowAbout(true, &opener);  // returns once it closed
    } else {
      TFAbout::ShowAbout(false, &opener);
      pressOutside();
    }
    EXPECT_TRUE(pressedOutside);
    EXPECT_FALSE(about->isVisible());
  }
  EXPECT_EQ(opener.urls.size(), 1u);  // the presses reached no link
}

// Polls up to 6000 times at 5 ms each, about 30 s in all, then checks once more, so a condition
// met during the last sleep still counts.
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 6000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return condition();
}

// The fatal error's bug-report form sends through a stand-in xdg-email,
// the log attached while it runs.
TEST(SmallForms, TheBugReportGoesToTheMailProgramWithTheLog) {
  test::TempDir dir;
  test::ScopedEnv tmp("TMPDIR", dir.Path());
  RemoveRunTempFolder();
  ::mkdir(dir.File("bin").c_str(), 0700);
  // The script writes each argument on its own line to a .t file, then appends "present" for every
  // argument that names an existing file. Only then does it rename the file to KESTRUNE_MAIL_ARGS,
  // so the waiting test never reads a partly written list.
  test::WriteFileBytes(dir.File("bin/xdg-email"),
                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$KESTRUNE_MAIL_ARGS.t\"\n"
                       "for a in \"$@\"; do [ -f \"$a\" ] && echo present >> \"$KESTRUNE_MAIL_ARGS.t\"; done\n"
                       "mv \"$KESTRUNE_MAIL_ARGS.t\" \"$KESTRUNE_MAIL_ARGS\"\n");
  ::chmod(dir.File("bin/xdg-email").c_str(), 0700);
  // The script's bin folder comes first on PATH, so it is the xdg-email that gets run. /usr/bin
  // and /bin keep sh, printf and mv reachable.
  test::ScopedEnv path("PATH", dir.Path() + "bin:/usr/bin:/bin");
  test::ScopedEnv args("KESTRUNE_MAIL_ARGS", dir.File("args"));
  // The log goes to the test's folder, so the archive's contents can be compared with it byte for
  // byte.
  LogFile.Open(dir.File("kestrune.log"));
  // Kept so that, after the form's scope, the check can tell that the form put the earlier handler
  // back when it was destroyed.
  const auto previous = ApplicationExceptionHandler;
  {
    auto form = ProgramForm<TExceptionForm>();
    EXPECT_EQ(form->windowTitle(), "Critical error");
    EXPECT_EQ(form->Button1->toolTip(), "Send an error report");
    bool shown = false;
    WhenModal<TExceptionForm>([&](TExceptionForm& f) {
      shown = true;
      QTest::mouseClick(f.Button1, Qt::LeftButton);
    });
    ASSERT_TRUE(ApplicationExceptionHandler);
    // Calling the handler shows the report form modally. The hook clicks Button1, which sends the
    // report and closes the form, so this call returns.
    ApplicationExceptionHandler(std::runtime_error("the handler of a click failed"));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(form->isVisible());
  }
  EXPECT_EQ(ApplicationExceptionHandler.target_type(), previous.target_type());  // given back

  // The mail program may finish after the handler returns; the args file appears only once the
  // script has renamed it, whole.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(dir.File("args")); }));
  const std::string archive = platform::Utf16ToUtf8(RunTempFolder()) + "kestrune.gz";
  EXPECT_EQ(test::ReadFileBytes(dir.File("args")), "--utf8\n--subject\nkestrune bugs\n--attach\n" + archive +
                                                       "\nmailto:bugs@kestrune.example\npresent\n");
  // The mail program has returned; its attachment is still there.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(std::filesystem::exists(archive));
  const std::string log = test::ReadFileBytes(dir.File("kestrune.log"));
  EXPECT_NE(log.find("[Except] the handler of a click failed"), std::string::npos);
  // The archive unpacks to exactly the log file, which by now holds the "[Except]" line of the
  // handled error.
  EXPECT_EQ(test::Gunzip(archive), log);
  LogFile.Open(std::string());
  RemoveRunTempFolder();
}

// The picture for docs/: the splash, the about box, the save question and
// the bug-report form side by side.
TEST(SmallForms, Screenshot) {
  test::ScopedEnv home("KESTRUNE_HOME", KESTRUNE_PROGRAM_DIR);
  auto splash = ProgramForm<TForm1>();
  // Progress 50, with four dictionaries and one done, puts the bar at 37, as traced in the splash
  // test.
  splash->DictionaryProgress(50, u"", 4, 1);
  auto about = ProgramForm<TFAbout>();
  // Called directly, since the box is grabbed without ever being shown.
  about->FormShow();
  auto question = ProgramForm<TQuestion>();
  auto report = ProgramForm<TExceptionForm>();
  report->Label1->setText(report->Label1->text());  // laid out at its width
  std::vector<QImage> shots;
  QStringList titles;
  for (QWidget* form : std::initializer_list<QWidget*>{splash.get(), about.get(), question.get(), report.get()}) {
    form->adjustSize();
    shots.push_back(form->grab().toImage());
    // The splash form's title is not used; it is labelled "Splash".
    titles << (form == splash.get() ? QStringLiteral("Splash") : form->windowTitle());
    EXPECT_FALSE(shots.back().isNull());
  }
  // The splash and the about box have fixed sizes after adjustSize.
  EXPECT_EQ(shots[0].size(), QSize(240, 360));
  EXPECT_EQ(shots[1].size(), QSize(400, 260));
  const QString folder = QString::fromLocal8Bit(qgetenv("KESTRUNE_WRITE_IMAGES"));
  // Without the variable, the test ends after its checks and writes nothing.
  if (folder.isEmpty()) return;
  constexpr int kGap = 16;
  // The sheet's width is a gap plus each shot's width and a gap. For example, the splash and the
  // about box alone give 16 + 256 + 416 = 688 pixels.
  int width = kGap, height = 0;
  for (const QImage& shot : shots) {
    width += shot.width() + kGap;
    height = std::max(height, shot.height());
  }
  constexpr int kTitle = 24;
  // The height holds the tallest shot, a title row of 24 pixels, and a gap above and below.
  QImage sheet(width, height + kTitle + 2 * kGap, QImage::Format_RGB32);
  sheet.fill(QColor(0xE9, 0xEE, 0xF4));
  QPainter painter(&sheet);
  painter.setPen(QColor(0x1E, 0x2B, 0x3A));
  int x = kGap;
  for (size_t i = 0; i < shots.size(); ++i) {
    // Each title is drawn in its own row above its shot, left-aligned and as wide as the shot.
    painter.drawText(QRect(x, kGap, shots[i].width(), kTitle), Qt::AlignLeft | Qt::AlignVCenter, titles[i]);
    painter.drawImage(x, kGap + kTitle, shots[i]);
    x += shots[i].width() + kGap;
  }
  painter.end();
  EXPECT_TRUE(sheet.save(folder + "/small_forms.png"));
}

}  // namespace
}  // namespace kestrune
