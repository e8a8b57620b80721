// The top-level window of a form: the close button asks the form, which decides.
#pragma once

#include <QWidget>
#include <functional>

class TFormWindow : public QWidget {
 public:
  TFormWindow();
  // Runs when the user asks to close the window; the window itself stays as it is.
  std::function<void()> OnCloseRequest;

 protected:
  void closeEvent(QCloseEvent* event) override;
};
