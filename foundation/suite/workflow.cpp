// NordeWorkflow.Workflow: who may act on a document now, and whether
// approvers remain.
#include "foundation/suite/workflow.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/suite/workflow_routing.h"
#include "foundation/values/safe_array.h"

namespace talvo::suite {
namespace {

// A text argument; blank (Empty, Null, blanks) is the empty text.
std::string TextArgument(const Variant& value) {
  return value.IsBlank() ? std::string() : value.ToString();
}

}  // namespace

Variant Workflow::IsUserCurrentRouterMultipleDocuments(const Variant& document_ids,
                                                       int32_t document_type,
                                                       const std::string& user, int32_t,
                                                       Variant& others) {
  // Accepts either an array of document ids or a single id; each is converted with ToLong.
  std::vector<int32_t> ids;
  if (document_ids.IsArray()) {
    for (const Variant& id : document_ids.AsArray().elements()) ids.push_back(id.ToLong());
  } else {
    ids.push_back(document_ids.ToLong());
  }
  // Anything other than a dictionary object in `others` is replaced by a fresh dictionary, so the
  // caller gets a dictionary back through the by-reference argument; an existing one keeps its
  // keys and is added to.
  if (!others.IsObject() || !others.As<Dictionary>()) others = Variant(Dictionary::Create());
  DictionaryPtr refused = others.AsDictionary();
  VariantList allowed;
  db::ConnectionPtr connection = GetTalvoConnection();
  for (int32_t id : ids) {
    // Each id is checked against its own document's pending step; a refused id is added to
    // `others` only once, as a key with an Empty value.
    if (routing::IsCurrentRouter(*connection, document_type, id, user)) {
      allowed.push_back(Variant(id));
    } else if (!refused->Exists(Variant(id))) {
      refused->Add(Variant(id), Variant());
    }
  }
  CloseConnection(connection);
  // Empty rather than an empty array when no document qualifies, the same convention GetRouting
  // uses.
  if (allowed.empty()) return Variant();
  return Variant(SafeArray::FromList(std::move(allowed)));
}

bool Workflow::MoreRoutersLeftForOperation(int32_t document_id, int32_t document_type, int32_t) {
  db::ConnectionPtr connection = GetTalvoConnection();
  // A document with no route, or with every step decided, has no pending step, so CurrentStep's 0
  // gives false.
  const bool more = routing::CurrentStep(*connection, document_type, document_id) != 0;
  CloseConnection(connection);
  return more;
}

Variant Workflow::GetRouting(int32_t document_type, int32_t document_id) {
  db::ConnectionPtr connection = GetTalvoConnection();
  // Rows come ordered by step and then user, so a step with two users yields two consecutive
  // dictionaries with the same STEPNO.
  db::RecordsetPtr rows = connection->Open(
      "SELECT STEPNO, USERID, SUPPLIERSTEP, STEPSTATUS, ACTEDBY, ACTEDON FROM NORDEROUTING "
      "WHERE " +
      routing::OfDocument(document_type, document_id) + " ORDER BY STEPNO, USERID");
  VariantList steps;
  for (; !rows->IsEOF(); rows->MoveNext()) {
    auto step = Dictionary::Create();
    for (const char* column :
         {"STEPNO", "USERID", "SUPPLIERSTEP", "STEPSTATUS", "ACTEDBY", "ACTEDON"}) {
      const Variant value = rows->Field(column);
      // NULL columns, e.g. ACTEDBY and ACTEDON, which WriteRoute does not set, are returned as the
      // empty text rather than Null.
      step->Add(Variant(column), value.IsNull() ? Variant(std::string()) : value);
    }
    steps.push_back(Variant(step));
  }
  CloseRecordset(rows);
  CloseConnection(connection);
  if (steps.empty()) return Variant();
  return Variant(SafeArray::FromList(std::move(steps)));
}

const MethodTable& Workflow::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    // The fifth argument is passed by reference, so the dictionary filled into `others` reaches
    // the caller; userId goes through TextArgument, turning a blank or Null user into the empty
    // text.
    t.Add<Workflow>("IsUserCurrentRouterMultipleDocuments", 5,
                    {"documentIds", "documentType", "userId", "entryType", ByRef("others")},
                    [](Workflow& self, Arguments& a) {
                      return self.IsUserCurrentRouterMultipleDocuments(
                          a[0], a[1].ToLong(), TextArgument(a[2]), a[3].ToLong(), a[4]);
                    });
    t.Add<Workflow>("MoreRoutersLeftForOperation", 3, {"documentId", "documentType", "entryType"},
                    [](Workflow& self, Arguments& a) {
                      return Variant(self.MoreRoutersLeftForOperation(a[0].ToLong(), a[1].ToLong(),
                                                                      a[2].ToLong()));
                    });
    // GetRouting takes the type before the id, the reverse of MoreRoutersLeftForOperation's order.
    t.Add<Workflow>(
        "GetRouting", 2, {"documentType", "documentId"},
        [](Workflow& self, Arguments& a) { return self.GetRouting(a[0].ToLong(), a[1].ToLong()); });
    return t;
  }();
  return table;
}

}  // namespace talvo::suite
