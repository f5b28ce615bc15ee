// The child process that tests act on while it runs (the process starter's
// own child, sifter-test-child, stands for the programs).
#include "testsupport/child_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "testsupport/temp_dir.h"

namespace testsupport {
namespace {

std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(ChildProcessTest, TypedBytesAreItsInputAndItsOutputGoesToTheFile) {
  TempDir tmp;
  std::filesystem::path out = tmp.path / "out.txt";
  ChildProcess child(SIFTER_TEST_CHILD_PROGRAM, {"echo", "arg"}, tmp.path, {{"FOO", "bar"}}, out,
                     true);
  ASSERT_TRUE(child.Type(std::string("in\0", 3)));
  ASSERT_TRUE(child.Type("put"));
  child.CloseInput();
  ChildEnd end = child.Wait();

  EXPECT_EQ(end.exitCode, 3);
  EXPECT_FALSE(end.timedOut);
  EXPECT_EQ(FileText(out),
            tmp.path.string() + "\nbar arg\n" + std::string("in\0put", 6) + "oops\n");
  EXPECT_FALSE(child.Type("late")) << "the input is closed";
}

TEST(ChildProcessTest, WithoutPipedInputTheInputIsEmpty) {
  TempDir tmp;
  std::filesystem::path out = tmp.path / "out.txt";
  ChildProcess child(SIFTER_TEST_CHILD_PROGRAM, {"echo", "x"}, tmp.path, {}, out);
  EXPECT_FALSE(child.Type("y"));
  EXPECT_EQ(child.Wait().exitCode, 3);
  EXPECT_EQ(FileText(out), tmp.path.string() + "\n x\noops\n");
}

// A wait is bounded: a child that outlasts it is killed, and its end says
// so (the child would sleep for 30 s).
TEST(ChildProcessTest, AChildStillRunningAfterThePatienceIsKilled) {
  TempDir tmp;
  ChildProcess child(SIFTER_TEST_CHILD_PROGRAM, {"sleep"}, tmp.path, {}, tmp.path / "out.txt");
  testing::internal::CaptureStderr();
  ChildEnd end = child.Wait(std::chrono::milliseconds(300));
  std::string note = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(end.timedOut);
  EXPECT_FALSE(end.Exited());
  EXPECT_NE(note.find("was still running after 300 ms: killed"), std::string::npos) << note;
  ChildEnd again;
  EXPECT_TRUE(child.Ended(&again));
  EXPECT_TRUE(again.timedOut);
}

}  // namespace
}  // namespace testsupport
