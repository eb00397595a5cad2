/*
 * Implements the picture-framed combo box. Setbutton binds the button's enter, leave and press
 * hooks to MouseOverButton and ButtonMouseDown, through a QPointer so a destroyed combo box is
 * never called. showPopup and hidePopup track dropped_, and paintEvent uses it to set the button's
 * state before painting the button's picture over the base face and drawing the focus frame. Focus
 * changes of the box or its line edit only trigger repaints.
 */
#include "ui/icombo_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace kestrune {

IComboBox::IComboBox(QWidget* parent) : QComboBox(parent) {
  // The focus frame follows the focus of the box and of its line edit.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
    // lineEdit() is null for a box that cannot be edited.
    QWidget* edit = lineEdit();
    if (from == this || to == this || (edit && (from == edit || to == edit))) update();
  });
}

IComboBox::~IComboBox() { Unbind(); }

void IComboBox::setVisible(bool visible) {
  QComboBox::setVisible(visible);
  // Runs after the base call, for showing and hiding alike.
  if (OnVisible) OnVisible(nullptr);
}

void IComboBox::Unbind() {
  if (!button_) return;
  button_->OnMouseEnter = nullptr;
  button_->OnMouseLeave = nullptr;
  button_->OnMouseDown = nullptr;
}

void IComboBox::Setbutton(IBitmapButton* value) {
  if (value != button_) Unbind();
  button_ = value;
  if (button_) {
    const QPointer<IComboBox> self(this);
    button_->OnMouseEnter = [self](IBitmapButton&) {
      if (self) self->MouseOverButton(true);
    };
    button_->OnMouseLeave = [self](IBitmapButton&) {
      if (self) self->MouseOverButton(false);
    };
    button_->OnMouseDown = [self](QWidget&, Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, int32_t,
                                  int32_t) {
      if (self) self->ButtonMouseDown();
    };
  }
  update();
}

void IComboBox::Setex(int32_t value) {
  ex_ = value;
  update();
}

void IComboBox::Setey(int32_t value) {
  ey_ = value;
  update();
}

void IComboBox::MouseOverButton(bool over) {
  // A disabled box leaves the button's Over as it was.
  if (!isEnabled() || !button_) return;
  button_->SetOver(over);
  update();
}

void IComboBox::ButtonMouseDown() {
  if (!button_) return;
  // The calls below may destroy the button, so the last SetOver runs only if it still exists.
  const QPointer<IBitmapButton> button = button_;
  button->SetOver(false);
  button->SetDown(true);
  // A disabled box still shows the button pushed but opens no list.
  if (isEnabled()) showPopup();
  update();
  if (button) button->SetOver(true);
}

void IComboBox::showPopup() {
  // Set before the base call, so a paint during the opening already draws the button pushed.
  dropped_ = true;
  QComboBox::showPopup();
}

void IComboBox::hidePopup() {
  dropped_ = false;
  QComboBox::hidePopup();
}

TSkinRect IComboBox::ItemRect() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // The right and bottom edges are exclusive: a field at (4, 3) sized 100 x 20 gives 4, 3, 104,
  // 23.
  return {field.left(), field.top(), field.left() + field.width(), field.top() + field.height()};
}

void IComboBox::paintEvent(QPaintEvent* event) {
  QComboBox::paintEvent(event);
  if (!button_) return;
  // With the list closed and Over clear, the button keeps whatever state it had.
  if (dropped_) {
    button_->SetDown(true);
  } else if (button_->Over()) {
    button_->SetOver(true);
    button_->SetDown(false);
  }
  QPainter painter(this);
  const TSkinRect item = ItemRect();
  button_->PaintToDC(painter, TSkinRect{ex_, ey_, button_->width(), button_->height()}, &item);
  // The focus shows as a frame around the text field, which the picture
  // leaves out (around the line edit of an editable box, which covers the
  // field).
  if (hasFocus() || (lineEdit() && lineEdit()->hasFocus())) {
    const int w = ibitmap::FocusMarkWidth;
    // For an editable box, the line edit's rectangle widened by the mark's width on each side,
    // clipped to the box below.
    const QRect field = lineEdit() ? lineEdit()->geometry().adjusted(-w, -w, w, w)
                                   : QRect(item.Left, item.Top, item.Right - item.Left, item.Bottom - item.Top);
    DrawFocusMark(painter, field.intersected(rect()));
  }
}

void IComboBox::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  // Repaints so the focus frame appears; the repaint on focus out removes it.
  update();
}

void IComboBox::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  update();
}

}  // namespace kestrune
