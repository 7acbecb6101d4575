// The About box: the product title, its version, the copyright notice and what the program
// is for. Opened by Help... and F1; it has no effect.
#pragma once

#include <QDialog>

class QLabel;

namespace zelk {

class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // The summary: what the program does, an empty line, and whom to ask for more.
    static QString summaryText();
};

}  // namespace zelk
