// The window manager's close button of a window that a modal box or dialog blocks. Qt drops
// that request (it lets no close through to a blocked window), so a close asked while the save
// dialog is open would be lost; here it reaches the form, whose close waits until the box or
// dialog and the code that showed it have returned, and then closes the window.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>

class TBlockedClose : public QAbstractNativeEventFilter {
 public:
  TBlockedClose();  // filters the application's native events from now on
  ~TBlockedClose() override;
  TBlockedClose(const TBlockedClose&) = delete;
  TBlockedClose& operator=(const TBlockedClose&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

  // The X server's atoms WM_PROTOCOLS and WM_DELETE_WINDOW, asked once from the X connection;
  // tests, which run with no X server, give numbers of their own.
  static void SetCloseAtoms(uint32_t protocols, uint32_t delete_window);
};
