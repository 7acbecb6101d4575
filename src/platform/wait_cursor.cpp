/*
 * Counts open wait-cursor requests: Qt stacks override cursors, so only the first Begin pushes one
 * and only the last End pops it.
 */
#include "platform/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace zelk {
namespace {
int g_depth = 0;  // UI thread only
}

void BeginWaitCursor() {
    if (g_depth++ == 0 && QGuiApplication::instance())
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void EndWaitCursor() {
    // An End without a Begin is ignored, which keeps the depth from going negative.
    if (g_depth == 0) return;
    if (--g_depth == 0 && QGuiApplication::instance()) QGuiApplication::restoreOverrideCursor();
}

void RestoreWaitCursor() {
    if (g_depth > 0 && QGuiApplication::instance())
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
}

int waitCursorDepth() {
    return g_depth;
}

}  // namespace zelk
