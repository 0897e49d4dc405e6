/*
 * StoredProc runs a stored procedure through its own Query. setProcName reads the procedure's
 * input parameters from the Firebird system table RDB$PROCEDURE_PARAMETERS, in their declared
 * order, and sets the query's SQL to "execute procedure NAME (:P1, :P2)". exec then runs that
 * statement, and it refuses to run while no name has been set.
 */
#include "platform/query.h"

#include "platform/dberror.h"

namespace db {

StoredProc::StoredProc(Database& db, Transaction* tr) : db_(db), query_(db, tr) {}

void StoredProc::setProcName(const QString& name) {
  // The same name again skips the metadata query and keeps the SQL already built.
  if (name == name_) return;
  name_ = name;
  // The inputs in their declared order, so that the call names them.
  Query meta(db_, query_.transaction());
  meta.setSql(QStringLiteral(
      "select trim(RDB$PARAMETER_NAME) as PNAME from RDB$PROCEDURE_PARAMETERS "
      "where RDB$PROCEDURE_NAME = :PROC and RDB$PARAMETER_TYPE = 0 order by RDB$PARAMETER_NUMBER"));
  // The system table holds unquoted names in upper case and quoted names as written: my_proc is
  // looked up as MY_PROC, and "MyProc" as MyProc without its quotes.
  QString plain = name;
  if (plain.startsWith(QLatin1Char('"')) && plain.endsWith(QLatin1Char('"')))
    plain = plain.mid(1, plain.size() - 2);
  else
    plain = plain.toUpper();
  meta.param(QStringLiteral("PROC")).setString(plain);
  meta.open();
  QStringList inputs;
  for (; !meta.eof(); meta.next()) inputs << QLatin1Char(':') + meta.field(0).asString();
  // The name goes into the call as it was given, quotes included; only the lookup uses the plain
  // form.
  QString call = QStringLiteral("execute procedure ") + name;
  if (!inputs.isEmpty())
    call += QStringLiteral(" (") + inputs.join(QStringLiteral(", ")) + QLatin1Char(')');
  query_.setSql(call);
}

void StoredProc::exec() {
  if (name_.isEmpty()) throw DbError(QStringLiteral("Не задано имя процедуры."));
  query_.exec();
}

}  // namespace db
