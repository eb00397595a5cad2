// The window through the keyboard alone, through the display server: from
// the start page Tab goes from the query box into the result page, through
// its links and out of it at its end, through the toolbar and back to the
// query box; Shift+Tab goes the same way back; the control that has the focus
// shows it on the screen; typing and Enter search; the map keeps its keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <future>
#include <string>
#include <vector>

#include "app/window/embedded_browser.h"
#include "app/window/kestrune_main.h"
#include "ui/ibitmap_track_bar.h"
#include "tests/app/loopback_search.h"
#include "tests/app/window/program_copy.h"
#include "tests/app/window/window_driver.h"

namespace kestrune {
namespace {

using test::Center;
using test::TPerson;

// Where the focus is: a control of the window, or an element of the page
// (the control is then the browser control, and `pageMoves` counts the
// focus moves inside the page).
struct TFocus {
  QWidget* control = nullptr;
  int pageMoves = 0;
  bool operator==(const TFocus&) const = default;
};

class TKeyboard {
 public:
  TKeyboard(TPerson& person, TFKestruneMain& window) : person_(person), window_(window) {}

  // The control that has the focus; the browser control for any of its
  // inner widgets.
  QWidget* Control() {
    return person_.OnUi([&]() -> QWidget* {
      QWidget* focus = QApplication::focusWidget();
      if (focus && (focus == window_.EmbeddedWB1 || window_.EmbeddedWB1->isAncestorOf(focus))) return window_.EmbeddedWB1;
      if (focus && focus == window_.IComboBox1->lineEdit()) return window_.IComboBox1;
      return focus;
    });
  }
  bool InPage() { return Control() == window_.EmbeddedWB1; }

  // Runs a script in the page and hands back its value once it came.
  QVariant Script(const QString& script) {
    auto promise = std::make_shared<std::promise<QVariant>>();
    std::future<QVariant> future = promise->get_future();
    person_.OnUi([&] {
      window_.EmbeddedWB1->page()->runJavaScript(script, [promise](const QVariant& v) { promise->set_value(v); });
    });
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the page did not answer";
      return {};
    }
    return future.get();
  }
  // The page counts its focus moves from now on.
  void CountPageMoves() {
    Script("window.kbMoves = 0; document.addEventListener('focusin', () => { ++window.kbMoves; }, true); 1");
  }
  TFocus Where() { return {Control(), Script("window.kbMoves || 0").toInt()}; }

  // Presses a key that moves the focus and waits until it has moved and
  // come to a control (a minute only ends a hang); where it is then. On its
  // way between the window and the page the focus may for a moment be in no
  // widget of the window: that is no place it went to.
  TFocus Move(const std::string& key) {
    const TFocus before = Where();
    person_.Key(key);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    TFocus now = Where();
    while ((now == before || now.control == nullptr) && std::chrono::steady_clock::now() < deadline) now = Where();
    EXPECT_FALSE(now == before) << key << " moved no focus";
    return now;
  }

 private:
  TPerson& person_;
  TFKestruneMain& window_;
};

// The name of a control for messages.
std::string Name(QWidget* control) { return control ? control->objectName().toStdString() : "(none)"; }

// Whether the screen shows the focus mark on a skinned control: its top
// left corner (or the point given) in the focus frame's colour, once the paint reached the
// screen (five seconds only end a wait for a mark that never comes).
bool ShowsFocusMark(TPerson& person, QWidget* control, QPoint corner = QPoint(0, 0)) {
  const auto [at, colour] = person.OnUi([&] {
    const QPoint global = control->mapToGlobal(corner) * control->devicePixelRatio();
    return std::pair{global, ibitmap::FocusMarkColour().rgb() & 0xFFFFFF};
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    const QImage screen = person.Screen();
    if (screen.rect().contains(at) && (screen.pixel(at) & 0xFFFFFF) == colour) return true;
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

TEST(KeyboardE2E, TabGoesThroughThePageAndTheWindowAndBackToTheQueryBox) {
  test::LoopbackHttpServer server({test::LoopbackHttpServer::Transport::kRawSocket, true});
  test::RouteLoopbackEngine(server, 30);
  test::TCopiedProgram copied(server.Url(""));

  const int status = TPerson::Run([&](TPerson& person, TFKestruneMain& window) {
    TKestruneSession& s = window.Session();
    TKeyboard keys(person, window);
    // The mouse rests beside the controls: no hover look.
    person.MoveTo(person.OnUi([&] { return window.Label1->mapToGlobal(window.Label1->rect().center()); }));
    ASSERT_TRUE(person.WaitFor([&] {
      return window.EmbeddedWB1->ReadyState() == TEmbeddedBrowser::READYSTATE_COMPLETE && window.IComboBox1->isVisible();
    }));
    ASSERT_TRUE(person.WaitFor([&] {
      QWidget* focus = QApplication::focusWidget();
      return focus == window.IComboBox1 || focus == window.IComboBox1->lineEdit();
    })) << "the query box has no focus at the start";
    // The query box shows its focus around its text field.
    EXPECT_TRUE(ShowsFocusMark(person, window.IComboBox1, person.OnUi([&] {
      return window.IComboBox1->lineEdit()->geometry().topLeft() - QPoint(ibitmap::FocusMarkWidth, ibitmap::FocusMarkWidth);
    }))) << "the query box does not show its focus";
    keys.CountPageMoves();
    const int links = keys.Script("document.querySelectorAll('a[href], input, button, select, textarea').length").toInt();
    ASSERT_GT(links, 0) << "the start page has nothing to go through";

    // Tab: the search button, then the page's first link.
    EXPECT_EQ(keys.Move("Tab").control, window.BBtnSearch);
    EXPECT_TRUE(ShowsFocusMark(person, window.BBtnSearch)) << "the search button does not show its focus";
    TFocus at = keys.Move("Tab");
    ASSERT_EQ(at.control, window.EmbeddedWB1) << Name(at.control) << ", page moves " << at.pageMoves;
    // The link that has the focus shows it, also on the way in from the window.
    EXPECT_EQ(keys.Script("var e = document.activeElement; e && e.tagName == 'A' ? "
                          "getComputedStyle(e).outlineColor + ' ' + getComputedStyle(e).outlineStyle : ''")
                  .toString(),
              "rgb(255, 153, 0) solid");
    // Through the page and out of it at its end.
    int inPage = 1;
    while (at.control == window.EmbeddedWB1 && inPage <= links + 2) {
      at = keys.Move("Tab");
      ++inPage;
    }
    ASSERT_NE(at.control, window.EmbeddedWB1) << "Tab stays in the page after " << inPage << " presses";
    // Through the window's controls in their order, back to the query box.
    const std::vector<QWidget*> order = person.OnUi([&] { return window.KeyboardOrder(); });
    std::vector<QWidget*> visited;
    // The skinned controls show the focus: a picture button and a track
    // bar are looked at on the screen.
    bool buttonLooked = false, trackLooked = false;
    while (at.control != window.IComboBox1 && visited.size() <= order.size()) {
      visited.push_back(at.control);
      bool& looked = qobject_cast<IBitmapTrackBar*>(at.control) ? trackLooked : buttonLooked;
      if (qobject_cast<ibitmap*>(at.control) && !looked) {
        looked = true;
        EXPECT_TRUE(ShowsFocusMark(person, at.control)) << Name(at.control) << " does not show its focus";
      }
      at = keys.Move("Tab");
    }
    ASSERT_EQ(at.control, window.IComboBox1) << "Tab did not come back to the query box";
    EXPECT_TRUE(buttonLooked && trackLooked);
    EXPECT_GE(visited.size(), 8u);  // the toolbar's enabled controls
    size_t next = 0;
    for (QWidget* control : visited) {
      while (next < order.size() && order[next] != control) ++next;
      EXPECT_LT(next, order.size()) << Name(control) << " is out of order or not one of the window's controls";
    }

    // Shift+Tab goes back the same way: the last control, ..., and from the
    // first toolbar control into the page at its end, out of it at its start
    // to the search button.
    std::vector<QWidget*> back;
    at = keys.Move("shift+Tab");
    while (at.control != window.EmbeddedWB1 && back.size() <= order.size()) {
      back.push_back(at.control);
      at = keys.Move("shift+Tab");
    }
    EXPECT_EQ(back, std::vector<QWidget*>(visited.rbegin(), visited.rend()));
    inPage = 1;
    while (at.control == window.EmbeddedWB1 && inPage <= links + 2) {
      at = keys.Move("shift+Tab");
      ++inPage;
    }
    EXPECT_EQ(at.control, window.BBtnSearch) << Name(at.control);
    EXPECT_EQ(keys.Move("shift+Tab").control, window.IComboBox1);

    // Typing and Enter search.
    person.Type("weather");
    person.Key("Return");
    EXPECT_TRUE(person.WaitFor([&] { return s.Project.StepNumber == 1 && !s.SearchRunning(); }, std::chrono::minutes(1)));
    EXPECT_EQ(person.OnUi([&] { return s.Project.Documents.size(); }), 30u);
    person.WaitForIdle(window);

    // The map keeps its keys: after the search it has the focus, and a
    // letter typed over it opens the query box with it.
    EXPECT_TRUE(person.WaitFor([&] { return QApplication::focusWidget() == window.DrawAndEventMap1; }));
    person.MoveTo(person.OnUi([&] {
      return window.DrawAndEventMap1->mapToGlobal(QPoint(window.DrawAndEventMap1->width() / 2, 8));
    }));
    person.Key("x");
    EXPECT_TRUE(person.WaitFor([&] { return window.IComboBox1->isVisible() && window.IComboBox1->currentText() == "x"; }));
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace kestrune
