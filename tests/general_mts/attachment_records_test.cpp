// Attachment rows and the local store: upload, listing, counting, changing,
// deleting and inserting, with the client's names kept inside the store.
#include <gtest/gtest.h>

#include "foundation/components/object_context.h"
#include "foundation/errors/failure.h"
#include "tests/support/attachment_fixture.h"

namespace talvo::testing {
namespace {

namespace fs = std::filesystem;

// Document type passed first to every call. 6 stores under "Contract", while the quotation source
// below uses type 2.
constexpr int32_t kContract = 6;

using AttachmentRecordsTest = AttachmentTest;

TEST_F(AttachmentRecordsTest, UploadStoresTheFileUnderItsIdentifierInItsOwnFolder) {
  struct Case {
    std::string client_path, uploaded;
  };
  // Only the last component of the client path is kept, whether the path is a Windows folder,
  // climbs with "..", or is an absolute POSIX path.
  for (const Case& c : {Case{"C:\\docs\\offer.pdf", "offer.pdf"}, Case{"../../x.pdf", "x.pdf"},
                        Case{"/etc/passwd", "passwd"}, Case{"plain name.txt", "plain name.txt"}}) {
    SCOPED_TRACE(c.client_path);
    const int32_t id = Upload(kContract, 12, c.client_path, "content of " + c.uploaded);
    // The stored name is the id, an underscore and the uploaded name; id 4 with "offer.pdf" gives
    // "4_offer.pdf".
    const std::string stored = std::to_string(id) + "_" + c.uploaded;
    EXPECT_EQ(StoredName(id), stored);
    // Each attachment has its own folder under its header, line and id.
    const fs::path folder = Local(12, 0, id);
    EXPECT_EQ(Read(folder / stored), "content of " + c.uploaded);
    // Only the stored file: the bare upload name was renamed away.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
  // The "../../x.pdf" case wrote nothing at or above the install folder.
  EXPECT_FALSE(fs::exists(Install() / "x.pdf"));
  EXPECT_FALSE(fs::exists(Install().parent_path() / "x.pdf"));
}

TEST_F(AttachmentRecordsTest, UploadRefusesNamesThatAreNoFileAndWritesNothing) {
  // Refused: a path ending in a separator, "." or a path resolving to "..", a control character, a
  // line break, and a name that is not UTF-8.
  for (const std::string& client_path :
       {std::string("C:\\docs\\"), std::string("."), std::string("a/.."),
        std::string("bad\x01name"), std::string("line\nbreak.pdf"),
        // Not UTF-8: one engine would store it, the other refuse it raw.
        std::string("C:\\docs\\caf\xe9.pdf")}) {
    SCOPED_TRACE(client_path);
    EXPECT_THROW(Upload(kContract, 12, client_path, "x"), Failure);
  }
  // A refused upload left no row and created no store folder.
  EXPECT_EQ(CountRows("ATTACHMENT"), 0);
  EXPECT_FALSE(fs::exists(Install() / "Talvo"));
  // No file at all is the classic message.
  try {
    // An empty client path fails with the fixed number and text, not with the refusal given to a
    // bad name.
    Upload(kContract, 12, "", "x");
    FAIL() << "an upload without a file succeeded";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), -2147219456);
    EXPECT_NE(failure.description().find("Attachment Document is Mandatory"), std::string::npos);
  }
}

TEST_F(AttachmentRecordsTest, CountsByLineTypeAndInternalFlag) {
  Upload(kContract, 5, "a.pdf", "a", 0, "A");
  Upload(kContract, 5, "b.pdf", "b", 0, "B", true);
  Upload(kContract, 5, "c.pdf", "c", 0, "C");
  Upload(kContract, 5, "n.pdf", "n");
  Upload(kContract, 5, "l.pdf", "l", 7, "A");
  const Variant ab(SafeArray::FromList({Variant("A"), Variant("B")}));
  struct Case {
    const char* what;
    VariantList args;
    int32_t expected;
  };
  // Missing leaves the type list unfiltered, so the internal flag filters alone.
  const Variant missing = Variant::Missing();
  // Header level only counts a, b, c and n (4); types A and B plus untyped give a, b and n (3);
  // not internal gives a, c and n (3); internal among A and B gives b. An empty type list, or one
  // whose code holds a quote, matches no code and leaves only the untyped n.
  for (const Case& c : {
           Case{"header level only", {Variant(kContract), Variant(5)}, 4},
           Case{"one line", {Variant(kContract), Variant(5), Variant(7)}, 1},
           Case{"types A, B and untyped", {Variant(kContract), Variant(5), Variant(0), ab}, 3},
           Case{"not internal",
                {Variant(kContract), Variant(5), Variant(0), missing, Variant(false)},
                3},
           Case{"internal of A, B",
                {Variant(kContract), Variant(5), Variant(0), ab, Variant(true)},
                1},
           Case{"an empty type list: the untyped only",
                {Variant(kContract), Variant(5), Variant(0), Variant(SafeArray::FromList({}))},
                1},
           Case{"quote in a type",
                {Variant(kContract), Variant(5), Variant(0),
                 Variant(SafeArray::FromList({Variant("x') OR 1=1 --")}))},
                1},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Call("GetAttachmentCount", c.args).ToLong(), c.expected);
  }
}

TEST_F(AttachmentRecordsTest, HeaderLineAttachmentsListTheHeaderAndThatLineOnly) {
  const int32_t header_id = Upload(kContract, 9, "h.pdf", "h", 0, "T");
  const int32_t line_id = Upload(kContract, 9, "l.pdf", "l", 3, "", true);
  Upload(kContract, 9, "other.pdf", "o", 4);
  Upload(kContract, 10, "elsewhere.pdf", "e");
  const Variant result =
      Call("GetHeaderLineAttachments", {Variant(kContract), Variant(9), Variant(3)});
  DictionaryPtr lists = result.AsDictionary();
  ASSERT_EQ(lists->Count(), 2);
  const SafeArray& header = lists->Item("HEADERATTACHMENTS").AsArray();
  const SafeArray& line = lists->Item("LINEATTACHMENTS").AsArray();
  // Arrays are indexed column first and row second, so Length(2) is the row count.
  ASSERT_EQ(header.Length(2), 1);
  ASSERT_EQ(line.Length(2), 1);
  // Column 0 is the stored name, 1 the folder with a trailing slash, 2 the type code and 3 the
  // internal flag.
  EXPECT_EQ(header.At(0, 0).ToString(), std::to_string(header_id) + "_h.pdf");
  EXPECT_EQ(header.At(1, 0).ToString(), Local(9, 0, header_id).string() + "/");
  EXPECT_EQ(header.At(2, 0).ToString(), "T");
  EXPECT_EQ(line.At(1, 0).ToString(), Local(9, 3, line_id).string() + "/");
  EXPECT_TRUE(line.At(3, 0).ToBool());
  // A header without attachments yields null, not two empty lists.
  EXPECT_TRUE(
      Call("GetHeaderLineAttachments", {Variant(kContract), Variant(99), Variant(0)}).IsNull());
  // The contract query answers through this component.
  const Variant through_query =
      CallByName(GetComponent("TalvoContract.Contract"), "GetContractHdrLineAttachments",
                 {Variant(9), Variant(3)});
  EXPECT_EQ(through_query.AsDictionary()->Count(), 2);
}

TEST_F(AttachmentRecordsTest, PropertiesAndFileNameReadOnlyKnownColumnsOfTheDocument) {
  const int32_t id = Upload(kContract, 4, "p.pdf", "p", 2, "TY");
  // Field names match in any case.
  const Variant fields(SafeArray::FromList({Variant("filename"), Variant("ATTACHMENTTYPECODE")}));
  const Variant properties = Call("GetAttachmentProperties", {Variant(id), fields});
  EXPECT_EQ(properties.AsArray().At(0).ToString(), std::to_string(id) + "_p.pdf");
  EXPECT_EQ(properties.AsArray().At(1).ToString(), "TY");
  // An unknown id returns empty rather than failing.
  EXPECT_TRUE(Call("GetAttachmentProperties", {Variant(id + 100), fields}).IsEmpty());
  EXPECT_EQ(
      Call("GetFileName", {Variant(kContract), Variant(4), Variant(id), Variant(2)}).ToString(),
      std::to_string(id) + "_p.pdf");
  // Another document's or an unknown attachment: a clear failure.
  EXPECT_THROW(Call("GetFileName", {Variant(kContract), Variant(5), Variant(id)}), Failure);
  EXPECT_THROW(Call("GetFileName", {Variant(kContract), Variant(4), Variant(id + 100)}), Failure);
  // Only known column names are accepted: SQL text, an unlisted column and "*" each fail, and the
  // row count stays 1.
  for (const char* column : {"FILENAME FROM ATTACHMENT; DELETE", "PASSWORD", "*"}) {
    SCOPED_TRACE(column);
    EXPECT_THROW(Call("GetAttachmentProperties",
                      {Variant(id), Variant(SafeArray::FromList({Variant(column)}))}),
                 Failure);
  }
  EXPECT_EQ(CountRows("ATTACHMENT"), 1);
}

TEST_F(AttachmentRecordsTest, UpdateBatchChangesOnlyTheDocumentsOwnRows) {
  const int32_t mine = Upload(kContract, 4, "m.pdf", "m", 0, "OLD");
  const int32_t other = Upload(kContract, 8, "o.pdf", "o", 0, "OLD");
  // Maps each attachment id to its new type code and internal flag.
  auto details = Dictionary::Create();
  details->Add(Variant(mine), Variant(SafeArray::FromList({Variant("it's new"), Variant(true)})));
  details->Add(Variant(other), Variant(SafeArray::FromList({Variant(""), Variant(true)})));
  // The update for header 4 changes only mine, even though other is also in the dictionary.
  Call("UpdateBatch", {Variant(kContract), Variant(4), Variant(details)});
  // The apostrophe is stored as text.
  EXPECT_EQ(QueryValue("SELECT ATTACHMENTTYPECODE FROM ATTACHMENT WHERE ATTACHMENTID=" +
                       std::to_string(mine))
                .ToString(),
            "it's new");
  EXPECT_EQ(QueryValue("SELECT INTERNAL FROM ATTACHMENT WHERE ATTACHMENTID=" + std::to_string(mine))
                .ToLong(),
            1);
  EXPECT_EQ(QueryValue("SELECT ATTACHMENTTYPECODE FROM ATTACHMENT WHERE ATTACHMENTID=" +
                       std::to_string(other))
                .ToString(),
            "OLD");
  // A blank code clears it.
  auto clear = Dictionary::Create();
  // A blank code is stored as NULL, not as an empty string.
  clear->Add(Variant(mine), Variant(SafeArray::FromList({Variant(""), Variant(false)})));
  Call("UpdateBatch", {Variant(kContract), Variant(4), Variant(clear)});
  EXPECT_TRUE(QueryValue("SELECT ATTACHMENTTYPECODE FROM ATTACHMENT WHERE ATTACHMENTID=" +
                         std::to_string(mine))
                  .IsNull());
}

TEST_F(AttachmentRecordsTest, DeletedFilesGoOnlyWhenTheDeletionCommits) {
  const int32_t a = Upload(kContract, 3, "a.pdf", "a");
  const int32_t b = Upload(kContract, 3, "b.pdf", "b", 6);
  {
    // Inside the transaction the rows go but the files stay until commit. Rollback then restores
    // the rows with their files still in place.
    TransactionScope scope;
    Call("DeleteDocument", {Variant(kContract), Variant(3)});
    EXPECT_TRUE(fs::exists(Local(3, 0, a)));  // not yet: the rows may come back
    scope.Rollback();
  }
  EXPECT_EQ(CountRows("ATTACHMENT"), 2);
  EXPECT_TRUE(fs::exists(Local(3, 0, a) / StoredName(a)));
  EXPECT_TRUE(fs::exists(Local(3, 6, b) / StoredName(b)));
  // An unknown id and another document's are skipped.
  Call("DeleteBatch", {Variant(kContract), Variant(3),
                       Variant(SafeArray::FromList({Variant(a), Variant(a + 100)}))});
  Call("DeleteBatch", {Variant(kContract), Variant(4), Variant(SafeArray::FromList({Variant(b)}))});
  EXPECT_EQ(CountRows("ATTACHMENT"), 1);
  // Outside any scope the deletion commits at once and a's folder goes.
  EXPECT_FALSE(fs::exists(Local(3, 0, a)));
  EXPECT_TRUE(fs::exists(Local(3, 6, b)));
  Call("DeleteDocument", {Variant(kContract), Variant(3)});
  EXPECT_EQ(CountRows("ATTACHMENT"), 0);
  // The line folder goes along with its row.
  EXPECT_FALSE(fs::exists(Local(3, 6, b)));
}

TEST_F(AttachmentRecordsTest, AnUploadThatRollsBackLeavesNoFile) {
  {
    TransactionScope scope;
    Upload(kContract, 2, "r.pdf", "r");
    scope.Rollback();
  }
  EXPECT_EQ(CountRows("ATTACHMENT"), 0);
  const fs::path header = Install() / "Talvo" / "FILESTORAGE" / "USERDATA" / "Contract" / "2" / "0";
  // The header folder may remain, but it must be empty.
  EXPECT_TRUE(!fs::exists(header) || fs::is_empty(header));
}

TEST_F(AttachmentRecordsTest, InsertAttachmentsCarriesFilesFromInsideTheStoreOnly) {
  const int32_t quotation = Upload(2, 40, "q.pdf", "quoted");
  const std::string folder = Below(Install(), "Quotation", 40, 0, quotation).string() + "/";
  // The first element sets the line, 5, as the copy's folder shows. The folder and name point at
  // the quotation's stored file.
  const Variant row(
      SafeArray::FromList({Variant(int32_t{5}), Variant(folder), Variant(StoredName(quotation)),
                           Variant(true), Variant::Null()}));
  Call("InsertAttachments", {Variant(kContract), Variant(77), Variant(SafeArray::FromList({row}))});
  const int32_t id = QueryValue("SELECT ATTACHMENTID FROM ATTACHMENT WHERE HEADERID=77").ToLong();
  // The copy gets a new id and a stored name built from that id, keeping the "q.pdf" after the
  // underscore.
  EXPECT_EQ(StoredName(id), std::to_string(id) + "_q.pdf");
  EXPECT_EQ(Read(Local(77, 5, id) / StoredName(id)), "quoted");

  const std::string outside = scratch().Write("outside/secret.txt", "secret");
  // A file outside the store must not be copied, whether named directly or reached by climbing out
  // of a store folder with "..".
  for (const std::string& source_folder :
       {scratch().path().string() + "/outside/", folder + "../../../../../../../outside/"}) {
    SCOPED_TRACE(source_folder);
    const Variant bad(
        SafeArray::FromList({Variant::Null(), Variant(source_folder), Variant("secret.txt"),
                             Variant(false), Variant::Null()}));
    EXPECT_THROW(Call("InsertAttachments",
                      {Variant(kContract), Variant(78), Variant(SafeArray::FromList({bad}))}),
                 Failure);
  }
  // Neither refusal left a row for header 78.
  EXPECT_EQ(CountRows("ATTACHMENT", "HEADERID=78"), 0);
}

TEST_F(AttachmentRecordsTest, FolderOperationsStayInsideTheStore) {
  // With false the result is relative to the install folder and uses forward slashes. With true,
  // even with -3 as a fifth argument, it is the full local folder.
  EXPECT_EQ(
      Call("GetAttachmentDir", {Variant(kContract), Variant(1001), Variant(57), Variant(false)})
          .ToString(),
      "Talvo/FILESTORAGE/USERDATA/Contract/1001/0/57/");
  EXPECT_EQ(Call("GetAttachmentDir",
                 {Variant(kContract), Variant(1001), Variant(57), Variant(true), Variant(-3)})
                .ToString(),
            Local(1001, 0, 57).string() + "/");
  const std::string inside = Local(1, 0, 1).string();
  Call("CreateFolder", {Variant(inside)});
  EXPECT_TRUE(Call("CheckIfFolderExists", {Variant(inside)}).ToBool());
  // Deleting or creating folders fails for the scratch folder, for a path climbing out with "..",
  // and for /tmp.
  for (const std::string& path :
       {scratch().path().string(), inside + "/../../../../../../../..", std::string("/tmp")}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(Call("DeleteFolder", {Variant(path)}), Failure);
    EXPECT_THROW(Call("CreateFolder", {Variant(path + "/new")}), Failure);
  }
  // The refused delete left the scratch folder in place.
  EXPECT_TRUE(fs::exists(scratch().path()));
}

}  // namespace
}  // namespace talvo::testing
