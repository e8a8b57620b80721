// A check box whose state only the toolkit changes: a click asks, the model answers.
#pragma once

#include <QCheckBox>

class TModelCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // The click still reaches clicked(); the next state is the model's to choose.
  void nextCheckState() override {}
};
