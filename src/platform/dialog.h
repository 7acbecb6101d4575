// CDialog: a window built from a numbered dialog template (resources.h).
//
// Create makes it modeless; DoModal runs it modally and returns the EndDialog value. Either
// builds the widgets from the template (positions in dialog units, tab order = template
// order), calls OnInitDialog (the base binds the controls through DoDataExchange and moves
// data into them), and, when OnInitDialog returns true, puts the focus on the first tab
// stop. A missing template: Create returns false, DoModal returns -1.
//
// Keys: Enter clicks the default push button, or runs OnOK when the dialog has none (unless
// the focused control takes Enter itself: a focused push button is clicked, a list view
// raises NM_RETURN); Esc and the close box run OnCancel. Mnemonics ("&Refresh") answer
// Alt+letter. IDOK and IDCANCEL commands go to OnOK and OnCancel unless the class's
// message map handles them.
//
// Threads: UI thread only. Ownership: the caller owns the CDialog object; the framework
// owns the widgets, destroyed by DestroyWindow (modeless) or when DoModal returns. A
// modal dialog without a parent is owned by the application's main window.
#pragma once

#include "platform/cstring.h"
#include "platform/dialog_template.h"
#include "platform/wnd.h"

namespace zelk {

class CDataExchange {
  public:
    CDataExchange(CWnd* dialog, bool saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    // A validation failed: UpdateData returns false.
    void Fail() { m_failed = true; }
    bool failed() const { return m_failed; }

    CWnd* m_pDlgWnd;
    bool m_bSaveAndValidate;  // true: controls -> members; false: members -> controls

  private:
    bool m_failed = false;
};

// Binds control id of the dialog to the control object once; a kind mismatch or a missing
// id leaves it unbound (and says so on stderr).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// The text of control id: a static's, an edit's or a button's.
void DDX_Text(CDataExchange* pDX, int id, CString& value);

class CDialog : public CWnd {
  public:
    explicit CDialog(int templateId = 0, CWnd* parent = nullptr);
    ~CDialog() override;

    // Modeless. False when the template is missing or the window exists already.
    bool Create(int templateId, CWnd* parent = nullptr);
    bool Create() { return Create(m_templateId, m_pParentWnd); }
    // Modal: returns the EndDialog value (IDOK, IDCANCEL, ...), or -1 when the dialog
    // could not be made.
    virtual INT_PTR DoModal();
    // Ends a modal dialog with the result; hides a modeless one.
    void EndDialog(int result);

    // The framework's part binds and fills the controls (UpdateData(false)); returns true.
    virtual bool OnInitDialog();
    // Runs DoDataExchange in the given direction; false when a validation failed.
    bool UpdateData(bool saveAndValidate = true);

    int GetTemplateId() const { return m_templateId; }
    // Dialog units of this dialog's font to pixels.
    void MapDialogRect(RECT* rect) const;
    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl();
    void PrevDlgCtrl();

    // Destroys a modeless dialog's window (WM_DESTROY first); ends a modal one.
    bool DestroyWindow() override;
    // True once EndDialog was called on the running modal dialog.
    bool isEnding() const { return m_ending; }

  protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // UpdateData(true), then EndDialog(IDOK) when it succeeded.
    virtual void OnOK();
    // EndDialog(IDCANCEL).
    virtual void OnCancel();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CWnd* m_pParentWnd;

  private:
    friend class DialogWidget;
    friend class CWnd;
    friend void DDX_Control(CDataExchange*, int, CWnd&);
    friend void DDX_Text(CDataExchange*, int, CString&);
    friend void clickDlgButton(CDialog& dialog, int id);
    struct Impl;

    bool build(int templateId, CWnd* parent, bool modal);
    void initialise();
    void tearDown();
    void onBound(int id, CWnd& control);
    void onControlGone(CWnd& control);
    CWnd* controlById(int id) const;
    QWidget* widgetById(int id) const;

    int m_templateId;
    bool m_ending = false;
    int m_result = 0;
    Impl* m_impl = nullptr;
};

}  // namespace zelk
