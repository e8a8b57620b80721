/*
 * Paints the frame first and then the caption over its top line, so the order of the drawing calls
 * matters.
 */
#include "platform/forms_qt/model_group_box.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

void TModelGroupBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  QStyleOptionFrame frame;
  frame.initFrom(this);
  // Lowers the frame's top edge to about the middle of the caption: a font height of 16 gives 16 /
  // 2 - 1 = 7 pixels.
  frame.rect = rect().adjusted(0, metrics.height() / 2 - 1, 0, 0);
  frame.lineWidth = 1;
  frame.midLineWidth = 0;
  frame.state |= QStyle::State_Sunken;
  style()->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &painter, this);
  if (title().isEmpty()) return;
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
  QRect text = metrics.boundingRect(QRect(8, 0, width(), metrics.height()), flags, title());
  // A long caption can measure wider than the box, so its rectangle is cut to the widget.
  text &= rect();
  // The caption sits on the box's own colour, over the frame line.
  painter.fillRect(text, palette().brush(QPalette::Window));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(text, flags, title());
}
