// Ownership of libcurl's handles and its one-time global set-up, shared by
// every transport that talks through libcurl (mail, FTP, the ERP exchange).
// Each handle type owns exactly one libcurl object and frees it with the
// matching libcurl call, so no failure path leaks a handle.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

#include "foundation/errors/failure.h"

namespace talvo::curl {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// curl_global_init must run once before the first handle and is not itself
// thread-safe; a function-local static runs it exactly once and keeps its
// result for every later caller.
inline CURLcode InitialiseOnce() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  return initialised;
}

// Appends `text` to `list`, keeping ownership in `list`: curl_slist_append
// returns null and leaves the list as it was when out of memory, which
// fails here naming what was being built.
inline void Append(List& list, const std::string& text, const std::string& building) {
  curl_slist* longer = curl_slist_append(list.get(), text.c_str());
  if (!longer) Raise(err::kOutOfMemory, "Out of memory building " + building);
  list.release();
  list.reset(longer);
}

}  // namespace talvo::curl
