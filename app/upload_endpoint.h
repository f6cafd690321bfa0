// POST /upload of `talvo serve`: a multipart/form-data upload of one
// attachment, handed to TalvoGeneralMTS.Attachment.Upload as its posted
// form (MerexLibrary.Upload).
//
// Parts: "objectType" and "headerId" (whole numbers, required), "lineId"
// (optional), the file part "TXT_ATTACHFILE" (its filename is the client's
// path; only its last name is kept), and the optional text parts
// "LST_ATTACHMENTTYPE" (type code) and "CHK_INTERNAL" (any non-empty value:
// internal).  The whole request is inside the server's body limit.  The
// answer is the one of POST /call for that method; failures answer as
// /call's do (422 when the upload failed, 400 for a malformed form).
#pragma once

#include <functional>

#include "app/callable_policy.h"

namespace httplib {
class Server;
}

namespace talvo::app {

// `policy` answers what the caller of the request being handled may call.
void InstallUploadRoute(httplib::Server& server, std::function<const CallablePolicy&()> policy);

}  // namespace talvo::app
