#include "platform/shell_execute.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/qt_text.h"
#include "platform/test_hooks.h"

namespace zelk {

INT_PTR ShellExecuteOpen(CWnd*, const char* url) {
    constexpr INT_PTR kLaunched = 42;
    constexpr INT_PTR kFileNotFound = 2;
    constexpr INT_PTR kNoAssociation = 31;
    if (!url || !*url) return kFileNotFound;
    if (UiTestHooks* hooks = UiTestHooks::active())
        return hooks->onOpenUrl(url) ? kLaunched : kNoAssociation;
    QUrl target(toQt(url), QUrl::StrictMode);
    if (!target.isValid() || target.scheme().isEmpty()) return kFileNotFound;
    // The desktop's opener starts the browser directly, with the URL as one argument.
    return QDesktopServices::openUrl(target) ? kLaunched : kNoAssociation;
}

}  // namespace zelk
