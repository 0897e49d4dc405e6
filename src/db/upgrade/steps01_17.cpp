#include "db/upgrade/context.h"
#include "db/upgrade/conversions.h"

namespace upgrade {

void addSteps1To17(std::vector<Step>& steps) {
  (void)steps;
}

}  // namespace upgrade
