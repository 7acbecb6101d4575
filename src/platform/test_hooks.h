// Hooks for GUI tests: boxes and modal dialogs answered without a user and without timing
// tricks. Off unless a test installs a UiTestHooks object; the program never does.
//
// While one exists:
// - every message box is recorded (caption, text, style, owner) and answered from inside
//   its own event loop, so messages posted before it are delivered while it runs: by the
//   next queued box answer, else IDOK;
// - every modal dialog is answered by the next answer queued for its template id, called
//   with the live dialog after OnInitDialog, inside the dialog's loop: it may fill fields,
//   click buttons (clickDlgButton) or call EndDialog. A dialog with no answer queued, or
//   still open when its answer returns, ends with IDCANCEL and is recorded as unanswered;
// - ShellExecuteOpen records the URL and reports the outcome set here (success by default)
//   instead of starting a browser.
// UI thread only (boxes requested by the worker reach it through the bridge).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win_types.h"

class QMessageBox;

namespace zelk {

class CDialog;

struct MessageBoxRecord {
    CWnd* owner = nullptr;
    std::string caption;
    std::string text;
    UINT type = 0;
    QMessageBox* box = nullptr;  // the live box, valid only inside a box answer
};

class UiTestHooks {
  public:
    UiTestHooks();
    ~UiTestHooks();
    UiTestHooks(const UiTestHooks&) = delete;
    UiTestHooks& operator=(const UiTestHooks&) = delete;

    // Boxes seen so far, in order (box pointers already cleared).
    const std::vector<MessageBoxRecord>& boxes() const { return m_boxes; }
    // The next box is answered by this function (called inside the box's loop) or id.
    void answerNextBox(std::function<int(const MessageBoxRecord&)> answer);
    void answerNextBox(int buttonId);

    void answerNextModal(int templateId, std::function<void(CDialog&)> answer);
    // Template ids of modal dialogs that had no answer or that their answer left open.
    const std::vector<int>& unansweredModals() const { return m_unanswered; }

    void setUrlOpenResult(bool succeeds) { m_urlOpens = succeeds; }
    const std::vector<std::string>& openedUrls() const { return m_urls; }

    // The framework's side.
    static UiTestHooks* active();
    int onMessageBox(MessageBoxRecord record);
    bool takeModalAnswer(int templateId, std::function<void(CDialog&)>& answer);
    void recordUnanswered(int templateId) { m_unanswered.push_back(templateId); }
    bool onOpenUrl(const std::string& url);

  private:
    std::vector<MessageBoxRecord> m_boxes;
    std::vector<std::function<int(const MessageBoxRecord&)>> m_boxAnswers;
    std::vector<std::pair<int, std::function<void(CDialog&)>>> m_modalAnswers;
    std::vector<int> m_unanswered;
    std::vector<std::string> m_urls;
    bool m_urlOpens = true;
    UiTestHooks* m_previous;  // an enclosing set of hooks, active again when this one goes
};

// Clicks the dialog's push button id as the user would (nothing when it is disabled).
void clickDlgButton(CDialog& dialog, int id);

}  // namespace zelk
