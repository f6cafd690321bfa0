/*
 * Implements FtpSession over one libcurl easy handle. The constructor initialises the library,
 * makes the handle and checks the server and login with a NOOP. Every later request goes through
 * Prepare, which resets the handle and sets every option, and then Perform. Put, Get, DeleteFile
 * and RemoveFolder build absolute server paths from RemoteSegments and raise error numbers offset
 * from the error base. Put and Get move data under a temporary name and then rename it, so a
 * broken transfer never leaves a partial file under the final name.
 */
#include "general_mts/file_store/ftp_transport.h"

#include <cstdio>

#include "foundation/components/guard.h"
#include "foundation/errors/error_handler.h"
#include "foundation/errors/failure.h"
#include "foundation/interfaces/curl_handles.h"
#include "general_mts/file_store/local_store.h"
#include "general_mts/file_store/store_paths.h"

namespace talvo::general_mts {
namespace {

namespace fs = std::filesystem;

int32_t FtpError(int offset) {
  return GetErrorBaseNumber() + offset;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

using CommandList = curl::List;

// libcurl's global set-up, once per process before the first handle.
void InitialiseLibrary() {
  const CURLcode initialised = curl::InitialiseOnce();
  if (initialised != CURLE_OK) {
    Raise(FtpError(104),
          "Intialization of Wininet.dll methods for opening internet connection failed. Check if "
          "wininet.dll is not corrupted and  the internet connection is present");
  }
}

std::string Escape(CURL* curl, const std::string& segment) {
  std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(curl, segment.c_str(), static_cast<int>(segment.size())), &curl_free);
  // A null result from the escape is reported as out of memory.
  if (!escaped) Raise(err::kOutOfMemory, "Out of memory");
  return escaped.get();
}

}  // namespace

struct FtpSession::Handle {
  CURL* curl = nullptr;
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

std::vector<std::string> RemoteSegments(const std::string& remote_folder) {
  std::vector<std::string> segments;
  size_t start = 0;
  // The "<=" reads the piece after the last slash; "a//b/" gives "a" and "b", with its empty
  // pieces skipped and each kept piece checked as a file name.
  while (start <= remote_folder.size()) {
    size_t end = remote_folder.find('/', start);
    if (end == std::string::npos) end = remote_folder.size();
    std::string part = remote_folder.substr(start, end - start);
    if (!part.empty()) segments.push_back(RequireFileName(part));
    start = end + 1;
  }
  return segments;
}

std::string AbsoluteRemoteFolder(const std::vector<std::string>& segments) {
  std::string folder = "/";
  // {"a","b"} gives "/a/b/", and no segments give "/".
  for (const auto& segment : segments) folder += segment + "/";
  return folder;
}

FtpSession::FtpSession(FtpSettings settings)
    : settings_(std::move(settings)), handle_(std::make_unique<Handle>()) {
  Guard("TalvoGeneralMTS.FTPUtility.InitializeConnection", [&] {
    InitialiseLibrary();
    handle_->curl = curl_easy_init();
    if (!handle_->curl) {
      Raise(FtpError(104),
            "Intialization of Wininet.dll methods for opening internet connection failed. Check "
            "if wininet.dll is not corrupted and  the internet connection is present");
    }
    // A server name is one host name or address, never a URL of its own.
    const bool bad_server = settings_.server.empty() ||
                            settings_.server.find_first_of("/@?#\\ \r\n\t") != std::string::npos;
    // Because of the short-circuit, the NOOP login check runs only when the server text and the
    // port range (1 to 65535) pass.
    if (bad_server || settings_.port < 1 || settings_.port > 65535 || !RunCommand("NOOP")) {
      Raise(FtpError(105), "FTP Connection failed. \r\nServer : " + settings_.server +
                               "\r\nPort : " + std::to_string(settings_.port) +
                               "\r\nUser Id : " + settings_.user);
    }
  });
}

FtpSession::~FtpSession() = default;

std::string FtpSession::RootUrl() const {
  return "ftp://" + settings_.server + ":" + std::to_string(settings_.port) + "/";
}

std::string FtpSession::FileUrl(const std::vector<std::string>& segments,
                                const std::string& name) const {
  // "%2F" first: the path starts at the server's root, not the login folder.
  std::string url = RootUrl() + "%2F";
  // Each segment and the name are escaped on their own, so a space becomes "%20" while the
  // separating slashes stay literal.
  for (const auto& segment : segments) url += Escape(handle_->curl, segment) + "/";
  return url + Escape(handle_->curl, name);
}

void FtpSession::Prepare(const std::string& url) {
  CURL* curl = handle_->curl;
  // Reset keeps the connection; every request sets all it needs.
  curl_easy_reset(curl);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_USERNAME, settings_.user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, settings_.password.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, settings_.timeout_seconds);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, settings_.timeout_seconds);
  // A transfer that stalls for the timeout is dropped, not waited on.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, settings_.timeout_seconds);
  // NOCWD makes libcurl use the full path in one command instead of changing folder level by
  // level.
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, settings_.ascii ? 1L : 0L);
  // Active mode is used unless passive is set; "-" lets libcurl choose the local address.
  if (!settings_.passive) curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
}

CURLcode FtpSession::Perform() {
  return curl_easy_perform(handle_->curl);
}

bool FtpSession::RunCommand(const std::string& command) {
  Prepare(RootUrl());
  CommandList commands(curl_slist_append(nullptr, command.c_str()));
  curl_easy_setopt(handle_->curl, CURLOPT_QUOTE, commands.get());
  // NOBODY keeps the request to the quoted command alone, with no transfer; a refused command
  // makes Perform fail, so the result is false.
  curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
  return Perform() == CURLE_OK;
}

void FtpSession::Put(const fs::path& local_folder, const std::string& remote_folder,
                     const std::string& name) {
  Guard("TalvoGeneralMTS.FTPUtility.PutFile", [&] {
    const auto segments = RemoteSegments(remote_folder);
    std::string directory;
    for (const auto& segment : segments) {
      directory += "/" + segment;
      // Each level is tried with CWD and created with MKD only when that fails; "Talvo/x" tries
      // "/Talvo", then "/Talvo/x".
      if (!RunCommand("CWD " + directory) && !RunCommand("MKD " + directory)) {
        Raise(FtpError(107),
              "The directory '" + directory + "' could not be created on the file server");
      }
    }
    const fs::path local_file = local_folder / RequireFileName(name);
    FilePtr file(std::fopen(local_file.c_str(), "rb"));
    if (!file) Raise(53, "File not found: '" + local_file.string() + "'");
    // The upload goes to "<name>.part", and POSTQUOTE renames it to the name only after the
    // transfer succeeds.
    const std::string partial = name + ".part";
    const std::string folder = AbsoluteRemoteFolder(segments);
    Prepare(FileUrl(segments, partial));
    CommandList renames(curl_slist_append(nullptr, ("RNFR " + folder + partial).c_str()));
    curl::Append(renames, "RNTO " + folder + name, "the FTP rename");
    curl_easy_setopt(handle_->curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle_->curl, CURLOPT_READDATA, file.get());
    curl_easy_setopt(handle_->curl, CURLOPT_INFILESIZE_LARGE,
                     static_cast<curl_off_t>(fs::file_size(local_file)));
    curl_easy_setopt(handle_->curl, CURLOPT_POSTQUOTE, renames.get());
    if (Perform() != CURLE_OK) {
      // The leading "*" tells libcurl to ignore this command's failure; it clears a leftover
      // partial file before raising.
      RunCommand("*DELE " + folder + partial);
      Raise(FtpError(107), "The file '" + name + "' could not be uploaded on to the file server");
    }
  });
}

void FtpSession::Get(const std::string& remote_folder, const std::string& name,
                     const fs::path& local_folder) {
  // Computed outside the guarded block so that the failure message can name the remote file.
  const std::string remote_path = AbsoluteRemoteFolder(RemoteSegments(remote_folder)) + name;
  Guard("TalvoGeneralMTS.FTPUtility.GetFile", [&] {
    EnsureFolder(local_folder);
    const fs::path target = local_folder / RequireFileName(name);
    const fs::path partial = PartialName(target);
    CURLcode result;
    {
      FilePtr file(std::fopen(partial.c_str(), "wb"));
      if (!file) Raise(err::kPermissionDenied, "Permission denied: '" + partial.string() + "'");
      Prepare(FileUrl(RemoteSegments(remote_folder), name));
      curl_easy_setopt(handle_->curl, CURLOPT_WRITEDATA, file.get());
      result = Perform();
      // A failed flush counts as a write error, so an incomplete file is never renamed over the
      // target.
      if (std::fflush(file.get()) != 0) result = CURLE_WRITE_ERROR;
    }
    std::error_code error;
    // The rename happens only on success; after any failure the partial file is removed before
    // raising.
    if (result == CURLE_OK) fs::rename(partial, target, error);
    if (result != CURLE_OK || error) {
      fs::remove(partial, error);
      Raise(FtpError(106), "File '" + remote_path + "' could not be retrieved");
    }
  });
}

void FtpSession::DeleteFile(const std::string& remote_folder, const std::string& name) {
  const std::string path = AbsoluteRemoteFolder(RemoteSegments(remote_folder)) + name;
  Guard("TalvoGeneralMTS.Attachment.DeleteFile", Votes::No, "FTP File:" + path, [&] {
    RequireFileName(name);
    // A file already gone is no failure: the command's answer is ignored.
    RunCommand("*DELE " + path);
  });
}

void FtpSession::RemoveFolder(const std::string& remote_folder) {
  const std::string path = AbsoluteRemoteFolder(RemoteSegments(remote_folder));
  // The "*" prefix ignores a refused RMD, so a folder that cannot be removed is left as it is.
  Guard("TalvoGeneralMTS.Attachment.DeleteDir", Votes::No, "FTP Path:" + path,
        [&] { RunCommand("*RMD " + path); });
}

}  // namespace talvo::general_mts
