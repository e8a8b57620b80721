// A group box drawn as the window was laid out for: the etched frame, and the caption at 8 pixels
// from the left that may run up to the box's right edge.
#pragma once

#include <QGroupBox>

class TModelGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
