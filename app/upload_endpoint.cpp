#include "app/upload_endpoint.h"

#include <httplib.h>

#include "app/failure_report.h"
#include "app/http_replies.h"
#include "app/invocation.h"
#include "app/json_codec.h"
#include "foundation/components/object_context.h"
#include "foundation/errors/failure.h"
#include "foundation/framework/upload_form.h"

namespace talvo::app {
namespace {

// A whole-number part; `required` parts must be present.
Variant NumberPart(const httplib::Request& request, const std::string& name, bool required) {
  if (!request.has_file(name)) {
    if (required) throw json::JsonDecodeError("upload: the form part \"" + name + "\" is missing");
    return Variant(int32_t{0});
  }
  const std::string text = request.get_file_value(name).content;
  try {
    size_t used = 0;
    const long value = std::stol(text, &used);
    if (used == text.size() && value >= INT32_MIN && value <= INT32_MAX) {
      return Variant(static_cast<int32_t>(value));
    }
  } catch (const std::exception&) {
  }
  throw json::JsonDecodeError("upload: the form part \"" + name + "\" is no whole number");
}

std::shared_ptr<framework::UploadForm> FormOf(const httplib::Request& request) {
  auto form = std::make_shared<framework::UploadForm>();
  for (const auto& [name, part] : request.files) {
    if (!part.filename.empty()) {
      form->AddFile(name, part.filename, part.content);
    } else {
      form->SetField(name, part.content);
    }
  }
  return form;
}

void HandleUpload(const httplib::Request& http_request, httplib::Response& response,
                  const CallablePolicy& policy) {
  try {
    AdmitServedNames("TalvoGeneralMTS.Attachment", "Upload", policy);
    if (!http_request.is_multipart_form_data()) {
      throw json::JsonDecodeError("upload: send the file as multipart/form-data, not \"" +
                                  http_request.get_header_value("Content-Type") + "\"");
    }
    CallRequest request{
        "TalvoGeneralMTS.Attachment",
        "Upload",
        {NumberPart(http_request, "objectType", true), NumberPart(http_request, "headerId", true),
         Variant(""), NumberPart(http_request, "lineId", false)}};
    policy.CheckArguments(request.prog_id, request.method, request.args);
    framework::PostedUploadScope posted(FormOf(http_request));
    Reply(response, 200, RunRequest(request));
  } catch (...) {
    ReplyCurrentFailure(response);
  }
}

}  // namespace

void InstallUploadRoute(httplib::Server& server, std::function<const CallablePolicy&()> policy) {
  server.Post("/upload", [policy = std::move(policy)](const httplib::Request& request,
                                                      httplib::Response& response) {
    HandleUpload(request, response, policy());
  });
}

}  // namespace talvo::app
