#include "db/upgrade/context.h"
#include "db/upgrade/conversions.h"
#include "platform/database.h"
#include "platform/passwordhash.h"
#include "platform/query.h"

#include <QList>

#include <utility>

namespace upgrade::conversions {

// The passwords older versions kept as text become salted hashes and the text is cleared. A row
// that already has a hash is left alone, so the conversion can run again after an interruption.
// A row without a hash and with an empty PASS is converted too: its user logged in with an
// empty password, and after this every row has a hash to be checked against and none a text.
void hashStoredPasswords(Context& ctx) {
  db::Transaction& tr = ctx.transaction();
  QList<std::pair<int, QString>> plain;
  {
    db::Query q(ctx.database(), &tr);
    q.setSql(QStringLiteral("select USR, PASS from USERS where PASSHASH is null order by USR"));
    for (q.open(); !q.eof(); q.next())
      plain.append({static_cast<int>(q.field(0).asInt()), q.field(1).asString()});
  }
  db::Query update(ctx.database(), &tr);
  update.setSql(
      QStringLiteral("update USERS set PASSHASH = :PASSHASH, PASS = null where USR = :USR"));
  for (qsizetype i = 0; i < plain.size(); ++i) {
    update.param(QStringLiteral("PASSHASH")).setString(hashPassword(plain[i].second));
    update.param(QStringLiteral("USR")).setInt(plain[i].first);
    update.exec();
    ctx.progress(static_cast<int>(i + 1), static_cast<int>(plain.size()));
  }
  // A text left beside a hash is never checked (the hash is), but it is a password all the same.
  db::Query clear(ctx.database(), &tr);
  clear.setSql(QStringLiteral(
      "update USERS set PASS = null where PASSHASH is not null and PASS is not null"));
  clear.exec();
  // Not committed here: the runner commits with the record of the version.
}

}  // namespace upgrade::conversions
