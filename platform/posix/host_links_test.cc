#include "platform/posix/host_links.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A tree of the test's own: folder/ (0755) with a file, links between the
// parts, and open/ (0777) that anyone may write.
class LinkRuleTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Path("folder"));
    fs::create_directories(Path("open"));
    chmod(Path("folder").c_str(), 0755);
    chmod(Path("open").c_str(), 0777);
    Write("folder/file", "bytes");
  }
  std::string Path(const std::string& rest) const { return (tmp.path / rest).string(); }
  void Write(const std::string& rest, const std::string& bytes) {
    std::ofstream(Path(rest), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& rest) const {
    std::ifstream in(Path(rest), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Opens rest for writing by the rule and writes bytes through it; the
  // errno of a refusal, or 0.
  int WriteThrough(const std::string& rest, const std::string& bytes, UntrustedLink* refused,
                   int flags = O_WRONLY | O_TRUNC) {
    int fd = OpenByLinkRule(Path(rest), flags, 0600, LastLink::kFollow, refused);
    if (fd < 0) return errno;
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return 0;
  }

  testsupport::TempDir tmp;
  UntrustedLink refused;
};

TEST_F(LinkRuleTest, APathWithoutLinksOpensAsAnyOpen) {
  EXPECT_EQ(WriteThrough("folder/file", "new", &refused), 0);
  EXPECT_EQ(Read("folder/file"), "new");
  EXPECT_EQ(WriteThrough("folder/made", "made", &refused, O_WRONLY | O_CREAT | O_TRUNC), 0);
  EXPECT_EQ(Read("folder/made"), "made");
  EXPECT_EQ(WriteThrough("folder/missing", "x", &refused), ENOENT);
  EXPECT_EQ(WriteThrough("folder/file/below", "x", &refused), ENOTDIR);
  EXPECT_TRUE(refused.link.empty());
}

// The user's own links in folders only the user can write: the file's
// own, one standing for a folder, a chain of them, one with ".." in its
// target, and a dangling one that a create makes the target of.
TEST_F(LinkRuleTest, TheUsersOwnLinksInItsOwnFoldersAreFollowed) {
  fs::create_symlink(Path("folder/file"), Path("folder/to-file"));
  fs::create_directory_symlink(Path("folder"), tmp.path / "to-folder");
  fs::create_symlink("to-file", Path("folder/chain"));
  fs::create_symlink("../folder/./file", Path("folder/climbing"));
  fs::create_symlink("new-target", Path("folder/dangling"));
  EXPECT_EQ(WriteThrough("folder/to-file", "1", &refused), 0);
  EXPECT_EQ(Read("folder/file"), "1");
  EXPECT_EQ(WriteThrough("to-folder/file", "2", &refused), 0);
  EXPECT_EQ(Read("folder/file"), "2");
  EXPECT_EQ(WriteThrough("to-folder/chain", "3", &refused), 0);
  EXPECT_EQ(Read("folder/file"), "3");
  EXPECT_EQ(WriteThrough("folder/climbing", "4", &refused), 0);
  EXPECT_EQ(Read("folder/file"), "4");
  EXPECT_EQ(WriteThrough("folder/dangling", "5", &refused, O_WRONLY | O_CREAT | O_TRUNC), 0);
  EXPECT_EQ(Read("folder/new-target"), "5");
  EXPECT_TRUE(refused.link.empty());
  EXPECT_FALSE(FindUntrustedLink(Path("to-folder/chain"), true, &refused));
}

// A link in a folder that others may write is refused wherever it stands,
// and named with its folder's mode; nothing is written through it.
TEST_F(LinkRuleTest, ALinkInAFolderOthersWriteIsRefused) {
  fs::create_symlink(Path("folder/file"), Path("open/to-file"));
  fs::create_directory_symlink(Path("folder"), Path("open/to-folder"));
  for (const char* way : {"open/to-file", "open/to-folder/file"}) {
    SCOPED_TRACE(way);
    EXPECT_EQ(WriteThrough(way, "changed", &refused), EACCES);
    EXPECT_EQ(Read("folder/file"), "bytes");
    EXPECT_EQ(refused.folder, Path("open"));
    EXPECT_EQ(refused.folderMode, 0777u);
    EXPECT_EQ(refused.owner, geteuid());
    EXPECT_EQ(UntrustedLinkText(refused).find(refused.link + " is a symbolic link of user " +
                                              std::to_string(geteuid())),
              0u)
        << UntrustedLinkText(refused);
    EXPECT_NE(UntrustedLinkText(refused).find(" (mode 0777, of user "), std::string::npos);
    UntrustedLink found;
    EXPECT_TRUE(FindUntrustedLink(Path(way), true, &found));
    EXPECT_EQ(found.link, refused.link);
  }
  EXPECT_EQ(refused.link, Path("open/to-folder"));
  // Looking only: the last component's own link counts only when followed.
  UntrustedLink found;
  EXPECT_FALSE(FindUntrustedLink(Path("open/to-file"), false, &found));
  EXPECT_TRUE(FindUntrustedLink(Path("open/to-folder/file"), false, &found));
  // Also where the path leads nowhere: a file still to be made beyond the
  // link, a link to nothing; but not a missing folder before any link.
  fs::create_symlink(Path("folder/none"), Path("open/to-none"));
  EXPECT_TRUE(FindUntrustedLink(Path("open/to-folder/new.dat"), true, &found));
  EXPECT_EQ(found.link, Path("open/to-folder"));
  EXPECT_TRUE(FindUntrustedLink(Path("open/to-none"), true, &found));
  EXPECT_EQ(found.link, Path("open/to-none"));
  EXPECT_FALSE(FindUntrustedLink(Path("missing/to-folder/file"), true, &found));
}

TEST_F(LinkRuleTest, ALinkInTheLastPlaceCanBeRefusedWholly) {
  fs::create_directory_symlink(Path("folder"), tmp.path / "to-folder");
  int fd =
      OpenByLinkRule(Path("to-folder"), O_RDONLY | O_DIRECTORY, 0, LastLink::kRefuse, &refused);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(refused.link.empty());
}

TEST_F(LinkRuleTest, ALoopOfLinksEndsAsTheHostEndsIt) {
  fs::create_symlink("b", Path("folder/a"));
  fs::create_symlink("a", Path("folder/b"));
  EXPECT_EQ(WriteThrough("folder/a", "x", &refused), ELOOP);
}

// A delete removes the entry itself, a link too: the folder holding it is
// reached by the rule and the link is not followed.
TEST_F(LinkRuleTest, TheFolderOfADeleteIsReachedByTheRule) {
  fs::create_symlink(Path("folder/file"), Path("folder/to-file"));
  fs::create_directory_symlink(Path("folder"), Path("open/to-folder"));
  std::string name;
  int folder = OpenFolderByLinkRule(Path("folder/to-file"), &name, &refused);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(name, "to-file");
  EXPECT_EQ(unlinkat(folder, name.c_str(), 0), 0);
  close(folder);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("folder/to-file"))));
  EXPECT_EQ(Read("folder/file"), "bytes");
  EXPECT_EQ(OpenFolderByLinkRule(Path("open/to-folder/file"), &name, &refused), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(refused.link, Path("open/to-folder"));
}

TEST_F(LinkRuleTest, MissingFoldersAreMadePrivateWhenAsked) {
  int fd = OpenByLinkRule(Path("folder/a/b/c"), O_RDONLY | O_DIRECTORY, 0, LastLink::kRefuse,
                          &refused, true);
  ASSERT_GE(fd, 0);
  close(fd);
  for (const char* made : {"folder/a", "folder/a/b", "folder/a/b/c"}) {
    struct stat info = {};
    ASSERT_EQ(stat(Path(made).c_str(), &info), 0) << made;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
  }
}

}  // namespace
}  // namespace platform
