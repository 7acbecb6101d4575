/*
 * Plays the user's part in GUI tests and records what the program asked for. Box answers are used
 * in the order they were queued, modal answers by template id, and opened URLs get a preset
 * outcome. The framework reaches the hooks through active(), which is null when none are
 * installed.
 */
#include "platform/test_hooks.h"

#include <QAbstractButton>
#include <QWidget>

#include "platform/dialog.h"

namespace zelk {
namespace {
UiTestHooks* g_active = nullptr;  // UI thread only
}

UiTestHooks::UiTestHooks() {
    g_active = this;
}

UiTestHooks::~UiTestHooks() {
    if (g_active == this) g_active = nullptr;
}

UiTestHooks* UiTestHooks::active() {
    return g_active;
}

void UiTestHooks::answerNextBox(std::function<int(const MessageBoxRecord&)> answer) {
    m_boxAnswers.push_back(std::move(answer));
}

void UiTestHooks::answerNextBox(int buttonId) {
    m_boxAnswers.push_back([buttonId](const MessageBoxRecord&) { return buttonId; });
}

int UiTestHooks::onMessageBox(MessageBoxRecord record) {
    int answer = IDOK;
    if (!m_boxAnswers.empty()) {
        auto next = std::move(m_boxAnswers.front());
        // Off the queue before it is called, so an answer may itself queue more or open another
        // box.
        m_boxAnswers.erase(m_boxAnswers.begin());
        answer = next(record);
    }
    record.box = nullptr;
    m_boxes.push_back(std::move(record));
    return answer;
}

void UiTestHooks::answerNextModal(int templateId, std::function<void(CDialog&)> answer) {
    m_modalAnswers.emplace_back(templateId, std::move(answer));
}

bool UiTestHooks::takeModalAnswer(int templateId, std::function<void(CDialog&)>& answer) {
    for (auto it = m_modalAnswers.begin(); it != m_modalAnswers.end(); ++it) {
        // Answers for other templates keep their place: with 5, 7, 5 queued, a request for 7
        // leaves 5, 5.
        if (it->first != templateId) continue;
        answer = std::move(it->second);
        m_modalAnswers.erase(it);
        return true;
    }
    return false;
}

bool UiTestHooks::onOpenUrl(const std::string& url) {
    m_urls.push_back(url);
    return m_urlOpens;
}

void clickDlgButton(CDialog& dialog, int id) {
    // The cast gives null for a missing widget or one that is not a button, and then nothing is
    // clicked.
    if (auto* button = qobject_cast<QAbstractButton*>(dialog.widgetById(id));
        button && button->isEnabled())
        button->click();
}

}  // namespace zelk
