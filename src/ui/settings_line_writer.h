// Writes one key of the user's settings file without touching the rest of it.
//
// Qt's settings writer rewrites the whole file from what its reader understood, and its
// reader cuts values at ';' and splits them at ',': saving LastAdapter through it would
// change a default password such as pa;ss,word in the file. This writer replaces only the
// key's own line (or adds it), so every other byte of the file stays as the user wrote it.
//
// Threads: any; the file is read and replaced whole at each call.
#pragma once

#include <QString>

namespace zelk {

// section as the file spells its header without the brackets ("%General" for the group
// General). The file is replaced atomically; false (error says why) when it cannot be.
bool writeSettingsLine(const QString& filePath, const QString& section, const QString& key,
                       const QString& value, QString* error = nullptr);

}  // namespace zelk
