/*
 * Implements the skinned track bar. Every route to a new position (a press or drag on the track,
 * the thumb's own moves and releases, the keys) ends in Setposition, which clamps, raises
 * OnChange, asks skin::TrackThumbOffset for the thumb offset and lets PlaceThumb move the thumb.
 * The thumb's hooks forward into the bar's MouseMove and MouseUp after turning x into the bar's
 * co-ordinates. A QPointer to the bar is checked after every hook, since a hook may destroy the
 * bar.
 */
#include "ui/ibitmap_track_bar.h"

#include <QKeyEvent>
#include <QPointer>
#include <algorithm>

#include "ui/skin_geometry.h"

namespace kestrune {

IBitmapTrackBar::IBitmapTrackBar(QWidget* parent) : ibitmap(parent) {}

// Clears the thumb's hooks so it stops forwarding to a bar that is gone.
IBitmapTrackBar::~IBitmapTrackBar() { Unbind(); }

void IBitmapTrackBar::Unbind() {
  if (!track_) return;
  track_->OnMouseMove = nullptr;
  track_->OnMouseUp = nullptr;
}

void IBitmapTrackBar::SetITrack(IBitmapButton* value) {
  // Setting the same thumb again keeps its hooks and binds them afresh below.
  if (value != track_) Unbind();
  track_ = value;
  if (track_) {
    const QPointer<IBitmapTrackBar> self(this);
    // The thumb's moves and releases, in the track bar's co-ordinates.
    track_->OnMouseMove = [self](QWidget& thumb, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int32_t x,
                                 int32_t y) {
      if (!self) return;
      // x goes through screen co-ordinates: a thumb at screen x 300 pressed at 5, with the bar at
      // screen x 200, gives 105. y stays in the thumb's co-ordinates.
      const int32_t atTrack = thumb.mapToGlobal(QPoint(x, y)).x() - self->mapToGlobal(QPoint(0, 0)).x();
      self->MouseMove(buttons, shift, atTrack, y);
    };
    track_->OnMouseUp = [self](QWidget& thumb, Qt::MouseButton button, Qt::MouseButtons buttons,
                               Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
      if (!self) return;
      const int32_t atTrack = thumb.mapToGlobal(QPoint(x, y)).x() - self->mapToGlobal(QPoint(0, 0)).x();
      self->MouseUp(button, buttons, shift, atTrack, y);
    };
  }
  // The unchanged position skips the clamp and OnChange, so this only places the new thumb.
  Setposition(position_);
}

int32_t IBitmapTrackBar::ThumbWidth() const { return track_ ? track_->width() : 0; }

void IBitmapTrackBar::Setposition(int32_t value) {
  if (value != position_) {
    // When Max < Min, Min wins: 150 with Min 0 and Max 100 gives 100; with Min 120 and Max 100 it
    // gives 120.
    position_ = std::max(std::min(value, max_), min_);
    const QPointer<IBitmapTrackBar> self(this);
    if (OnChange) OnChange(this);
    // OnChange may have destroyed the bar, so no member is touched after that.
    if (!self) return;
  }
  if (!track_) return;
  thumbOffset_ = skin::TrackThumbOffset(width(), offsetX_, ThumbWidth(), min_, max_, position_);
  PlaceThumb();
}

void IBitmapTrackBar::PlaceThumb() {
  if (!track_) return;
  const QPoint at(offsetX_ + thumbOffset_, offsetY_);
  QWidget* thumbParent = track_->parentWidget();
  // When both share a parent, or either has none, the thumb moves by the track's own position;
  // otherwise the place is mapped through screen co-ordinates into the thumb's parent.
  if (thumbParent == parentWidget() || thumbParent == nullptr || parentWidget() == nullptr) {
    track_->move(pos() + at);
  } else {
    track_->move(thumbParent->mapFromGlobal(mapToGlobal(at)));
  }
}

void IBitmapTrackBar::DragTo(int32_t x) {
  Setposition(skin::TrackDragPosition(x, width(), offsetX_, ThumbWidth(), min_, max_));
}

void IBitmapTrackBar::MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                                int32_t x, int32_t y) {
  if (button == Qt::LeftButton) DragTo(x);
  ibitmap::MouseDown(button, buttons, shift, x, y);
}

void IBitmapTrackBar::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
  if (buttons & Qt::LeftButton) DragTo(x);
  ibitmap::MouseMove(buttons, shift, x, y);
}

void IBitmapTrackBar::keyPressEvent(QKeyEvent* event) {
  // Range 0..100 gives a page of 10; range 0..5 gives 1, never 0.
  const int32_t page = std::max(1, (max_ - min_) / 10);
  int32_t to = position_;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: to = position_ - 1; break;
    case Qt::Key_Right:
    case Qt::Key_Up: to = position_ + 1; break;
    case Qt::Key_PageDown: to = position_ - page; break;
    case Qt::Key_PageUp: to = position_ + page; break;
    case Qt::Key_Home: to = min_; break;
    case Qt::Key_End: to = max_; break;
    default: ibitmap::keyPressEvent(event); return;
  }
  event->accept();
  const int32_t before = position_;
  const QPointer<IBitmapTrackBar> self(this);
  Setposition(to);
  // Home at Min, or any key clamped back to the same value, raises no OnKeyMove.
  if (self && position_ != before && OnKeyMove) OnKeyMove(this);
}

void IBitmapTrackBar::moveEvent(QMoveEvent* event) {
  ibitmap::moveEvent(event);
  // Keeps the thumb beside the track as the track moves or is resized.
  PlaceThumb();
}

void IBitmapTrackBar::resizeEvent(QResizeEvent* event) {
  ibitmap::resizeEvent(event);
  PlaceThumb();
}

}  // namespace kestrune
