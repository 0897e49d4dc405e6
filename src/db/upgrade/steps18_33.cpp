#include "db/upgrade/context.h"
#include "db/upgrade/conversions.h"

namespace upgrade {

void addSteps18To33(std::vector<Step>& steps) {
  (void)steps;
}

}  // namespace upgrade
