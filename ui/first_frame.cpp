#include "ui/first_frame.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "platform/gui/window_background.h"

namespace kestrune {

namespace {

// Gives each native window of its form, as it is made, the form's background.
// Until the form first paints, a picture of it may stand in for the colour.
class TNativeBackground : public QObject {
 public:
  explicit TNativeBackground(QWidget& form) : QObject(&form), form_(form) {
    setObjectName("NativeBackground");
    form.installEventFilter(this);
    Apply();
  }
  void SetPicture(QImage picture) {
    picture_ = std::move(picture);
    Apply();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &form_) return false;
    if (event->type() == QEvent::WinIdChange) Apply();
    if (event->type() == QEvent::Paint && !picture_.isNull()) {
      // Painted: what the server shows from now on is the form's own; a
      // part a resize adds shows the colour.
      picture_ = QImage();
      QTimer::singleShot(0, this, [this] { Apply(); });
    }
    return false;
  }

 private:
  void Apply() {
    if (!form_.internalWinId()) return;  // no native window yet
    if (QWindow* window = form_.windowHandle()) {
      if (!picture_.isNull() && platform::SetWindowBackgroundPicture(*window, picture_)) return;
      platform::SetWindowBackground(*window, form_.palette().color(form_.backgroundRole()));
    }
  }

  QWidget& form_;
  QImage picture_;
};

}  // namespace

void GiveNativeBackground(QWidget& form) { new TNativeBackground(form); }

void GiveFirstPicture(QWidget& form, QImage picture) {
  auto* background = form.findChild<TNativeBackground*>("NativeBackground", Qt::FindDirectChildrenOnly);
  if (!background) background = new TNativeBackground(form);
  background->SetPicture(std::move(picture));
}

bool PaintWhenMapped(QWidget& form, int timeoutMs) {
  QWindow* window = form.windowHandle();
  if (!window || !form.isVisible()) return false;
  if (!window->isExposed()) {
    QEventLoop loop;
    QTimer look;
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
      if (window->isExposed() || deadline.hasExpired()) loop.quit();
    });
    look.start(5);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!window->isExposed()) return false;
  form.repaint();
  return true;
}

}  // namespace kestrune
