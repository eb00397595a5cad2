/*
 * Paints the skinned image control ibitmap on screen and off screen. The recursive DrawLayers is
 * the core: it draws a control's underlay, picture, overlay and caption, and follows
 * Dbitmap/Ubitmap links with a list of controls already visited, so a chain that loops ends.
 * paintEvent, DrawControlLayers and ComposeControl go through it; DrawTo, PaintToDC and
 * PaintToGraphics draw reduced sets of layers by their own rules. Most setters store a value and
 * call update(). SetFileName loads the picture, sizes the control unless Stretch is set and takes
 * the key colour that MouseMove uses to swallow moves when ICreateRegion is set.
 */
#include "ui/ibitmap.h"

#include <QPainter>
#include <QPaintEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gui/font_substitution.h"
#include "ui/control_image.h"

namespace kestrune {

namespace {

using TVisited = std::vector<const ibitmap*>;

// Where `other` stands relative to `control` (the holders of a button have no
// parent and are kept at its place).
QPoint RelativePos(const ibitmap& other, const ibitmap& control) {
  // The relative place is the difference of pos() when both controls share a parent or either has
  // none; a parentless holder kept at the button's pos() gives (0, 0). Otherwise the global
  // top-left corners are compared. Example: siblings at (30, 10) and (20, 10) give (10, 0).
  const QWidget* a = other.parentWidget();
  const QWidget* b = control.parentWidget();
  if (a == b || a == nullptr || b == nullptr) return other.pos() - control.pos();
  return other.mapToGlobal(QPoint(0, 0)) - control.mapToGlobal(QPoint(0, 0));
}

// The picture scaled into `target`, from its top-left part of `source` size.
void DrawScaled(QPainter& painter, const QImage& picture, const QRect& target, const QSize& source) {
  // Nothing is drawn for a null picture or an empty target or source; save/restore keeps the
  // smoothing hint from leaking into the caller's painter.
  if (picture.isNull() || target.isEmpty() || source.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(target, picture, QRect(QPoint(0, 0), source));
  painter.restore();
}

// A stretched control's source: the picture less one pixel in each direction
// in which its size differs from the control's.
QSize TrimmedSource(const QImage& picture, const QSize& size) {
  // Example: a 100 x 20 picture in a 150 x 20 control gives a 99 x 20 source; only the width
  // differs, so only one column is dropped.
  return {picture.width() - (picture.width() != size.width() ? 1 : 0),
          picture.height() - (picture.height() != size.height() ? 1 : 0)};
}

qreal CaptionOpacity(const ibitmap& control) { return control.isEnabled() ? 1.0 : 0.5; }

void DrawLayers(QPainter& painter, const ibitmap& control, QPoint at, TVisited& visited) {
  // A control already met in this walk returns at once, so an overlay chain that comes back to
  // itself draws each control once and ends.
  if (std::find(visited.begin(), visited.end(), &control) != visited.end()) return;
  visited.push_back(&control);
  // Without a picture a control draws nothing at all, its underlay and overlay included.
  if (!control.HasPicture()) return;
  if (!control.UseDraw() && control.Dbitmap() == nullptr && control.Ubitmap() == nullptr) return;
  const QImage& picture = control.Picture();
  // A stretched control draws only its scaled picture and its overlay; the underlay and the
  // caption are skipped.
  if (control.Stretch()) {
    if (control.UseDraw()) {
      DrawScaled(painter, picture, QRect(at, control.size()), TrimmedSource(picture, control.size()));
    }
    if (const ibitmap* overlay = control.Ubitmap()) {
      DrawLayers(painter, *overlay, at + RelativePos(*overlay, control), visited);
    }
    return;
  }
  // The order underlay, picture, overlay, caption puts each layer over the one before it; each
  // linked layer is drawn at its own offset from this control.
  if (const ibitmap* underlay = control.Dbitmap()) {
    DrawLayers(painter, *underlay, at + RelativePos(*underlay, control), visited);
  }
  if (control.UseDraw()) painter.drawImage(at, picture);
  if (const ibitmap* overlay = control.Ubitmap()) {
    DrawLayers(painter, *overlay, at + RelativePos(*overlay, control), visited);
  }
  if (!control.Caption().isEmpty()) {
    // The painter moves to the control's origin, as DrawCaption expects, and is clipped to the
    // control's rectangle; save/restore undoes both for later siblings.
    painter.save();
    painter.translate(at);
    painter.setClipRect(QRect(QPoint(0, 0), control.size()), Qt::IntersectClip);
    control.DrawCaption(painter, control.Caption(), CaptionOpacity(control));
    painter.restore();
  }
}

// The caption's font: the skinned text font with the style bits.
QFont CaptionFont(const QFont& font, int32_t style) {
  QFont caption = SkinTextFont(font);
  // Each style bit is tested alone: a style of 5 (1 | 4) gives bold and underline, not italic.
  caption.setBold((style & FontStyleBold) != 0);
  caption.setItalic((style & FontStyleItalic) != 0);
  caption.setUnderline((style & FontStyleUnderline) != 0);
  caption.setStrikeOut((style & FontStyleStrikeout) != 0);
  return caption;
}

QColor Opaque(QColor color) {
  // Alpha is forced to 255 so text and halo are solid; the only translucency is the opacity
  // DrawCaption applies to the whole layer.
  color.setAlpha(255);
  return color;
}

}  // namespace

QFont SkinTextFont(const QFont& font) {
  QFont text(platform::SubstituteFontFamily(font.family().toStdU16String()));
  // A font sized in points uses that number as pixels; a pixel-sized font keeps its pixel size.
  // Example: 10.5 pt becomes lround 11 px; the max with 1 keeps a zero or negative result from
  // reaching setPixelSize.
  const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
  text.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
  text.setKerning(true);
  return text;
}

Qt::Alignment StringAlignmentFlags(int32_t alignment) {
  // Only Near and Far map to edges; Center and any other value, out-of-range ones included, centre
  // the text.
  switch (alignment) {
    case StringAlignmentNear: return Qt::AlignLeft;
    case StringAlignmentFar: return Qt::AlignRight;
    default: return Qt::AlignHCenter;
  }
}

ibitmap::ibitmap(QWidget* parent) : TTntGraphicControl(parent) {}

ibitmap::~ibitmap() = default;

// Each of these setters stores the value and calls update() so the next paint shows it; only
// SetAutoSize and SetICreateRegion do not repaint.
void ibitmap::SetOffsetTextX(int32_t value) {
  offsetTextX_ = value;
  update();
}

void ibitmap::SetOffsetTextY(int32_t value) {
  offsetTextY_ = value;
  update();
}

void ibitmap::SetStringFontStyle(int32_t value) {
  stringFontStyle_ = value;
  update();
}

void ibitmap::SetStringAlign(int32_t value) {
  stringAlign_ = value;
  update();
}

void ibitmap::SetGlowColor(const QColor& value) {
  glowColor_ = value;
  update();
}

void ibitmap::SetGlow(bool value) {
  glow_ = value;
  update();
}

void ibitmap::SetCaption(const QString& value) {
  caption_ = value;
  update();
}

void ibitmap::SetStretch(bool value) {
  stretch_ = value;
  update();
}

void ibitmap::SetUbitmap(ibitmap* value) {
  ubitmap_ = value;
  update();
}

void ibitmap::SetDbitmap(ibitmap* value) {
  dbitmap_ = value;
  update();
}

void ibitmap::SetUseDraw(bool value) {
  useDraw_ = value;
  update();
}

void ibitmap::SetICreateRegion(bool value) {
  iCreateRegion_ = value;
  // The key colour is taken only when a picture is already loaded; set before FileName, the flag
  // leaves it to SetFileName. Clearing the flag keeps the old colour, but MouseMove tests the flag
  // first.
  if (value && HasPicture()) keyColor_ = picture_.pixel(0, 0);
}

void ibitmap::SetFileName(const QString& value) {
  // An empty name leaves the file name, the picture and the size as they were.
  if (value.isEmpty()) return;
  fileName_ = value;
  picture_ = skin::LoadControlImage(skin::ControlImagePath(value.toStdU16String()));
  // An unreadable file gives a null picture of size 0 x 0, so a control that is not stretched is
  // resized to nothing; a stretched one keeps its own size.
  if (!stretch_) resize(picture_.size());
  if (iCreateRegion_ && HasPicture()) keyColor_ = picture_.pixel(0, 0);
  update();
}

void ibitmap::SetPicture(const QImage& picture) {
  // Unlike SetFileName this neither resizes the control nor retakes the key colour.
  picture_ = picture;
  update();
}

void ibitmap::DrawCaption(QPainter& target, const QString& text, qreal opacity) const {
  // Nothing is drawn for empty text or a control with no area, which would give an empty layer.
  if (text.isEmpty() || width() <= 0 || height() <= 0) return;
  // Text and halo go onto a transparent layer of the control's size first, so the opacity is
  // applied once to the finished caption rather than to each pass.
  QImage layer = platform::MakePaintImage(width(), height());
  layer.fill(Qt::transparent);
  {
    QPainter painter(&layer);
    QFont font = CaptionFont(this->font(), stringFontStyle_);
    // The box is shifted by the offsets but keeps the control's size: with OffsetTextX 5 the right
    // 5 pixels of the box fall outside the layer and are cut.
    const QRectF box(offsetTextX_, offsetTextY_, width(), height());
    const int flags = static_cast<int>(StringAlignmentFlags(stringAlign_) | Qt::AlignVCenter) | Qt::TextWordWrap;
    if (glow_) {
      font.setStyleStrategy(QFont::PreferAntialias);
      painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
      painter.setFont(font);
      painter.setPen(Opaque(glowColor_));
      // Four passes one pixel right, left, up and down form the halo; the main text drawn
      // afterwards covers their centre.
      for (const QPointF shift : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, -1), QPointF(0, 1)}) {
        painter.drawText(box.translated(shift), flags, text);
      }
    } else {
      // Without glow, antialiasing is turned off in both the font and the painter, giving
      // single-bit glyphs.
      font.setStyleStrategy(QFont::NoAntialias);
      painter.setRenderHint(QPainter::TextAntialiasing, false);
      painter.setFont(font);
    }
    painter.setPen(Opaque(palette().color(QPalette::WindowText)));
    painter.drawText(box, flags, text);
  }
  target.save();
  // The opacity is set only inside save/restore, so the target's own opacity comes back
  // afterwards.
  target.setOpacity(opacity);
  target.drawImage(QPoint(0, 0), layer);
  target.restore();
}

void ibitmap::DrawTo(QPainter& target, int32_t x, int32_t y) const {
  // An invisible control or one without a picture draws nothing.
  if (!Visible() || !HasPicture()) return;
  if (stretch_) {
    // The source is the picture less its last column whatever the control's size, and neither the
    // overlay nor the caption is drawn.
    DrawScaled(target, picture_, QRect(QPoint(x, y), size()), QSize(picture_.width() - 1, picture_.height()));
    return;
  }
  // Overlay and caption are drawn into a copy so picture_ itself is never changed; the result is
  // clipped to the picture's size.
  QImage copy = picture_.copy();
  {
    QPainter painter(&copy);
    if (const ibitmap* overlay = Ubitmap()) {
      // The list starts with this control, so an overlay chain that leads back here stops. The
      // underlay is not drawn on this path.
      TVisited visited{this};
      DrawLayers(painter, *overlay, RelativePos(*overlay, *this), visited);
    }
    DrawCaption(painter, caption_, CaptionOpacity(*this));
  }
  target.drawImage(QPoint(x, y), copy);
}

void ibitmap::PaintToDC(QPainter& target, const TSkinRect& bounds, const TSkinRect* exclusion) const {
  if (!Visible()) return;
  target.save();
  if (exclusion != nullptr) {
    // all is a rectangle 2^21 pixels wide centred on the origin, standing for everything.
    // Subtracting the exclusion leaves a hole: exclusion (10, 20, 50, 30) cuts out (10, 21) of
    // size 48 x 27.
    const QRect all(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21);
    const QRect left(exclusion->Left, exclusion->Top + 1, exclusion->Right - 2, exclusion->Bottom - 3);
    target.setClipRegion(QRegion(all).subtracted(QRegion(left)), Qt::IntersectClip);
  }
  if (stretch_) {
    // A stretched control always fills from (0, 0); bounds' Left and Top are not used.
    DrawScaled(target, picture_, QRect(0, 0, bounds.Right, bounds.Bottom),
               QSize(picture_.width() - 1, picture_.height()));
  } else {
    const QPoint at = exclusion != nullptr ? QPoint(bounds.Left, bounds.Top) : pos();
    const QRect place(at, QSize(bounds.Right, bounds.Bottom));
    // The picture and the overlay's picture are each scaled to the place's size; the overlay is
    // drawn whatever UseDraw says, without its own layers or offset.
    if (useDraw_ && HasPicture()) target.drawImage(place, picture_);
    if (const ibitmap* overlay = Ubitmap(); overlay != nullptr && overlay->HasPicture()) {
      target.drawImage(place, overlay->Picture());
    }
  }
  target.restore();
}

void ibitmap::PaintToGraphics(QPainter& target, int32_t x, int32_t y) const {
  if (!Visible() || !HasPicture()) return;
  if (stretch_) {
    DrawScaled(target, picture_, QRect(QPoint(x, y), size()), QSize(picture_.width() - 1, picture_.height()));
    return;
  }
  // Only the underlay's picture is drawn, not its layers, at its offset from this control; this
  // control's picture then goes over it whatever UseDraw says, with no overlay or caption.
  if (const ibitmap* underlay = Dbitmap(); underlay != nullptr && underlay->HasPicture()) {
    target.drawImage(QPoint(x, y) + RelativePos(*underlay, *this), underlay->Picture());
  }
  target.drawImage(QPoint(x, y), picture_);
}

void ibitmap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The control's picture is as large as it shows (its own size when
  // stretched).
  const QRect shown = stretch_ ? rect() : QRect(QPoint(0, 0), picture_.size()).intersected(rect());
  // The clip stops linked layers placed at offsets from painting outside the picture's area.
  if (!stretch_) painter.setClipRect(shown);
  DrawControlLayers(painter, *this, QPoint(0, 0));
  // The frame shows only while focused, for a control the keyboard can reach, and only when there
  // is an area to frame; clipping is turned off before it is drawn.
  if (hasFocus() && focusPolicy() != Qt::NoFocus && !shown.isEmpty()) {
    painter.setClipping(false);
    DrawFocusMark(painter, shown);
  }
}

void DrawFocusMark(QPainter& painter, const QRect& rect) {
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(ibitmap::FocusMarkColour());
  const int w = ibitmap::FocusMarkWidth;
  painter.drawRect(rect.left(), rect.top(), rect.width(), w);
  // QRect::bottom() is top + height - 1, hence the + 1: for rect (0, 0, 40, 20) and width 2 the
  // bottom band covers y 18 and 19, the right band x 38 and 39.
  painter.drawRect(rect.left(), rect.bottom() - w + 1, rect.width(), w);
  painter.drawRect(rect.left(), rect.top(), w, rect.height());
  painter.drawRect(rect.right() - w + 1, rect.top(), w, rect.height());
  painter.restore();
}

void ibitmap::focusInEvent(QFocusEvent* event) {
  TTntGraphicControl::focusInEvent(event);
  // Repaints so the focus frame appears or disappears with the focus.
  update();
}

void ibitmap::focusOutEvent(QFocusEvent* event) {
  TTntGraphicControl::focusOutEvent(event);
  update();
}

void ibitmap::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
  // The bounds are checked before pixel() is read; a move over a key-coloured pixel returns
  // without reaching the base class, while moves outside the picture go through.
  if (iCreateRegion_ && HasPicture() && x >= 0 && y >= 0 && x < picture_.width() && y < picture_.height() &&
      picture_.pixel(x, y) == keyColor_) {
    return;
  }
  TTntGraphicControl::MouseMove(buttons, shift, x, y);
}

void DrawControlLayers(QPainter& painter, const ibitmap& control, QPoint at) {
  // Each call starts with an empty list, so separate drawings do not block each other.
  TVisited visited;
  DrawLayers(painter, control, at, visited);
}

QImage ComposeControl(const ibitmap& control) {
  const QSize size = control.Stretch() ? control.size() : control.Picture().size();
  // The size is clamped at 0 so a negative control size cannot reach MakePaintImage.
  QImage composition = platform::MakePaintImage(std::max(0, size.width()), std::max(0, size.height()));
  composition.fill(Qt::transparent);
  // For an empty size the transparent image is returned without painting.
  if (size.isEmpty()) return composition;
  QPainter painter(&composition);
  std::vector<const ibitmap*> siblings;
  if (const QWidget* parent = control.parentWidget()) {
    // Only the ibitmap children of the parent are collected, in the order of the parent's child
    // list: those before this control are drawn under it, those after over it.
    for (const QObject* child : parent->children()) {
      if (const auto* sibling = qobject_cast<const ibitmap*>(child)) siblings.push_back(sibling);
    }
  }
  // The control is found by identity; with no parent the list is empty, place equals end and only
  // the control itself is drawn.
  const auto place = std::find(siblings.begin(), siblings.end(), &control);
  const QRect bounds = control.geometry();
  auto drawSibling = [&](const ibitmap* sibling) {
    // Siblings that are not Visible or whose geometry does not intersect the control's in parent
    // coordinates are skipped.
    if (!sibling->Visible() || !sibling->geometry().intersects(bounds)) return;
    // Example: a sibling at (30, 10) over a control at (20, 10) is drawn at (10, 0) in the
    // composition.
    DrawControlLayers(painter, *sibling, sibling->pos() - control.pos());
  };
  for (auto it = siblings.begin(); it != place; ++it) drawSibling(*it);
  DrawControlLayers(painter, control, QPoint(0, 0));
  if (place != siblings.end()) {
    for (auto it = place + 1; it != siblings.end(); ++it) drawSibling(*it);
  }
  return composition;
}

}  // namespace kestrune
