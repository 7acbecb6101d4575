// The address fields as the address dialogs show them: each edit named for a screen reader
// and started with an address, and a form with a caption (its buddy) beside each edit.
#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "ui/address_edit.h"

class QFormLayout;

namespace zelk {

AddressEdit* addressEdit(AddressField field, const QString& accessibleName,
                         std::uint32_t networkOrder);
// Captions with a mnemonic, each followed by its edit.
QFormLayout* addressForm(std::initializer_list<std::pair<QString, AddressEdit*>> rows);

}  // namespace zelk
