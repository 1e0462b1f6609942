/*
 * Gives the namespace-wide settings object storage for the whole run.
 */
#include "app/Settings.h"

namespace tov {
Settings settings;
}
