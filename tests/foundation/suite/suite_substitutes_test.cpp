// The substitutes the contract export reads: plants, contacts and template
// attributes of the tendering product, and the framework's partner and
// user codes, each loaded and read back through its component.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/components/component_host.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "tests/support/caught_failure.h"
#include "tests/support/test_database.h"

namespace talvo::testing {
namespace {

// The failure number GetPlantDetails raises for a plant code that was never set; the test checks
// it together with a description that names the code.
constexpr int32_t kUnknownPlant = static_cast<int32_t>(0x80040341u);

// Wraps the values in a SafeArray held by a Variant, the form in which the components here take
// list arguments.
Variant List(VariantList values) {
  return Variant(SafeArray::FromList(std::move(values)));
}

class SuiteSubstitutesTest : public DatabaseTest {
 protected:
  // Looks the component up by its prog id on every call, so no component object is kept between
  // steps; a failure raised by the method reaches the caller, where CaughtFailure collects it.
  Variant Call(const char* prog_id, const char* method, VariantList args) {
    return CallByName(GetComponent(prog_id), method, std::move(args));
  }
};

TEST_F(SuiteSubstitutesTest, PlantsAnswerTheirExchangeIdentifierWhateverTheCase) {
  // Both SetPlant calls use the code HAM, so the second must replace the first: the lookup below
  // answers id 101 and the two texts of the second call, not id 7.
  Call("NordeGeneral.Plant", "SetPlant", {Variant("HAM"), Variant(int32_t{7}), Variant("Old")});
  Call("NordeGeneral.Plant", "SetPlant",
       {Variant("HAM"), Variant(int32_t{101}), Variant("Hamburg works"), Variant("Hamburg")});
  // Only a code and an id are passed, so the first text slot of this plant reads back as Null.
  Call("NordeGeneral.Plant", "SetPlant", {Variant("MUC"), Variant(int32_t{102})});
  // The lookup uses "ham" and still finds HAM, so plant codes match regardless of case; the answer
  // has slots 0 to 3: code, two texts, id.
  const SafeArray details =
      Call("NordeGeneral.Plant", "GetPlantDetails", {Variant("ham")}).AsArray();
  ASSERT_EQ(details.UBound(), 3);
  EXPECT_EQ(details.At(0).ToString(), "HAM");
  EXPECT_EQ(details.At(1).ToString(), "Hamburg works");
  EXPECT_EQ(details.At(2).ToString(), "Hamburg");
  EXPECT_EQ(details.At(3).ToLong(), 101) << "the second SetPlant replaced the first";
  const SafeArray other = Call("NordeGeneral.Plant", "GetPlantDetails", {Variant("MUC")}).AsArray();
  EXPECT_EQ(other.At(3).ToLong(), 102);
  EXPECT_TRUE(other.At(1).IsNull());

  const Failure unknown =
      CaughtFailure([&] { Call("NordeGeneral.Plant", "GetPlantDetails", {Variant("BER")}); });
  EXPECT_EQ(unknown.number(), kUnknownPlant);
  EXPECT_EQ(unknown.description(), "Plant 'BER' does not exist");
  // A code of spaces only is refused as an invalid procedure call instead of being stored.
  EXPECT_EQ(CaughtFailure([&] {
              Call("NordeGeneral.Plant", "SetPlant", {Variant("  "), Variant(int32_t{1})});
            }).number(),
            err::kInvalidProcedureCall);
}

TEST_F(SuiteSubstitutesTest, ContactsOfAPartnersSupplierUser) {
  // One contact for partner 7 and supplier user jdoe, with a code, a name and a mail value; no
  // phone argument is passed.
  Call("NordeGeneral.Contact", "SetContact",
       {Variant(int32_t{7}), Variant("jdoe"), Variant("C-0042"), Variant("Jane Doe"),
        Variant("jane@acme.example")});
  struct Case {
    const char* what;
    Variant partner;
    Variant user;
    const char* code;
  };
  // A mismatch on the partner, an empty user or a Null user is not a failure: the answer still has
  // four slots, and the code slot is empty; "JDOE" finds the contact stored as "jdoe", so users
  // match regardless of case.
  const std::vector<Case> cases{
      {"stored", Variant(int32_t{7}), Variant("JDOE"), "C-0042"},
      {"another partner's user", Variant(int32_t{8}), Variant("jdoe"), ""},
      {"no supplier user", Variant(int32_t{7}), Variant(""), ""},
      {"a NULL supplier user", Variant(int32_t{7}), Variant::Null(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SafeArray details =
        Call("NordeGeneral.Contact", "GetContactDetails", {c.partner, c.user}).AsArray();
    ASSERT_EQ(details.UBound(), 3);
    EXPECT_EQ(details.At(0).ToString(), c.code);
  }
  const SafeArray stored =
      Call("NordeGeneral.Contact", "GetContactDetails", {Variant(int32_t{7}), Variant("jdoe")})
          .AsArray();
  EXPECT_EQ(stored.At(1).ToString(), "Jane Doe");
  EXPECT_EQ(stored.At(2).ToString(), "jane@acme.example");
  EXPECT_EQ(stored.At(3).ToString(), "") << "no phone stored";
}

TEST_F(SuiteSubstitutesTest, AttributesAnswerTheRequestedPropertiesInTheLocale) {
  // COLOUR is stored with data type 1 and its own name; COST with data type 3 and no name at all.
  Call("NordeTemplate.Attribute", "SetAttribute",
       {Variant("COLOUR"), Variant(int32_t{1}), Variant("Colour")});
  Call("NordeTemplate.Attribute", "SetAttribute", {Variant("COST"), Variant(int32_t{3})});
  // The display name for locale 1031 is set through "colour" and lands on COLOUR, so attribute
  // codes match regardless of case here too.
  Call("NordeTemplate.Attribute", "SetDisplayName",
       {Variant("colour"), Variant(int32_t{1031}), Variant("Farbe")});
  // Always asks for three codes and three properties; the locale is appended only when given, so
  // passing Variant::Missing() makes the call without any locale argument.
  auto details = [&](Variant locale) {
    VariantList args{List({Variant("colour"), Variant("COST"), Variant("SIZE")}),
                     List({Variant("DISPLAYNAME"), Variant("datatype"), Variant("ATTRIBUTECODE")})};
    if (!locale.IsMissing()) args.push_back(locale);
    return Call("NordeTemplate.Attribute", "GetMultipleAttributesDetails", std::move(args))
        .AsDictionary();
  };
  // Only stored codes get an entry, keyed as the caller spelled them ("colour", not "COLOUR");
  // each value is an array with one slot per requested property, in the order asked: display name,
  // data type, code.
  const DictionaryPtr german = details(Variant(int32_t{1031}));
  ASSERT_EQ(german->Count(), 2) << "SIZE is not stored: no entry";
  const SafeArray colour = german->Item(Variant("colour")).AsArray();
  EXPECT_EQ(colour.At(0).ToString(), "Farbe");
  EXPECT_EQ(colour.At(1).ToLong(), 1);
  EXPECT_EQ(colour.At(2).ToString(), "COLOUR");
  const SafeArray cost = german->Item(Variant("COST")).AsArray();
  EXPECT_EQ(cost.At(0).ToString(), "") << "no display name at all";
  EXPECT_EQ(cost.At(1).ToLong(), 3);
  // Locale 1036, which has no translation, and an omitted locale both fall back past the 1031
  // display name.
  for (Variant other : {Variant(int32_t{1036}), Variant::Missing()}) {
    EXPECT_EQ(details(other)->Item(Variant("colour")).AsArray().At(0).ToString(), "Colour")
        << "untranslated: the attribute's own name";
  }

  // VALUE is no accepted property name, so the whole call fails rather than answering the other
  // properties.
  EXPECT_EQ(CaughtFailure([&] {
              Call("NordeTemplate.Attribute", "GetMultipleAttributesDetails",
                   {List({Variant("COLOUR")}), List({Variant("VALUE")})});
            }).number(),
            err::kInvalidProcedureCall);
  // A display name can only be set for a stored attribute, and SIZE was never stored.
  EXPECT_EQ(CaughtFailure([&] {
              Call("NordeTemplate.Attribute", "SetDisplayName",
                   {Variant("SIZE"), Variant(int32_t{1031}), Variant("Größe")});
            }).number(),
            err::kInvalidProcedureCall);
}

TEST_F(SuiteSubstitutesTest, PartnerAndUserCodesFromTheMasterData) {
  ObjectPtr master = GetComponent("Talvo.MasterData");
  CallByName(master, "AddBusinessPartner", {Variant(int32_t{7}), Variant("ACME")});
  // Partner 8 has no code: GetPartnerCode answers empty for it, whereas partner 9, never added,
  // fails below.
  CallByName(master, "AddBusinessPartner", {Variant(int32_t{8})});
  // Address 72 is added before 70, yet GetPartnerAddressId answers 70, so the answer is not simply
  // the first address added; partner 8 has none and answers 0.
  CallByName(master, "AddAddress", {Variant(int32_t{72}), Variant(int32_t{7}), Variant("DOCK-2")});
  CallByName(master, "AddAddress", {Variant(int32_t{70}), Variant(int32_t{7}), Variant("DOCK-1")});
  // buyer gets a code and locale 1031; clerk is added with neither, and a user without a locale
  // answers 1033, as does an empty user name.
  CallByName(master, "AddUser", {Variant("buyer"), Variant("B-17"), Variant(int32_t{1031})});
  CallByName(master, "AddUser", {Variant("clerk")});

  EXPECT_EQ(Call("MerexCommon.BusinessPartner", "GetPartnerCode", {Variant(int32_t{7})}).ToString(),
            "ACME");
  EXPECT_EQ(Call("MerexCommon.BusinessPartner", "GetPartnerCode", {Variant(int32_t{8})}).ToString(),
            "");
  EXPECT_EQ(
      Call("MerexCommon.BusinessPartner", "GetPartnerAddressId", {Variant(int32_t{7})}).ToLong(),
      70);
  EXPECT_EQ(
      Call("MerexCommon.BusinessPartner", "GetPartnerAddressId", {Variant(int32_t{8})}).ToLong(),
      0);
  EXPECT_EQ(
      Call("MerexCommon.BusinessPartner", "GetAddressCode", {Variant(int32_t{72})}).ToString(),
      "DOCK-2");
  EXPECT_EQ(Call("MerexCommon.User", "GetUserCode", {Variant("BUYER")}).ToString(), "B-17");
  EXPECT_EQ(Call("MerexCommon.User", "GetUserLocale", {Variant("buyer")}).ToLong(), 1031);
  EXPECT_EQ(Call("MerexCommon.User", "GetUserLocale", {Variant("clerk")}).ToLong(), 1033);
  // A blank user name answers an empty code, whereas a name that matches no user fails below.
  EXPECT_EQ(Call("MerexCommon.User", "GetUserCode", {Variant(" ")}).ToString(), "");
  EXPECT_EQ(Call("MerexCommon.User", "GetUserLocale", {Variant("")}).ToLong(), 1033);
  // Each unknown partner, address or user is refused with the same invalid-procedure-call number.
  for (auto call : std::vector<std::function<void()>>{
           [&] { Call("MerexCommon.BusinessPartner", "GetPartnerCode", {Variant(int32_t{9})}); },
           [&] { Call("MerexCommon.BusinessPartner", "GetAddressCode", {Variant(int32_t{9})}); },
           [&] { Call("MerexCommon.User", "GetUserCode", {Variant("nobody")}); },
       }) {
    EXPECT_EQ(CaughtFailure(call).number(), err::kInvalidProcedureCall);
  }
}

}  // namespace
}  // namespace talvo::testing
