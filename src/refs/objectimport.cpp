/*
 * Reads an object-dictionary file whole, checks its layout and keys, and only then replaces the
 * AVOBJ table with its records. parse walks the header, the directory and the fixed-size records,
 * and stops at the first problem with an empty record list. refusalText turns that problem into
 * the message shown. replaceObjects deletes the old rows, inserts a key-0 row and the records, and
 * raises the key generator, all under one guarded transaction. importFile chains these steps and
 * returns either a count or a refusal.
 */
#include "refs/objectimport.h"

#include "framework/lookup.h"
#include "framework/routines.h"
#include "platform/database.h"
#include "platform/query.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace objectimport {

namespace {

constexpr int kHeaderSize = 7;
constexpr int kBlockSize = 8;
constexpr int kRecordSize = 58;
constexpr int kNameOffset = 8;
constexpr int kNameSize = 50;

// The cast through unsigned char makes bytes 0x80–0xFF read as 128–255 instead of negative values.
int byteAt(const QByteArray& b, qsizetype i) {
  return static_cast<unsigned char>(b[i]);
}
// Bytes 0x01 0x2C read as 1*256 + 44 = 300.
int bigEndian16(const QByteArray& b, qsizetype i) {
  return byteAt(b, i) * 256 + byteAt(b, i + 1);
}
bool endMark(const QByteArray& b, qsizetype i) {
  return i + 1 < b.size() && byteAt(b, i) == 0xFF && byteAt(b, i + 1) == 0xFF;
}

}  // namespace

Parsed parse(const QByteArray& bytes) {
  Parsed out;
  if (bytes.size() < kHeaderSize || !bytes.startsWith("SOB")) {
    out.problem = Problem::NotObjectFile;
    return out;
  }
  // The directory: blocks until one that ends in FF FF. A file that ends before it is cut.
  qsizetype at = kHeaderSize;
  for (;;) {
    if (at + kBlockSize > bytes.size()) {
      out.problem = Problem::Truncated;
      return out;
    }
    // The end mark sits in the block's last two bytes, at offsets 6 and 7. With the 7-byte header
    // and a single block, records start at offset 15.
    const bool last = endMark(bytes, at + kBlockSize - 2);
    at += kBlockSize;
    if (last) break;
  }
  // The records: until one that begins FF FF, or the end of the file between two records.
  while (at < bytes.size()) {
    // A single trailing byte is not an end mark. It falls through to the size check, which reports
    // Truncated.
    if (endMark(bytes, at)) break;
    if (at + kRecordSize > bytes.size()) {
      out.problem = Problem::Truncated;
      out.records.clear();
      return out;
    }
    ObjectRecord r;
    // For a record at offset 15, the key is in bytes 15–16, the codes in 17–22 and the name in
    // 23–72, and the next record starts at 73.
    r.key = bigEndian16(bytes, at);
    r.code1 = byteAt(bytes, at + 2);
    r.code2 = byteAt(bytes, at + 3);
    r.code3 = byteAt(bytes, at + 4);
    r.code4 = bigEndian16(bytes, at + 5);
    r.code5 = byteAt(bytes, at + 7);
    QByteArray name = bytes.mid(at + kNameOffset, kNameSize);
    const qsizetype zero = name.indexOf('\0');
    if (zero >= 0) name.truncate(zero);
    r.name = OemToText(name);
    out.records.append(r);
    at += kRecordSize;
  }
  // Checked before anything is touched: the dictionary is replaced only by a whole, sound list.
  QSet<int> keys;
  for (qsizetype i = 0; i < out.records.size(); ++i) {
    const ObjectRecord& r = out.records[i];
    // Zero is tested before duplicates, so a second zero key is reported as ZeroKey, not as
    // DuplicateKey.
    const Problem p = r.key == 0             ? Problem::ZeroKey
                      : keys.contains(r.key) ? Problem::DuplicateKey
                                             : Problem::None;
    if (p != Problem::None) {
      out.problem = p;
      // Only the first bad record in file order is reported.
      out.badRecord = int(i) + 1;
      out.bad = r;
      out.records.clear();
      return out;
    }
    keys.insert(r.key);
  }
  // This is reached by a directory followed at once by an end mark or by the end of the file.
  if (out.records.isEmpty()) out.problem = Problem::NoObjects;
  return out;
}

QString refusalText(Problem problem) {
  switch (problem) {
    case Problem::NotObjectFile:
      return QStringLiteral("Возможно это не справочник объектов!");
    case Problem::Truncated:
      return QStringLiteral("Файл справочника объектов неполон. Справочник не изменен.");
    case Problem::NoObjects:
      return QStringLiteral("В файле нет ни одного объекта. Справочник не изменен.");
    case Problem::ZeroKey:
      return QStringLiteral("Объект с кодом 0 в файле недопустим. Справочник не изменен.");
    case Problem::DuplicateKey:
      return QStringLiteral("Код объекта в файле повторяется. Справочник не изменен.");
    case Problem::None:
      break;
  }
  return {};
}

QString refusalText(const Parsed& parsed) {
  const QString name = parsed.bad.name.trimmed();
  switch (parsed.problem) {
    case Problem::ZeroKey:
      // The two-argument arg fills %2 with the record's name and %3 with the key-0 row's name in
      // one pass.
      return QStringLiteral(
                 "Запись %1 файла (\"%2\") имеет код 0, а код 0 принадлежит строке "
                 "\"%3\". Справочник не изменен.")
          .arg(parsed.badRecord)
          .arg(name, lookup::noDataName());
    case Problem::DuplicateKey:
      return QStringLiteral(
                 "Запись %1 файла (\"%2\") имеет код %3, который уже встречался в "
                 "файле. Справочник не изменен.")
          .arg(parsed.badRecord)
          .arg(name)
          .arg(parsed.bad.key);
    default:
      return refusalText(parsed.problem);
  }
}

int replaceObjects(db::Database& database, db::Transaction& tr,
                   const QList<ObjectRecord>& records) {
  // Nothing is committed until guard.commit() at the end. An exception from any statement leaves
  // that call unreached.
  db::TransactionGuard guard(tr);
  db::Query del(database, &tr);
  del.setSql(QStringLiteral("delete from avobj"));
  // The old rows go first, so neither the key-0 row nor the imported keys meet an existing row.
  del.exec();

  db::Query ins(database, &tr);
  ins.setSql(QStringLiteral(
      "insert into AVOBJ (AVOBJ, CODE1, CODE2, CODE3, CODE4, CODE5, NAME) values (:AVOBJ, "
      ":CODE1, :CODE2, :CODE3, :CODE4, :CODE5, :NAME)"));
  // The statement is prepared once, and the lambda rebinds its parameters and executes it for each
  // row.
  ins.prepare();
  const auto insert = [&ins](const ObjectRecord& r) {
    ins.param(QStringLiteral("AVOBJ")).setInt(r.key);
    ins.param(QStringLiteral("CODE1")).setInt(r.code1);
    ins.param(QStringLiteral("CODE2")).setInt(r.code2);
    ins.param(QStringLiteral("CODE3")).setInt(r.code3);
    ins.param(QStringLiteral("CODE4")).setInt(r.code4);
    ins.param(QStringLiteral("CODE5")).setInt(r.code5);
    ins.param(QStringLiteral("NAME")).setString(r.name);
    ins.exec();
  };
  ObjectRecord none;
  none.name = lookup::noDataName();
  // A default ObjectRecord has key 0 and zero codes, so only its name needs setting.
  insert(none);
  int largest = 0;
  for (const ObjectRecord& r : records) {
    insert(r);
    largest = std::max(largest, r.key);
  }

  // Generators stand outside transactions: moving one up is harmless even if the import is
  // rolled back afterwards, and it is never moved down.
  db::Query gen(database, &tr);
  gen.setSql(QStringLiteral("select gen_id(GEN_AVOBJ, 0) from RDB$DATABASE"));
  gen.open();
  // gen_id with a step of 0 reads the generator's current value without changing it.
  const qint64 current = gen.field(0).asInt();
  gen.close();
  if (current < largest) {
    gen.setSql(QStringLiteral("select gen_id(GEN_AVOBJ, cast(:STEP as bigint)) from RDB$DATABASE"));
    // Current 120 and largest 300 give a step of 180, which leaves the generator at 300. A current
    // value of 400 skips this step entirely.
    gen.param(QStringLiteral("STEP")).setInt(largest - current);
    gen.open();
    gen.close();
  }
  guard.commit();
  // The count excludes the key-0 row.
  return int(records.size());
}

Result importFile(db::Database& database, db::Transaction& tr, const QString& path) {
  Result result;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    result.refusal =
        QStringLiteral("Не удалось открыть файл %1.").arg(QDir::toNativeSeparators(path));
    return result;
  }
  const Parsed parsed = parse(f.readAll());
  f.close();
  if (parsed.problem != Problem::None) {
    result.refusal = refusalText(parsed);
    return result;
  }
  // This is reached only after a parse without problems, so the records are non-empty and their
  // keys are distinct and non-zero. imported is set only once replaceObjects returns without
  // throwing.
  result.count = replaceObjects(database, tr, parsed.records);
  result.imported = true;
  return result;
}

}  // namespace objectimport
