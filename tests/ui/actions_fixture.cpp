/*
 * Drives DeviceActions through its real dialogs against simulated devices. start runs the
 * simulator and one discovery pass, then builds the window and the actions. A test queues its
 * answers before it triggers an action; while the action's dialog blocks in its modal loop, a
 * timer calls answerModal, which takes the next answer queued for that kind of dialog. TearDown
 * fails the test for answers left over and for dialogs that were not expected.
 */
#include "actions_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <mutex>

#include "engine_test_support.h"
#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "registry/device_list.h"
#include "support/fast_engine_timings.h"
#include "support/netns_guard.h"
#include "ui/background_wait.h"
#include "ui/browser_opener.h"

namespace zelk::test {

using namespace std::chrono_literals;

json simDevice(int macLast, const char* ip, const char* name) {
    const bool addressed = std::string(ip) != "0.0.0.0";
    return {{"mac", macText(macLast)},
            {"ip", ip},
            {"mask", addressed ? "255.0.0.0" : "0.0.0.0"},
            {"gateway", addressed ? "127.0.0.1" : "0.0.0.0"},
            {"name", name},
            {"model", 1}};
}

// Only the low 8 bits count: 1 gives 02:5A:00:00:00:01, and 257 would give the same.
std::string macText(int macLast) {
    char text[kMacTextSize];
    return formatMac(testMac(static_cast<std::uint8_t>(macLast)), text);
}

Keys type(std::string text) {
    return {Keys::Kind::Type, std::move(text)};
}
Keys backspace(int count) {
    return {Keys::Kind::Backspace, {}, count};
}
Keys paste(std::string text) {
    return {Keys::Kind::Paste, std::move(text)};
}
Keys clearField() {
    return {Keys::Kind::Clear, {}};
}

void typeInto(QLineEdit* edit, const std::vector<Keys>& keys) {
    ASSERT_NE(edit, nullptr);
    QWidget* window = edit->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // Gaining focus by Tab selects the whole text, so the first key typed replaces what the field
    // held and a first Backspace deletes all of it.
    edit->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();  // the focus's select-all runs
    ASSERT_TRUE(edit->hasFocus());
    for (const Keys& step : keys) {
        switch (step.kind) {
            case Keys::Kind::Type:
                for (const QChar c : QString::fromStdString(step.text)) {
                    // Qt Test's own key table knows only ASCII; other characters come as text
                    // of a key, as an input method delivers them.
                    if (c.unicode() < 0x80)
                        QTest::keyClick(edit, static_cast<char>(c.unicode()));
                    else
                        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c),
                                            Qt::NoModifier);
                }
                break;
            case Keys::Kind::Backspace:
                for (int i = 0; i < step.count; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
                break;
            case Keys::Kind::Paste:
                QApplication::clipboard()->setText(QString::fromStdString(step.text));
                QTest::keySequence(edit, QKeySequence::Paste);
                break;
            case Keys::Kind::Clear:
                // Done with keys, so the field reports an edit by the user, which
                // QLineEdit::clear() would not do.
                QTest::keySequence(edit, QKeySequence::SelectAll);
                QTest::keyClick(edit, Qt::Key_Delete);
                break;
        }
    }
}

void clickOk(SetAddressDialog& dialog) {
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
}

void clickCancel(QDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == "Cancel") {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no Cancel button";
    dialog.reject();
}

void ActionsOverSockets::SetUp() {
    requireNetworkNamespace();
    // Timings and opener are set for the whole process, before start launches the worker; TearDown
    // sets them again for the tests that follow.
    EngineTimings timings = fastEngineTimings();
    timings.settlePause = 20ms;
    setEngineTimings(timings);
    emptyDeviceList();
    ASSERT_TRUE(m_openerDir.isValid());
    setOpenerStatus(0);
    BrowserOpener::setProgram(m_openerDir.filePath("opener"));
    m_answerer.setInterval(5);
    // A modal dialog blocks the test in its own event loop, which still serves timers; that is how
    // answerModal gets to run.
    QObject::connect(&m_answerer, &QTimer::timeout, [this] { answerModal(); });
    m_answerer.start();
}

void ActionsOverSockets::TearDown() {
    stopAll();
    m_answerer.stop();
    EXPECT_TRUE(m_setAddressAnswers.empty()) << "a Set IP Address dialog did not open";
    EXPECT_TRUE(m_passwordAnswers.empty()) << "a password dialog did not open";
    EXPECT_TRUE(m_bulkAnswers.empty()) << "a Set IP Addresses dialog did not open";
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(m_unexpected.empty()) << m_unexpected.front();
    BrowserOpener::setProgram(QStringLiteral("xdg-open"));
    setEngineTimings(EngineTimings{});
}

// Takes things down in order of use: the actions before the window they were given, the background
// threads before the worker, the list after the wait for the worker's end, the simulator last.
// start calls it too, so it must also work when nothing is running.
void ActionsOverSockets::stopAll() {
    m_actions.reset();
    m_window.reset();
    // A cancelled wait's thread may still hold the lock or use the socket.
    EXPECT_TRUE(waitUntil([] { return BackgroundWait::runningThreads() == 0; }, 30s));
    stopDiscoveryWorker();
    EXPECT_TRUE(waitForDiscoveryWorkerEnd(30s));
    resetDiscoveryWorkerForTest();
    emptyDeviceList();
    m_sim.stop();
}

::testing::AssertionResult ActionsOverSockets::start(const std::vector<json>& devices) {
    stopAll();
    m_boxes.clear();
    m_searchRestarts = 0;
    json config;
    config["devices"] = json::array();
    for (const json& device : devices) config["devices"].push_back(device);
    if (auto started = m_sim.startWithConfig(config); !started) return started;
    // Read before the worker starts: after 3 earlier passes the wait is for the 4th, so an old
    // post cannot end it.
    const int finished = m_bridge.postCount(FinishedDiscovery);
    startDiscoveryWorker();
    if (!m_bridge.waitForPosts(FinishedDiscovery, finished + 1, 30s))
        return ::testing::AssertionFailure() << "the first pass did not end";
    markLog();

    m_window = std::make_unique<QWidget>();
    m_window->resize(400, 300);
    m_window->show();
    m_actions = std::make_unique<DeviceActions>(m_window.get());
    QObject::connect(m_actions.get(), &DeviceActions::searchRestarted,
                     [this] { ++m_searchRestarts; });
    {
        // g_deviceLock guards the global list; the block lets it go before the test goes on.
        std::lock_guard lock(g_deviceLock);
        m_actions->setListedDevices(g_deviceList.share());
    }
    return ::testing::AssertionSuccess();
}

// Returns a copy, so the lock need not outlive the call. A missing device fails the test, which
// still runs on with an empty record.
DeviceRecord ActionsOverSockets::found(int macLast) {
    std::lock_guard lock(g_deviceLock);
    for (const auto& record : g_deviceList)
        if (record.mac == testMac(static_cast<std::uint8_t>(macLast))) return record;
    ADD_FAILURE() << "device " << macLast << " was not found";
    return DeviceRecord{};
}

// Answers are used in the order queued. An empty fill accepts the dialog as it opened.
void ActionsOverSockets::answerSetAddress(SetAddressAnswer fill) {
    m_setAddressAnswers.push_back(std::move(fill));
}

// fill must hold a function: answerModal calls it without a test.
void ActionsOverSockets::answerBulk(std::function<void(BulkAssignDialog&)> fill) {
    m_bulkAnswers.push_back(std::move(fill));
}

// A null typed cancels the dialog; "" presses OK with nothing typed. before runs while the dialog
// is open, ahead of any typing, so a test can change things at that moment.
void ActionsOverSockets::answerPassword(const char* typed, std::function<void()> before) {
    const bool ok = typed != nullptr;
    std::string text = typed ? typed : "";
    m_passwordAnswers.push_back([ok, text, before](PasswordDialog& dialog) {
        EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(dialog.passwordEdit()->text().isEmpty());
        if (before) before();
        if (!ok) return clickCancel(dialog);
        typeInto(dialog.passwordEdit(), {type(text)});
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "OK") QTest::mouseClick(button, Qt::LeftButton);
    });
}

// Runs inside the modal loops of the dialogs and boxes, each of which it answers once.
void ActionsOverSockets::answerModal() {
    QWidget* modal = QApplication::activeModalWidget();
    // A dialog not shown yet is left for a later tick; one already answered is skipped, or it
    // would use up the next dialog's answer.
    if (!modal || modal->property("zelkAnswered").toBool() || !modal->isVisible()) return;
    modal->setProperty("zelkAnswered", true);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        m_boxes.push_back({box->text().toStdString(), box->windowTitle().toStdString(),
                           m_window && box->parentWidget() == m_window.get()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) return ok->click();
        // A question: the button the test named, else the default one.
        for (QAbstractButton* button : box->buttons())
            if (button->text().toStdString() == m_questionAnswer) return button->click();
        if (box->defaultButton()) return box->defaultButton()->click();
        m_unexpected.push_back("a question box without a default button");
        box->reject();
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (auto* setAddress = qobject_cast<SetAddressDialog*>(modal);
        setAddress && !m_setAddressAnswers.empty()) {
        auto fill = std::move(m_setAddressAnswers.front());
        m_setAddressAnswers.pop_front();
        if (fill) fill(*setAddress);
        // fill may have closed the dialog itself, for example with Cancel; OK is pressed only if
        // it is still open.
        if (setAddress->isVisible()) clickOk(*setAddress);
    } else if (auto* bulk = qobject_cast<BulkAssignDialog*>(modal);
               bulk && !m_bulkAnswers.empty()) {
        auto fill = std::move(m_bulkAnswers.front());
        m_bulkAnswers.pop_front();
        fill(*bulk);
        if (bulk->isVisible()) QTest::mouseClick(bulk->applyButton(), Qt::LeftButton);
    } else if (auto* password = qobject_cast<PasswordDialog*>(modal);
               password && !m_passwordAnswers.empty()) {
        auto answer = std::move(m_passwordAnswers.front());
        m_passwordAnswers.pop_front();
        answer(*password);
    } else {
        m_unexpected.push_back(modal->metaObject()->className());
    }
    // Never leave a dialog open: the test would hang in its loop.
    if (dialog && dialog->isVisible()) {
        // An OK that does not close the dialog ends up here, and fails the test in TearDown.
        m_unexpected.push_back(std::string(modal->metaObject()->className()) + " left open");
        dialog->reject();
    }
}

std::vector<std::string> ActionsOverSockets::logged(const std::string& what) {
    // Called only to make the simulator handle everything sent so far, so that the log is complete
    // before it is searched; the states are dropped.
    m_sim.deviceStates();
    return m_sim.linesContaining(what, m_from);
}

std::string ActionsOverSockets::deviceState(int macLast) {
    return m_sim.deviceState(macText(macLast)).value_or("(none)");
}

std::vector<std::string> ActionsOverSockets::openedUrls() const {
    std::vector<std::string> urls;
    QFile file(m_openerDir.filePath("opened"));
    if (!file.open(QIODevice::ReadOnly)) return urls;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty()) urls.push_back(line.toStdString());
    return urls;
}

void ActionsOverSockets::setOpenerStatus(int status) {
    QFile script(m_openerDir.filePath("opener"));
    // Only the script is rewritten; the list of starts stays, so a test can change the status
    // between starts.
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One line per start, the arguments as the opener got them.
    const QString log = m_openerDir.filePath("opened");
    // printf repeats its format for each argument and echo ends the line: a start with a and b
    // logs "a|b|". %1 and %2 are filled in by arg, which leaves %s alone.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" >> '%1'\necho >> '%1'\nexit %2\n")
                     .arg(log)
                     .arg(status)
                     .toUtf8());
    script.close();
    // A new file is not executable, and the opener is started as a program.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QProgressDialog* visibleProgress() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(widget);
            progress && progress->isVisible())
            return progress;
    return nullptr;
}

}  // namespace zelk::test
