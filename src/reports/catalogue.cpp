#include "reports/catalogue.h"

#include <QHash>

namespace reports {

namespace {
QHash<QString, BandedMaker>& makers() {
  static QHash<QString, BandedMaker> all;
  return all;
}
}  // namespace

void registerBanded(const QString& target, BandedMaker maker) {
  makers().insert(target, std::move(maker));
}

BandedMaker bandedMaker(const QString& target) {
  return makers().value(target);
}

QStringList bandedTargets() {
  return makers().keys();
}

}  // namespace reports
