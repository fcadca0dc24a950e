#pragma once

#include <string>

// The container of project files and layer-effect presets: one folder
// flattened into a file of records, nothing else (no header, count or
// padding; a 0-byte file is an archive of no files). Integers are unsigned
// 32-bit little-endian:
//
//   "FILE"  4 bytes, 46 49 4C 45
//   N       length of the name
//   name    N bytes, a bare file name without NUL
//   D       length of the data
//   data    D bytes
//
// A sub-folder is stored as a record named after it plus ".zpk" whose data is
// the archive of that sub-folder. Folder arguments may end in '/' or not.

// Writes the archive of folder to archivePath, atomically: the old file at
// archivePath is replaced only once the new one is complete and synced. Lists
// the folder in file-system order: every real sub-folder (links are never
// followed) is first packed into folder/name.zpk; then every regular file,
// those nested archives included, becomes a record, except ".DS_Store" and
// empty files. The nested archives are removed afterwards, also on failure.
// False, with archivePath as it was, when the folder or a sub-folder cannot
// be listed, a listed file cannot be read or holds 4 GiB or more, or the
// archive cannot be written.
bool packFolderArchive(const std::string& folder, const std::string& archivePath);

// Writes each record of the archive as a file in folder, created with its
// parents when the first record arrives, and expands entries whose extension
// is "zpk" into sub-folders (at most 32 levels deep; deeper ones are only
// removed). Damage is tolerated: a tag other than "FILE" is skipped 4 bytes
// at a time, a cut last file keeps the bytes present, a cut tag or name ends
// the reading. Names that are not bare, longer than 255 bytes or that would
// leave the folder are passed over, as are entries that cannot be created;
// links in the folder are never written through. True when the archive was
// whole: every byte, in nested archives too, belonged to a complete record.
// False when it cannot be opened, ends inside a record or holds bytes that
// are no record (damage that was passed over or cut short); whatever could
// be read is unpacked all the same, and callers judge by the files that
// appear what they can use.
bool unpackFolderArchive(const std::string& archivePath, const std::string& folder);
