/*
 * Keeps dialog templates, string pointers, image paths and loaded icons in maps keyed by resource
 * number, behind one mutex that each call takes for itself. Registration fills the maps, and
 * registering a number again replaces its entry. An icon is built from its registered path at the
 * first request and then cached, while a bitmap is read anew on each call.
 */
#include "platform/resources.h"

#include <QIcon>
#include <QPixmap>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/qt_text.h"

namespace zelk {
namespace {

struct Registry {
    std::mutex lock;
    std::map<int, DialogTemplate> templates;
    std::map<int, const char*> strings;
    std::map<int, std::string> images;
    std::map<int, std::unique_ptr<IconResource>> icons;
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: lookups may outlive main
    return *r;
}

}  // namespace

void registerDialogTemplate(const DialogTemplate& dialogTemplate) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    r.templates.insert_or_assign(dialogTemplate.id, dialogTemplate);
}

// The pointer leads into the map's own node, so adding other ids does not move it. Unregistering
// this id ends its life, and registering the id again overwrites the template in place.
const DialogTemplate* findDialogTemplate(int id) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.templates.find(id);
    return it == r.templates.end() ? nullptr : &it->second;
}

void unregisterDialogTemplate(int id) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    r.templates.erase(id);
}

void registerString(int id, const char* text) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    r.strings.insert_or_assign(id, text ? text : "");
}

CString loadString(int id) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.strings.find(id);
    return it == r.strings.end() ? CString() : CString(it->second);
}

// Tells a registered empty text from an absent one; loadString returns an empty string for both.
bool hasString(int id) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    return r.strings.count(id) != 0;
}

void registerImage(int id, const char* qtResourcePath) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    r.images.insert_or_assign(id, qtResourcePath ? qtResourcePath : "");
    // The cached icon came from the earlier path; left in place, loadIconResource would go on
    // returning it.
    r.icons.erase(id);
}

HICON loadIconResource(int id) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    if (auto it = r.icons.find(id); it != r.icons.end()) return it->second.get();
    auto path = r.images.find(id);
    if (path == r.images.end()) return nullptr;
    QIcon icon(toQt(path->second));
    // A QIcon made from an unreadable path need not be null, so a trial pixmap shows whether there
    // is an image. A failure is not cached: the next call tries again.
    if (icon.isNull() || icon.pixmap(QSize(32, 32)).isNull()) return nullptr;
    auto& slot = r.icons[id];
    slot = std::make_unique<IconResource>(IconResource{icon});
    return slot.get();
}

QPixmap loadBitmapResource(int id) {
    // Copied out so that the file is read after the lock is released.
    std::string path;
    {
        auto& r = registry();
        std::lock_guard guard(r.lock);
        auto it = r.images.find(id);
        if (it == r.images.end()) return {};
        path = it->second;
    }
    return QPixmap(toQt(path));
}

}  // namespace zelk
