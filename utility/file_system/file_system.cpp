/*
 * Implements the file and folder methods the pages call by name. Methods builds, once, a table
 * that maps each method name and its parameters onto the member functions. Each member runs under
 * Guard with its full method name and passes every path through CheckedPath, and a file name
 * through CheckedName, before acting. System errors go out through FileSystemFailure, so they
 * carry the classic numbers. CreateFileWithFolder reuses CheckIfFolderExists and CreateFolder; the
 * helpers above the members check status, encode text and open folders for deletion.
 */
#include "utility/file_system/file_system.h"

#include <unicode/unistr.h>
#include <fstream>

#include "utility/file_system/checked_path.h"
#include "utility/file_system/file_times.h"

namespace talvo::utility {
namespace fs = std::filesystem;

namespace {

// Fails unless a regular file is at the path (after following links).
void RequireFile(const fs::path& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  // Any status error, a missing file included, is reported as not found. A folder or other
  // non-regular entry is reported as not a file.
  if (error || !fs::exists(status)) {
    FileSystemFailure("File not found:", path,
                      std::make_error_code(std::errc::no_such_file_or_directory));
  }
  if (!fs::is_regular_file(status)) {
    FileSystemFailure("Not a file:", path, std::make_error_code(std::errc::is_a_directory));
  }
}

// The content as UTF-16 little-endian with its byte order mark, as the
// pages' Unicode text files are written.
std::string Utf16LittleEndian(const std::string& utf8) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  std::string bytes = "\xFF\xFE";
  // Each UTF-16 unit is written low byte then high byte, so characters outside the basic plane
  // become two surrogate units. For example, "é" (U+00E9) becomes E9 00 after the FF FE mark.
  bytes.reserve(2 + 2 * static_cast<size_t>(text.length()));
  for (int32_t i = 0; i < text.length(); ++i) {
    const char16_t unit = text.charAt(i);
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Folders below `folder` that the owner may not write to get that right,
// so that their entries can be deleted (read-only entries are deleted too).
void OpenFoldersForDeletion(const fs::path& folder) {
  std::error_code error;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
  // The error code is shared, so any error left by the iterator, a status check or a permission
  // change ends the walk quietly. The following remove_all then reports whatever still cannot be
  // deleted.
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    // The walk does not descend through links to folders, and they get no new rights here, so
    // nothing outside the folder is changed.
    if (entry->is_directory(error) && !entry->is_symlink(error)) {
      fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
}

}  // namespace

bool FileSystem::CheckIfFileExists(const std::string& file_path) {
  return Guard("TalvoUtility.FileSystem.CheckIfFileExists", [&] {
    std::error_code error;
    // A checked path whose status cannot be read counts as absent (false); only a refused path
    // fails.
    return fs::is_regular_file(CheckedPath(file_path), error);
  });
}

bool FileSystem::CheckIfFolderExists(const std::string& folder_path) {
  return Guard("TalvoUtility.FileSystem.CheckIfFolderExists", [&] {
    std::error_code error;
    return fs::is_directory(CheckedPath(folder_path), error);
  });
}

void FileSystem::CopyFiles(const std::string& source_path, const std::string& destination_path) {
  Guard("TalvoUtility.FileSystem.CopyFiles", [&] {
    const fs::path source = CheckedPath(source_path);
    fs::path destination = CheckedPath(destination_path);
    std::error_code error;
    // A source that is missing, a folder or unreadable returns without copying and without
    // failure.
    if (!fs::is_regular_file(source, error)) return;
    // A folder as destination receives the file under its own name.
    if (fs::is_directory(destination, error)) destination /= source.filename();
    fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error);
    if (error) FileSystemFailure("Cannot copy to", destination, error);
  });
}

void FileSystem::CreateFileWithFolder(const std::string& content, const std::string& folder_path,
                                      const std::string& file_name) {
  Guard("TalvoUtility.FileSystem.CreateFileWithFolder", [&] {
    const fs::path folder = CheckedPath(folder_path);
    // The folder and the name are both checked before anything is created, so a refused name
    // leaves no new folder behind.
    const fs::path file = folder / CheckedName(file_name);
    if (!CheckIfFolderExists(folder_path)) CreateFolder(folder_path);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
      FileSystemFailure("Cannot write", file, std::error_code(errno, std::generic_category()));
    }
    const std::string bytes = Utf16LittleEndian(content);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();  // the stream's end reports a failed write (disk full)
    if (!out) FileSystemFailure("Cannot write", file, std::make_error_code(std::errc::io_error));
  });
}

void FileSystem::CreateFolder(const std::string& folder_path) {
  Guard("TalvoUtility.FileSystem.CreateFolder", [&] {
    const fs::path folder = CheckedPath(folder_path);
    fs::path along;
    for (const fs::path& name : folder) {
      along /= name;
      // Walking "/srv/a/" yields "/", "srv", "a" and an empty last name. The root and the empty
      // name are skipped, so only /srv and /srv/a are created when missing. An entry on the way
      // that exists but is no folder makes create_directory fail, and the failure names that
      // entry.
      if (name.empty() || along == folder.root_path()) continue;  // a trailing "/", the root
      std::error_code error;
      if (fs::is_directory(along, error)) continue;
      fs::create_directory(along, error);
      if (error) FileSystemFailure("Cannot create the folder", along, error);
    }
  });
}

void FileSystem::DeleteFile(const std::string& file_path) {
  Guard("TalvoUtility.FileSystem.DeleteFile", [&] {
    const fs::path file = CheckedPath(file_path);
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still exists here and is deleted. A
    // status error leaves a status that does not exist and is reported as not found.
    fs::file_status status = fs::symlink_status(file, error);
    if (!fs::exists(status)) {
      FileSystemFailure("File not found:", file,
                        std::make_error_code(std::errc::no_such_file_or_directory));
    }
    if (fs::is_directory(status)) {
      FileSystemFailure("Not a file:", file, std::make_error_code(std::errc::is_a_directory));
    }
    // A link is removed itself, never the file it points to.
    if (!fs::remove(file, error) || error) FileSystemFailure("Cannot delete", file, error);
  });
}

void FileSystem::DeleteFolder(const std::string& folder_path) {
  Guard("TalvoUtility.FileSystem.DeleteFolder", [&] {
    fs::path folder = CheckedPath(folder_path);
    // For example, "/srv/a/" becomes "/srv/a"; with the final separator the link test below would
    // look through a link instead of seeing it.
    if (!folder.has_filename()) folder = folder.parent_path();  // a final separator
    std::error_code error;
    // is_directory follows links, so a missing folder, a file or a link to a non-folder returns
    // without failure.
    if (!fs::is_directory(folder, error)) return;
    // A link to a folder is removed itself; what it points to is not the
    // caller's folder.
    if (fs::is_symlink(folder, error)) {
      if (!fs::remove(folder, error) || error) FileSystemFailure("Cannot delete", folder, error);
      return;
    }
    OpenFoldersForDeletion(folder);
    fs::remove_all(folder, error);
    if (error) FileSystemFailure("Cannot delete the folder", folder, error);
  });
}

talvo::DateTime FileSystem::GetFileModificationDate(const std::string& file_path) {
  return Guard("TalvoUtility.FileSystem.GetFileModificationDate", [&] {
    const fs::path file = CheckedPath(file_path);
    RequireFile(file);
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(file, error);
    if (error) FileSystemFailure("Cannot read the modification date of", file, error);
    // Rounded down to the second, in the server's local time zone.
    return LocalDateTime(time);
  });
}

void FileSystem::MakeFilesWritable(const std::string& file_path) {
  Guard("TalvoUtility.FileSystem.MakeFilesWritable", [&] {
    const fs::path file = CheckedPath(file_path);
    RequireFile(file);
    std::error_code error;
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, error);
    if (error) FileSystemFailure("Cannot make writable", file, error);
  });
}

const MethodTable& FileSystem::Methods() const {
  // Built on the first call and shared by every instance; each lambda receives the instance as
  // self.
  static const MethodTable table = [] {
    MethodTable t;
    // Registers a one-parameter method, handing its first argument as a string to call; t is
    // captured only while the table is built.
    auto path_method = [&t](const char* name, const char* parameter, auto call) {
      t.Add<FileSystem>(name, 1, {parameter}, [call](FileSystem& self, Arguments& a) {
        return call(self, a[0].ToString());
      });
    };
    path_method("CheckIfFileExists", "i_sFilePath", [](FileSystem& self, const std::string& p) {
      return Variant(self.CheckIfFileExists(p));
    });
    path_method("CheckIfFolderExists", "i_sFolderPath", [](FileSystem& self, const std::string& p) {
      return Variant(self.CheckIfFolderExists(p));
    });
    t.Add<FileSystem>("CopyFiles", 2, {"i_sSourcePath", "i_sDestinationPath"},
                      [](FileSystem& self, Arguments& a) {
                        self.CopyFiles(a[0].ToString(), a[1].ToString());
                        return Variant();
                      });
    t.Add<FileSystem>("CreateFileWithFolder", 3, {"i_sFileContent", "i_sDirPath", "i_sFileName"},
                      [](FileSystem& self, Arguments& a) {
                        self.CreateFileWithFolder(a[0].ToString(), a[1].ToString(),
                                                  a[2].ToString());
                        return Variant();
                      });
    path_method("CreateFolder", "i_sFolderPath", [](FileSystem& self, const std::string& p) {
      self.CreateFolder(p);
      return Variant();
    });
    path_method("DeleteFile", "i_sFilePath", [](FileSystem& self, const std::string& p) {
      self.DeleteFile(p);
      return Variant();
    });
    path_method("DeleteFolder", "i_sFolderPath", [](FileSystem& self, const std::string& p) {
      self.DeleteFolder(p);
      return Variant();
    });
    path_method("GetFileModificationDate", "i_sFilePath",
                [](FileSystem& self, const std::string& p) {
                  return Variant(self.GetFileModificationDate(p));
                });
    path_method("MakeFilesWritable", "i_sFilePath", [](FileSystem& self, const std::string& p) {
      self.MakeFilesWritable(p);
      return Variant();
    });
    return t;
  }();
  return table;
}

}  // namespace talvo::utility
