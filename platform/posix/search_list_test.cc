/*
 * Checks the translation of PATH into a DOS list, first on given strings, then through
 * HostSearchList with the variable itself replaced for the length of the test.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/host.h"
#include "platform/posix/search_list_testing.h"
#include "testsupport/scoped_variable.h"

namespace platform {
namespace {

TEST(SearchListFromHostPathTest, TurnsEachElementIntoDosForm) {
  struct Case {
    const char* path;
    const char* list;
  } cases[] = {
      {"/usr/local/bin", "Z:\\usr\\local\\bin"},
      {"/usr/local/bin:/usr/bin:/bin", "Z:\\usr\\local\\bin;Z:\\usr\\bin;Z:\\bin"},
      {"/", "Z:\\"},
      {"/opt/bbs/", "Z:\\opt\\bbs\\"},
      {"bin:./tools/x:../up", "bin;.\\tools\\x;..\\up"},
      {":/bin", ".;Z:\\bin"},
      {"/bin:", "Z:\\bin;."},
      {"/bin::/sbin", "Z:\\bin;.;Z:\\sbin"},
      {":", ".;."},
      {"", ""},
      // A ";" would split one host directory into two DOS elements.
      {"/opt/a;b:/bin", "Z:\\bin"},
      {"/opt/a;b", ""},
  };
  // The path is added to the message so that a failure names its row.
  for (const Case& c : cases) {
    EXPECT_EQ(SearchListFromHostPath(c.path), c.list) << c.path;
  }
  EXPECT_EQ(SearchListFromHostPath(nullptr), "");
}

TEST(SearchListFromHostPathTest, HostSearchListReadsPath) {
  testsupport::ScopedVariable path("PATH", "/srv/bbs:rel");
  std::string list = HostSearchList();
  path.Unset();
  // The second call must see the variable gone, so a list kept from the first call would fail
  // here. An unset PATH gives the same "" as an empty one.
  std::string none = HostSearchList();
  EXPECT_EQ(list, "Z:\\srv\\bbs;rel");
  EXPECT_EQ(none, "");
}

}  // namespace
}  // namespace platform
