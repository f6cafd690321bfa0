/*
 * Posts one JSON request to an HTTP(S) endpoint with libcurl and returns the answer, which must be
 * a JSON object. PostToErp initialises libcurl once per process, builds the header list and the
 * serialised body, and has SetTransport set the options. These include Collect as the write
 * callback, which appends the answer into an Answer up to a size cap. After the transfer the
 * outcome is judged in this order: oversize answer, timeout, other transport failure, non-2xx
 * status, then unparsable or non-object JSON. Each of these raises kExchangeFailed naming the
 * displayed address. The handle and header list are owned by unique_ptrs, so they are freed on
 * every exit.
 */
#include "foundation/suite/erp_http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

namespace talvo::suite {
namespace {

// An answer larger than this is no exchange answer: refused rather than
// held in memory.
constexpr size_t kMaxAnswerBytes = 16u << 20;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// curl_global_init must not run concurrently with other libcurl calls, so call_once runs it a
// single time even when several threads post at once.
void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl_slist_append returns the list head, or null on failure with the old list left intact. For a
// non-empty list it returns the same head, so releasing first keeps reset from freeing the list it
// is about to hold.
void Append(List& list, const std::string& text) {
  curl_slist* longer = curl_slist_append(list.get(), text.c_str());
  if (!longer) Raise(err::kOutOfMemory, "Out of memory building the ERP request");
  list.release();
  list.reset(longer);
}

void Check(CURLcode code, const char* what) {
  if (code != CURLE_OK) {
    Raise(kExchangeFailed, std::string("The ERP request cannot be built (") + what +
                               "): " + curl_easy_strerror(code));
  }
}

struct Answer {
  std::string body;
  bool too_large = false;
};

// libcurl calls this for each chunk it receives. Returning fewer bytes than it was given aborts
// the transfer, so a chunk that would push the body past 16 MiB is refused whole. The too_large
// flag tells that abort apart from other failures.
size_t Collect(char* data, size_t size, size_t count, void* target) {
  auto* answer = static_cast<Answer*>(target);
  const size_t bytes = size * count;
  if (answer->body.size() + bytes > kMaxAnswerBytes) {
    answer->too_large = true;
    return 0;  // ends the transfer
  }
  answer->body.append(data, bytes);
  return bytes;
}

void SetTransport(CURL* curl, const ExchangeSettings& settings, const List& headers,
                  const std::string& body, Answer& answer) {
  Check(curl_easy_setopt(curl, CURLOPT_URL, settings.url.c_str()), "address");
  // Stops libcurl from using signals for its timeouts, which would disturb other threads of the
  // host.
  Check(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L), "signals");
  Check(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, settings.connect_timeout_seconds),
        "timeout");
  Check(curl_easy_setopt(curl, CURLOPT_TIMEOUT, settings.timeout_seconds), "timeout");
  // Only http and https transfers are allowed, whatever scheme the address or a redirect carries.
  Check(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https"), "protocols");
  Check(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()), "headers");
  // POSTFIELDS keeps a pointer into body rather than a copy, so body must outlive
  // curl_easy_perform. The caller's local string does.
  Check(curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str()), "body");
  Check(curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size())), "body");
  Check(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect), "answer");
  Check(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer), "answer");
  // With no CA file set, libcurl verifies against its default certificate store.
  if (!settings.ca_file.empty()) {
    Check(curl_easy_setopt(curl, CURLOPT_CAINFO, settings.ca_file.c_str()), "CA file");
  }
}

// The start of an answer, for a failure's text.
std::string Excerpt(const std::string& body) {
  // Characters below 0x20 become spaces so the excerpt stays on one line of a message. A 250-byte
  // body gives its first 200 bytes followed by "...".
  std::string excerpt = body.substr(0, 200);
  for (char& c : excerpt) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return excerpt + (body.size() > 200 ? "..." : "");
}

}  // namespace

nlohmann::ordered_json PostToErp(const ExchangeSettings& settings,
                                 const nlohmann::ordered_json& request) {
  InitialiseCurlOnce();
  Easy curl(curl_easy_init());
  if (!curl) Raise(err::kOutOfMemory, "Out of memory starting the ERP request");
  List headers;
  Append(headers, "Content-Type: application/json; charset=utf-8");
  Append(headers, "Accept: application/json");
  if (!settings.token.empty()) Append(headers, "Authorization: Bearer " + settings.token);
  // The replace handler substitutes invalid UTF-8 with U+FFFD instead of throwing while
  // serialising.
  const std::string body =
      request.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  Answer answer;
  SetTransport(curl.get(), settings, headers, body, answer);

  const std::string where = "The ERP at " + DisplayedUrl(settings.url);
  // libcurl writes a detailed reason here when the transfer fails. The buffer stays empty
  // otherwise, which is why the check below falls back to curl_easy_strerror.
  char error[CURL_ERROR_SIZE] = "";
  Check(curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error), "error buffer");
  const CURLcode sent = curl_easy_perform(curl.get());
  // Checked before the transfer code, because the abort made by Collect surfaces as a plain write
  // error.
  if (answer.too_large) Raise(kExchangeFailed, where + " answered more than 16 MiB");
  if (sent == CURLE_OPERATION_TIMEDOUT) {
    Raise(kExchangeFailed, where + " did not answer within " +
                               std::to_string(settings.timeout_seconds) + " seconds");
  }
  if (sent != CURLE_OK) {
    Raise(kExchangeFailed, where + " cannot be reached: " +
                               (error[0] ? std::string(error) : curl_easy_strerror(sent)));
  }
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // Any status outside 200 to 299 is a refusal, so 204 passes and 302 fails.
  if (status < 200 || status > 299) {
    Raise(kExchangeFailed, where + " refused the request with HTTP status " +
                               std::to_string(status) + ": " + Excerpt(answer.body));
  }
  // With exceptions disabled, unparsable text yields a discarded value instead of throwing.
  nlohmann::ordered_json parsed =
      nlohmann::ordered_json::parse(answer.body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    Raise(kExchangeFailed,
          where + " answered something that is not a JSON object: " + Excerpt(answer.body));
  }
  return parsed;
}

}  // namespace talvo::suite
