// The numbered resources of the program: dialog templates, the string table and images.
// src/ui/res registers its tables at start, before the first window is created; the
// framework looks them up by number.
//
// Threads: register on the UI thread before any window exists; lookups may come from any
// thread (the registry is guarded). Images are loaded on the UI thread only.
#pragma once

#include "platform/cstring.h"
#include "platform/dialog_template.h"
#include "platform/win_types.h"

namespace zelk {

// The template's tables (controls, texts) must outlive the registry: keep them static.
void registerDialogTemplate(const DialogTemplate& dialogTemplate);
// Null when no template has that number.
const DialogTemplate* findDialogTemplate(int id);
// Drops a template (tests use it to stand for a missing resource).
void unregisterDialogTemplate(int id);

// The text must outlive the registry (a literal).
void registerString(int id, const char* text);
// Empty when the table has no entry id.
CString loadString(int id);
bool hasString(int id);

// An image file, usually a Qt resource path (":/zelk/icons/device.png"), for an icon or
// bitmap resource number.
void registerImage(int id, const char* qtResourcePath);
// The icon of resource id, loaded once and kept until the process ends; null when the
// number is not registered or the file cannot be read.
HICON loadIconResource(int id);

}  // namespace zelk
