// The central copy kept on an FTP server, carried by libcurl.
//
// One FtpSession is one login: the easy handle keeps its control connection
// between the requests of the session, so the folder checks, the transfer
// and the renames of one operation share one connection.  Remote folders
// are the relative folders of store_paths.h taken from the server's root
// ("/Talvo/FILESTORAGE/..."), whatever folder the login starts in, so that
// uploads, fetches and deletes name the same files.  Every path segment is
// URL-encoded in the transfer URL; the user and password travel only
// through libcurl's user and password options, never in a URL or message.
#pragma once

#include <curl/curl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace talvo::general_mts {

struct FtpSettings {
  std::string server;
  int port = 21;
  std::string user;
  std::string password;
  bool ascii = false;    // FTP_TRANSFERTYPE 1: ASCII; otherwise binary
  bool passive = false;  // FTP_PASSIVE 1: passive; otherwise active
  long timeout_seconds = 60;
};

// Reads the FTP_... site parameters through `parameter` (name -> text).
template <class ParameterReader>
FtpSettings ReadFtpSettings(ParameterReader&& parameter);

class FtpSession {
 public:
  // Logs in; a refused login or an unreachable server fails with
  // "FTP Connection failed." and the server, port and user.
  explicit FtpSession(FtpSettings settings);
  ~FtpSession();
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  // Creates the remote folder level by level where missing, uploads the
  // file to a temporary name and renames it to `name`.
  void Put(const std::filesystem::path& local_folder, const std::string& remote_folder,
           const std::string& name);
  // Downloads the file to a temporary name in the local folder (created when
  // missing) and renames it over `name`.
  void Get(const std::string& remote_folder, const std::string& name,
           const std::filesystem::path& local_folder);
  // Deletes the remote file; one already gone is no failure.
  void DeleteFile(const std::string& remote_folder, const std::string& name);
  // Removes the remote folder when it is empty; otherwise leaves it.
  void RemoveFolder(const std::string& remote_folder);

 private:
  struct Handle;
  void Prepare(const std::string& url);
  CURLcode Perform();
  std::string RootUrl() const;
  std::string FileUrl(const std::vector<std::string>& segments, const std::string& name) const;
  bool RunCommand(const std::string& command);

  FtpSettings settings_;
  std::unique_ptr<Handle> handle_;
};

// The folder's segments (empty ones dropped), each checked.
std::vector<std::string> RemoteSegments(const std::string& remote_folder);
// "/" + the segments joined with "/" + "/".
std::string AbsoluteRemoteFolder(const std::vector<std::string>& segments);

template <class ParameterReader>
FtpSettings ReadFtpSettings(ParameterReader&& parameter) {
  auto whole_number = [](const std::string& text, long otherwise) {
    try {
      size_t used = 0;
      long value = std::stol(text, &used);
      return used == text.size() ? value : otherwise;
    } catch (...) {
      return otherwise;
    }
  };
  FtpSettings settings;
  settings.server = parameter("FTP_SERVER_ADDRESS");
  settings.port = static_cast<int>(whole_number(parameter("FTP_PORT"), 21));
  settings.user = parameter("FTP_USERID");
  settings.password = parameter("FTP_PASSWORD");
  settings.ascii = whole_number(parameter("FTP_TRANSFERTYPE"), 2) == 1;
  settings.passive = whole_number(parameter("FTP_PASSIVE"), 0) == 1;
  settings.timeout_seconds = whole_number(parameter("FTP_TIMEOUT"), 60);
  if (settings.timeout_seconds < 1) settings.timeout_seconds = 60;
  return settings;
}

}  // namespace talvo::general_mts
