// Pictures read from files that documents, drops and the clipboard name, and from files chosen
// by the user: only local regular files of bounded size, never a device or a pipe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TRVGraphic;

// The largest picture file read.
constexpr std::int64_t RVMaxPictureFileSize = std::int64_t(64) << 20;

// The picture in the file `fileName` (bitmap, JPEG, PNG, metafile or icon, told by its bytes).
// Only a regular file of at most RVMaxPictureFileSize bytes is read (qv::ReadRegularFile).
// nullptr when the file cannot be read or holds no known picture.
std::unique_ptr<TRVGraphic> LoadLocalPictureFile(const std::string& fileName);
// The picture at a location a document names: the local file qv::LocalFileOfLocation gives
// (backslashes read as slashes, "file:" addresses of no other host), read as LoadLocalPictureFile
// reads it. nullptr for a location that names no local file and for a file without a picture.
std::unique_ptr<TRVGraphic> LoadPictureLocation(const std::string& location);
