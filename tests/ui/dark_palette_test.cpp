// The windows in dark colours (--dark: Fusion with darkPalette()), rendered and read back:
// every text and row icon stands out from what it is drawn on.
#include "ui/dark_palette.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <memory>

#include "ui/about_dialog.h"
#include "ui/address_edit.h"
#include "ui/password_dialog.h"
#include "ui/set_address_dialog.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

// Enough for text (WCAG AA); greyed text, which WCAG exempts, must still be read: 3:1.
constexpr double kText = 4.5;
constexpr double kGreyed = 3.0;

// The contrast of what is drawn in a part of a picture (its text, its icon) with that part's
// most common colour, its background.
double inkContrast(const QImage& picture, const QRect& part) {
    QHash<QRgb, int> counts;
    const QRect inside = part.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[picture.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), background = it.key();
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

class DarkPalette : public ::testing::Test {
  protected:
    void SetUp() override {
        m_palette = QApplication::palette();
        m_style = QApplication::style()->name();
        useDarkColours();
    }
    void TearDown() override {
        QApplication::setStyle(m_style);
        QApplication::setPalette(m_palette);
        drainEvents();
    }

    // Every label, button and field of the window with text, rendered: its text against its
    // background, greyed ones to the lower bound.
    static void expectReadableTexts(QWidget& window) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        drainEvents();
        const QImage picture = window.grab().toImage();
        const qreal ratio = picture.devicePixelRatio();
        auto inPicture = [&](QWidget* widget, QRect rect) {
            rect.moveTopLeft(widget->mapTo(&window, rect.topLeft()));
            return QRect((rect.topLeft() * ratio), rect.size() * ratio);
        };
        int checked = 0;
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (!widget->isVisible()) continue;
            QString text;
            QRect rect;
            if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
                text = label->text();
                rect = label->contentsRect();
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget);
                       button && !button->text().isEmpty()) {
                // The text alone: a button's frame or a check box's square is no ink of it.
                text = button->text().remove(u'&');
                if (button->inherits("QCheckBox")) {
                    const QStyle* style = button->style();
                    rect = button->rect().adjusted(
                        style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                            style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button),
                        0, 0, 0);
                } else {
                    rect = QRect(QPoint(), button->fontMetrics().size(0, text));
                    rect.moveCenter(button->rect().center());
                }
            } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
                text = field->text().isEmpty() ? field->placeholderText() : field->text();
                rect = field->rect().adjusted(4, 4, -4, -4);
            }
            if (text.isEmpty()) continue;
            const double wanted = widget->isEnabled() ? kText : kGreyed;
            EXPECT_GE(inkContrast(picture, inPicture(widget, rect)), wanted)
                << widget->metaObject()->className() << " \"" << text.toStdString() << "\" in "
                << window.windowTitle().toStdString();
            ++checked;
        }
        EXPECT_GT(checked, 0) << window.windowTitle().toStdString();
    }

    QPalette m_palette;
    QString m_style;
};

TEST_F(DarkPalette, EveryTextRoleStandsOutFromItsBackground) {
    const QPalette palette = QApplication::palette();
    struct Pair {
        QPalette::ColorRole text, background;
    };
    const Pair pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::PlaceholderText, QPalette::Base},
        {QPalette::Link, QPalette::Base},
    };
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (const Pair& pair : pairs)
            EXPECT_GE(contrastRatio(palette.color(group, pair.text),
                                    palette.color(group, pair.background)),
                      group == QPalette::Disabled ? kGreyed : kText)
                << "group " << group << ", roles " << pair.text << " on " << pair.background;
    EXPECT_EQ(QApplication::style()->name().toLower().toStdString(), "fusion");
}

// The window with an answering device, a greyed one (it did not answer the last search) and
// the selected row, and Configure... and Set IP Address... off during an action.
TEST_F(DarkPalette, TheMainWindowsTextsRowsAndIconsStandOut) {
    MainWindow window;
    window.setCloseHandler([] {});
    window.show();
    deliverPass(window, {testDevice(1, "127.0.0.1", "Hall", 1), testDevice(2, "0.0.0.0", "New", 1),
                         testDevice(3, "127.0.0.3", "Spare", 1)});
    window.setActionsBusy(true);
    expectReadableTexts(window);

    const QTableView* view = window.deviceView();
    const QImage picture = window.grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        for (const int column : {0, 2}) {
            QRect cell = view->visualRect(view->model()->index(row, column));
            if (column == 0) cell.setWidth(cell.height());  // the icon
            cell.moveTopLeft(view->viewport()->mapTo(&window, cell.topLeft()));
            const QRect part(cell.topLeft() * ratio, cell.size() * ratio);
            EXPECT_GE(inkContrast(picture, part), column == 0 ? 3.0 : kText)
                << "row " << row << ", column " << column;
        }
    }
    window.setActionsBusy(false);
}

TEST_F(DarkPalette, TheDialogsTextsAndTheInvalidAddressNoteStandOut) {
    AboutDialog about;
    about.show();
    expectReadableTexts(about);

    SetAddressDialog address(testDevice(1, "127.1.0.1", "Hall", 1), nullptr);
    address.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&address));
    address.ipAddressEdit()->setFocus();
    address.ipAddressEdit()->selectAll();
    QTest::keyClicks(address.ipAddressEdit(), "127.1.0.300");
    expectReadableTexts(address);

    PasswordDialog password(QStringLiteral("Locked (02:5A:00:00:00:05)"));
    password.show();
    expectReadableTexts(password);
}

}  // namespace
}  // namespace zelk::test
