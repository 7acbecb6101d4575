/*
 * Makes address edits and the form that holds them, both without a parent, so the caller's layout
 * must take them over.
 */
#include "ui/address_form.h"

#include <QFormLayout>
#include <QLabel>

namespace zelk {

AddressEdit* addressEdit(AddressField field, const QString& accessibleName,
                         std::uint32_t networkOrder) {
    auto* edit = new AddressEdit(field);
    edit->setAccessibleName(accessibleName);
    edit->setAddress(networkOrder);
    return edit;
}

QFormLayout* addressForm(std::initializer_list<std::pair<QString, AddressEdit*>> rows) {
    auto* fields = new QFormLayout;
    for (const auto& [caption, edit] : rows) {
        auto* label = new QLabel(caption);
        // The buddy takes the focus when the caption's mnemonic is pressed.
        label->setBuddy(edit);
        fields->addRow(label, edit);
    }
    return fields;
}

}  // namespace zelk
