#include "purge/purge_options.h"

namespace purge {
PurgeOptions purgeOptions;
}  // namespace purge
