// Shared by the platform's GUI tests: small templates that hold one of each control, and a
// way to make a window active on the offscreen platform (shortcuts and focus need it).
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/dialog_template.h"

namespace zelk::test {

enum : int {
    kAllControlsDlg = 9001,  // every control kind, a default button
    kNoDefaultDlg = 9002,    // like the main window: no OK, Cancel or default button
    kPlainDlg = 9003,        // OK and Cancel only, for modal runs
    kPictureBitmap = 9101,
    kPictureIcon = 9102,
};

enum : int {
    kNameEdit = 100,
    kAddress = 101,
    kList = 102,
    kListBox = 103,
    kRefresh = 104,
    kNoPrefixText = 105,
    kPassword = 106,
    kNameLabel = 107,
    kBitmap = 108,
    kIcon = 109,
    kNoDefaultEdit = 1005,
};

// Registers the templates (and the two pictures, written to a temporary folder) once.
void registerTestTemplates();

// Shows the window and waits until it is the active one.
bool showActive(QWidget* window);

}  // namespace zelk::test
