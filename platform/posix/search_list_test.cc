#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/host.h"
#include "platform/posix/search_list_testing.h"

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
  for (const Case& c : cases) {
    EXPECT_EQ(SearchListFromHostPath(c.path), c.list) << c.path;
  }
  EXPECT_EQ(SearchListFromHostPath(nullptr), "");
}

TEST(SearchListFromHostPathTest, HostSearchListReadsPath) {
  const char* saved = getenv("PATH");
  std::string savedValue = saved != nullptr ? saved : "";
  setenv("PATH", "/srv/bbs:rel", 1);
  std::string list = HostSearchList();
  unsetenv("PATH");
  std::string none = HostSearchList();
  if (saved != nullptr) setenv("PATH", savedValue.c_str(), 1);
  EXPECT_EQ(list, "Z:\\srv\\bbs;rel");
  EXPECT_EQ(none, "");
}

}  // namespace
}  // namespace platform
