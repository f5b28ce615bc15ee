#include "app/run.h"

namespace app {
int RunSifter(const std::vector<std::string>&) { return 0; }
}  // namespace app
