#include "reports/catalogue.h"

#include <QHash>

namespace reports {

namespace {
struct Registered {
  Narrowing narrowing;
  BandedMaker maker;
};
QHash<QString, Registered>& makers() {
  static QHash<QString, Registered> all;
  return all;
}
}  // namespace

void registerBanded(const QString& target, const Narrowing& narrowing, BandedMaker maker) {
  makers().insert(target, {narrowing, std::move(maker)});
}

BandedMaker bandedMaker(const QString& target) {
  const auto it = makers().constFind(target);
  if (it == makers().constEnd() || !it->maker) return {};
  return [r = *it](const ReportJob& job) {
    ReportJob declared = job;
    declared.narrowing = r.narrowing;
    return r.maker(declared);
  };
}

Narrowing bandedNarrowing(const QString& target) {
  return makers().value(target).narrowing;
}

QStringList bandedTargets() {
  return makers().keys();
}

}  // namespace reports
