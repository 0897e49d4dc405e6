/*
 * Keeps a process-wide registry of banded reports in a function-local static hash from report id
 * to its declared narrowing and maker. registerBanded writes entries; the other functions only
 * read them. A maker handed out wraps the registered one and replaces the job's narrowing with the
 * declared one before making the report.
 */
#include "reports/catalogue.h"

#include <QHash>

#include <algorithm>

namespace reports {

namespace {
struct Registered {
  Narrowing narrowing;
  BandedMaker maker;
};
// The function-local static is created on first use, so registering code finds the hash without
// depending on the order of static initialisation.
QHash<ReportId, Registered>& makers() {
  static QHash<ReportId, Registered> all;
  return all;
}
}  // namespace

void registerBanded(const ReportId& report, const Narrowing& narrowing, BandedMaker maker) {
  makers().insert(report, {narrowing, std::move(maker)});
}

BandedMaker bandedMaker(const ReportId& report) {
  const auto it = makers().constFind(report);
  if (it == makers().constEnd() || !it->maker) return {};
  // The lambda captures a copy of the entry, so a later re-registration does not change a maker
  // already handed out; any narrowing the caller set on the job is overwritten.
  return [r = *it](const ReportJob& job) {
    ReportJob declared = job;
    declared.narrowing = r.narrowing;
    return r.maker(declared);
  };
}

Narrowing bandedNarrowing(const ReportId& report) {
  // An unregistered report yields a default-constructed Narrowing.
  return makers().value(report).narrowing;
}

QList<ReportId> bandedTargets() {
  QList<ReportId> reports = makers().keys();
  std::sort(reports.begin(), reports.end());
  return reports;
}

std::optional<ReportId> bandedReport(const commands::TargetId& target) {
  // Targets are matched by name alone, scanning every entry.
  for (auto it = makers().cbegin(); it != makers().cend(); ++it)
    if (it.key().name() == target.name()) return it.key();
  return std::nullopt;
}

}  // namespace reports
