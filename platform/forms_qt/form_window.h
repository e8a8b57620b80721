// The top-level window of a form: the close button asks the form, which decides. A menu bar,
// when the form has one, sits above the client area, which holds the form's controls. A window
// taken away from outside (its X window destroyed, as `xdotool windowclose` does, or its
// platform window gone) says so once: no close request comes then.
#pragma once

#include <QWidget>
#include <functional>

class QMenuBar;

class TFormWindow : public QWidget {
 public:
  TFormWindow();
  ~TFormWindow() override;
  // Runs when the user asks to close the window; the window itself stays as it is.
  std::function<void()> OnCloseRequest;
  // Runs once, from the loop, when the window was taken away without a close request.
  std::function<void()> OnWindowLost;
  // The platform window of this widget went away, or its X window was destroyed.
  void WindowLost();

  // The widget the form's controls are placed on, at the form's client coordinates.
  QWidget* ClientArea() const { return client_; }
  // The window takes the bar (none removes the one it has); it adds to the window's height.
  void SetMenuBar(QMenuBar* bar);
  QMenuBar* MenuBar() const { return menu_bar_; }
  int MenuHeight() const;
  // The form's client size; the window is that plus the menu bar, and cannot be resized.
  void SetClientSize(int width, int height);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Arrange();

  QWidget* client_;
  QMenuBar* menu_bar_ = nullptr;
  QSize client_size_{1, 1};
  bool lost_ = false;
};
