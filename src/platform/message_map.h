// Message maps: a static table of entries per window class, searched from the most derived
// class to CWnd; the first entry that matches handles the message.
//
//   class CMainDlg : public CDialog {
//       ...
//       DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
//       ON_REGISTERED_MESSAGE(UpdateDiscovery, &CMainDlg::OnUpdateDiscovery)
//       ON_BN_CLICKED(1023, &CMainDlg::OnRefresh)
//       ON_NOTIFY(LVN_COLUMNCLICK, 1004, &CMainDlg::OnListColumnClick)
//       ON_WM_DESTROY()
//   END_MESSAGE_MAP()
//
// Handler shapes:
//   ON_REGISTERED_MESSAGE(var, fn)   LRESULT fn(WPARAM, LPARAM); var is the unsigned that
//                                    holds the registered id, read when a message arrives
//   ON_MESSAGE(id, fn)               LRESULT fn(WPARAM, LPARAM)
//   ON_COMMAND / ON_BN_CLICKED / ON_LBN_DBLCLK / ON_LBN_SELCHANGE / ON_EN_CHANGE(id, fn)
//                                    void fn()
//   ON_NOTIFY(code, id, fn)          void fn(NMHDR*, LRESULT* result); cast NMHDR* to
//                                    NMLISTVIEW* (LVN_*) or NMITEMACTIVATE* (NM_DBLCLK)
//   ON_WM_DESTROY()                  void OnDestroy()
//   ON_WM_PAINT()                    void OnPaint()
//   ON_WM_QUERYDRAGICON()            HCURSOR OnQueryDragIcon() (never sent on this platform)
// Handlers run on the UI thread only.
#pragma once

#include "platform/win_types.h"

namespace zelk {

struct MessageMapEntry {
    UINT message;                // WM_COMMAND, WM_NOTIFY, another WM_, or 0: registered
    UINT code;                   // the notification code of WM_COMMAND and WM_NOTIFY
    int id;                      // the control id of WM_COMMAND and WM_NOTIFY
    const unsigned* registered;  // registered messages: where their id is kept
    LRESULT (*handler)(CWnd& target, WPARAM wParam, LPARAM lParam);  // null ends the table
};

struct MessageMap {
    const MessageMap* (*base)();  // null for CWnd
    const MessageMapEntry* entries;
};

namespace detail {
template <class T, auto Fn>
LRESULT voidThunk(CWnd& w, WPARAM, LPARAM) {
    (static_cast<T&>(w).*Fn)();
    return 0;
}
template <class T, auto Fn>
LRESULT messageThunk(CWnd& w, WPARAM wParam, LPARAM lParam) {
    return (static_cast<T&>(w).*Fn)(wParam, lParam);
}
template <class T, auto Fn>
LRESULT notifyThunk(CWnd& w, WPARAM, LPARAM lParam) {
    LRESULT result = 0;
    (static_cast<T&>(w).*Fn)(reinterpret_cast<NMHDR*>(lParam), &result);
    return result;
}
template <class T, auto Fn>
LRESULT handleThunk(CWnd& w, WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>((static_cast<T&>(w).*Fn)());
}
}  // namespace detail

}  // namespace zelk

#define DECLARE_MESSAGE_MAP()                                 \
  protected:                                                  \
    static const ::zelk::MessageMap* GetThisMessageMap();     \
    const ::zelk::MessageMap* GetMessageMap() const override; \
                                                              \
  private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                  \
    const ::zelk::MessageMap* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                             \
    }                                                           \
    const ::zelk::MessageMap* theClass::GetThisMessageMap() {   \
        using ThisClass = theClass;                             \
        using TheBaseClass = baseClass;                         \
        static const ::zelk::MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                              \
    { 0, 0, 0, nullptr, nullptr }                                                      \
    }                                                                                  \
    ;                                                                                  \
    static const ::zelk::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                       \
    }

#define ON_REGISTERED_MESSAGE(messageVariable, memberFxn) \
    {0, 0, 0, &(messageVariable), &::zelk::detail::messageThunk<ThisClass, memberFxn>},
#define ON_MESSAGE(message, memberFxn) \
    {(message), 0, 0, nullptr, &::zelk::detail::messageThunk<ThisClass, memberFxn>},
#define ON_CONTROL(code, id, memberFxn) \
    {::zelk::WM_COMMAND, (code), (id), nullptr, &::zelk::detail::voidThunk<ThisClass, memberFxn>},
#define ON_COMMAND(id, memberFxn) ON_CONTROL(::zelk::BN_CLICKED, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(::zelk::BN_CLICKED, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(::zelk::LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(::zelk::LBN_SELCHANGE, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(::zelk::EN_CHANGE, id, memberFxn)
#define ON_NOTIFY(code, id, memberFxn) \
    {::zelk::WM_NOTIFY, (code), (id), nullptr, &::zelk::detail::notifyThunk<ThisClass, memberFxn>},
#define ON_WM_DESTROY()                 \
    {::zelk::WM_DESTROY, 0, 0, nullptr, \
     &::zelk::detail::voidThunk<ThisClass, &ThisClass::OnDestroy>},
#define ON_WM_PAINT() \
    {::zelk::WM_PAINT, 0, 0, nullptr, &::zelk::detail::voidThunk<ThisClass, &ThisClass::OnPaint>},
#define ON_WM_QUERYDRAGICON()                 \
    {::zelk::WM_QUERYDRAGICON, 0, 0, nullptr, \
     &::zelk::detail::handleThunk<ThisClass, &ThisClass::OnQueryDragIcon>},
