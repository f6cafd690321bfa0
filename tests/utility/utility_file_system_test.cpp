// TalvoUtility.FileSystem on real files in a scratch folder, including
// paths that try to leave the folder they name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/all_components.h"
#include "foundation/components/component_host.h"
#include "foundation/errors/failure.h"
#include "tests/support/scratch_folder.h"
#include "utility/file_system/checked_path.h"
#include "utility/file_system/file_system.h"
#include "utility/file_system/file_times.h"

namespace talvo::utility {
namespace {
namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The path written the way the pages write it.
std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Each test gets a fresh scratch folder and FileSystem object; components are registered so
// CalledByName can look the object up by its name.
class UtilityFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterAllComponents(); }
  std::string Path(const std::string& relative) const { return scratch_.File(relative); }
  testing::ScratchFolder scratch_;
  FileSystem files_;
};

TEST_F(UtilityFileSystemTest, ExistenceOfFilesAndFolders) {
  scratch_.Write("a/file.txt", "x");
  EXPECT_TRUE(files_.CheckIfFileExists(Path("a/file.txt")));
  // The same file written with backslashes is found too.
  EXPECT_TRUE(files_.CheckIfFileExists(Backslashed(Path("a/file.txt"))));
  EXPECT_FALSE(files_.CheckIfFileExists(Path("a")));  // a folder is no file
  EXPECT_FALSE(files_.CheckIfFileExists(Path("a/none.txt")));
  EXPECT_TRUE(files_.CheckIfFolderExists(Path("a")));
  EXPECT_TRUE(files_.CheckIfFolderExists(Backslashed(Path("a/"))));
  EXPECT_FALSE(files_.CheckIfFolderExists(Path("a/file.txt")));
  EXPECT_FALSE(files_.CheckIfFolderExists(Path("b")));
}

TEST_F(UtilityFileSystemTest, CreateFolderAlongThePath) {
  scratch_.Write("keep/marker", "m");
  // A trailing backslash on the folder path is accepted.
  files_.CreateFolder(Backslashed(Path("keep/b/c")) + "\\");
  EXPECT_TRUE(fs::is_directory(Path("keep/b/c")));
  EXPECT_EQ(Read(Path("keep/marker")), "m");  // an existing folder is left alone
  files_.CreateFolder(Path("keep/b/c"));      // all there: nothing to do
  scratch_.Write("blocked", "file");
  // A regular file in the middle of the path makes creation fail with a Failure instead of
  // replacing the file.
  EXPECT_THROW(files_.CreateFolder(Path("blocked/sub")), Failure);
}

TEST_F(UtilityFileSystemTest, CreateFileWithFolderWritesUtf16) {
  files_.CreateFileWithFolder("Aé\r\n", Backslashed(Path("x/y/z")), "out.txt");
  // Ten bytes: two header bytes, then two bytes for each of the four characters; "é" is two bytes
  // in the source but comes out as one character, so the text is converted, not copied byte for
  // byte.
  const std::string expected(
      "\xFF\xFE"
      "A\0\xE9\0\r\0\n\0",
      10);
  EXPECT_EQ(Read(Path("x/y/z/out.txt")), expected);
  // Replaces the previous content, without adding a line end.
  files_.CreateFileWithFolder("B", Path("x/y/z/"), "out.txt");
  // Four bytes: the header and one character, so the earlier content is truncated, not appended
  // to.
  EXPECT_EQ(Read(Path("x/y/z/out.txt")), std::string("\xFF\xFE"
                                                     "B\0",
                                                     4));
}

TEST_F(UtilityFileSystemTest, CopyFiles) {
  scratch_.Write("src.txt", "new");
  scratch_.Write("dst.txt", "old");
  files_.CopyFiles(Path("src.txt"), Backslashed(Path("dst.txt")));
  EXPECT_EQ(Read(Path("dst.txt")), "new");
  // A missing source raises nothing, leaves the destination as it was and creates no file under
  // the source name.
  files_.CopyFiles(Path("absent.txt"), Path("dst.txt"));  // silent
  EXPECT_EQ(Read(Path("dst.txt")), "new");
  EXPECT_FALSE(fs::exists(Path("absent.txt")));
  fs::create_directories(Path("into"));
  // A folder as destination receives the file under the source's own name.
  files_.CopyFiles(Path("src.txt"), Path("into"));
  EXPECT_EQ(Read(Path("into/src.txt")), "new");
  // A destination in a folder that does not exist fails.
  EXPECT_THROW(files_.CopyFiles(Path("src.txt"), Path("nofolder/dst.txt")), Failure);
}

TEST_F(UtilityFileSystemTest, DeleteFileReadOnlyOrNot) {
  const std::string file = scratch_.Write("ro.txt", "x");
  // Read-only, to show deletion does not depend on write permission on the file.
  fs::permissions(file, fs::perms::owner_read);
  files_.DeleteFile(Backslashed(file));
  EXPECT_FALSE(fs::exists(file));
  try {
    files_.DeleteFile(file);
    FAIL() << "a missing file must fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), 53);  // file not found
    // The description names the method that failed.
    EXPECT_NE(failure.description().find(" METHOD: TalvoUtility.FileSystem.DeleteFile"),
              std::string::npos);
  }
  fs::create_directories(Path("folder"));
  // A folder passed to DeleteFile is refused and survives.
  EXPECT_THROW(files_.DeleteFile(Path("folder")), Failure);
  EXPECT_TRUE(fs::is_directory(Path("folder")));
}

TEST_F(UtilityFileSystemTest, DeleteFolderWithEverythingInIt) {
  scratch_.Write("tmp/x/inner/ro.txt", "x");
  fs::permissions(Path("tmp/x/inner/ro.txt"), fs::perms::owner_read);
  // Removing an entry needs write permission on its folder, so passing shows DeleteFolder copes
  // with a read-only inner folder as well as a read-only file.
  fs::permissions(Path("tmp/x/inner"), fs::perms::owner_read | fs::perms::owner_exec);
  files_.DeleteFolder(Backslashed(Path("tmp/x")) + "\\");
  EXPECT_FALSE(fs::exists(Path("tmp/x")));
  // Only the named folder goes; its parent stays.
  EXPECT_TRUE(fs::is_directory(Path("tmp")));
  files_.DeleteFolder(Path("tmp/x"));  // missing: nothing happens
}

TEST_F(UtilityFileSystemTest, DeleteFolderRemovesALinkNotItsTarget) {
  scratch_.Write("target/keep.txt", "k");
  fs::create_directory_symlink(Path("target"), Path("link"));
  files_.DeleteFolder(Path("link"));
  // symlink_status checks the link itself; exists on the plain path would follow it to the target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("link"))));
  EXPECT_EQ(Read(Path("target/keep.txt")), "k");
}

TEST_F(UtilityFileSystemTest, ModificationDateInLocalTime) {
  const std::string file = scratch_.Write("dated.txt", "x");
  const talvo::DateTime stamp = talvo::DateTime::FromParts(2024, 3, 9, 0, 1, 30);
  // The modification time is set through FileTime and must read back equal to the second, with a
  // backslashed path.
  fs::last_write_time(file, FileTime(stamp));
  EXPECT_EQ(files_.GetFileModificationDate(Backslashed(file)), stamp);
  EXPECT_THROW(files_.GetFileModificationDate(Path("none.txt")), Failure);
}

TEST_F(UtilityFileSystemTest, MakeFilesWritableClearsOnlyReadOnly) {
  const std::string file = scratch_.Write("ro.txt", "x");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  files_.MakeFilesWritable(file);
  // Only owner_write is added; group write stays off and group read stays on.
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_THROW(files_.MakeFilesWritable(Path("none.txt")), Failure);
}

TEST_F(UtilityFileSystemTest, RefusedPathsTouchNothing) {
  scratch_.Write("victim/keep.txt", "k");
  scratch_.Write("inside/file.txt", "f");
  const std::string victim = Path("victim");
  // Each entry climbs out through "..", holds a "." or empty segment, is a bare root or relative
  // name, or carries a control character; every method below must refuse all of them.
  const std::string climbing[] = {
      Path("inside/../victim"),
      Backslashed(Path("inside\\..\\victim")),
      Path("inside/./../victim"),
      Path("inside//victim"),
      "",
      ".",
      "..",
      "/",
      "\\",
      Path("inside/a\x01"
           "b"),
      Path("inside/tab\tname"),
  };
  for (const std::string& path : climbing) {
    SCOPED_TRACE(path);
    EXPECT_THROW(files_.DeleteFolder(path), Failure);
    EXPECT_THROW(files_.CreateFolder(path), Failure);
    EXPECT_THROW(files_.CheckIfFolderExists(path), Failure);
    EXPECT_THROW(files_.DeleteFile(path), Failure);
    EXPECT_THROW(files_.CopyFiles(Path("inside/file.txt"), path), Failure);
    if (path.empty()) continue;  // "" + "/keep.txt" is a fine absolute path
    EXPECT_THROW(files_.DeleteFile(path + "/keep.txt"), Failure);
    EXPECT_THROW(files_.CopyFiles(Path("inside/file.txt"), path + "/keep.txt"), Failure);
  }
  // The victim file survives every refused call.
  EXPECT_EQ(Read(Path("victim/keep.txt")), "k");
  // A file name is one name in the folder it is written to.
  for (const char* name : {"", ".", "..", "../victim/keep.txt", "a/b", "a\\b", "x\ny"}) {
    SCOPED_TRACE(name);
    try {
      files_.CreateFileWithFolder("evil", Path("inside"), name);
      FAIL() << "the name must be refused";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), 52);  // bad file name
    }
  }
  EXPECT_EQ(Read(Path("victim/keep.txt")), "k");
  // Only file.txt remains in inside, so no refused name created anything.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("inside")), fs::directory_iterator()), 1);
}

TEST_F(UtilityFileSystemTest, CalledByName) {
  // The object is fetched through the component registry and called with Variant arguments, the
  // way pages reach it.
  ObjectPtr files = GetComponent("TalvoUtility.FileSystem");
  CallByName(files, "CreateFileWithFolder",
             {Variant("x"), Variant(Backslashed(Path("n/m"))), Variant("f.txt")});
  EXPECT_TRUE(CallByName(files, "CheckIfFileExists", {Variant(Path("n/m/f.txt"))}).ToBool());
  // The date comes back as a Variant of type Date.
  EXPECT_TRUE(CallByName(files, "GetFileModificationDate", {Variant(Path("n/m/f.txt"))}).type() ==
              VarType::Date);
  CallByName(files, "DeleteFolder", {Variant(Path("n"))});
  EXPECT_FALSE(CallByName(files, "CheckIfFolderExists", {Variant(Path("n"))}).ToBool());
}

}  // namespace
}  // namespace talvo::utility
