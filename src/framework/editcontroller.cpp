#include "framework/editcontroller.h"

#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"

EditController::EditController(FrameworkContext& ctx) : ctx_(ctx) {}

EditController::~EditController() = default;

db::Transaction& EditController::transaction() const {
  return useList_ ? ctx_.trList : ctx_.shared;
}

db::Transaction& EditController::readingTransaction() const {
  db::Transaction& change = transaction();
  return change.inTransaction() ? change : ctx_.readTransaction();
}

QString EditController::whereClause() const {
  QString where = QStringLiteral(" WHERE (") + params_.KeyField + QStringLiteral("= :ID) AND (") +
                  params_.KeyField + QStringLiteral(">0) ");
  if (!params_.ExtraClause.isEmpty()) where += QLatin1Char(' ') + params_.ExtraClause;
  return where;
}

QVariant EditController::readVersion(db::Transaction& tr, const QVariant& key, bool lock) {
  db::Query q(ctx_.db, &tr);
  // Locking a row writes a new version of it, so the version read is part of the condition:
  // the lock is taken only on the row exactly as it was read.
  q.setSql(
      QStringLiteral("SELECT RDB$RECORD_VERSION FROM ") + params_.TableName + whereClause() +
      (lock ? QStringLiteral(" AND RDB$RECORD_VERSION = :VERSION_READ WITH LOCK") : QString()));
  q.param(QStringLiteral("ID")).setValue(key);
  if (lock) q.param(QStringLiteral("VERSION_READ")).setValue(version_);
  q.open();
  return q.isEmpty() ? QVariant() : q.field(0).asVariant();
}

void EditController::open(const TEdRefParams& params, int key) {
  saved_ = false;
  gone_ = false;
  params_ = params;
  key_ = key;
  if (params_.SelectList.isEmpty()) params_.SelectList = QStringLiteral("*");
  reload();
}

void EditController::reload() {
  db::Transaction& read = ctx_.readTransaction();
  // The version first: a change landing between the two reads then shows as a conflict at the
  // save instead of slipping through unseen.
  version_ = QVariant();
  if (key_ > 0) {
    try {
      version_ = readVersion(read, key_, false);
    } catch (const db::DbError&) {
      // A source without record versions (a view): saved without the check. Real failures
      // show with the record query below.
    }
  }
  qryRec_ = std::make_unique<db::Query>(ctx_.db, &read);
  qryRec_->sql() = QStringList{
      QStringLiteral("SELECT ") + params_.SelectList + QStringLiteral(" FROM ") + params_.TableName,
      whereClause()};
  qryRec_->param(QStringLiteral("ID")).setInt(key_);
  qryRec_->open();
  record_.load(*qryRec_);
  if (record_.isNew()) version_ = QVariant();
}

void EditController::close() {
  db::Transaction& tr = transaction();
  if (!tr.inTransaction()) return;
  try {
    tr.rollback();
  } catch (const db::DbError&) {
    // The connection is failing; it drops the transaction when it goes.
  }
}

QString EditController::caption() const {
  return params_.EditorCaption + (record_.isNew() ? QStringLiteral(" Ввод новой записи.")
                                                  : QStringLiteral(" Редактирование."));
}

QVariant EditController::savedKey() const {
  const QVariant v = record_.value(params_.KeyField);
  return (v.isValid() && !v.isNull()) ? v : QVariant();
}

bool EditController::requireName() {
  if (params_.NameField.isEmpty()) return true;  // a record without a name box
  QString name = record_.text(params_.NameField);
  if (name.trimmed().isEmpty()) {
    msg::show(msg::Kind::Information, QStringLiteral("Необходимо ввести наименование."),
              QStringLiteral("Внимание"));
    return false;
  }
  return true;
}

QString EditController::changedQuestion() {
  return db::describe(db::ErrorKind::RowChanged) +
         QStringLiteral(
             "\n\nПрочитать запись заново? Ваши изменения будут заменены текущими "
             "данными записи.");
}

void EditController::checkRow(db::Transaction& tr, bool lock) {
  if (!version_.isValid()) return;
  QVariant key = record_.originalValue(params_.KeyField);
  if (key.isNull() || !key.isValid()) key = key_;
  // Locked until the save ends: nobody can change the row between the check and the write.
  if (lock && readVersion(tr, key, true).isValid()) return;
  const QVariant now = readVersion(tr, key, false);
  if (!lock && now == version_) return;
  if (!now.isValid()) gone_ = true;
  throw db::RowConflictError(now.isValid() ? db::RowConflictError::Kind::Changed
                                           : db::RowConflictError::Kind::Deleted);
}

QVariant EditController::lockRow(db::Transaction& tr) {
  checkRow(tr, true);
  if (!version_.isValid()) return version_;
  QVariant key = record_.originalValue(params_.KeyField);
  if (key.isNull() || !key.isValid()) key = key_;
  // The lock wrote a version of the row: the one this transaction sees is the one it leaves.
  return readVersion(tr, key, false);
}

void EditController::readBack() {
  db::Query q(ctx_.db, &ctx_.readTransaction());
  if (!params_.RefreshSql.isEmpty()) {
    QString text = params_.RefreshSql;
    if (!params_.ExtraClause.isEmpty()) text += QLatin1Char(' ') + params_.ExtraClause;
    q.setSql(text);
    record_.bind(q);
  } else {
    q.sql() = QStringList{QStringLiteral("SELECT ") + params_.SelectList +
                              QStringLiteral(" FROM ") + params_.TableName,
                          whereClause()};
    q.param(QStringLiteral("ID")).setInt(key_);
  }
  q.open();
  if (!q.isEmpty()) {
    // Quantities kept in fixed point are read back as such, as when the record was opened.
    for (int i = 0; i < q.fieldCount(); ++i) {
      const QString name = q.fieldName(i);
      if (!record_.hasField(name)) continue;
      const db::Field f = q.field(i);
      record_.setValue(name, record_.isFixedPoint(name) && !f.isNull()
                                 ? QVariant::fromValue(f.asDecimal())
                                 : f.asVariant());
    }
    record_.posted();
  }
  q.close();
  version_ = readVersion(ctx_.readTransaction(), key_, false);
}

EditController::SaveResult EditController::conflict(const db::DbError& e) {
  switch (db::classify(e)) {
    case db::ErrorKind::RowChanged:
      if (msg::show(msg::Kind::Confirmation, changedQuestion(), QStringLiteral("Внимание"),
                    msg::Yes | msg::No, msg::Yes) == msg::Yes) {
        try {
          reload();
        } catch (const db::DbError& again) {
          msg::error(db::userMessage(again), QStringLiteral("Ошибка"));
          return SaveResult::Failed;
        }
        return SaveResult::Reloaded;
      }
      return SaveResult::Failed;
    case db::ErrorKind::RowDeleted:
      msg::show(msg::Kind::Error, db::userMessage(e), QStringLiteral("Ошибка"));
      return SaveResult::Failed;
    default:
      msg::show(msg::Kind::Error,
                QStringLiteral("Ошибка добавления/корректировки записи.\n\r") +
                    msg::sentence(db::userMessage(e)),
                QStringLiteral("Ошибка"));
      return SaveResult::Failed;
  }
}

EditController::SaveResult EditController::save() {
  if (record_.modified()) {
    for (auto it = nullDefaults.cbegin(); it != nullDefaults.cend(); ++it) {
      const QVariant v = record_.value(it.key());
      if (record_.hasField(it.key()) && (!v.isValid() || v.isNull()))
        record_.setValue(it.key(), it.value());
    }
  }
  if (beforeSave ? !beforeSave() : !requireName()) return SaveResult::Refused;
  if (!record_.modified()) return SaveResult::NothingToSave;
  db::Transaction& tr = transaction();
  try {
    tr.start();
    if (!record_.isNew()) checkRow(tr, true);
    if (record_.isNew() && record_.state() == EditRecord::State::Insert &&
        !params_.KeyProcName.isEmpty()) {
      db::Query keyProc(ctx_.db, &tr);
      keyProc.setSql(QStringLiteral("select OUT_ID from ") + params_.KeyProcName);
      keyProc.open();
      record_.setValue(params_.KeyField, keyProc.field(0).asInt());
    }
    db::Query write(ctx_.db, &tr);
    write.setSql(record_.isNew() ? params_.InsertSql : params_.ModifySql);
    record_.bind(write);
    write.exec();
    if (afterSave) afterSave(*this);
    tr.commit();
  } catch (const db::DbError& e) {
    try {
      tr.rollback();
    } catch (const db::DbError&) {
    }
    // A key taken for a row that was not written is not kept: the next try takes a new one.
    if (record_.isNew()) record_.setValue(params_.KeyField, QVariant());
    return conflict(e);
  }
  record_.posted();
  saved_ = true;
  if (const QVariant key = savedKey(); key.isValid()) key_ = key.toInt();
  try {
    readBack();
  } catch (const db::DbError& e) {
    msg::warning(QStringLiteral("Запись сохранена, но прочитать ее заново не удалось.\n") +
                     msg::sentence(db::userMessage(e)),
                 QStringLiteral("Внимание"));
  }
  return SaveResult::Saved;
}

void EditController::cancel() {
  record_.cancel();
}
