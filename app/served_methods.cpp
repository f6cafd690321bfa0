#include "app/served_methods.h"

#include <initializer_list>

#include "foundation/values/text.h"

namespace talvo::app {
namespace {

struct Group {
  std::string_view prog_id;
  Exposure exposure;
  std::initializer_list<std::string_view> methods;
};

// Review this list whenever a component gains a method: what is named
// "Served" answers any client of the server that holds a token for it.
const std::initializer_list<Group> kList = {
    // Contract queries: read-only.
    {"TalvoContract.Contract",
     Exposure::Served,
     {"GetContractHeaderDetails",
      "IsLinePresent",
      "GetContractLineDetails",
      "GetAllLinesFromHeader",
      "GetPriceDiscountBreakups",
      "GetContractUserData",
      "GetValidContractLinesForExport",
      "GetExportContractDetails",
      "GetAllContractPlantsDetails",
      "GetSumOfActivityDetailsbyPlant",
      "getMultipleContractHeaderFields",
      "GetEffectivePrice",
      "GetContractHdrLineAttachments",
      "IsQtyAmountWithinRange",
      "GetEffectivePriceforPdts",
      "GetActiveContractsWithPlants",
      "GetContractDeliverySchedule",
      "IsDelSchedulesWithinLineDelDates",
      "IsDelScheduleQtywithinLimits",
      "SearchContracts",
      "GetActiveContractFieldsperSupplier",
      "GetAllContractsPerBPAndCatgCode",
      "GetContractsForAutomaticRFQGeneration",
      "SearchContractRows"}},

    // Contract maintenance.  Statuses move only through the workflow
    // operations: ChangeHeaderStatus and ChangeLineStatus set a status with
    // no approval, routing or overlap check, so they stay refused.
    {"TalvoContractMTS.Contract",
     Exposure::Served,
     {"ExportContractToERP", "CreateContractHeader", "UpdateContractHeader", "DeleteHeader",
      "CopyContract", "CreateContractFromQuotation", "SubmitContract", "ApproveContract",
      "RejectContract", "ResetContract", "TerminateContract", "ActivateContract",
      "InsertContractResult"}},
    {"TalvoContractMTS.Contract",
     Exposure::Internal,
     {"GetTotalLineAmount", "UpdateCostReductionForContracts", "ValidateCtrForRouting", "GetBuyers",
      "GetI18NText"}},
    {"TalvoContractMTS.ContractLine",
     Exposure::Served,
     {"CreateContractLine",     "UpdateContractLine",
      "ActivateContractLines",  "AddPriceBreakup",
      "AddDiscountBreakup",     "DeletePriceBreakups",
      "DeleteDiscountBreakups", "UpdatePriceBreakUps",
      "UpdateDiscountBreakUps", "GetContractPriceDiscFromBreakup",
      "UpdateCalledValues",     "UpdateCalledValues21",
      "UpdateInvoicedValues",   "UpdateInvoicedValues21",
      "InsertDeliverySchedule", "UpdateDeliverySchedule",
      "DeleteDeliverySchedule", "DeleteLines",
      "TerminateContractLines", "ImportActivityDetailsFromERP",
      "CopyContractLine"}},
    {"TalvoContractMTS.ContractLine",
     Exposure::Internal,
     {"GetMaxLineIdInHeader", "CreateCtrLineFromQtn", "InsertContractUserData", "getErrorValues",
      "AddPriceBreakUpsFromQtn", "AddDiscBreakUpsFromQtn", "AddDelSchedulesFromQtn"}},

    // The supplier facade.
    {"TalvoContractSIL.Contract",
     Exposure::Served,
     {"GetAllLinesFromHeader", "GetContractHeaderDetails", "GetContractLineDetails",
      "GetPriceDiscountBreakups", "GetContractUserData", "ApproveContract", "RejectContract",
      "GetContractDeliverySchedule"}},

    // Alerts, subscriptions and mail.
    {"TalvoGeneral.Alert",
     Exposure::Served,
     {"BatchDeleteExpiredAlerts", "GetAlertsSubscriptionsForUser", "InsertOrUpdateAuthorisations",
      "BatchUpdateAuthorisations", "InsertAuthorisations", "GetWebAlertsForUser",
      "IsUserSubscribedAlert", "SetExpiryFlagAndStatus", "ExpireAlertsforMultipleDocuments",
      "ExpireAlerts", "UpdateStatus", "GetAlertDetails", "RaiseAlerts", "SendMailAlerts",
      "SendMail", "DeleteSubscriptions", "GetI18NText", "SetExpiryFlagForReminder"}},
    {"TalvoGeneral.RIChecker", Exposure::Served, {"BeforeDelete", "Exists"}},

    // Attachments: the records.  The file operations below them work on
    // paths and folders of the store and are the class's own.
    {"TalvoGeneralMTS.Attachment",
     Exposure::Served,
     {"Upload", "GetFileName", "UpdateBatch", "DeleteBatch", "GetAttachmentDir", "SyncFile",
      "GetAttachmentCount", "DeleteDocument", "CopyDocument", "InsertAttachments",
      "GetAttachmentProperties", "CheckIfFolderExists", "GetHeaderLineAttachments"}},
    {"TalvoGeneralMTS.Attachment",
     Exposure::Internal,
     {"CopyFileToCentralStorage", "DeleteFileFromCentralStorage", "CopyFileUsingFileSystem",
      "CopyFileUsingFTP", "DeleteFileUsingFileSystem", "DeleteFileUsingFTP", "CreateFolder",
      "CopyFiles", "DeleteFolder"}},

    // Utility operations a page needs.  Parameter reading, the file
    // services, the per-session form cache (an object that lives only as
    // long as its holder, which a call over HTTP is not) and the bound
    // membership object stay refused.
    {"TalvoUtility.ErrorHandler",
     Exposure::Served,
     {"GetErrorLabelCode", "CheckIfTalvoError", "GetTalvoIdentifier"}},
    {"TalvoUtility.General",
     Exposure::Served,
     {"CheckForDelimiters", "GetFormVariable", "ValidateFormVarForLength", "DateTime",
      "getValidTimeString", "GetTimeSeparator", "IsDateTime1OnOrBeforeDateTime2",
      "IsDateTime1OnOrAfterDateTime2", "GetNordeIdentifier", "GetTalvoIdentifier"}},
    {"TalvoUtility.MerexServerWrapper",
     Exposure::Served,
     {"GetSiteUrl", "usrCreateLanguageChoice"}},
    {"TalvoUtility.String", Exposure::Served, {"Value", "Add", "Reset"}},

    // Credentials.
    {"Merex.Configuration", Exposure::Never, {"GetConnectionString", "GetValue"}},
};

const std::initializer_list<PathArguments> kPathArguments = {
    {"TalvoUtility.FileSystem", "CheckIfFileExists", {0}},
    {"TalvoUtility.FileSystem", "CheckIfFolderExists", {0}},
    {"TalvoUtility.FileSystem", "CopyFiles", {0, 1}},
    {"TalvoUtility.FileSystem", "CreateFileWithFolder", {1}},
    {"TalvoUtility.FileSystem", "CreateFolder", {0}},
    {"TalvoUtility.FileSystem", "DeleteFile", {0}},
    {"TalvoUtility.FileSystem", "DeleteFolder", {0}},
    {"TalvoUtility.FileSystem", "GetFileModificationDate", {0}},
    {"TalvoUtility.FileSystem", "MakeFilesWritable", {0}},
    // The files a mail carries.
    {"TalvoGeneral.Alert", "SendMail", {4}},
};

constexpr std::string_view kParameterReaders[] = {"TalvoUtility.Parameter",
                                                  "NordeUtility.Parameter"};

bool Named(const Group& group, std::string_view prog_id, std::string_view method) {
  if (!EqualsNoCase(group.prog_id, prog_id)) return false;
  for (std::string_view name : group.methods) {
    if (EqualsNoCase(name, method)) return true;
  }
  return false;
}

}  // namespace

std::string_view ExposureName(Exposure exposure) {
  switch (exposure) {
    case Exposure::Served:
      return "served";
    case Exposure::Refused:
      return "refused";
    case Exposure::Internal:
      return "internal";
    case Exposure::Never:
      return "never";
  }
  return "refused";
}

Exposure DefaultExposure(std::string_view prog_id, std::string_view method) {
  for (const Group& group : kList) {
    if (Named(group, prog_id, method)) return group.exposure;
  }
  return Exposure::Refused;
}

const PathArguments* PathArgumentsOf(std::string_view prog_id, std::string_view method) {
  for (const PathArguments& entry : kPathArguments) {
    if (EqualsNoCase(entry.prog_id, prog_id) && EqualsNoCase(entry.method, method)) return &entry;
  }
  return nullptr;
}

bool ReadsParameterByName(std::string_view prog_id, std::string_view method) {
  if (!EqualsNoCase(method, "GetParameter")) return false;
  for (std::string_view reader : kParameterReaders) {
    if (EqualsNoCase(reader, prog_id)) return true;
  }
  return false;
}

std::vector<std::string> NamedMethods() {
  std::vector<std::string> names;
  for (const Group& group : kList) {
    for (std::string_view method : group.methods) {
      names.push_back(std::string(group.prog_id) + "." + std::string(method));
    }
  }
  for (const PathArguments& entry : kPathArguments) {
    names.push_back(std::string(entry.prog_id) + "." + std::string(entry.method));
  }
  return names;
}

}  // namespace talvo::app
