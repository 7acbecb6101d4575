/*
 * Runs a modal box with a single OK button and returns once it is closed; the second function only
 * supplies the product's caption.
 */
#include "ui/message_box.h"

#include <QMessageBox>

#include "ui/product_info.h"

namespace zelk {

void showMessage(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void showProductMessage(QWidget* owner, const QString& text) {
    showMessage(owner, text, QString::fromUtf8(kProductTitle));
}

}  // namespace zelk
