/*
 * Defines a settings object at namespace scope, starting from the member defaults.
 */
#include "core/Settings.h"

namespace tov {
Settings settings;
}
