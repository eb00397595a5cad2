/*
 * Builds a four-state button on top of ibitmap. The Normal state shows the control's own picture;
 * the Disabled, Hover and Pushed states hide it and show, as its overlay, a parentless holder
 * ibitmap that carries that state's picture. state_ is the state shown; down_, over_ and enable_
 * decide which state the button returns to. A mouse move inside the button starts a timer that
 * polls the cursor and drops the hover look once the cursor has left. Click releases the other
 * buttons of its group.
 */
#include "ui/ibitmap_button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

#include "platform/gui/cursor_position.h"

namespace kestrune {

namespace {

// How often the hover timer checks whether the cursor is still over the button.
constexpr uint32_t kHoverIntervalMs = 100;

// The holder slot of a state's picture; -1 for normal.
int SlotOf(TButtonState state) {
  // Disabled, Hover and Pushed index holders_ and names_ as 0, 1 and 2; -1 means the button's own
  // picture.
  switch (state) {
    case TButtonState::Disabled: return 0;
    case TButtonState::Hover: return 1;
    case TButtonState::Pushed: return 2;
    default: return -1;
  }
}

bool HoverOrPushed(TButtonState state) { return state == TButtonState::Hover || state == TButtonState::Pushed; }

}  // namespace

IBitmapButton::IBitmapButton(QWidget* parent, TTimerSource* timers)
    : ibitmap(parent), hoverTimer_((timers != nullptr ? *timers : SystemTimerSource()).CreateTimer()) {
  hoverTimer_->SetInterval(kHoverIntervalMs);
  hoverTimer_->OnTimer = [this] { HoverTimerTick(); };
}

// The timer callback captures this, so it is cleared before the button's members are torn down.
IBitmapButton::~IBitmapButton() { hoverTimer_->OnTimer = nullptr; }

void IBitmapButton::SetPicNormalName(const QString& value) {
  picNormalName_ = value;
  // The normal picture loads into the button itself, which sizes the button unless Stretch is set.
  SetFileName(value);
  update();
}

void IBitmapButton::SetStatePicture(size_t slot, const QString& name) {
  names_[slot] = name;
  // The holder has no parent and sits at the button's pos(), so RelativePos places it at offset
  // (0, 0); it takes the button's underlay so the state picture is drawn over the same background.
  auto holder = std::make_unique<ibitmap>();
  holder->SetFileName(name);
  holder->move(pos());
  holder->SetDbitmap(Dbitmap());
  holders_[slot] = std::move(holder);
  // A state that shows this picture shows the new one.
  if (SlotOf(state_) == static_cast<int>(slot)) SetUbitmap(holders_[slot].get());
  update();
}

void IBitmapButton::ShowState(TButtonState state) {
  state_ = state;
  const int slot = SlotOf(state);
  // A state with no holder gives no overlay while UseDraw is off, so nothing is painted for it.
  SetUseDraw(slot < 0);
  SetUbitmap(slot < 0 ? nullptr : holders_[static_cast<size_t>(slot)].get());
}

void IBitmapButton::ApplyEnable() {
  if (enable_) {
    // Re-enabling shows Pushed when the button is down, else Normal; a hover look is not restored
    // here.
    ShowState(down_ ? TButtonState::Pushed : TButtonState::Normal);
  } else {
    ShowState(TButtonState::Disabled);
  }
}

void IBitmapButton::SetEnable(bool value) {
  enable_ = value;
  // enable_ is set before setEnabled, so the changeEvent it raises finds nothing changed and
  // ApplyEnable runs only once, here.
  setEnabled(value);  // changeEvent sees its own value
  ApplyEnable();
}

void IBitmapButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Space, Return and Enter count with no modifier other than the keypad flag, and only while
  // enabled; auto-repeats are accepted without clicking again, so a held key gives one click.
  if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && isEnabled()) {
    if (!event->isAutoRepeat()) Click();
    event->accept();
    return;
  }
  ibitmap::keyPressEvent(event);
}

void IBitmapButton::changeEvent(QEvent* event) {
  ibitmap::changeEvent(event);
  if (event->type() != QEvent::EnabledChange) return;
  // The widget's own flag, not its parent's.
  const bool own = !testAttribute(Qt::WA_ForceDisabled);
  if (own == enable_) return;
  enable_ = own;
  ApplyEnable();
}

void IBitmapButton::SetDown(bool value) {
  down_ = value;
  if (value) {
    // Going down shows Pushed unless Disabled; coming up returns to Normal only when the cursor is
    // not over the button.
    if (state_ != TButtonState::Pushed && state_ != TButtonState::Disabled) ShowState(TButtonState::Pushed);
  } else if (HoverOrPushed(state_) && !over_) {
    ShowState(TButtonState::Normal);
  }
}

void IBitmapButton::SetOver(bool value) {
  over_ = value;
  if (value) {
    if (state_ != TButtonState::Hover && state_ != TButtonState::Disabled) ShowState(TButtonState::Hover);
  } else if (HoverOrPushed(state_) && !down_) {
    ShowState(TButtonState::Normal);
  }
}

void IBitmapButton::ReleaseLook() {
  // Normal comes back only when the button is neither down nor under the cursor.
  if (HoverOrPushed(state_) && !down_ && !over_) ShowState(TButtonState::Normal);
}

bool IBitmapButton::Inside(QPoint global) const {
  const QPoint topLeft = mapToGlobal(QPoint(0, 0));
  // Both edges count as inside: a 40-pixel-wide button at global x 100 takes x from 100 to 140.
  return global.x() >= topLeft.x() && global.x() <= topLeft.x() + width() && global.y() >= topLeft.y() &&
         global.y() <= topLeft.y() + height();
}

void IBitmapButton::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
  const bool inside = Inside(mapToGlobal(QPoint(x, y)));
  // OnMouseEnter may destroy the button; the QPointer becomes null then and the method returns
  // before touching members.
  const QPointer<IBitmapButton> self(this);
  if (inside && state_ == TButtonState::Normal) {
    ShowState(TButtonState::Hover);
    if (OnMouseEnter) OnMouseEnter(*this);
    if (!self) return;
  }
  // While the timer runs the move changes nothing here; once it is off, a move outside drops the
  // over flag and a move inside starts the polling.
  if (!hoverTimer_->Enabled()) {
    if (!inside) {
      SetOver(false);
    } else {
      hoverTimer_->SetEnabled(true);
    }
  }
  ibitmap::MouseMove(buttons, shift, x, y);
}

void IBitmapButton::HoverTimerTick() {
  platform::TPoint cursor;
  // While the cursor is inside, the hover look stays and the timer keeps running; a cursor
  // position that cannot be read counts as having left.
  if (platform::GetCursorPosition(cursor) && Inside(QPoint(cursor.X, cursor.Y))) return;
  // The look is released and the timer stopped before OnMouseLeave runs, so the handler sees the
  // button at rest.
  ReleaseLook();
  hoverTimer_->SetEnabled(false);
  if (OnMouseLeave) OnMouseLeave(*this);
}

void IBitmapButton::MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                              int32_t x, int32_t y) {
  // A press inside shows Pushed unless the button is already Pushed or is Disabled.
  if (Inside(mapToGlobal(QPoint(x, y))) && state_ != TButtonState::Pushed && state_ != TButtonState::Disabled) {
    ShowState(TButtonState::Pushed);
  }
  ibitmap::MouseDown(button, buttons, shift, x, y);
}

void IBitmapButton::MouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                            int32_t x, int32_t y) {
  // On release the button returns to Normal only if neither down_ nor over_ holds it.
  ReleaseLook();
  ibitmap::MouseUp(button, buttons, shift, x, y);
}

void IBitmapButton::Click() {
  bool members = false;
  // A group of -1 or a button without a parent skips the search; every other button of the same
  // group under the same parent is released.
  if (group_ >= 0 && parentWidget() != nullptr) {
    for (QObject* child : parentWidget()->children()) {
      auto* other = qobject_cast<IBitmapButton*>(child);
      if (other == nullptr || other == this || other->group_ != group_) continue;
      members = true;
      if (other->Down()) other->SetDown(false);
    }
  }
  // Only when another member exists does the button change: with groupUnDown_ it toggles,
  // otherwise it goes down if it is up. Alone in its group, down_ stays as it was.
  if (members) {
    if (groupUnDown_) {
      SetDown(!down_);
    } else if (!down_) {
      SetDown(true);
    }
  }
  ibitmap::Click();
}

void SetButtonPictures(IBitmapButton& button, TPicture picture) {
  const auto name = [picture](TButtonFace face) { return QString::fromStdString(PictureFile(picture, face)); };
  button.SetPicDisableName(name(TButtonFace::Disable));
  button.SetPicOverName(name(TButtonFace::Over));
  button.SetPicPushName(name(TButtonFace::Push));
  // The normal picture is set last, and that call loads the file that sizes the button.
  button.SetPicNormalName(name(TButtonFace::Normal));
}

void IBitmapButton::moveEvent(QMoveEvent* event) {
  ibitmap::moveEvent(event);
  for (const auto& holder : holders_) {
    // Holders follow the button's place on every move and resize, so their offset from it stays
    // (0, 0).
    if (holder) holder->move(pos());
  }
}

void IBitmapButton::resizeEvent(QResizeEvent* event) {
  ibitmap::resizeEvent(event);
  for (const auto& holder : holders_) {
    if (holder) holder->move(pos());
  }
}

}  // namespace kestrune
