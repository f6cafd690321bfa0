/*
 * The MerexServerWrapper component gives pages the site's address, a user's object and the
 * installed languages. Each method runs through Guard under its qualified name. GetSiteUrl and
 * getMerexCommonConnection read the "Merex.Configuration" component through late-bound CallByName
 * calls, and usrCreateLanguageChoice opens its own connection through getMerexCommonConnection,
 * reads the language rows into a dictionary and then closes both. Methods() registers GetSiteUrl,
 * GetUserObject and usrCreateLanguageChoice; getMerexCommonConnection is not in the table.
 */
#include "utility/merex_server_wrapper/merex_server_wrapper.h"

#include "foundation/components/component_host.h"
#include "foundation/components/general.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/errors/failure.h"
#include "foundation/values/text.h"

namespace talvo::utility {
namespace {

// Calls GetValue(section, key) by name on the configuration object and returns the raw Variant,
// which each caller converts.
Variant ConfigurationValue(const ObjectPtr& configuration, const char* section, const char* key) {
  return CallByName(configuration, "GetValue", {Variant(section), Variant(key)});
}

}  // namespace

std::string MerexServerWrapper::GetSiteUrl() {
  return Guard("TalvoUtility.MerexServerWrapper.GetSiteUrl", [&] {
    ObjectPtr configuration = GetComponent("Merex.Configuration");
    const std::string ssl_mode =
        ConfigurationValue(configuration, "COMMONPARAMETERS", "SSLMODE").ToString();
    // Only "None", in any case, selects plain http and the non-secure host; any other value, the
    // empty one included, selects https and the secure host.
    std::string url =
        EqualsNoCase(ssl_mode, "None")
            ? "http://" +
                  ConfigurationValue(configuration, "GLOBAL", "NONSECUREHOSTNAME").ToString()
            : "https://" + ConfigurationValue(configuration, "GLOBAL", "SECUREHOSTNAME").ToString();
    return url + "/" +
           ConfigurationValue(configuration, "GLOBAL", "APPLICATIONDIRECTORY").ToString() + "/";
  });
}

ObjectPtr MerexServerWrapper::GetUserObject(const std::string& user_id) {
  // This Guard overload also receives Votes::No and a message that names the requested user.
  return Guard(
      "TalvoUtility.MerexServerWrapper.GetUserObject", Votes::No,
      "User Object could not be loaded for user : " + user_id + ". Check if this user exists!!",
      [&] {
        // The shared procedure binds as the site's script account and
        // answers no object for a user the directory does not hold; here
        // that is a failure, since the page asked for this very user.
        ObjectPtr user = talvo::GetUserObject(user_id);
        if (!user) {
          Raise(err::kInvalidProcedureCall,
                "The membership directory does not hold the user " + user_id);
        }
        return user;
      });
}

DictionaryPtr MerexServerWrapper::usrCreateLanguageChoice() {
  return Guard("TalvoUtility.MerexServerWrapper.usrCreateLanguageChoice", [&] {
    db::ConnectionPtr connection = getMerexCommonConnection();
    // LOCALEID is the key, as text, and LANGUAGEDESCRIPTION is the value; the rows are read in
    // description order.
    db::RecordsetPtr languages = connection->Open(
        "SELECT LOCALEID, LANGUAGEDESCRIPTION FROM INSTALLEDLANGUAGE ORDER BY "
        "LANGUAGEDESCRIPTION");
    DictionaryPtr choice = Dictionary::Create();
    for (; !languages->IsEOF(); languages->MoveNext()) {
      // A LOCALEID twice fails here: the page's choice lists each once.
      choice->Add(Variant(languages->Field("LOCALEID").ToString()),
                  languages->Field("LANGUAGEDESCRIPTION"));
    }
    // The recordset is closed before the connection it came from.
    CloseRecordset(languages);
    CloseConnection(connection);
    return choice;
  });
}

db::ConnectionPtr MerexServerWrapper::getMerexCommonConnection() {
  return Guard("TalvoUtility.MerexServerWrapper.getMerexCommonConnection", [&] {
    ObjectPtr configuration = GetComponent("Merex.Configuration");
    // A site whose configuration has no "MerexServer" application keeps
    // the common database's connection at the top level.
    if (CallByName(configuration, "HasApplication", {Variant("MerexServer")}).ToBool()) {
      CallByName(configuration, "SetApplication", {Variant("MerexServer"), Variant(int32_t{0})});
    }
    // Every setting comes from the configuration: the connection text by name, and the timeouts
    // and cursor location from the CONNECTIONS section, converted to numbers.
    db::ConnectionSettings settings;
    settings.text =
        CallByName(configuration, "GetConnectionString", {Variant("MerexCommon")}).ToString();
    settings.command_timeout =
        ConfigurationValue(configuration, "CONNECTIONS", "MerexCommonConnection_CommandTimeout")
            .ToLong();
    settings.connection_timeout =
        ConfigurationValue(configuration, "CONNECTIONS", "MerexCommonConnection_ConnectionTimeout")
            .ToLong();
    settings.cursor_location =
        ConfigurationValue(configuration, "CONNECTIONS", "MerexCommonConnection_CursorLocation")
            .ToLong();
    db::ConnectionPtr connection = db::OpenConnection(settings);
    // Each connection handed out here runs at READ COMMITTED, whatever default the connection text
    // gives.
    connection->Execute("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    return connection;
  });
}

const MethodTable& MerexServerWrapper::Methods() const {
  // The table is built once, on the first call, and shared by every instance.
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<MerexServerWrapper>("GetSiteUrl", 0, {}, [](MerexServerWrapper& self, Arguments&) {
      return Variant(self.GetSiteUrl());
    });
    t.Add<MerexServerWrapper>("GetUserObject", 1, {"i_sUserID"},
                              [](MerexServerWrapper& self, Arguments& a) {
                                return Variant(self.GetUserObject(a[0].ToString()));
                              });
    t.Add<MerexServerWrapper>("usrCreateLanguageChoice", 0, {},
                              [](MerexServerWrapper& self, Arguments&) {
                                return Variant(self.usrCreateLanguageChoice());
                              });
    return t;
  }();
  return table;
}

}  // namespace talvo::utility
