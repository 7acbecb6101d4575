/*
 * Supplies the windows and pictures the GUI tests work on. registerTestTemplates hands three
 * static control tables to the dialog registry, then paints two solid pictures, saves them as PNG
 * files and registers their paths under the ids that the picture controls name. QPixmap needs a
 * running QGuiApplication, so the call belongs inside a test and not in static initialisation.
 */
#include "gui_test_support.h"

#include <QDir>
#include <QPixmap>
#include <QStandardPaths>

#include "platform/resources.h"

namespace zelk::test {
namespace {

using namespace style;

// The order of rows matters: kAddress comes right after kNameEdit, so one Tab from the edit
// reaches the address. LvsSortAscending makes InsertItem choose the row by its text, which the
// list tests count on.
const ControlTemplate kAllControls[] = {
    {kNameLabel, ControlKind::StaticText, "&Name:", 7, 7, 40, 8},
    {kNameEdit, ControlKind::Edit, "", 50, 5, 80, 12, TabStop | Border | EsAutoHScroll},
    {kAddress, ControlKind::IpAddress, nullptr, 50, 20, 100, 13, TabStop},
    {kList, ControlKind::ListView, nullptr, 7, 36, 180, 60,
     Border | TabStop | LvsReport | LvsSingleSel | LvsShowSelAlways | LvsSortAscending},
    {kListBox, ControlKind::ListBox, nullptr, 7, 100, 100, 30,
     Border | VScroll | TabStop | LbsNotify | LbsNoIntegralHeight},
    {kRefresh, ControlKind::PushButton, "&Refresh", 120, 100, 50, 14, TabStop},
    {kNoPrefixText, ControlKind::StaticText, "50% & <b>x</b>", 7, 135, 100, 8, SsNoPrefix},
    {kNoId, ControlKind::GroupBox, "Settings", 5, 150, 190, 30},
    {IDOK, ControlKind::DefaultPushButton, "OK", 120, 160, 30, 14, TabStop},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 155, 160, 30, 14, TabStop},
    {kPassword, ControlKind::Edit, "", 10, 160, 60, 12, TabStop | Border | EsPassword},
    {kBitmap, ControlKind::Bitmap, nullptr, 150, 5, 66, 58, 0, kPictureBitmap},
    {kIcon, ControlKind::Icon, nullptr, 150, 70, 20, 20, 0, kPictureIcon},
};

const ControlTemplate kNoDefault[] = {
    {kList, ControlKind::ListView, nullptr, 7, 7, 100, 60,
     Border | TabStop | LvsReport | LvsSingleSel},
    {kNoDefaultEdit, ControlKind::Edit, "", 7, 70, 60, 12, TabStop | Border},
    {kRefresh, ControlKind::PushButton, "&Refresh", 70, 70, 50, 14, TabStop},
};

const ControlTemplate kPlain[] = {
    {kNameEdit, ControlKind::Edit, "", 7, 7, 80, 12, TabStop | Border},
    {IDOK, ControlKind::DefaultPushButton, "OK", 7, 30, 50, 14, TabStop},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 60, 30, 50, 14, TabStop},
};

}  // namespace

void registerTestTemplates() {
    static bool done = false;
    if (done) return;
    done = true;
    const auto modal = dialogStyle::Caption | dialogStyle::SysMenu | dialogStyle::ModalFrame;
    registerDialogTemplate(
        {kAllControlsDlg, "All controls", 200, 185, "MS Sans Serif", 8, modal, kAllControls});
    registerDialogTemplate({kNoDefaultDlg, "No default", 130, 90, "MS Sans Serif", 8,
                            modal | dialogStyle::MinimizeBox | dialogStyle::AppWindow, kNoDefault});
    registerDialogTemplate({kPlainDlg, "Plain", 120, 50, "MS Sans Serif", 8, modal, kPlain});

    // Prefix and process id must match the folder that main removes after the run; under another
    // name the pictures would stay behind in the temporary folder.
    static const std::string dir =
        QDir::tempPath().toStdString() + "/zelk-platform-test-" + std::to_string(getpid());
    QDir().mkpath(QString::fromStdString(dir));
    // Static, so the pointers given to registerImage stay valid until the process ends.
    static const std::string bitmap = dir + "/logo.png";
    static const std::string icon = dir + "/icon.png";
    QPixmap logo(99, 95);
    logo.fill(Qt::darkBlue);
    logo.save(QString::fromStdString(bitmap));
    QPixmap square(32, 32);
    square.fill(Qt::red);
    square.save(QString::fromStdString(icon));
    registerImage(kPictureBitmap, bitmap.c_str());
    registerImage(kPictureIcon, icon.c_str());
}

// Returns false if the window is not active before Qt's wait times out, so callers assert on it
// before they send keys or clicks that depend on the focus.
bool showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

}  // namespace zelk::test
