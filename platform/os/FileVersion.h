#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace platform {

// The four-part file version of an executable file.
struct FileVersion {
    quint16 major = 0, minor = 0, release = 0, build = 0;
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// Reads the file version carried by the file at path; nullopt: "no version" (no version block,
// or the file cannot be read). On Windows this is the standard version resource; elsewhere the
// block that merkant_embed_file_version (platform/os/fileversion.cmake) links into a program.
std::optional<FileVersion> readFileVersion(const QString& path);

// The bytes of the version block as merkant_embed_file_version lays them into a program
// (marker, the four parts as little-endian 16-bit numbers, a check value).
QByteArray fileVersionBlock(const FileVersion& version);

} // namespace platform
