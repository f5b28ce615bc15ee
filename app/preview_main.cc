// sifter-preview: lists the users that sifter would purge with the same
// command line, and changes nothing.
#include <string>
#include <vector>

#include "app/preview.h"
#include "platform/screen.h"

int main(int argc, char** argv) {
  platform::ScreenStart();
  int code = app::RunPreview(std::vector<std::string>(argv + 1, argv + argc));
  platform::ScreenFinish();
  return code;
}
