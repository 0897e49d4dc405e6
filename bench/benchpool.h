#pragma once

// What the benchmarks on a generated pool share: the pool itself and the clock.

#include "platform/dberror.h"
#include "waybills/history/demohistory.h"

#include <QTemporaryDir>

#include <chrono>

namespace bench {

// A pool of 1,000 vehicles with `months` of waybills, generated in `dir` with seed 1.
inline QString generatedPool(const QTemporaryDir& dir, int months) {
  const QString path = dir.filePath(QStringLiteral("pool%1.fdb").arg(months));
  if (generateDatabaseCommand(path, 1000, months, 1) != 0)
    throw db::DbError(QStringLiteral("Базу создать не удалось."));
  return path;
}

// How long `f` takes, in seconds.
template <typename F>
double seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace bench
