// Modal message boxes with the system's captions, icons, buttons and answers.
#pragma once

#include <QWidget>
#include <string>

// Shows a modal box and returns IDOK, IDCANCEL, IDYES or IDNO. A box closed with Esc or its
// close button answers No for Yes/No, Cancel for OK/Cancel and OK for a single OK button.
int ShowQtMessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned flags);

// Answers every box that is open now as Esc would; each returns once its loop gets control.
void DismissQtMessageBoxes();
// Closes every pop-up menu and answers every modal box and dialog open now as Esc would, the
// innermost first: boxes that Qt's own dialogs ask (a file dialog's question whether to replace
// a file) take their Esc answer, and dialogs are rejected, so nothing they would do is done.
void DismissQtModals();
