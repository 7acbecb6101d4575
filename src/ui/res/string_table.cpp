// The string table and the registration of every resource with the framework.
#include <QtGlobal>
#include <string>

#include "platform/resources.h"
#include "ui/product_info.h"
#include "ui/res/resource_ids.h"
#include "ui/res/ui_resources.h"

// Qt's resource initialisation must be named outside any namespace.
static void initImageResources() {
    // The name must match that of the compiled resource collection. The explicit call matters when
    // the images are linked in from a static library, where the linker may drop their automatic
    // registration.
    Q_INIT_RESOURCE(ui_images);
}

namespace zelk {
namespace {

// Its closing sentence names the maker, from the build constants.
const char* aboutSummary() {
    // Built at the first call and kept, so the returned pointer stays valid. The %s is copied as
    // it stands, for whoever shows the text to fill in.
    static const std::string text =
        std::string(
            "The %s program allows you to locate and configure your Zelk device. Most "
            "importantly it allows you to assign the initial IP address to make it "
            "available for use on the network.\n\nFor more information, contact ") +
        kCompanyName + " at " + kCompanyWebAddress + ".";
    return text.c_str();
}

struct StringEntry {
    int id;
    const char* text;
};

// Several texts are printf-style formats, so a change to their placeholders must be matched where
// they are filled in: the refusal takes a number first and then a string. The About summary is not
// here because it is put together at run time.
constexpr StringEntry kStrings[] = {
    {IDS_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
    {IDS_ABOUT_CAPTION, "About %s"},
    {IDS_VERSION, "Version %s"},
    {IDS_NOT_RESPONDING, "The device is not responding."},
    {IDS_NO_BROWSER,
     "Configuring the properties requires a browser such as Internet Explorer or Netscape, but "
     "a browser could not be found. If you do have a browser you can enter the following "
     "address yourself to configure the device: %s."},
    {IDS_SET_ADDRESS_CAPTION, "Set %s IP Address"},
    {IDS_SET_ADDRESS_FAILED,
     "Failed to set IP address.\n\nThe device may not support remote ip setting.  Upgrade "
     "firmware and try again.\n\nError code: %d"},
    {IDS_SET_ADDRESS_REFUSED, "Failed to set IP address. Error code: %d\nMessage from device: %s"},
};

struct ImageEntry {
    int id;
    const char* path;
};

// These paths lead into the compiled-in images and resolve only once initImageResources has run.
constexpr ImageEntry kImages[] = {
    {IDR_MAINFRAME, ":/zelk/images/app.ico"},  // 32 x 32 and 16 x 16
    {IDB_LOGO, ":/zelk/images/logo.png"},
    {IDI_DEVICE, ":/zelk/images/device.png"},
    {IDI_NO_ADDRESS, ":/zelk/images/no_address.png"},
    {IDI_SEARCHING, ":/zelk/images/searching.png"},
    {IDI_NOTHING_FOUND, ":/zelk/images/no_address.png"},  // the same picture as 147
};

}  // namespace

// The images are initialised first, so that each path already leads to a file when it is
// registered.
void registerUiResources() {
    initImageResources();
    for (const DialogTemplate* t : {&aboutTemplate(), &mainTemplate(), &setAddressTemplate(),
                                    &passwordTemplate(), &chooseAdapterTemplate()})
        registerDialogTemplate(*t);
    registerString(IDS_ABOUT_SUMMARY, aboutSummary());
    for (const StringEntry& s : kStrings) registerString(s.id, s.text);
    for (const ImageEntry& i : kImages) registerImage(i.id, i.path);
}

}  // namespace zelk
