/*
 * Installs the error log sink and registers the framework's component classes under their by-name
 * identifiers, all as not transactional. The sink writes each logged failure through the log
 * component, created by name, so it relies on the log registration made in this same function.
 */
#include "foundation/framework/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/errors/error_handler.h"
#include "foundation/framework/business_partner.h"
#include "foundation/framework/common_user.h"
#include "foundation/framework/configuration.h"
#include "foundation/framework/currency.h"
#include "foundation/framework/i18n_text.h"
#include "foundation/framework/log.h"
#include "foundation/framework/master_data.h"
#include "foundation/framework/membership.h"
#include "foundation/framework/referential_checker.h"
#include "foundation/framework/sql_renderer.h"
#include "foundation/framework/upload_form.h"

namespace talvo::framework {

namespace {

// Logged failures go through the Merex.Log component, created by name for
// each entry as any caller would create it.
void WriteThroughLogComponent(const std::string& source, const std::string& text) {
  // A new log component is created for each entry, and none is cached between entries.
  ObjectPtr log = GetComponent("Merex.Log");
  // The third and fourth WriteEntry arguments are fixed as 0 and an empty Variant.
  VariantList args{Variant(source), Variant(text), Variant(int32_t{0}), Variant()};
  log->Invoke("WriteEntry", args);
}

}  // namespace

void RegisterSubstitutes() {
  // The sink is set before the registrations; it only creates the log component when an entry is
  // written.
  SetErrorLogSink(WriteThroughLogComponent);
  auto& registry = ComponentRegistry::Instance();
  // Each call binds one identifier to one class.
  registry.Register<Configuration>("Merex.Configuration", TransactionAttribute::NotTransactional);
  registry.Register<Log>("Merex.Log", TransactionAttribute::NotTransactional);
  registry.Register<CurrencyConverter>("MerexCommon.Currency",
                                       TransactionAttribute::NotTransactional);
  registry.Register<SqlRenderer>("MerexLibrary.Utilities", TransactionAttribute::NotTransactional);
  registry.Register<CommonUser>("MerexCommon.User", TransactionAttribute::NotTransactional);
  registry.Register<MembershipUser>("MerexMembership.User", TransactionAttribute::NotTransactional);
  registry.Register<ReferentialChecker>("Merex.ReferentialChecker",
                                        TransactionAttribute::NotTransactional);
  registry.Register<MasterData>("Talvo.MasterData", TransactionAttribute::NotTransactional);
  registry.Register<I18NText>("Talvo.I18NText", TransactionAttribute::NotTransactional);
  // After this, the upload entry is the only registration with a factory: it gives the thread's
  // posted form instead of constructing a new object, so repeated creations on one thread return
  // the same form.
  registry.Register<BusinessPartner>("MerexCommon.BusinessPartner",
                                     TransactionAttribute::NotTransactional);
  // The form of the request the thread serves (see upload_form.h).
  registry.Register("MerexLibrary.Upload", TransactionAttribute::NotTransactional,
                    [] { return CurrentUploadForm(); });
}

}  // namespace talvo::framework
