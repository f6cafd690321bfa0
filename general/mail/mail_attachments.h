// The files SendMail attaches.  A caller names them by path; only files
// that lie, after every "..", symbolic link and "\" is resolved, inside one
// of the site's attachment folders (AttachmentFolders of the mail
// settings) may leave the system as mail.  Everything is read before the
// message is built, so a refused or missing file sends nothing.
#pragma once

#include <filesystem>
#include <vector>

#include "foundation/values/variant.h"
#include "general/mail/smtp_transport.h"

namespace talvo::general {

// `file_paths`: an array of path texts, or left out / blank for none.
std::vector<MailAttachment> LoadAttachments(const Variant& file_paths,
                                            const std::vector<std::filesystem::path>& folders);

}  // namespace talvo::general
