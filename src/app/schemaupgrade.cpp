#include "app/schemaupgrade.h"

#include "db/schema.h"
#include "framework/waitsink.h"
#include "platform/database.h"
#include "platform/dberror.h"

#include <QDir>

#include <cstdio>
#include <memory>

namespace schemaupgrade {

upgrade::Progress progressTo(WaitSink& wait) {
  // The wait window counts records one by one; the steps tell how far they are now and then.
  auto last = std::make_shared<std::pair<int, int>>(0, -1);  // done, total
  upgrade::Progress p;
  // A message names what is being done; the count goes on until a step starts a new one.
  p.message = [&wait](const QString& text) { wait.message(text); };
  p.progress = [&wait, last](int done, int total) {
    if (total != last->second || done < last->first) {
      wait.start(total);
      *last = {0, total};
    }
    for (; last->first < done; ++last->first) wait.advance();
  };
  return p;
}

bool needed(db::Database& database) {
  return upgrade::readVersion(database) != upgrade::current();
}

StartOutcome atStart(db::Database& database, WaitSink& wait) {
  StartOutcome out;
  try {
    const upgrade::Result r = upgrade::run(database, progressTo(wait));
    if (r.outcome == upgrade::Outcome::Newer) {
      out.ready = false;
      out.caption = QStringLiteral("Ошибка!!!");
      out.text = upgrade::newerDatabaseMessage();
      return out;
    }
    out.files = r.files;
    if (r.outcome == upgrade::Outcome::Upgraded)
      out.text = QStringLiteral("База данных обновлена с версии %1 до версии %2.")
                     .arg(r.from.text(), r.to.text());
  } catch (const db::DbError& e) {
    out.ready = false;
    out.caption = QStringLiteral("Ошибка конвертации");
    out.text = db::userMessage(e);
  }
  return out;
}

int command(const QString& path) {
  db::Database database;
  try {
    schema::connectAsAccount(database, path);
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(db::userMessage(e)));
    return 1;
  }
  ConsoleWait console(stdout);
  upgrade::Progress progress = progressTo(console);
  // The wait window names each waybill as it goes; on the console one line per stage is enough
  // ("Проверка остатка в путевом листе № 24", "№ 46"... are one stage).
  progress.message = [&console, last = QString()](const QString& text) mutable {
    const QString stage = text.section(QStringLiteral("№"), 0, 0);
    if (stage == last) return;
    last = stage;
    console.message(text);
  };
  try {
    const upgrade::Result r = upgrade::run(database, progress);
    switch (r.outcome) {
      case upgrade::Outcome::Newer:
        std::fprintf(stderr, "%s (версия базы %s, версия программы %s). База данных не изменена.\n",
                     qPrintable(upgrade::newerDatabaseMessage()), qPrintable(r.from.text()),
                     qPrintable(upgrade::current().text()));
        return 1;
      case upgrade::Outcome::UpToDate:
        std::printf("База данных уже имеет версию %s: обновлять нечего.\n",
                    qPrintable(r.to.text()));
        return 0;
      case upgrade::Outcome::Upgraded:
        std::printf("База данных обновлена с версии %s до версии %s.\n", qPrintable(r.from.text()),
                    qPrintable(r.to.text()));
        for (const QString& f : r.files)
          std::printf("Записан файл: %s\n", qPrintable(QDir::toNativeSeparators(f)));
        return 0;
    }
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(db::userMessage(e)));
    try {
      std::fprintf(stderr, "База данных осталась в версии %s.\n",
                   qPrintable(upgrade::readVersion(database).text()));
    } catch (const db::DbError&) {
    }
  }
  return 1;
}

}  // namespace schemaupgrade
