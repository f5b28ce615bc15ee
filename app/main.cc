// sifter: purges the users of a VBBS user file that match the operator's
// criteria.
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/screen.h"

int main(int argc, char** argv) {
  platform::ScreenStart();
  int code = app::RunSifter(std::vector<std::string>(argv + 1, argv + argc));
  platform::ScreenFinish();
  return code;
}
