/*
 * Checks that the shared enumerations keep the numbers other modules depend on, and that every
 * deliverable exposes them through a by-name carrier component. The first test compares fixed
 * member values and catalogue sizes, then walks the shared catalogue and checks each enumeration's
 * first member. The second test calls RegisterAllComponents before it looks up any carrier by prog
 * id, then reads single values, whole enumerations as dictionaries, and names in any letter case,
 * all through CallByName.
 */
#include <gtest/gtest.h>

#include "app/all_components.h"
#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"
#include "foundation/enums/enums.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"

namespace talvo {
namespace {

TEST(Enumerations, ValuesThatOtherModulesRelyOn) {
  EXPECT_EQ(EContractHeaderStatus::Active, EContractLineStatus::Active);
  EXPECT_EQ(EContractHeaderStatus::Active, 25);
  EXPECT_EQ(EFileStorage::Application, 0);
  EXPECT_EQ(ECentralFileStorage::None, 0);
  EXPECT_EQ(EDocumentType::None, 0);
  EXPECT_EQ(EAlertType::AuditCancelled, 28);
  EXPECT_EQ(EExchangeDocType::CONTRACT_OUT, 12);
  // If either count changes, an enumeration was added to or removed from that catalogue.
  EXPECT_EQ(SharedEnumerations().size(), 19u);
  EXPECT_EQ(GeneralEnumerations().size(), 2u);
  // Every enumeration but the three that start at 0 starts at 1 or, for the
  // statuses, at 5.
  for (const auto& e : SharedEnumerations()) {
    // Each catalogued enumeration must have at least one member, because front() is read without a
    // check.
    int32_t first = e.members.front().second;
    if (e.name == "EFileStorage" || e.name == "ECentralFileStorage" || e.name == "EDocumentType") {
      EXPECT_EQ(first, 0) << e.name;
    } else if (e.name.find("Status") != std::string::npos && e.name != "EAlertStatus") {
      EXPECT_EQ(first, 5) << e.name;
    } else {
      EXPECT_EQ(first, 1) << e.name;
    }
  }
}

TEST(Enumerations, CarriersAreRegisteredInEveryDeliverable) {
  RegisterAllComponents();
  for (const char* deliverable : {"TalvoContract", "TalvoContractMTS", "TalvoGeneral",
                                  "TalvoGeneralMTS", "TalvoUtility", "TalvoContractSIL"}) {
    // The carrier's prog id is the deliverable name plus ".Lib_Enum", for example
    // "TalvoContract.Lib_Enum".
    ObjectPtr carrier = GetComponent(std::string(deliverable) + ".Lib_Enum");
    // Value takes an enumeration name and a member name, and returns that member's number.
    EXPECT_EQ(CallByName(carrier, "Value", {Variant("EPriceDiscEligiblity"), Variant("Cumulative")})
                  .ToLong(),
              1);
    // Calling a carrier by an enumeration's name returns the whole enumeration as a dictionary
    // keyed by member name.
    DictionaryPtr statuses = CallByName(carrier, "EContractLineStatus").AsDictionary();
    EXPECT_EQ(statuses->Item(Variant("Terminated")).ToLong(), 30);
  }
  ObjectPtr general = GetComponent("TalvoGeneral.Enums");
  EXPECT_EQ(CallByName(general, "Value", {Variant("ETermsAndConditions"), Variant("PenaltyTerm")})
                .ToLong(),
            7);
  // Asking this component for an enumeration it does not carry raises a Failure rather than
  // returning an empty value.
  EXPECT_THROW(CallByName(general, "Value", {Variant("EContractOrigin"), Variant("Manual")}),
               Failure);
  // By-name callers may write names in any case, as with every other member.
  ObjectPtr shared = GetComponent("TalvoContract.Lib_Enum");
  EXPECT_EQ(
      CallByName(shared, "value", {Variant("econtractlinestatus"), Variant("TERMINATED")}).ToLong(),
      30);
  // Both spellings must give dictionaries of the same size, so a property name in another letter
  // case reaches the same enumeration.
  EXPECT_EQ(CallByName(shared, "eContractLineStatus").AsDictionary()->Count(),
            CallByName(shared, "EContractLineStatus").AsDictionary()->Count());
}

}  // namespace
}  // namespace talvo
